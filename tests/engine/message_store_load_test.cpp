// Loading chat.db and the contacts into a message store: progress, threads, and row counting.
#include "engine/message_store.hpp"
#include "fixtures/address_book_db.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/messages_db.hpp"
#include "model/report_json.hpp"
#include "test_support.hpp"

#include <cstdlib>
#include <future>
#include <gtest/gtest.h>

namespace vesklar {
namespace {

using fixtures::appleDateNanos;
using fixtures::appleDateSeconds;
using fixtures::MessagesDb;
using Stage = AnalysisProgress::Stage;
using fixtures::ScopedHome;

// Members are built in the order they are declared, so `home` creates its folder before `scoped`
// takes its path, and `scoped` is destroyed before the folder it points at.
constexpr int64_t june15 = 1686830400; // 2023-06-15 12:00:00Z, 08:00 in New York

class LoaderTest : public ::testing::Test {
protected:
    fixtures::HomeFolder home;
    ScopedHome scoped{home.path()};

    // Loads through `MessageStore::load`, collecting reports only when `reports` is non-null. On
    // failure it records the error text as a test failure and returns nullptr, so callers follow
    // with `ASSERT_TRUE(store)`. The lambda captures `reports` by reference; this holds only
    // because the callback is used during the call and never kept.
    std::shared_ptr<const MessageStore> load(std::vector<AnalysisProgress>* reports = nullptr,
                                             bool quiet = false) {
        auto loaded = MessageStore::load(quiet, [&](const AnalysisProgress& p) {
            if (reports)
                reports->push_back(p);
        });
        if (!loaded) {
            ADD_FAILURE() << loaded.error().message;
            return nullptr;
        }
        return *loaded;
    }
};

// Covers 8000 rows in one chat, alternately sent and received. A row report comes at each multiple
// of 4000, with a fraction of rows * 0.72 / total + 0.08: 4000 gives 0.36 + 0.08 = 0.44 and 8000
// gives 0.80. The stage reports come at 0.02, 0.08 and 0.82 around them.
TEST_F(LoaderTest, ReportsProgressEvery4000Rows) {
    {
        MessagesDb db(home.chatDbPath());
        const int64_t h = db.addHandle("+15551234567");
        const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
        for (int i = 0; i < 8000; ++i)
            db.addMessage({.date = appleDateNanos(june15 + i),
                           .fromMe = i % 2 == 0,
                           .handle = h,
                           .chats = {chat}});
    }
    std::vector<AnalysisProgress> reports;
    auto store = load(&reports);
    ASSERT_TRUE(store);
    const std::vector<AnalysisProgress> expected = {
        {Stage::contacts, 0.02, ""},
        {Stage::messages, 0.08, ""},
        {Stage::messages, 4000 * 0.72 / 8000 + 0.08, "4,000 of 8,000"},
        {Stage::messages, 8000 * 0.72 / 8000 + 0.08, "8,000 of 8,000"},
        {Stage::stats, 0.82, ""},
    };
    EXPECT_EQ(reports, expected);
    // Checks the formula against a number worked by hand, not only against the same expression
    // written twice.
    EXPECT_NEAR(reports[2].fraction, 0.44, 1e-12);

    std::vector<AnalysisProgress> none;
    // With quiet set, the loader still succeeds but calls the callback not even once.
    EXPECT_TRUE(load(&none, /*quiet=*/true));
    EXPECT_TRUE(none.empty());

    std::vector<AnalysisProgress> dump;
    // The command-line entry point takes no quiet flag and must report exactly as a non-quiet
    // `load` does.
    auto forDump =
        MessageStore::loadForCommandLine([&](const AnalysisProgress& p) { dump.push_back(p); });
    EXPECT_TRUE(forDump.has_value());
    EXPECT_EQ(dump, expected);
}

// No `chat.db` is created here. The contacts stage still reports first, and the failure carries
// SQLite's own open error text.
TEST_F(LoaderTest, AMissingDatabaseFailsAfterTheContactsReport) {
    std::vector<AnalysisProgress> reports;
    auto loaded =
        MessageStore::load(false, [&](const AnalysisProgress& p) { reports.push_back(p); });
    ASSERT_TRUE(!loaded.has_value());
    EXPECT_EQ(loaded.error().message, "unable to open database file");
    EXPECT_EQ(reports, (std::vector<AnalysisProgress>{{Stage::contacts, 0.02, ""}}));
}

TEST_F(LoaderTest, AnEmptyDatabase) {
    { MessagesDb db(home.chatDbPath()); }
    std::vector<AnalysisProgress> reports;
    auto store = load(&reports);
    ASSERT_TRUE(store);
    // With no rows, no 4000-row report is sent.
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_FALSE(store->firstDate);
    EXPECT_FALSE(store->lastDate);
    EXPECT_TRUE(store->threads.empty());
    EXPECT_TRUE(store->years.empty());
    EXPECT_FALSE(store->contactsNamed);
}

// The address book holds A to E under 5551000000 to 5551000004 and Zoe Q under an email. The
// handles spell the same numbers with +1, once without it, and the email in mixed case. The
// expectations show that matching normalizes both forms, and that threads are keyed by the
// normalized handle or by `chat:` plus the chat's number.
TEST_F(LoaderTest, ChatsBecomeThreads) {
    {
        fixtures::AddressBookDb book(home.addressBookRoot() + "/AddressBook-v22.abcddb");
        const char* names[] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < 5; ++i)
            book.addPhone(book.addRecord(names[i], std::nullopt), "555100000" + std::to_string(i));
        book.addEmail(book.addRecord("Zoe", "Q"), "zoe@example.com");
    }
    {
        MessagesDb db(home.chatDbPath());
        std::vector<int64_t> h;
        for (int i = 0; i < 5; ++i)
            h.push_back(db.addHandle("+1555100000" + std::to_string(i)));
        // After normalizing, this handle matches h[0]. It therefore adds no unique handle and
        // feeds the same thread as h[0].
        const int64_t ten = db.addHandle("5551000000", "SMS"); // same person as h[0]
        const int64_t zoe = db.addHandle("Zoe@Example.com");
        const int64_t biz = db.addHandle("urn:biz:1234-abcd");
        db.addHandle("no digits");
        db.addHandle("also none");

        const int64_t named = db.addChat(43, "chat1", "Book Club", "iMessage", {h[0], h[1]});
        const int64_t five = db.addChat(43, "chat2", "", "iMessage", h);
        const int64_t four = db.addChat(43, "chat3", "", "iMessage", {h[0], h[1], h[2], h[3]});
        // 999 names no handle row, so Zoe is this chat's only known member.
        const int64_t lone = db.addChat(43, "chat4", "", "iMessage", {zoe, 999});
        const int64_t a1 = db.addChat(45, "+15551000000", "", "iMessage", {h[0]});
        const int64_t a2 = db.addChat(45, "5551000000", "", "SMS", {ten});
        const int64_t bizChat = db.addChat(45, "urn:biz:1234-abcd", "", "iMessage", {biz});
        const int64_t byIdentifier = db.addChat(45, "+447700900123");
        for (int64_t chat : {named, five, four, lone, a1, a2, bizChat, byIdentifier})
            db.addMessage(
                {.date = appleDateSeconds(june15), .text = "hi", .handle = h[0], .chats = {chat}});
    }
    auto store = load();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->contactsNamed);
    // Five numbers, Zoe, the business id, and one shared empty key for the two digit-less ids make
    // 8. The bare 5551000000 merges into h[0].
    EXPECT_EQ(store->uniqueHandles, 8); // h[0..4], zoe, biz, and "" for both digit-less ids

