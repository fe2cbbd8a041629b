// Where the program finds the user's databases; worked out at each call so that HOME can move.
#pragma once

#include <string>

namespace vesklar {

// $HOME when set and not empty, else the password database's home folder; no trailing slash.
std::string homeDirectory();

// home + "/Library/Messages", the Messages database's folder.
std::string messagesFolder();

// messagesFolder() + "/chat.db".
std::string chatDBPath();

// home + "/Library/Application Support/AddressBook".
std::string contactsRoot();

} // namespace vesklar
