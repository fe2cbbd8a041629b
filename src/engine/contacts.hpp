// The contacts name map: message handle key to a person's display name.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace vesklar {

using ContactsMap = std::unordered_map<std::string, std::string>;

// Reads every Contacts database below the contacts root; never fails: a database that cannot be
// read is left out, with a log line naming it and the reason.
ContactsMap loadContacts();
// The same below a given root.
ContactsMap loadContacts(const std::string& root);

// First and last joined by a space (trimmed of spaces and tabs), else the organization.
std::optional<std::string> contactDisplayName(const std::optional<std::string>& first,
                                              const std::optional<std::string>& last,
                                              const std::optional<std::string>& organization);

// Paths outside a "/Sources/" folder first, then by plain string order.
bool addressBookPathOrder(const std::string& a, const std::string& b);

} // namespace vesklar