    const auto& t = store->threads;
    ASSERT_TRUE(t.contains("chat:1"));
    EXPECT_EQ(t.at("chat:1").name, "Book Club");
    // A group name shows the first four member names, then "+" and the count of those left: five
    // members give "A, B, C, D +1".
    EXPECT_EQ(t.at("chat:2").name, "A, B, C, D +1");
    EXPECT_EQ(t.at("chat:2").members, 5);
    EXPECT_EQ(t.at("chat:3").name, "A, B, C, D");
    EXPECT_TRUE(t.at("chat:3").isGroup);
    // A chat with one known member is folded into that person's thread instead of a `chat:`
    // thread.
    EXPECT_FALSE(t.contains("chat:4")); // one known member: that person's thread
    ASSERT_TRUE(t.contains("zoe@example.com"));
    EXPECT_EQ(t.at("zoe@example.com").name, "Zoe Q");
    EXPECT_TRUE(t.at("zoe@example.com").isNamed);
    // The iMessage chat and the SMS chat with the bare number both land in one thread.
    EXPECT_EQ(t.at("+15551000000").events.size(), 2u); // both chats feed one thread
    EXPECT_EQ(t.at("+15551000000").name, "A");
    EXPECT_FALSE(t.at("+447700900123").isNamed);
    EXPECT_EQ(t.at("+447700900123").name, "+447700900123");
    // The six threads are chat:1, chat:2, chat:3, Zoe's, +15551000000 and +447700900123.
    EXPECT_EQ(t.size(), 6u); // no thread for the business chat
    // Its message still counts in the year.
    EXPECT_EQ(store->years.at(2023).received, 8);
}

