// Reads every Contacts database below the AddressBook folder into one handle-to-name map.
#include "engine/contacts.hpp"

#include "engine/database_paths.hpp"
#include "engine/handles.hpp"
#include "engine/log.hpp"
#include "engine/sqlite_db.hpp"
#include "engine/unicode_text.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vesklar {
namespace {

// Only spaces and tabs are trimmed. A string made only of them gives an empty view.
std::string_view trimSpacesAndTabs(std::string_view s) {
    const size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    const size_t end = s.find_last_not_of(" \t");
    return s.substr(start, end - start + 1);
}

// Keeps a NULL column apart from empty text, so that contactDisplayName can skip a missing part.
std::optional<std::string> optionalText(const SQLiteDB::Row& r, int column) {
    if (r.isNull(column))
        return std::nullopt;
    return r.text(column);
}

// Skips folders it may not enter. If the walk cannot start, the list is empty; an error partway
// through keeps the paths found so far.
std::vector<std::string> addressBookFiles(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return paths;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string relative = it->path().lexically_relative(root).string();
        if (relative.size() >= 7 && relative.ends_with(".abcddb"))
            paths.push_back(root + "/" + relative);
    }
    return paths;
}

// Column 3 is the key. Phone numbers go through normalizeHandle, while email addresses are
// lowercased and trimmed. Rows with no usable name or key are dropped, and try_emplace keeps the
// first name seen for a key.
Result<> readNames(const SQLiteDB& db, const std::string& sql, bool phone, ContactsMap& map) {
    return db.query(sql, [&](const SQLiteDB::Row& r) {
        const auto name =
            contactDisplayName(optionalText(r, 0), optionalText(r, 1), optionalText(r, 2));
        if (!name || name->empty())
            return;
        std::string key;
        if (phone) {
            key = normalizeHandle(r.text(3));
        } else {
            key = std::string(trimSpacesAndTabs(unicode::lowercased(r.text(3))));
        }
        if (key.empty())
            return;
        map.try_emplace(std::move(key), *name);
    });
}

} // namespace

// For example, " Ann " and null give "Ann", and "Ann" and "Lee" give "Ann Lee". A blank first and
// last with " Acme " gives "Acme". An organization of only spaces gives an empty string, which
// readNames drops.
std::optional<std::string> contactDisplayName(const std::optional<std::string>& first,
                                              const std::optional<std::string>& last,
                                              const std::optional<std::string>& organization) {
    std::string joined;
    for (const auto* part : {&first, &last}) {
        if (!*part)
            continue;
        const std::string_view trimmed = trimSpacesAndTabs(**part);
        if (trimmed.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += trimmed;
    }
    if (!joined.empty())
        return joined;
    if (organization)
        return std::string(trimSpacesAndTabs(*organization));
    return std::nullopt;
}

// "/r/a.abcddb" sorts before "/r/Sources/0/a.abcddb" even though it is longer. Two paths on the
// same side of that split compare as plain strings.
bool addressBookPathOrder(const std::string& a, const std::string& b) {
    const bool aSource = a.find("/Sources/") != std::string::npos;
    const bool bSource = b.find("/Sources/") != std::string::npos;
    if (aSource != bSource)
        return !aSource;
    return a < b;
}

ContactsMap loadContacts() {
    return loadContacts(contactsRoot());
}

ContactsMap loadContacts(const std::string& root) {
    ContactsMap map;
    std::vector<std::string> paths = addressBookFiles(root);
    // This order decides which name wins when files disagree on a key: the merge below keeps the
    // first name, so files outside "/Sources/" win.
    std::stable_sort(paths.begin(), paths.end(), addressBookPathOrder);
    // A file that does not open, or that cannot be read whole (locked, damaged), is skipped
    // whole; the log says which and why, so that no names can be told from no contacts.
    const auto skipped = [](const std::string& path, const std::string& reason) {
        logLine("[Vesklar/contacts] skipped " + path + ": " + reason);
    };
    for (const auto& path : paths) {
        auto db = SQLiteDB::open(path);
        if (!db) {
            skipped(path, db.error().message);
            continue;
        }
        ContactsMap names;
        // Both queries run in one read transaction. If either one fails, TRY returns from the
        // lambda and the whole file is skipped, so none of its names are merged.
        const Result<> read = (*db)->readTransaction([&]() -> Result<> {
            names.clear();
            TRY(readNames(**db,
                          "SELECT r.ZFIRSTNAME, r.ZLASTNAME, r.ZORGANIZATION, p.ZFULLNUMBER\n"
                          "FROM ZABCDPHONENUMBER p JOIN ZABCDRECORD r ON p.ZOWNER = r.Z_PK",
                          true, names));
            return readNames(**db,
                             "SELECT r.ZFIRSTNAME, r.ZLASTNAME, r.ZORGANIZATION, e.ZADDRESS\n"
                             "FROM ZABCDEMAILADDRESS e JOIN ZABCDRECORD r ON e.ZOWNER = r.Z_PK",
                             false, names);
        });
        if (!read) {
            skipped(path, read.error().message);
            continue;
        }
        // The first readable file is moved in whole. Later files only add keys not yet in the map.
        if (map.empty()) {
            map = std::move(names);
            continue;
        }
        for (auto& [key, name] : names)
            map.try_emplace(key, std::move(name));
    }
    return map;
}

} // namespace vesklar
