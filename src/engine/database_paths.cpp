// The home folder and the database places below it.
#include "engine/database_paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vesklar {
namespace {

// Collapses repeated slashes and drops a trailing one, as a cleaned path reads.
std::string cleanPath(std::string p) {
    // Example: "/Users//ann/" becomes "/Users/ann". A lone "/" stays "/" because the trailing loop
    // keeps one character, and an empty input gives "".
    std::string out;
    out.reserve(p.size());
    for (char c : p) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return cleanPath(home);
    // sysconf can answer -1 when it gives no size, and the buffer then falls back to 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return cleanPath(found->pw_dir);
    // With neither HOME nor a password entry, the root folder is returned, and the folder
    // functions below read it as no home.
    return "/";
}

std::string messagesFolder() {
    std::string home = homeDirectory();
    // Clearing "/" keeps the path from starting with "//", so root gives "/Library/Messages".
    if (home == "/")
        home.clear();
    return home + "/Library/Messages";
}

std::string chatDBPath() {
    return messagesFolder() + "/chat.db";
}

std::string contactsRoot() {
    std::string home = homeDirectory();
    if (home == "/")
        home.clear();
    return home + "/Library/Application Support/AddressBook";
}

} // namespace vesklar