// Mixes text rows, tapbacks and undated rows in one chat. It checks that only normal messages
// reach totals, hours, days and thread events, that tapbacks count in their own year's tap maps,
// and that a removed tapback only creates its year.
TEST_F(LoaderTest, CountsRowsOfEveryKind) {
    {
        MessagesDb db(home.chatDbPath());
        const int64_t h = db.addHandle("+15551234567");
        const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
        const auto msg = [&](int64_t date, bool me) {
            return MessagesDb::Message{.date = date, .fromMe = me, .handle = h, .chats = {chat}};
        };
        // This text lives only in `attributedBody`. Its 20 characters are 15 for "Pizza tonight?
        // ", one for the pizza emoji and four for " lol".
        auto m = msg(appleDateNanos(june15), true);
        m.attributedBody = fixtures::attributedBody("Pizza tonight? \U0001F355 lol");
        db.addMessage(m);
        // A received text is counted with its attachments, but its words are not analyzed.
        m = msg(appleDateNanos(june15 + 60), false);
        m.text = "received text is never read lol";
        m.attachments = 3;
        db.addMessage(m);
        m = msg(appleDateNanos(june15 + 120), true);
        m.associatedType = 2000;
        db.addMessage(m);
        // Stored in seconds, not nanoseconds, so the loader must accept both units in one
        // database.
        m = msg(appleDateSeconds(june15 - 365 * 86400), false); // a year earlier, in seconds
        m.associatedType = 2003;
        db.addMessage(m);
        m = msg(appleDateNanos(june15 + 400 * 86400), true);
        m.associatedType = 3001;
        db.addMessage(m);
        m = msg(appleDateNanos(june15 + 180), true);
        m.text = "pizza pizza";
        m.attachments = 2;
        db.addMessage(m);
        // A date of 0 marks an undated row. If it were read, it would add a year around 2000–2001
        // and break the count of three years.
        m = msg(0, true); // undated rows are never read
        m.text = "ghost";
        db.addMessage(m);
    }
    auto store = load();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->years.size(), 3u); // 2022 (a tapback), 2023, 2024 (a removed tapback)
    const auto& y = store->years.at(2023);
    EXPECT_EQ(y.sent, 2);
    EXPECT_EQ(y.received, 1);
    EXPECT_EQ(y.total, 3);
    // Type 2000 sent by the user is the one "love" tapback. It adds no total and no thread event,
    // so the thread holds three events.
    EXPECT_EQ(y.tapSent, (std::map<std::string, int64_t>{{"love", 1}}));
    EXPECT_EQ(store->years.at(2022).tapRecv, (std::map<std::string, int64_t>{{"laugh", 1}}));
    EXPECT_EQ(store->years.at(2022).total, 0);
    EXPECT_EQ(store->years.at(2024).total, 0);
    EXPECT_EQ(y.attRecv, 3);
    EXPECT_EQ(y.attSent, 2);
    EXPECT_EQ(y.words.at("pizza"), 3);
    EXPECT_FALSE(y.words.contains("received"));
    EXPECT_EQ(y.laugh.at("lol"), 1);
    EXPECT_EQ(y.emoji.at("\U0001F355"), 1);
    // Lengths are appended in row order: 20 for the first sent text, then 11 for "pizza pizza".
    EXPECT_EQ(y.sentLens, (std::vector<int64_t>{20, 11}));
    EXPECT_EQ(y.hour[8], 3);
    // Weekday indexes count from Monday as 0, so 3 is Thursday.
    EXPECT_EQ(y.weekday[3], 3); // a Thursday
    EXPECT_EQ(y.day.at("2023-06-15"), 3);
    EXPECT_EQ(y.month.at("2023-06"), 3);
    // Tapbacks in 2022 and 2024 leave the first and last dates on the one day with normal
    // messages.
    EXPECT_EQ(store->firstDate, "2023-06-15");
    EXPECT_EQ(store->lastDate, "2023-06-15");
    EXPECT_EQ(store->threads.at("+15551234567").events.size(), 3u);
}

