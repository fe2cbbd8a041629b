// Loader benchmark: MessageStore::load on a generated chat.db against a floor of SQLite stepping
// the loader's own statement and reading the same columns. Prints ratios, wall time and peak
// memory. Usage: load_bench [messages, default 2000000] [--keep | --reuse=<home folder>]
#include "engine/message_store.hpp"
#include "engine/time_zone.hpp"
#include "fixtures/address_book_db.hpp"
#include "fixtures/home_folder.hpp"
#include "fixtures/messages_db.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sqlite3.h>
#include <string>

namespace {

using namespace vesklar;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Resets the peak resident size so the next phase measures its own peak.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

long peakKiB() {
    return statusKiB("VmHWM:");
}

void build(const fixtures::HomeFolder& home, int64_t messages) {
    std::mt19937_64 rng(42);
    const char* words[] = {"pizza", "tonight",    "running",      "late",   "lol",   "haha",
                           "see",   "you",        "soon",         "the",    "movie", "was",
                           "great", "\U0001F602", "\u2764\uFE0F", "call",   "me",    "later",
                           "café",  "okay",       "don’t",        "forget", "milk"};
    {
        fixtures::AddressBookDb book(home.addressBookRoot() + "/AddressBook-v22.abcddb");
        for (int i = 0; i < 300; ++i)
            book.addPhone(book.addRecord("First" + std::to_string(i), "Last"),
                          "(555) 01" + std::to_string(10000 + i).substr(1));
    }
    fixtures::MessagesDb db(home.chatDbPath());
    std::vector<int64_t> handles, chats;
    for (int i = 0; i < 400; ++i) {
        handles.push_back(db.addHandle("+1555" + std::to_string(100000 + i * 7).substr(0, 7)));
        chats.push_back(
            db.addChat(45, "+1555" + std::to_string(i), "", "iMessage", {handles.back()}));
    }
    for (int i = 0; i < 40; ++i)
        chats.push_back(db.addChat(43, "chat" + std::to_string(i), "", "iMessage",
                                   {handles[i], handles[i + 1], handles[i + 2]}));
    const int64_t start = 1420070400; // 2015
    const int64_t span = 10LL * 365 * 86400;
    for (int64_t n = 0; n < messages; ++n) {
        fixtures::MessagesDb::Message m;
        m.date = fixtures::appleDateNanos(start + span * n / messages);
        m.fromMe = rng() % 100 < 45;
        const size_t chat = rng() % chats.size();
        m.chats = {chats[chat]};
        m.handle = handles[chat % handles.size()];
        const uint64_t kind = rng() % 100;
        if (kind < 3) {
            m.associatedType = 2000 + static_cast<int64_t>(rng() % 6);
        } else {
            std::string text;
            const int count = 1 + static_cast<int>(rng() % 12);
            for (int w = 0; w < count; ++w) {
                if (w)
                    text += ' ';
                text += words[rng() % std::size(words)];
            }
            if (kind < 40)
                m.attributedBody = fixtures::attributedBody(text); // text NULL
            else
                m.text = text;
            if (kind > 97)
                m.attachments = 1;
        }
        db.addMessage(m);
    }
}

// The floor: one pass of the loader's own statement, reading the same columns.
double floorPass(const std::string& path, int64_t& rows) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(("file://" + path + "?mode=ro").c_str(), &db,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const char* sql = "SELECT m.ROWID, m.is_from_me, m.date, m.text,\n       m.attributedBody,\n"
                      "       m.associated_message_type,\n       j.chat_id\n"
                      "FROM message m LEFT JOIN chat_message_join j ON j.message_id = m.ROWID\n"
                      "WHERE m.date > 0 ORDER BY m.date";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const auto t0 = Clock::now();
    int64_t sum = 0;
    rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 1) +
               sqlite3_column_int64(stmt, 2) + sqlite3_column_int64(stmt, 5) +
               sqlite3_column_int64(stmt, 6);
        if (sqlite3_column_int64(stmt, 1) == 1) {
            sum += sqlite3_column_bytes(stmt, 3);
            if (sqlite3_column_blob(stmt, 4))
                sum += sqlite3_column_bytes(stmt, 4);
        }
        ++rows;
    }
    const double wall = seconds(t0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (sum == 42)
        std::puts(""); // keep the reads
    return wall;
}

} // namespace

int main(int argc, char** argv) {
    const int64_t messages = argc > 1 ? std::atoll(argv[1]) : 2'000'000;
    setCurrentTimeZone("America/New_York");
    const std::string option = argc > 2 ? argv[2] : "";
    fixtures::HomeFolder home;
    std::string homePath = home.path();
    auto t = Clock::now();
    if (option.rfind("--reuse=", 0) == 0) {
        homePath = option.substr(8); // a data set kept by an earlier --keep run
    } else {
        build(home, messages);
        std::printf("built %lld messages in %.2f s\n", static_cast<long long>(messages),
                    seconds(t));
        if (option == "--keep") {
            home.keep();
            std::printf("kept in %s\n", home.path().c_str());
        }
    }
    ::setenv("HOME", homePath.c_str(), 1);
    const std::string chatDb = homePath + "/Library/Messages/chat.db";

    int64_t rows = 0;
    floorPass(chatDb, rows); // warm the page cache
    resetPeak();
    const double floorWall = floorPass(chatDb, rows);
    const long floorPeak = peakKiB();

    t = Clock::now();
    int64_t counted = 0;
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(("file://" + chatDb + "?mode=ro").c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM message WHERE date > 0", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            counted = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    const double countWall = seconds(t);

    resetPeak();
    t = Clock::now();
    auto loaded = MessageStore::load(true, {});
    const double loadWall = seconds(t);
    const long loadPeak = peakKiB();
    if (std::holds_alternative<DBError>(loaded)) {
        std::fprintf(stderr, "load failed: %s\n", std::get<DBError>(loaded).message.c_str());
        return 1;
    }
    const auto store = std::get<std::shared_ptr<const MessageStore>>(loaded);

    t = Clock::now();
    const AnalysisResult all =
        store->compute(std::nullopt, false, Instant{std::chrono::seconds{1767225600}});
    const double computeWall = seconds(t);
    const long residentAfterLoad = statusKiB("VmRSS:");
    t = Clock::now();
    store->compute(2020, false, Instant{std::chrono::seconds{1767225600}});
    const double yearWall = seconds(t);

    std::printf("rows %lld, counted %lld, threads %zu\n", static_cast<long long>(rows),
                static_cast<long long>(all.totalMessages), store->threads.size());
    std::printf("floor (SQLite stepping the statement): %.3f s, peak %ld KiB\n", floorWall,
                floorPeak);
    std::printf("the loader's row count query (%lld):   %.3f s, included in the load\n",
                static_cast<long long>(counted), countWall);
    std::printf("load:                                  %.3f s, peak %ld KiB\n", loadWall,
                loadPeak);
    std::printf("resident with the store loaded: %ld KiB\n", residentAfterLoad);
    std::printf("ratio load/floor: %.2f\n", loadWall / floorWall);
    std::printf("compute all time: %.3f s (%.2f x floor); one year: %.3f s\n", computeWall,
                computeWall / floorWall, yearWall);
    return 0;
}
