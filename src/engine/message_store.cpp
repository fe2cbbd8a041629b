// The loader (chat.db and the contacts into a message store) and the statistics over a store.
#include "engine/message_store.hpp"

#include "engine/calendar.hpp"
#include "engine/contacts.hpp"
#include "engine/handles.hpp"
#include "engine/message_ingest.hpp"
#include "engine/places.hpp"
#include "engine/thread_measures.hpp"
#include "engine/time_zone.hpp"

#include <algorithm>
#include <unordered_set>

namespace vesklar {
namespace {

using Stage = AnalysisProgress::Stage;

// One chat row, with the handle row ids that chat_handle_join lists for it; makeThreads uses style
// to choose between a group thread and a person thread.
struct ChatInfo {
    int64_t style = 0;
    std::string display;
    std::string identifier;
    std::vector<int64_t> members; // handle row ids
};

// A non-empty display name wins. Otherwise it joins the first four names with ", " and counts the
// rest: six names give "A, B, C, D +2", exactly four give no suffix, and no names give an empty
// string.
std::string groupName(const ChatInfo& chat, const std::vector<std::string>& names) {
    if (!chat.display.empty())
        return chat.display;
    std::string name;
    for (size_t i = 0; i < names.size() && i < 4; ++i) {
        if (i)
            name += ", ";
        name += names[i];
    }
    if (names.size() >= 5)
        name += " +" + std::to_string(names.size() - 4);
    return name;
}

// Makes the threads and returns, per chat row id, the thread its messages join.
std::unordered_map<int64_t, std::string>
makeThreads(MessageStore& store, const std::map<int64_t, ChatInfo>& chats,
            const std::unordered_map<int64_t, std::string>& handles, const ContactsMap& contacts) {
    // Built in ascending chat row id order, since `chats` is a std::map, so when several chats
    // resolve to one person the same chat always creates that person's thread.
    std::unordered_map<int64_t, std::string> chatKey;
    for (const auto& [rowId, chat] : chats) {
        std::vector<std::string> ids;
        for (int64_t member : chat.members)
            if (auto it = handles.find(member); it != handles.end())
                ids.push_back(it->second);

        // Only style 43 with at least two resolved members becomes a group thread; a style-43 chat
        // with fewer members falls through and joins a person thread like any other chat.
        if (chat.style == 43 && ids.size() >= 2) {
            std::vector<std::string> names;
            for (const auto& id : ids) {
                auto it = contacts.find(normalizeHandle(id));
                names.push_back(it != contacts.end() ? it->second : id);
            }
            MessageStore::Thread thread;
            thread.key = "chat:" + std::to_string(rowId);
            thread.isGroup = true;
            thread.name = groupName(chat, names);
            thread.isNamed = true;
            thread.members = static_cast<int64_t>(ids.size());
            chatKey[rowId] = thread.key;
            store.threads.insert_or_assign(thread.key, std::move(thread));
            continue;
        }

        // Uses the first resolved member handle, or the chat identifier when no member resolved.
        // Chats left with an empty or "urn:biz:" handle get no entry in the returned map.
        const std::string& h = ids.empty() ? chat.identifier : ids.front();
        if (h.empty() || h.starts_with("urn:biz:"))
            continue;
        std::string key = normalizeHandle(h);
        if (key.empty())
            continue;
        // The first chat for a person fixes the thread's name and isNamed; later chats with the
        // same normalized key only add their row id to chatKey.
        if (!store.threads.contains(key)) {
            MessageStore::Thread thread;
            thread.key = key;
            const auto named = contacts.find(key);
            thread.name = named != contacts.end() ? named->second : h;
            thread.isNamed = named != contacts.end();
            thread.members = 1;
            store.threads.emplace(key, std::move(thread));
        }
        chatKey[rowId] = std::move(key);
    }
    return chatKey;
}

// The absent optional columns are replaced by constants, so every row keeps the same six-column
// layout that the row callback in loadStore reads by index. Because of the LEFT JOIN, a message
// with no chat comes back with a NULL chat_id. Rows arrive in date order, the order Thread::events
// keeps.
std::string messageStatement(const std::set<std::string>& columns) {
    return std::string("SELECT m.ROWID, m.is_from_me, m.date, m.text,\n       ") +
           (columns.contains("attributedBody") ? "m.attributedBody" : "NULL") + ",\n       " +
           (columns.contains("associated_message_type") ? "m.associated_message_type" : "0") +
           ",\n       j.chat_id\n"
           "FROM message m LEFT JOIN chat_message_join j ON j.message_id = m.ROWID\n"
           "WHERE m.date > 0 ORDER BY m.date";
}

// The order of steps matters: contacts first, then handles and chats to build the threads, then
// the per-chat thread pointers, and only then the message rows that ingestRow assigns to those
// threads. A failure to open the database returns before any table is read.
std::variant<std::shared_ptr<const MessageStore>, DBError> loadStore(const ProgressSink& sink) {
    // Reports are dropped when the sink is empty, which is how `quiet` silences the load.
    const auto report = [&](Stage stage, double fraction) {
        if (sink)
            sink(AnalysisProgress{stage, fraction, {}});
    };
    auto store = std::make_shared<MessageStore>();
    report(Stage::contacts, 0.02);

    const ContactsMap contacts = loadContacts();
    store->contactsNamed = !contacts.empty();

    auto opened = SQLiteDB::open(chatDBPath());
    if (auto* error = std::get_if<DBError>(&opened))
        return *error;
    const SQLiteDB& db = *std::get<std::unique_ptr<SQLiteDB>>(opened);
    report(Stage::messages, 0.08);

    std::unordered_map<int64_t, std::string> handles;
    db.query("SELECT ROWID, id FROM handle",
             [&](const SQLiteDB::Row& r) { handles[r.integer(0)] = r.text(1); });
    {
        // Handle rows whose ids normalize to the same string count once toward uniqueHandles.
        std::unordered_set<std::string> distinct;
        for (const auto& [rowId, id] : handles)
            distinct.insert(normalizeHandle(id));
        store->uniqueHandles = static_cast<int64_t>(distinct.size());
    }

    std::map<int64_t, ChatInfo> chats;
    db.query("SELECT ROWID, style, display_name, chat_identifier FROM chat",
             [&](const SQLiteDB::Row& r) {
                 chats[r.integer(0)] = ChatInfo{r.integer(1), r.text(2), r.text(3), {}};
             });
    // Join rows that name a chat missing from the chat table are ignored.
    db.query("SELECT chat_id, handle_id FROM chat_handle_join", [&](const SQLiteDB::Row& r) {
        if (auto it = chats.find(r.integer(0)); it != chats.end())
            it->second.members.push_back(r.integer(1));
    });

    IngestState st(*store, LocalZone::current());
    st.progress = sink;
    // Attachment counts per message id must be in place before indexAttachments and before any
    // message row is ingested.
    db.query("SELECT message_id, count(*) FROM message_attachment_join GROUP BY message_id",
             [&](const SQLiteDB::Row& r) { st.attachments[r.integer(0)] = r.integer(1); });
    indexAttachments(st);

    // The pointers go to nodes of the std::map store->threads, which stay valid because no thread
    // is inserted or erased after this point. Chats that makeThreads skipped get no entry here.
    for (const auto& [chatId, key] : makeThreads(*store, chats, handles, contacts))
        if (auto it = store->threads.find(key); it != store->threads.end())
            st.chatThreads[chatId] = &it->second;
    // The chat and handle tables are no longer needed once chatThreads is filled, so they are
    // cleared before the large message scan.
    chats.clear();
    handles.clear();

    const std::string statement = messageStatement(db.columns("message"));
    // Clamped to at least 1, so a database with no dated messages still gives a positive total.
    st.totalRows =
        std::max<int64_t>(db.scalarInt("SELECT count(*) FROM message WHERE date > 0"), 1);

    // Column indexes 0 to 6 follow the SELECT list of messageStatement.
    db.query(statement, [&](const SQLiteDB::Row& r) {
        MessageRow row;
        row.rowId = r.integer(0);
        row.isFromMe = r.integer(1);
        row.date = r.integer(2);
        // Text and body are read only for the user's own messages; a received message reaches
        // ingestRow with neither.
        if (row.isFromMe == 1) { // only the user's texts are read
            row.text = r.rawText(3);
            if (!r.isNull(4))
                row.body = r.blob(4);
        }
        row.associatedType = r.integer(5);
        // chatId is left unset for a message without a chat row.
        if (!r.isNull(6))
            row.chatId = r.integer(6);
        ingestRow(row, st);
    });

    // The store is kept for the whole session: drop the slack of the growing vectors.
    for (auto& [key, thread] : store->threads)
        thread.events.shrink_to_fit();
    // The per-year sent-length vectors also give back their slack.
    for (auto& [year, agg] : store->years)
        agg.sentLens.shrink_to_fit();

    // firstDate and lastDate stay empty unless this holds.
    if (st.minTime <= st.maxTime) {
        store->firstDate = dayString(st.minTime, st.zone);
        store->lastDate = dayString(st.maxTime, st.zone);
    }
    report(Stage::stats, 0.82);
    return std::shared_ptr<const MessageStore>(std::move(store));
}

// The first n entries of a merged counter map by count descending, then label ascending.
std::vector<CountItem> topItems(const std::unordered_map<std::string, int64_t>& merged, size_t n) {
    // Ties on count fall back to the label, so the result does not depend on hash-map iteration
    // order. For {a:3, b:5, c:3} with n = 2, the result is b:5, a:3. Only the first k entries are
    // sorted.
    std::vector<CountItem> items;
    items.reserve(merged.size());
    for (const auto& [label, count] : merged)
        items.push_back({label, count});
    const auto byCount = [](const CountItem& a, const CountItem& b) {
        return a.count != b.count ? a.count > b.count : a.label < b.label;
    };
    const size_t k = std::min(n, items.size());
    std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(k), items.end(),
                      byCount);
    items.resize(k);
    return items;
}

// Adds each count to the matching key, and a key not yet present starts from zero.
void merge(std::unordered_map<std::string, int64_t>& into,
           const std::unordered_map<std::string, int64_t>& from) {
    for (const auto& [k, v] : from)
        into[k] += v;
}

// Keeps the first n elements that match, in input order, and stops scanning once it has n. An n of
// 0 gives an empty vector.
template <typename T, typename Pred>
std::vector<T> firstWhere(const std::vector<T>& v, size_t n, Pred p) {
    std::vector<T> out;
    for (const auto& x : v) {
        if (out.size() == n)
            break;
        if (p(x))
            out.push_back(x);
    }
    return out;
}

// Takes the vector by value and truncates it, so callers can move a temporary in without a copy.
template <typename T> std::vector<T> firstN(std::vector<T> v, size_t n) {
    if (v.size() > n)
        v.resize(n);
    return v;
}

// The last day comes from the day before the next month's first day. "2024-02" steps back from day
// 2024-03-01 to 2024-02-29, and "2023-12" steps back from 2024-01-01 to 2023-12-31. Input that is
// not four digits, a dash and a month from 01 to 12 is returned unchanged.
std::string lastDayOfMonth(const std::string& monthLabel) {
    // "YYYY-MM" -> the month's last day; anything else stays as it is.
    if (monthLabel.size() != 7 || monthLabel[4] != '-')
        return monthLabel;
    int64_t year = 0;
    int month = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (monthLabel[i] < '0' || monthLabel[i] > '9')
            return monthLabel;
        year = year * 10 + (monthLabel[i] - '0');
    }
    for (size_t i = 5; i < 7; ++i) {
        if (monthLabel[i] < '0' || monthLabel[i] > '9')
            return monthLabel;
        month = month * 10 + (monthLabel[i] - '0');
    }
    if (month < 1 || month > 12)
        return monthLabel;
    const int64_t nextMonthStart =
        month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
    return dayKey(civilDate(nextMonthStart - 1));
}

} // namespace