TEST_F(LoaderTest, OlderSchemasWithoutOptionalColumns) {
    {
        // Builds a schema without the `attributedBody` and `associated_message_type` columns. The
        // loader must not need either of them.
        MessagesDb db(home.chatDbPath(), {.attributedBody = false, .associatedMessageType = false});
        const int64_t h = db.addHandle("+15551234567");
        const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
        db.addMessage(
            {.date = appleDateSeconds(june15), .fromMe = true, .handle = h, .chats = {chat}});
        db.addMessage({.date = appleDateSeconds(june15 + 5),
                       .fromMe = true,
                       .text = "hello there",
                       .handle = h,
                       .chats = {chat}});
    }
    auto store = load();
    ASSERT_TRUE(store);
    const auto& y = store->years.at(2023);
    EXPECT_EQ(y.sent, 2);
    // The first sent row has no text at all, so it counts as sent but adds no length.
    EXPECT_EQ(y.sentLens, (std::vector<int64_t>{11})); // the empty text gives no analysis
}

TEST_F(LoaderTest, AWalDatabaseLoadsAndNothingAppearsBesideIt) {
    {
        // The message row is linked to no chat. It still counts as received in its year.
        MessagesDb db(home.chatDbPath(), {.wal = true});
        const int64_t h = db.addHandle("+15551234567");
        db.addMessage({.date = appleDateNanos(june15), .handle = h});
    }
    auto store = load();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->years.at(2023).received, 1);
    // After loading, the Messages folder must hold only `chat.db`, with no `-wal` or `-shm` file
    // left beside it.
    EXPECT_EQ(testing::folderListing(home.path() + "/Library/Messages"),
              (std::set<std::string>{"chat.db"}));
}

} // namespace
} // namespace vesklar

