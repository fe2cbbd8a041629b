// Generates a seeded, realistic home folder: a Messages database and Contacts databases.
#pragma once

#include <cstdint>
#include <string>

namespace vesklar::samplehome {

struct SampleHomeOptions {
    std::string out;      // the home folder to write into
    int64_t messages = 0; // rows in the message table
    uint64_t seed = 1;
};

struct SampleHomeSummary {
    int64_t messages = 0, sent = 0, received = 0, tapbacks = 0, removedTapbacks = 0,
            otherReactions = 0, attachments = 0, textOnlyInBody = 0, inNoChat = 0, inTwoChats = 0;
    int64_t people = 0, handles = 0, chats = 0, groupChats = 0, contacts = 0, contactDatabases = 0;
    std::string firstDay, lastDay;
};

// Throws std::runtime_error on any failure, including a failed read-back check of what was
// written. Refuses to replace Messages or Contacts data in a folder it did not create itself.
SampleHomeSummary generateSampleHome(const SampleHomeOptions& options);

} // namespace vesklar::samplehome
