// The contacts name map: display names, database order, key forms, damaged files.
#include "engine/contacts.hpp"
#include "engine/sqlite_handle.hpp"
#include "fixtures/address_book_db.hpp"
#include "fixtures/home_folder.hpp"
#include "test_support.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace vesklar {
namespace {

using fixtures::ScopedHome;
using testing::LogCapture;
using O = std::optional<std::string>;

// The cases show how contactDisplayName chooses. Any name left after trimming spaces and tabs
// beats the organisation. A first name alone gets no trailing space. An organisation that trims to
// nothing gives an empty string, while blank names with no organisation give no value at all.
TEST(Contacts, DisplayNames) {
    struct Case {
        O first, last, org, name;
    };
    const std::vector<Case> cases = {
        {"Ana", "Lima", "Acme", "Ana Lima"},
        {"  ", std::nullopt, " Acme\t", "Acme"},
        {std::nullopt, " Lima ", std::nullopt, "Lima"},
        {"\tAna", "", std::nullopt, "Ana"},
        {"Ana\n", std::nullopt, std::nullopt, "Ana\n"}, // line breaks are not trimmed
        {std::nullopt, std::nullopt, "  ", ""},
        {" ", " ", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    // The message after a failure names the case by first and last name, with "-" standing for a
    // missing one.
    for (const auto& c : cases)
        EXPECT_EQ(contactDisplayName(c.first, c.last, c.org), c.name)
            << c.first.value_or("-") << "/" << c.last.value_or("-");
}

TEST(Contacts, PathOrder) {
    // A plain byte comparison would put "/r/Sources/..." first, because 'S' (0x53) sorts below 'z'
    // (0x7A). The order instead puts top-level files before anything under Sources.
    EXPECT_TRUE(addressBookPathOrder("/r/z.abcddb", "/r/Sources/a/a.abcddb"));
    EXPECT_FALSE(addressBookPathOrder("/r/Sources/a/a.abcddb", "/r/z.abcddb"));
    // Under Sources, the folder name decides: a comes before b even though the file names match.
    EXPECT_TRUE(addressBookPathOrder("/r/Sources/a/x.abcddb", "/r/Sources/b/x.abcddb"));
    // Equal paths must compare false, as the strict weak ordering that sorting needs requires.
    EXPECT_FALSE(addressBookPathOrder("/r/a.abcddb", "/r/a.abcddb"));
}

TEST(Contacts, NoFolderGivesNoNames) {
    fixtures::HomeFolder home;
    ScopedHome scoped(home.path());
    // A fresh fixture home with no databases in it gives an empty map rather than an error.
    EXPECT_TRUE(loadContacts().empty());
}

TEST(Contacts, ReadsEveryDatabaseTopLevelFirst) {
    fixtures::HomeFolder home;
    ScopedHome scoped(home.path());
    const std::string root = home.addressBookRoot();
    // B is created before A. The shared keys below then show that the Sources folders are read in
    // name order, not creation order.
    std::filesystem::create_directories(root + "/Sources/B");
    std::filesystem::create_directories(root + "/Sources/A");
    {
        // The fixtures sit in a block so every database is closed before loadContacts opens it.
        fixtures::AddressBookDb b(root + "/Sources/B/AddressBook-v22.abcddb");
        b.addPhone(b.addRecord("Bea", "Sources B"), "555-000-0001");
        b.addPhone(b.addRecord("Only", "In B"), "555-000-0003");
        fixtures::AddressBookDb a(root + "/Sources/A/AddressBook-v22.abcddb");
        a.addPhone(a.addRecord("Abe", "Sources A"), "(555) 000-0001");
        // This key, +15550000003, is also Only In B's. A is read before B, so Abe keeps it.
        a.addPhone(a.addRecord("Abe", "Sources A"), "+1 555 000 0003");
        fixtures::AddressBookDb top(root + "/AddressBook-v22.abcddb");
        const int64_t ana = top.addRecord("Ana", "Lima");
        // "1 (555) 000-0001", "(555) 000-0001" and "555-000-0001" all normalize to +15550000001.
        // The top-level record wins over both Sources databases.
        top.addPhone(ana, "1 (555) 000-0001");
        top.addEmail(ana, "Ana.Lima@Example.com ");
        // The trailing space of the first email is trimmed and the email is lower-cased, but a
        // line break survives into the key.
        top.addEmail(top.addRecord("Line", "Break"), "lb@example.com\n");
        const int64_t first = top.addRecord("First", std::nullopt);
        const int64_t second = top.addRecord("Second", std::nullopt);
        top.addPhone(first, "555 000 0002");
        // Both records share one phone within the same database. The earlier record, First, keeps
        // it.
        top.addPhone(second, "555 000 0002");
        // A name of only a space gives no display name, so this phone is left out.
        top.addPhone(top.addRecord(" ", std::nullopt, std::nullopt), "555 000 0009");
        top.addPhone(top.addRecord("No", "Digits"), "call me");
    }
    const ContactsMap map = loadContacts();
    EXPECT_EQ(map.at("+15550000001"), "Ana Lima");
    EXPECT_EQ(map.at("+15550000003"), "Abe Sources A");
    EXPECT_EQ(map.at("+15550000002"), "First");
    EXPECT_EQ(map.at("ana.lima@example.com"), "Ana Lima");
    EXPECT_EQ(map.at("lb@example.com\n"), "Line Break");
    EXPECT_FALSE(map.contains("+15550000009"));
    // Five keys: three phones and two emails. The digitless "call me" adds nothing.
    EXPECT_EQ(map.size(), 5u);
}

TEST(Contacts, DamagedFilesOnlyLeaveNamesOut) {
    fixtures::HomeFolder home;
    ScopedHome scoped(home.path());
    const std::string root = home.addressBookRoot();
    std::ofstream(root + "/Broken.abcddb") << "this is no database";
    ASSERT_EQ(::mkfifo((root + "/Pipe.abcddb").c_str(), 0600), 0); // must not block the reader
    {
        fixtures::AddressBookDb db(root + "/NoPhones.abcddb");
        db.addEmail(db.addRecord("Eve", std::nullopt), "eve@example.com");
        db.addPhone(db.addRecord("Pat", std::nullopt), "555 111 2222");
        // Dropping the phone table makes the name query fail to prepare. The file is not skipped:
        // Eve's email still loads, and Pat's phone is lost.
        db.exec("DROP TABLE ZABCDPHONENUMBER");
    }
    {
        // Read midway through a damaged page: the whole file is left out, not what follows it.
        fixtures::AddressBookDb db(root + "/Damaged.abcddb");
        // 500 records spread the record table over several leaf pages, so damaging the last one
        // leaves intact pages before it.
        for (int i = 0; i < 500; ++i)
            db.addPhone(db.addRecord("Person " + std::to_string(i), std::nullopt),
                        "555 200 " + std::to_string(1000 + i));
    }
    int64_t page = 0;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(std::string(root + "/Damaged.abcddb").c_str(), &raw), SQLITE_OK);
        // The wrappers hold the handles for this block, so the database is released before the
        // file is rewritten.
        const SQLiteConnection db(raw);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw,
                                     "SELECT max(pageno) FROM dbstat WHERE name = 'ZABCDRECORD' "
                                     "AND pagetype = 'leaf'",
                                     -1, &stmt, nullptr),
                  SQLITE_OK);
        const SQLiteStatement owned(stmt);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        page = sqlite3_column_int64(stmt, 0);
    }
    {
        std::fstream f(root + "/Damaged.abcddb", std::ios::in | std::ios::out | std::ios::binary);
        // Page numbers start at 1, so page p starts at byte (p - 1) * 4096. For example, page 3
        // starts at 8192. This assumes 4096-byte pages.
        f.seekp(static_cast<std::streamoff>((page - 1) * 4096));
        f.write(std::string(4096, '\xFF').data(), 4096);
    }
    LogCapture log;
    const ContactsMap map = loadContacts();
    // Only Eve survives. The records of Damaged that sit on intact pages are left out with the
    // rest of that file.
    EXPECT_EQ(map, (ContactsMap{{"eve@example.com", "Eve"}}));
    // One line for each file left out, naming it and why, so that no names can be told from no
    // contacts; one for the table that is not there.
    std::sort(log.lines.begin(), log.lines.end());
    const std::vector<std::string> expected = {
        "[Vesklar/contacts] skipped " + root + "/Broken.abcddb: file is not a database",
        "[Vesklar/contacts] skipped " + root + "/Damaged.abcddb: database disk image is malformed",
        "[Vesklar/contacts] skipped " + root + "/Pipe.abcddb: unable to open database file",
    };
    // Four lines: three skipped files plus the prepare failure from NoPhones.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 3), expected);
    EXPECT_NE(log.lines[3].find("[Vesklar/db] prepare failed: SELECT r.ZFIRSTNAME"),
              std::string::npos);
}

} // namespace
} // namespace vesklar