namespace vesklar {
namespace {

// Ana's contact number is written as "(555) 123-4567" and must match +15551234567. Thirty hourly
// messages go to her, with i = 0, 3, …, 27 sent (10 sent). Six received messages come from a short
// code.
TEST_F(LoaderTest, LoadedStoreComputesANamedReport) {
    {
        fixtures::AddressBookDb book(home.addressBookRoot() + "/AddressBook-v22.abcddb");
        book.addPhone(book.addRecord("Ana", "Lima"), "(555) 123-4567");
    }
    {
        MessagesDb db(home.chatDbPath());
        const int64_t ana = db.addHandle("+15551234567");
        const int64_t shortCode = db.addHandle("24273");
        const int64_t a = db.addChat(45, "+15551234567", "", "iMessage", {ana});
        const int64_t s = db.addChat(45, "24273", "", "SMS", {shortCode});
        for (int i = 0; i < 30; ++i)
            db.addMessage({.date = appleDateNanos(june15 + i * 3600),
                           .fromMe = i % 3 == 0,
                           .text = "hello friend",
                           .handle = ana,
                           .chats = {a}});
        for (int i = 0; i < 6; ++i)
            db.addMessage({.date = appleDateNanos(june15 + i),
                           .text = "code",
                           .handle = shortCode,
                           .chats = {s}});
    }
    auto store = load();
    ASSERT_TRUE(store);
    // Thirty days after the first message. Ana's last message (i = 29, received) is at june15 + 29
    // h, so it is about 28.8 days old.
    const Instant now{std::chrono::seconds{june15 + 30 * 86400}};
    const AnalysisResult r = store->compute(std::nullopt, false, now);
    EXPECT_TRUE(r.contactsNamed);
    EXPECT_EQ(r.uniqueHandles, 2);
    // Both chats count as one-on-one threads. Only the contact-matched handle can appear among top
    // people.
    EXPECT_EQ(r.oneOnOneThreads, 2); // the short code counts, but is no named person
    ASSERT_EQ(r.topPeople.size(), 1u);
    EXPECT_EQ(r.topPeople[0].name, "Ana Lima");
    EXPECT_EQ(r.topPeople[0].total, 30);
    EXPECT_EQ(r.topPeople[0].sent, 10);
    EXPECT_EQ(r.leftOnReadByYou.size(), 1u); // her message was last, 28 days ago
    // Only sent texts give words: 10 copies of "hello friend". At equal counts the list is in
    // alphabetical order.
    EXPECT_EQ(r.wordsTop, (std::vector<CountItem>{{"friend", 10}, {"hello", 10}}));
    EXPECT_EQ(r.firstDate, "2023-06-15");
    // june15 + 29 h is 17:00Z on the 16th, which is 13:00 in New York.
    EXPECT_EQ(r.lastDate, "2023-06-16");
    EXPECT_EQ(r.availableYears, (std::vector<int64_t>{2023}));
    EXPECT_EQ(r.totalMessages, 36);
}

} // namespace
} // namespace vesklar