// With quiet set, an empty sink is passed, so no progress report is made.
std::variant<std::shared_ptr<const MessageStore>, DBError>
MessageStore::load(bool quiet, const ProgressSink& progress) {
    return loadStore(quiet ? ProgressSink{} : progress);
}

std::variant<std::shared_ptr<const MessageStore>, DBError>
MessageStore::loadForCommandLine(const ProgressSink& progress) {
    return loadStore(progress);
}

// Only the YearAgg entries of the requested year are summed, or all of them for all time. Thread
// events are filtered the same way before each thread is measured.
AnalysisResult MessageStore::compute(std::optional<int64_t> year, bool excludeGroups,
                                     Instant now) const {
    std::vector<const YearAgg*> aggs;
    for (const auto& [y, agg] : years)
        if (!year || y == *year)
            aggs.push_back(&agg);
    const LocalZone zone = LocalZone::current();

    std::vector<PersonStat> people;
    std::vector<GroupStat> groups;
    std::vector<Event> scratch;
    // scratch is reused across threads; the span points into it only until the next thread clears
    // it, and the measure call finishes before that happens.
    for (const auto& [key, thread] : threads) {
        std::span<const Event> events = thread.events;
        if (year) {
            scratch.clear();
            for (const auto& e : thread.events)
                if (e.year == *year)
                    scratch.push_back(e);
            events = scratch;
        }
        if (thread.isGroup) {
            if (auto g = measureGroup(thread, events, zone))
                groups.push_back(std::move(*g));
        } else if (auto p = measurePerson(thread, events, now, zone)) {
            people.push_back(std::move(*p));
        }
    }
    // The sorts are stable, so threads with equal totals keep the key order of `threads`. Every
    // list below that is built from `named` inherits this order.
    std::stable_sort(people.begin(), people.end(),
                     [](const PersonStat& a, const PersonStat& b) { return a.total > b.total; });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const GroupStat& a, const GroupStat& b) { return a.total > b.total; });
    std::vector<PersonStat> named;
    for (const auto& p : people)
        if (p.isNamed)
            named.push_back(p);

    AnalysisResult r;
    r.generated = now;
    r.year = year;
    // availableYears lists every loaded year, newest first, whichever year was requested.
    for (auto it = years.rbegin(); it != years.rend(); ++it)
        r.availableYears.push_back(it->first);
    r.contactsNamed = contactsNamed;
    r.uniqueHandles = uniqueHandles;

    r.byHour.assign(24, 0);
    r.byWeekday.assign(7, 0);
    std::unordered_map<std::string, int64_t> months, days, emoji, words, laughs;
    std::vector<int64_t> lengths;
    for (const YearAgg* a : aggs) {
        r.sent += a->sent;
        r.received += a->received;
        r.totalMessages += a->total;
        r.nightMessages += a->night;
        r.attachmentsSent += a->attSent;
        r.attachmentsReceived += a->attRecv;
        for (size_t h = 0; h < 24; ++h)
            r.byHour[h] += a->hour[h];
        for (size_t d = 0; d < 7; ++d)
            r.byWeekday[d] += a->weekday[d];
        merge(months, a->month);
        merge(days, a->day);
        merge(emoji, a->emoji);
        merge(words, a->words);
        merge(laughs, a->laugh);
        lengths.insert(lengths.end(), a->sentLens.begin(), a->sentLens.end());
        r.longestSentChars = std::max(r.longestSentChars, a->longest);
        for (const auto& [k, v] : a->tapSent)
            r.tapbacksSent[k] += v;
        for (const auto& [k, v] : a->tapRecv)
            r.tapbacksReceived[k] += v;
    }

    for (const auto& [label, count] : months)
        r.byMonth.push_back({label, count});
    // "YYYY-MM" labels sort chronologically as text.
    std::sort(r.byMonth.begin(), r.byMonth.end(),
              [](const CountItem& a, const CountItem& b) { return a.label < b.label; });
    r.busiestDays = topItems(days, 5);
    r.emojiTop = topItems(emoji, 15);
    r.wordsTop = topItems(words, 25);
    r.laugh = topItems(laughs, 5);

    // With no sent message, avgSentLen and medianSentLen keep their defaults.
    if (!lengths.empty()) {
        double sum = 0;
        for (int64_t n : lengths)
            sum += static_cast<double>(n);
        r.avgSentLen = sum / static_cast<double>(lengths.size());
        std::vector<double> asDoubles(lengths.begin(), lengths.end());
        r.medianSentLen = median(std::move(asDoubles)).value_or(0);
    }

    // For one year the range spans the first and last months that have counts. For example, months
    // 2023-03 to 2023-11 give "2023-03-01" and the last day of 2023-11.
    if (!year) {
        r.firstDate = firstDate;
        r.lastDate = lastDate;
    } else if (!r.byMonth.empty()) {
        r.firstDate = r.byMonth.front().label + "-01";
        r.lastDate = lastDayOfMonth(r.byMonth.back().label);
    }

    // These counts include people without a contact name, although the lists below use only named
    // people.
    r.oneOnOneThreads = static_cast<int64_t>(people.size());
    r.groupThreads = static_cast<int64_t>(groups.size());
    r.topPeople = firstN(named, 25);
    if (!excludeGroups)
        r.topGroups = firstN(groups, 15);
    // A person counts as left on read by you when there are at least 30 messages, more than six
    // days have passed since the last one, and that last message came from them; leftYouOnRead is
    // the same test with the last message from you.
    r.leftOnReadByYou = firstWhere(named, 15, [](const PersonStat& p) {
        return p.total >= 30 && p.daysSinceLast > 6 && !p.lastFromMe;
    });
    r.leftYouOnRead = firstWhere(named, 15, [](const PersonStat& p) {
        return p.total >= 30 && p.daysSinceLast > 6 && p.lastFromMe;
    });

    // total > 49 means at least 50 messages. Equal medians keep the total-descending order of
    // `named`.
    std::vector<PersonStat> repliers;
    for (const auto& p : named)
        if (p.theirMedianReplyMin && p.total > 49)
            repliers.push_back(p);
    std::stable_sort(repliers.begin(), repliers.end(),
                     [](const PersonStat& a, const PersonStat& b) {
                         return *a.theirMedianReplyMin < *b.theirMedianReplyMin;
                     });
    r.fastestRepliers = firstN(repliers, 8);
    // Descending from the same input order, not the ascending list reversed.
    std::vector<PersonStat> slow;
    for (const auto& p : named)
        if (p.theirMedianReplyMin && p.total > 49)
            slow.push_back(p);
    std::stable_sort(slow.begin(), slow.end(), [](const PersonStat& a, const PersonStat& b) {
        return *a.theirMedianReplyMin > *b.theirMedianReplyMin;
    });
    r.slowestRepliers = firstN(std::move(slow), 8);

    std::vector<PersonStat> streaks = named;
    std::stable_sort(streaks.begin(), streaks.end(), [](const PersonStat& a, const PersonStat& b) {
        return a.longestStreakDays > b.longestStreakDays;
    });
    r.longestStreaks = firstN(std::move(streaks), 10);

    // Only the top ten are taken, and people with no double texts are then dropped, so the list
    // can hold fewer than ten.
    std::vector<PersonStat> doubles = named;
    std::stable_sort(doubles.begin(), doubles.end(), [](const PersonStat& a, const PersonStat& b) {
        return a.doubleTexts > b.doubleTexts;
    });
    doubles = firstN(std::move(doubles), 10);
    for (const auto& p : doubles)
        if (p.doubleTexts > 0)
            r.mostDoubleTexted.push_back(p);

    // Named people are counted by the first four characters of `first`, and the std::map yields
    // the labels in ascending order.
    std::map<std::string, int64_t> newPeople;
    for (const auto& p : named)
        ++newPeople[p.first.substr(0, 4)];
    for (const auto& [label, count] : newPeople)
        r.newPeopleByYear.push_back({label, count});

    std::vector<double> mine, theirs;
    for (const auto& p : named) {
        if (p.myMedianReplyMin)
            mine.push_back(*p.myMedianReplyMin);
        if (p.theirMedianReplyMin)
            theirs.push_back(*p.theirMedianReplyMin);
    }
    // Each overall figure is the median of the per-person medians, rounded to a tenth, and stays
    // unset when no named person has one.
    if (auto m = median(std::move(mine)))
        r.overallMyMedianReplyMin = roundToTenth(*m);
    if (auto m = median(std::move(theirs)))
        r.overallTheirMedianReplyMin = roundToTenth(*m);
    return r;
}

} // namespace vesklar