namespace vesklar {
namespace {

// Inserts rows whose dates, flags and texts have the wrong storage type or lie outside every
// range, plus join rows that point at missing chats, handles and messages. Loading and computing
// must still succeed, and the report must survive a JSON round trip.
TEST_F(LoaderTest, DamagedRowsNeverBreakTheLoader) {
    {
        MessagesDb db(home.chatDbPath());
        const int64_t h = db.addHandle("+15551234567");
        const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
        db.addMessage({.date = appleDateNanos(june15),
                       .fromMe = true,
                       .text = "fine",
                       .handle = h,
                       .chats = {chat}});
        // Values of the wrong storage type and out of every range, and links to nothing.
        db.exec("INSERT INTO message (guid, date, is_from_me, text, attributedBody, "
                "associated_message_type) VALUES "
                "('d1', 'abc', 1, x'FFFE00C328', 'NSString+\x05text', 'x'),"
                "('d2', '-9999999999999999999', 1, NULL, x'4E53537472696E672B81FFFF41', 0),"
                "('d3', 1e300, NULL, 'x', NULL, 2000),"
                "('d4', 9223372036854775807, 1, 'max', NULL, -1),"
                "('d5', 5.5, 1, '', x'', 3000)");
        db.exec("INSERT INTO chat_message_join (chat_id, message_id) VALUES (999, 2), (" +
                std::to_string(chat) + ", 3)");
        db.exec("INSERT INTO chat (guid, style, chat_identifier) VALUES ('c2', NULL, NULL)");
        db.exec("INSERT INTO chat_handle_join (chat_id, handle_id) VALUES (999, 1), (2, 12345)");
        db.exec("INSERT INTO message_attachment_join (message_id, attachment_id) VALUES "
                "(-5, 1), (9223372036854775807, 2)");
    }
    auto store = load();
    ASSERT_TRUE(store);
    // A zero `Instant` as "now"; the counts checked below do not depend on it.
    const AnalysisResult r = store->compute(std::nullopt, false, Instant{});
    // Counted: "fine", the text date (read as 0, so 2001-01-01Z) and the largest date; the
    // date below every calendar is left out, the removed tapback only marks its year.
    EXPECT_EQ(r.totalMessages, 3);
    // Years are listed newest first. 2000 comes from dates read as 0 s: 2001-01-01 00:00Z is 19:00
    // on 2000-12-31 in New York. 2293 comes from the int64 maximum read as nanoseconds, about
    // 9.22e9 s, or roughly 292 years after 2001.
    EXPECT_EQ(r.availableYears, (std::vector<int64_t>{2293, 2023, 2000}));
    EXPECT_EQ(r.tapbacksReceived.at("love"), 1);
    EXPECT_EQ(r.byHour.size(), 24u);
    const std::string json = encodeReport(r).dump();
    EXPECT_TRUE((decodeReport(std::string_view(json))).has_value());
}

// A view under a table's name can make rows without end (a recursive one makes them from
// nothing) and a virtual table reads whatever its module makes: only real tables are read, and
// any other counts as missing.
TEST_F(LoaderTest, ViewsAndVirtualTablesUnderTableNamesCountAsMissing) {
    // Endless rows of one value each, so that a reader that follows them keeps its memory.
    const std::string endless = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x FROM r) ";
    // Each case swaps one table for a view or virtual table. It gives the table name every logged
    // failure must mention, and the message total and thread count the load must still give.
    struct Case {
        const char* name;
        const char* table;
        std::string messagesSql; // run on chat.db
        std::string contactsSql; // run on the top-level Contacts database
        int64_t messages;        // counted
        size_t threads;
    };
    const Case cases[] = {
        {"an endless view under handle", "handle",
         "DROP TABLE handle; CREATE VIEW handle AS " + endless +
             "SELECT 1 AS ROWID, '+15551234567' AS id FROM r",
         "", 3, 1},
        {"an endless view under chat", "chat",
         "DROP TABLE chat; CREATE VIEW chat AS " + endless +
             "SELECT 1 AS ROWID, 45 AS style, '' AS display_name, "
             "'+15551234567' AS chat_identifier FROM r",
         "", 3, 0},
        {"a virtual table under message", "message",
         "DROP TABLE message; CREATE VIRTUAL TABLE message USING fts5(text, date, is_from_me)", "",
         0, 1},
        {"an endless view under the phone numbers", "ZABCDPHONENUMBER", "",
         "DROP TABLE ZABCDPHONENUMBER; CREATE VIEW ZABCDPHONENUMBER AS " + endless +
             "SELECT 1 AS ZOWNER, '+15551234567' AS ZFULLNUMBER FROM r",
         3, 1},
    };
    // Each case writes its own `chat.db` and contacts database, so the cases do not depend on each
    // other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            MessagesDb db(home.chatDbPath());
            const int64_t h = db.addHandle("+15551234567");
            const int64_t chat = db.addChat(45, "+15551234567", "", "iMessage", {h});
            for (int i = 0; i < 3; ++i)
                db.addMessage({.date = appleDateNanos(june15 + i), .handle = h, .chats = {chat}});
            if (!c.messagesSql.empty())
                db.exec(c.messagesSql);
        }
        {
            fixtures::AddressBookDb contacts(home.addressBookRoot() + "/AddressBook-v22.abcddb");
            contacts.addPhone(contacts.addRecord("Ann", "Lee"), "+15557654321");
            if (!c.contactsSql.empty())
                contacts.exec(c.contactsSql);
        }
        testing::LogCapture log;
        // Loads on another thread so that a reader caught in an endless view can be detected by
        // the 30-second wait, not hang the run.
        auto loading = std::async(std::launch::async, [] { return MessageStore::load(true, {}); });
        if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "still reading rows the file does not hold";
            // The destructor of a `std::async` future waits for its task, so returning here would
            // block for ever; `_Exit` ends the process at once.
            std::_Exit(1); // the reading thread cannot be stopped
        }
        auto loaded = loading.get();
        ASSERT_TRUE(loaded) << loaded.error().message;
        int64_t messages = 0;
        for (const auto& [year, agg] : (*loaded)->years)
            messages += agg.total;
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ((*loaded)->threads.size(), c.threads);
        // Requires at least one log line, and every line must be a prepare failure that names this
        // case's table.
        ASSERT_FALSE(log.lines.empty());
        for (const std::string& line : log.lines)
            EXPECT_TRUE(line.starts_with("[Vesklar/db] prepare failed: ") &&
                        line.find(c.table) != std::string::npos)
                << line;
    }
}

} // namespace
} // namespace vesklar
