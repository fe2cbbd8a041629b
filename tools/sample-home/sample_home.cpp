// The sample home model: people, their handles and chats, when they talk, and what Contacts knows.
#include "sample_home.hpp"

#include "fixtures/address_book_db.hpp"
#include "fixtures/messages_db.hpp"
#include "fixtures/sqlite_writer.hpp"
#include "random.hpp"
#include "sample_text.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace vesklar::samplehome {

namespace fs = std::filesystem;
using fixtures::AddressBookDb;
using fixtures::MessagesDb;

namespace {

// Seconds in one day; every day index in generateEvents is turned into a time as kStart plus the
// index times this.
constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1451606400;       // 2016-01-01 UTC
constexpr int64_t kEnd = 1767225600;         // 2026-01-01 UTC, exclusive
constexpr int64_t kSecondsEra = 1504224000;  // before 2017-09-01 rows store whole seconds
constexpr int64_t kBodyEra = 1546300800;     // from 2019 every row carries the rich-text archive
constexpr int64_t kBodyOnlyEra = 1654041600; // from mid-2022 the plain text is often left out
// Whole days from kStart up to kEnd; day indexes run from 0 to one less than this, and spans are
// clamped to it.
constexpr int64_t kTotalDays = (kEnd - kStart) / kDay;
// Written into the home on every run by prepareFolder; its presence is what lets a later run
// replace existing Messages and Contacts data there.
constexpr const char* kMarker = ".vesklar-sample-home";

// Hours of the day when conversations start; night owls move weight past midnight.
constexpr double kHourWeights[24] = {3.0, 2.0, 1.2, 0.7, 0.5, 0.6, 1.5, 3.0, 4.0, 4.5, 5.0, 5.0,
                                     6.0, 5.5, 5.0, 5.0, 5.5, 6.5, 7.0, 7.5, 8.0, 8.0, 7.0, 5.0};
// Indexed by hour 0 to 23 like kHourWeights; rng.weighted picks an hour with chance in proportion
// to its weight, so these put more sessions in the late evening and small hours.
constexpr double kNightOwlHourWeights[24] = {7.0, 6.0, 4.5, 3.0, 1.5, 0.6, 0.8, 1.5,
                                             2.5, 3.0, 3.5, 4.0, 4.5, 4.5, 4.5, 4.5,
                                             5.0, 5.5, 6.0, 7.0, 7.5, 8.0, 8.5, 8.0};

// Drawn with rng.pick for the three digits after the leading 1 of a non-international number.
const char* const kAreaCodes[] = {"212", "312", "415", "617", "202", "305", "512",
                                  "206", "303", "702", "404", "615", "503", "612",
                                  "718", "919", "480", "216", "801", "971"};

// Put after the "@" in makePerson; the mixed case carries into the handle, and writtenEmail may
// lower it on a card.
const char* const kMailDomains[] = {"iCloud.com", "gmail.com", "Me.com", "Outlook.com",
                                    "example.org"};

struct Phone {
    std::string digits; // every digit of the full international form, e.g. 14155550123
    // When false, writtenPhone assumes the 11-digit layout makePhone builds: a leading 1, three
    // area digits, three exchange digits, four line digits.
    bool international = false;
};

// How a Contacts card writes a person's name.
enum class NameShape {
    firstLast,
    firstOnly,
    lastOnly,
    organizationOnly,
    blankFirstWithOrganization,
    allBlank,
    paddedFirstLast,
    firstLastOrganization,
    // Not a shape: makePerson uses it as the number of real shapes, and writeCard treats it like
    // firstLastOrganization so the switch covers every enumerator.
    count
};

// Forces who sent the newest message of a person's conversation; natural keeps what generateEvents
// drew. makePerson casts a weighted index 0 to 2 onto it, so the order of the enumerators matters.
enum class LastWord { natural, theirs, mine };

struct Person {
    std::string first, last, organization;
    NameShape shape = NameShape::firstLast;
    std::optional<Phone> phone;
    std::string email; // as the handle writes it; empty when none
    bool inContacts = false;
    bool nightOwl = false;
    bool duplicate = false; // also on a card in another account, under another name
    // Index into the Generator's contactPaths_: 0 for the top-level database, 1 and 2 for the two
    // account databases.
    int contactsDb = 0;     // 0 is the top-level database
    LastWord lastWord = LastWord::natural;
    // Handle row of the phone handle when there is a phone, otherwise of the e-mail handle;
    // addGroupChats uses it to put the person into group chats.
    int64_t mainHandle = 0;
};

// One chat a conversation can use; share is a relative weight when a session picks its lane, and
// handle stays 0 for group chats, whose senders come from Conversation::members.
struct Lane {
    int64_t chat = 0;
    int64_t handle = 0;
    double share = 1;
};

enum class Kind { person, group, shortCode, business };

// person indexes people_ (-1 for groups and service chats); count is the number of messages
// apportioned to it; rank sets its Zipf weight and, for people, whether its span is the whole
// range.
struct Conversation {
    Kind kind = Kind::person;
    int person = -1;
    std::vector<Lane> lanes;
    std::vector<int64_t> members; // group senders other than the user
    int64_t count = 0;
    int rank = 0;
};

// conv indexes the Generator's conversations_ and lane indexes that conversation's lanes.
struct Event {
    int64_t t;
    uint32_t conv;
    uint8_t lane;
    int16_t sender; // -1 the user, otherwise the member index (0 in one-to-one chats)
};

// Builds the local part of an e-mail from a name. Listed accented sequences become ASCII letters,
// and every other byte that is not an ASCII letter or digit is dropped, so spaces, hyphens,
// apostrophes and unlisted accents vanish: "Zoë-Ann" gives "ZoeAnn".
std::string asciiFold(const std::string& s) {
    static const std::pair<const char*, const char*> folds[] = {
        {"é", "e"}, {"è", "e"}, {"ë", "e"}, {"á", "a"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
        {"ñ", "n"}, {"ü", "u"}, {"ö", "o"}, {"ø", "o"}, {"Ø", "O"}, {"å", "a"}, {"ł", "l"},
        {"Ł", "L"}, {"ř", "r"}, {"ı", "i"}, {"ç", "c"}, {"ş", "s"}, {"ě", "e"}, {"ô", "o"}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool folded = false;
        for (auto [from, to] : folds) {
            size_t n = std::char_traits<char>::length(from);
            // compare clips the length at the end of s, so a sequence only matches when all its
            // bytes are present at i.
            if (s.compare(i, n, from) == 0) {
                out += to;
                i += n;
                folded = true;
                break;
            }
        }
        if (folded)
            continue;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += s[i];
        ++i;
    }
    return out;
}

// Only ASCII capitals change; the bytes of multi-byte characters are left alone.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string uuid(Rng& rng) {
    // Drawn in its own statement so the two draws happen in a fixed order; the order in which
    // function arguments are evaluated is unspecified, and a seed's output depends on draw order.
    const uint64_t a = rng.next();
    return fixtures::uuidFromBits(a, rng.next());
}

// Draws until the digit string is not yet in used, and records it there, so every phone made with
// one set is distinct.
Phone makePhone(Rng& rng, std::set<std::string>& used, bool international) {
    for (;;) {
        Phone p;
        p.international = international;
        if (!international) {
            char line[8];
            // Zero-padded four digits from 0000 to 9999; with the 1, area code and 555 the number
            // has eleven digits.
            std::snprintf(line, sizeof line, "%04d", static_cast<int>(rng.range(0, 9999)));
            p.digits = std::string("1") + rng.pick(kAreaCodes) + "555" + line;
        } else {
            // Lengths of 11 to 13 digits: never ten, which would read as a US number.
            auto digits = [&rng](int n) {
                std::string d;
                for (int i = 0; i < n; ++i)
                    d += static_cast<char>('0' + rng.range(0, 9));
                return d;
            };
            switch (rng.range(0, 4)) {
            case 0:
                p.digits = "447700900" + digits(3);
                break;
            case 1:
                p.digits = "336" + digits(8);
                break;
            case 2:
                p.digits = "49151" + digits(8);
                break;
            case 3:
                p.digits = "614" + digits(8);
                break;
            default:
                p.digits = "5255" + digits(8);
                break;
            }
        }
        // insert reports false when the digits were already taken, and the loop draws again.
        if (used.insert(p.digits).second)
            return p;
    }
}

// For example digits 14155550123 give "+14155550123".
std::string e164(const Phone& p) {
    return "+" + p.digits;
}

// One of the many ways people and phones write the same number; all normalise to one key.
std::string writtenPhone(const Phone& p, Rng& rng) {
    const std::string& d = p.digits;
    if (p.international) {
        // For international numbers the forms are the bare E.164 string, the digits grouped by
        // spaces, or a hyphen after the first two digits.
        switch (rng.range(0, 2)) {
        case 0:
            return e164(p);
        case 1: {
            std::string out = "+";
            for (size_t i = 0; i < d.size(); ++i) {
                // A space before index 2 and then before every fourth digit: digits 12345678901
                // give "+12 3456 7890 1".
                if (i == 2 || (i > 2 && (i - 2) % 4 == 0))
                    out += ' ';
                out += d[i];
            }
            return out;
        }
        default:
            return "+" + d.substr(0, 2) + "-" + d.substr(2);
        }
    }
    const std::string area = d.substr(1, 3), exchange = d.substr(4, 3), line = d.substr(7, 4);
    switch (rng.range(0, 10)) {
    case 0:
        return e164(p);
    case 1:
        // For example "(415) 555-0123".
        return "(" + area + ") " + exchange + "-" + line;
    case 2:
        return area + "-" + exchange + "-" + line;
    case 3:
        return area + " " + exchange + " " + line;
    case 4:
        return "1 (" + area + ") " + exchange + "-" + line;
    case 5:
        return "1-" + area + "-" + exchange + "-" + line;
    case 6:
        return "+1 (" + area + ") " + exchange + "-" + line;
    case 7:
        return "+1 " + area + "-" + exchange + "-" + line;
    case 8:
        return area + "." + exchange + "." + line;
    case 9:
        // Drops the leading 1, leaving ten bare digits; the default keeps all eleven.
        return d.substr(1);
    default:
        return d;
    }
}

// As a card writes an address; `untidy` always gives capitals and a trailing space.
std::string writtenEmail(const std::string& handleEmail, Rng& rng, bool untidy) {
    std::string out;
    // untidy always takes the form that lowers the address and capitalises letters.
    switch (untidy ? 2 : rng.range(0, 2)) {
    case 0:
        out = handleEmail;
        break;
    case 1:
        out = lower(handleEmail);
        break;
    default: {
        out = lower(handleEmail);
        size_t at = out.find('@');
        // Capitalises every third character of the local part, from index 0, when it is a
        // lower-case letter: "jane.doe@x" becomes "JanE.dOe@x". Addresses from makePerson always
        // contain an '@'.
        for (size_t i = 0; i < at; i += 3)
            if (out[i] >= 'a' && out[i] <= 'z')
                out[i] = static_cast<char>(out[i] - 'a' + 'A');
        break;
    }
    }
    if (untidy || rng.chance(0.15))
        out += ' ';
    return out;
}

NameShape randomShape(Rng& rng) {
    // One weight per real NameShape in enumerator order, summing to 1; count gets none.
    static const double weights[] = {0.58, 0.14, 0.05, 0.05, 0.05, 0.03, 0.04, 0.06};
    return static_cast<NameShape>(rng.weighted(weights));
}

// Adds one card to db. With asNickname the card carries only a nickname as its first name, which
// is how a duplicate card gets a different name. The phone gets its own freshly drawn written
// form, so it may be punctuated differently from the handle.
void writeCard(AddressBookDb& db, const Person& p, Rng& rng, bool asNickname,
               bool untidyEmail = false) {
    using S = std::optional<std::string>;
    int64_t record = 0;
    if (asNickname) {
        record = db.addRecord(S(nickname(rng)), std::nullopt);
    } else {
        switch (p.shape) {
        case NameShape::firstLast:
            record = db.addRecord(p.first, p.last);
            break;
        case NameShape::firstOnly:
            record = db.addRecord(p.first, std::nullopt);
            break;
        case NameShape::lastOnly:
            record = db.addRecord(std::nullopt, p.last);
            break;
        case NameShape::organizationOnly:
            record = db.addRecord(std::nullopt, std::nullopt, p.organization);
            break;
        case NameShape::blankFirstWithOrganization:
            // A first name of two spaces, which only a reader that trims would see as blank.
            record = db.addRecord(S("  "), std::nullopt, p.organization);
            break;
        case NameShape::allBlank:
            record = db.addRecord(S(""), std::nullopt);
            break;
        case NameShape::paddedFirstLast:
            // Spaces around the first name and a tab after the last.
            record = db.addRecord(" " + p.first + " ", p.last + "\t");
            break;
        case NameShape::firstLastOrganization:
        case NameShape::count:
            record = db.addRecord(p.first, p.last, p.organization);
            break;
        }
    }
    if (p.phone)
        db.addPhone(record, writtenPhone(*p.phone, rng));
    if (!p.email.empty())
        db.addEmail(record, writtenEmail(p.email, rng, untidyEmail));
}

// Splits n into parts proportional to the weights, exactly, by largest remainder.
std::vector<int64_t> apportion(int64_t n, const std::vector<double>& weights) {
    double total = 0;
    for (double w : weights)
        total += w;
    std::vector<int64_t> parts(weights.size(), 0);
    // With no weights or a total of zero or less every part stays 0, so the parts then do not add
    // up to n.
    if (weights.empty() || total <= 0)
        return parts;
    std::vector<std::pair<double, size_t>> remainders;
    int64_t given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        double exact = static_cast<double>(n) * weights[i] / total;
        parts[i] = static_cast<int64_t>(exact);
        given += parts[i];
        remainders.emplace_back(exact - static_cast<double>(parts[i]), i);
    }
    // stable_sort keeps the lower index first among equal remainders, so ties are settled the same
    // way every run.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Wraps around the remainders so the loop still ends if rounding leaves more units than there
    // are weights.
    for (size_t i = 0; given < n; i = (i + 1) % remainders.size(), ++given)
        ++parts[remainders[i].second];
    return parts;
}

// Conversations happen in sessions on days inside a few active periods, with an occasional
// streak of consecutive days; inside a session replies cluster after the other side's message.
void generateEvents(const Conversation& c, const std::vector<Person>& people, uint32_t index,
                    uint64_t seed, std::vector<Event>& out) {
    // Appends exactly c.count events for conversation index to out, times within [kStart, kEnd).
    // It has its own Rng keyed by the index, so its draws do not depend on other conversations or
    // on the Generator's rng_.
    if (c.count <= 0)
        return;
    Rng rng(seed, 7000000 + index);
    // Only a person's conversation follows that person's night-owl hours; groups and service chats
    // use the common weights.
    const bool nightOwl = c.person >= 0 && people[static_cast<size_t>(c.person)].nightOwl;

    int64_t span = 0;
    double meanSession = 7;
    double doubleText = 0.25;
    switch (c.kind) {
    case Kind::person:
        // The top three people span the whole range; others get 60 days plus 2.5 per message,
        // times 0.6 to 1.4. For 100 messages that is 310 days times the factor, so 186 to 434
        // days.
        span = c.rank < 3 ? kTotalDays
                          : static_cast<int64_t>((60 + static_cast<double>(c.count) * 2.5) *
                                                 (0.6 + rng.uniform() * 0.8));
        break;
    case Kind::group:
        span = static_cast<int64_t>((90 + static_cast<double>(c.count) * 1.5) *
                                    (0.6 + rng.uniform() * 0.8));
        meanSession = 10;
        doubleText = 0.35;
        break;
    case Kind::shortCode:
        span = kTotalDays;
        meanSession = 1.2;
        doubleText = 0.9;
        break;
    case Kind::business:
        // A business chat lasts 30 to 330 days whatever its count.
        span = 30 + rng.range(0, 300);
        meanSession = 5;
        doubleText = 0.15;
        break;
    }
    // At least 14 days and at most the whole range, so the window start below always has a
    // non-negative range.
    span = std::clamp<int64_t>(span, 14, kTotalDays);
    const int64_t windowStart = rng.range(0, kTotalDays - span);

    struct Period {
        int64_t start, length;
    };
    std::vector<Period> periods;
    std::vector<double> periodWeights;
    // One period, plus up to one more for each 150 messages, at most four. Below 150 messages
    // range(0, 0) gives 0 and there is one period; 400 messages give one to three.
    const int64_t periodCount = 1 + std::min<int64_t>(3, rng.range(0, c.count / 150));
    for (int64_t i = 0; i < periodCount; ++i) {
        // Each period covers 10% to 45% of the span, never under three days, and is placed inside
        // the window; its length is also its weight, so longer periods get more sessions.
        int64_t length = std::max<int64_t>(
            3, static_cast<int64_t>(static_cast<double>(span) * (0.1 + rng.uniform() * 0.35)));
        int64_t start = windowStart + rng.range(0, std::max<int64_t>(0, span - length));
        periods.push_back({start, length});
        periodWeights.push_back(static_cast<double>(length));
    }
    // A single period is stretched to the whole window rather than a slice of it.
    if (periodCount == 1)
        periods[0] = {windowStart, span};

    int64_t streakLeft = 0, streakDay = 0;
    // Only person chats of 150 messages or more get a streak: always for the top ten ranks,
    // otherwise with chance 0.4.
    if (c.kind == Kind::person && c.count >= 150 && (c.rank < 10 || rng.chance(0.4))) {
        // 7 to 52 days, never more than a quarter of the messages; with at least 150 messages that
        // cap is 37 or more.
        streakLeft = std::min<int64_t>(7 + rng.range(0, 45), c.count / 4);
        streakDay = periods[0].start + rng.range(0, std::max<int64_t>(0, periods[0].length - 1));
        // Keeps every streak day below kTotalDays so no streak time runs past the end.
        streakDay = std::min(streakDay, kTotalDays - streakLeft - 1);
    }

    std::vector<double> laneWeights;
    for (const Lane& l : c.lanes)
        laneWeights.push_back(l.share);
    // At least 1 so range(0, members - 1) in someoneElse cannot wrap around below zero on the
    // unsigned size.
    const size_t members = std::max<size_t>(1, c.members.size());
    // Where this conversation's events start in out, so the last-word step only looks at its own
    // events.
    const size_t first = out.size();
    int64_t remaining = c.count;
    while (remaining > 0) {
        int64_t day = 0, length = 0;
        // Streak sessions come first, one per consecutive day, and are short.
        if (streakLeft > 0) {
            day = streakDay++;
            --streakLeft;
            length = std::min(remaining, 1 + rng.geometric(2.0));
        } else {
            const Period& p = periods[rng.weighted(periodWeights)];
            day = p.start + rng.range(0, p.length - 1);
            // Sessions are capped at what remains, so the events come to exactly c.count.
            length = std::min(remaining, 1 + rng.geometric(meanSession - 1));
        }
        remaining -= length;
        // A whole session goes to one lane, so its messages share a chat.
        const auto lane = static_cast<uint8_t>(rng.weighted(laneWeights));
        const size_t hour = rng.weighted(nightOwl ? kNightOwlHourWeights : kHourWeights);
        // Start of the day, plus the drawn hour, plus a random second within that hour.
        int64_t t = kStart + day * kDay + static_cast<int64_t>(hour) * 3600 + rng.range(0, 3599);

        auto someoneElse = [&] { return static_cast<int16_t>(rng.range(0, members - 1)); };
        int16_t sender = -1;
        // Who opens the session: a service number mostly writes first, a group member other than
        // the user 70% of the time, and in a one-to-one chat the other side 55%.
        if (c.kind == Kind::shortCode)
            sender = rng.chance(0.93) ? 0 : -1;
        else if (c.kind == Kind::group)
            sender = rng.chance(0.3) ? -1 : someoneElse();
        else
            sender = rng.chance(0.55) ? 0 : -1;
        for (int64_t j = 0; j < length; ++j) {
            // Clamped to the last second of the range, so a session that runs past the end piles
            // its later messages on that second.
            out.push_back({std::min(t, kEnd - 1), index, lane, sender});
            // A double text: the same side writes again 3 seconds plus a short random gap later;
            // in a group half of these go to another member instead.
            if (rng.chance(doubleText)) {
                t += 3 + static_cast<int64_t>(rng.exponential(40));
                if (c.kind == Kind::group && sender >= 0 && rng.chance(0.5))
                    sender = someoneElse();
                continue;
            }
            // Otherwise the turn passes: in a one-to-one chat between the user (-1) and the other
            // side (0); in a group from the user to a member, or from a member back to the user
            // 45% of the time, else to another member.
            if (c.kind == Kind::group)
                sender = sender < 0 ? someoneElse() : (rng.chance(0.45) ? -1 : someoneElse());
            else
                sender = sender < 0 ? 0 : -1;
            const double u = rng.uniform();
            // Gap before the reply: 62% a quick 15 seconds plus a random wait, 28% 10 to 60
            // minutes, 10% one to six hours.
            if (u < 0.62)
                t += 15 + static_cast<int64_t>(rng.exponential(100));
            else if (u < 0.9)
                t += 600 + rng.range(0, 3000);
            else
                t += 3600 + rng.range(0, 5 * 3600);
        }
    }
    // For a person's chat with a forced last word, the latest event of this conversation gets its
    // sender overwritten; max_element takes the first of several equal latest times.
    if (c.person >= 0 && out.size() > first) {
        LastWord last = people[static_cast<size_t>(c.person)].lastWord;
        if (last != LastWord::natural) {
            auto it = std::max_element(out.begin() + static_cast<ptrdiff_t>(first), out.end(),
                                       [](const Event& a, const Event& b) { return a.t < b.t; });
            it->sender = last == LastWord::mine ? -1 : 0;
        }
    }
}

// The UTC calendar date of t as YYYY-MM-DD, through POSIX gmtime_r; used for the summary's first
// and last day.
std::string dayOf(int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// The text back out of an archive, the way a reader of the column finds it.
std::optional<std::string> bodyText(const uint8_t* blob, int size) {
    const std::string_view data(reinterpret_cast<const char*>(blob), static_cast<size_t>(size));
    size_t at = data.find("NSString");
    if (at == std::string_view::npos)
        return std::nullopt;
    size_t plus = data.find('+', at + 8);
    if (plus == std::string_view::npos || plus + 1 >= data.size())
        return std::nullopt;
    size_t i = plus + 1;
    size_t length = static_cast<unsigned char>(data[i]);
    size_t start = i + 1;
    if (length == 0x81) {
        if (i + 2 >= data.size())
            return std::nullopt;
        length = static_cast<unsigned char>(data[i + 1]) |
                 (static_cast<size_t>(static_cast<unsigned char>(data[i + 2])) << 8);
        start = i + 3;
    }
    // substr throws when its start is past the end, so this returns nothing instead; a length that
    // runs past the end is clipped by substr.
    if (start > data.size())
        return std::nullopt;
    return std::string(data.substr(start, length));
}

// A read-only connection used by the self-check; the destructor closes it even when expectEqual
// throws.
struct ReadBack {
    sqlite3* db = nullptr;
    explicit ReadBack(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("self-check cannot open " + path);
    }
    ~ReadBack() { sqlite3_close(db); }
    // The first column of the first row, or -1 when the query fails to prepare or gives no row, so
    // a failure then shows up as a count mismatch.
    int64_t scalar(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return value;
    }
};

// Throws with both numbers in the message, which stops the run after all files are written.
void expectEqual(const char* what, int64_t actual, int64_t expected) {
    if (actual != expected)
        throw std::runtime_error(std::string("self-check failed: ") + what + " is " +
                                 std::to_string(actual) + ", expected " + std::to_string(expected));
}

// Refuses to touch a home with Messages or Contacts data that has no marker. Once the marker is in
// place it removes the whole AddressBook folder and the chat.db write-ahead log and shared-memory
// files, so nothing from an earlier run sits beside the new databases.
void prepareFolder(const fs::path& home) {
    const fs::path chatDb = home / "Library" / "Messages" / "chat.db";
    const fs::path addressBook = home / "Library" / "Application Support" / "AddressBook";
    const bool ours = fs::exists(home / kMarker);
    if (!ours && (fs::exists(chatDb) || fs::exists(addressBook)))
        throw std::runtime_error("refusing to replace the Messages or Contacts data in " +
                                 home.string() + ": it was not made by sample-home");
    fs::create_directories(home);
    // Written on every run, so the check above lets the next run replace this home.
    std::ofstream(home / kMarker) << "Made by sample-home; its Library folder is replaced on the "
                                     "next run.\n";
    // A previous run may have used other account folders; leave none behind.
    fs::remove_all(addressBook);
    for (const char* side : {"chat.db-wal", "chat.db-shm"})
        fs::remove(home / "Library" / "Messages" / side);
    fs::create_directories(chatDb.parent_path());
    fs::create_directories(addressBook / "Sources");
}

// One run of the generator: its phases in order, each adding to what the earlier ones made. The
// order of the random draws is what fixes a seed's home, so the phases keep it.
class Generator {
public:
    // Members are initialised in declaration order, and seed_ is declared before rng_, so rng_
    // sees the seed. prepareFolder runs here, so a refused home throws before anything is
    // generated.
    explicit Generator(const SampleHomeOptions& options)
        : n_(options.messages), seed_(options.seed), home_(fs::absolute(options.out)),
          rng_(seed_, 1) {
        prepareFolder(home_);
    }

    // The phases need this order: chats need people's handles, counts need all conversations,
    // messages need sorted events, and readBack needs the counts the writers kept.
    SampleHomeSummary run() {
        addPeople();
        addGroupChats();
        addServiceChats();
        shareOutMessages();
        writeMessages();
        writeContacts();
        readBack();
        summary_.messages = n_;
        summary_.people = peopleCount_;
        summary_.contactDatabases = static_cast<int64_t>(contactPaths_.size());
        // Events are sorted by time, so front and back give the first and last day; with no
        // messages the days keep their defaults.
        if (!events_.empty()) {
            summary_.firstDay = dayOf(events_.front().t);
            summary_.lastDay = dayOf(events_.back().t);
        }
        return summary_;
    }

private:
    // People, most of them talked to rarely and a few constantly (Zipf weights by rank), with
    // their handles and chats.
    void addPeople() {
        // About 2.2 times the square root of the message count, kept between 3 and 3000: 10000
        // messages give 220 people, 100 give 22.
        peopleCount_ = static_cast<int>(
            std::clamp<double>(std::round(2.2 * std::sqrt(static_cast<double>(n_))), 3, 3000));
        people_.resize(static_cast<size_t>(peopleCount_));
        for (int i = 0; i < peopleCount_; ++i)
            makePerson(people_[static_cast<size_t>(i)], i);
        if (peopleCount_ > 1)
            people_[1].contactsDb = 1; // its second card lands in the top-level database

        chatDbPath_ = (home_ / "Library" / "Messages" / "chat.db").string();
        // chat.db is opened only after every person is made, and then person chats add handles and
        // chats in person order.
        db_.emplace(chatDbPath_);
        // A negative cache_size counts KiB, so about 256 MiB of page cache; threads lets SQLite
        // use up to four helper threads.
        db_->exec("PRAGMA cache_size = -262144; PRAGMA threads = 4;");
        for (int i = 0; i < peopleCount_; ++i)
            conversations_.push_back(personChats(people_[static_cast<size_t>(i)], i));
    }

    void makePerson(Person& p, int i) {
        p.first = firstName(rng_);
        p.last = lastName(rng_);
        p.organization = organizationName(rng_);
        // The first few cover every name shape even in a small home.
        p.shape = (i >= 2 && i < 2 + static_cast<int>(NameShape::count))
                      ? static_cast<NameShape>(i - 2)
                      : randomShape(rng_);
        // 0 phone only, 1 e-mail only, 2 both, so every person has at least one handle.
        const size_t contactKind = rng_.weighted({0.8, 0.1, 0.1}); // phone, e-mail, both
        if (contactKind != 1)
            p.phone = makePhone(rng_, usedNumbers_, rng_.chance(0.08));
        if (contactKind != 0) {
            std::string local = asciiFold(p.first) + "." + asciiFold(p.last);
            std::string email;
            do {
                email = (rng_.chance(0.5) ? local : lower(local)) +
                        (rng_.chance(0.3) ? std::to_string(rng_.range(1, 99)) : "") + "@" +
                        rng_.pick(kMailDomains);
            } while (!usedEmails_.insert(lower(email)).second);
            p.email = email;
        }
        // Person 0 is always saved, the first 20 with chance 0.95, the rest 0.75.
        p.inContacts = i == 0 || rng_.chance(i < 20 ? 0.95 : 0.75);
        p.nightOwl = rng_.chance(0.12);
        // Only saved people can have a second card; person 1 always does when saved.
        p.duplicate = p.inContacts && (i == 1 || rng_.chance(0.06));
        // 30% of cards go to the top-level database and the rest to account 1 or 2.
        p.contactsDb = rng_.chance(0.3) ? 0 : static_cast<int>(rng_.range(1, 2));
        // 55% natural, 25% theirs, 20% mine, in the order of LastWord.
        const size_t last = rng_.weighted({0.55, 0.25, 0.2});
        p.lastWord = static_cast<LastWord>(last);
    }

    // Builds the lanes of a person's one-to-one chat. Shares are relative weights: 0.75 on the
    // phone chat, 0.25 on the optional SMS chat and 0.3 on the e-mail chat. The handle string is
    // mostly the E.164 form and sometimes a written form.
    Conversation personChats(Person& p, int i) {
        Conversation c;
        c.kind = Kind::person;
        c.person = i;
        c.rank = i;
        if (p.phone) {
            const std::string id =
                rng_.chance(0.85) ? e164(*p.phone) : writtenPhone(*p.phone, rng_);
            int64_t h = db_->addHandle(id, "iMessage");
            p.mainHandle = h;
            c.lanes.push_back({db_->addChat(45, id, "", "iMessage", {h}), h, 0.75});
            // The same person over SMS: a second handle and chat.
            if (rng_.chance(0.25) || i == 0) {
                const std::string smsId =
                    rng_.chance(0.7) ? e164(*p.phone) : writtenPhone(*p.phone, rng_);
                int64_t hs = db_->addHandle(smsId, "SMS");
                c.lanes.push_back({db_->addChat(45, smsId, "", "SMS", {hs}), hs, 0.25});
            }
        }
        if (!p.email.empty()) {
            int64_t h = db_->addHandle(p.email, "iMessage");
            // The e-mail handle becomes the main one only when there is no phone.
            if (!p.mainHandle)
                p.mainHandle = h;
            c.lanes.push_back({db_->addChat(45, p.email, "", "iMessage", {h}), h, 0.3});
        }
        return c;
    }

    // Group chats: friends, and numbers nobody saved.
    void addGroupChats() {
        // One group per 12 people, between 1 and 120.
        const int groupCount = std::clamp(peopleCount_ / 12, 1, 120);
        std::vector<int64_t> strangers;
        // At least two unsaved numbers, or half the group count, to be added to groups as
        // strangers.
        for (int i = 0; i < std::max(2, groupCount / 2); ++i)
            strangers.push_back(
                db_->addHandle(e164(makePhone(rng_, usedNumbers_, rng_.chance(0.1)))));
        for (int g = 0; g < groupCount; ++g) {
            Conversation c;
            c.kind = Kind::group;
            c.rank = g;
            std::set<int64_t> members;
            // 2 to 8 members wanted, small groups the most likely.
            const int64_t wanted = 2 + static_cast<int64_t>(rng_.weighted({5, 4, 3, 2, 1, 1, 1}));
            // The 64-try cap ends the loop when few distinct people exist; the set drops repeats.
            for (int64_t tries = 0; static_cast<int64_t>(members.size()) < wanted && tries < 64;
                 ++tries) {
                const double u = rng_.uniform();
                // Squaring the uniform draw skews towards low ranks, the people talked to most: u
                // = 0.5 picks the person a quarter of the way down.
                const auto who = static_cast<size_t>(u * u * peopleCount_);
                members.insert(people_[std::min(who, people_.size() - 1)].mainHandle);
            }
            // Group 0 always has one stranger, so even a small home has one; other groups have
            // none to two.
            const int64_t unknown = g == 0 ? 1 : rng_.range(0, 2);
            for (int64_t k = 0; k < unknown; ++k)
                members.insert(strangers[static_cast<size_t>(rng_.range(0, strangers.size() - 1))]);
            c.members.assign(members.begin(), members.end());
            char identifier[32];
            std::snprintf(identifier, sizeof identifier, "chat%018llu",
                          static_cast<unsigned long long>(rng_.next() % 1000000000000000000ULL));
            // Group 0 is always named and group 1 never, so both cases occur; the rest are named
            // with chance 0.6.
            const bool named = g == 0 || (g != 1 && rng_.chance(0.6));
            c.lanes.push_back(
                {db_->addChat(43, identifier, named ? groupName(rng_) : "", "iMessage", c.members),
                 0, 1});
            conversations_.push_back(std::move(c));
            ++summary_.groupChats;
        }
    }

    // Service numbers and a business chat.
    void addServiceChats() {
        // One short code per 40 people, between 1 and 12; even indexes get five digits and odd
        // ones six. There is always at least one, which writeContacts relies on.
        const int shortCodes = std::clamp(peopleCount_ / 40, 1, 12);
        for (int s = 0; s < shortCodes; ++s) {
            std::string id =
                std::to_string(rng_.range(s % 2 ? 100000 : 10000, s % 2 ? 999999 : 99999));
            shortCodeIds_.push_back(id);
            Conversation c;
            c.kind = Kind::shortCode;
            c.rank = s;
            int64_t h = db_->addHandle(id, "SMS");
            c.lanes.push_back({db_->addChat(45, id, "", "SMS", {h}), h, 1});
            conversations_.push_back(std::move(c));
        }
        Conversation c;
        c.kind = Kind::business;
        std::string id = "urn:biz:" + lower(uuid(rng_));
        int64_t h = db_->addHandle(id, "iMessage");
        c.lanes.push_back({db_->addChat(45, id, "", "iMessage", {h}), h, 1});
        conversations_.push_back(std::move(c));
    }

    // Share out the messages: people 83%, groups 15%, service numbers and business the rest.
    void shareOutMessages() {
        std::vector<double> weights;
        double peopleWeight = 0, groupWeight = 0, shortWeight = 0;
        for (const Conversation& c : conversations_) {
            // Zipf weight by rank within each kind: rank 0 gets 1, rank 1 gets 1/2^1.1, about
            // 0.467. The business chat is kept out of the kind totals.
            double w = c.kind == Kind::business ? 1 : 1.0 / std::pow(c.rank + 1.0, 1.1);
            weights.push_back(w);
            (c.kind == Kind::person  ? peopleWeight
             : c.kind == Kind::group ? groupWeight
                                     : shortWeight) += c.kind == Kind::business ? 0 : w;
        }
        for (size_t i = 0; i < conversations_.size(); ++i) {
            switch (conversations_[i].kind) {
            case Kind::person:
                // Each kind is scaled to its fixed share: 0.832, 0.15, 0.015 and 0.003, which add
                // to 1. Every kind total is positive because each kind has at least one
                // conversation.
                weights[i] *= 0.832 / peopleWeight;
                break;
            case Kind::group:
                weights[i] *= 0.15 / groupWeight;
                break;
            case Kind::shortCode:
                weights[i] *= 0.015 / shortWeight;
                break;
            case Kind::business:
                weights[i] = 0.003;
                break;
            }
        }
        // The counts add up exactly to n_, which readBack checks against the message rows.
        const std::vector<int64_t> counts = apportion(n_, weights);
        events_.reserve(static_cast<size_t>(n_));
        for (size_t i = 0; i < conversations_.size(); ++i) {
            conversations_[i].count = counts[i];
            generateEvents(conversations_[i], people_, static_cast<uint32_t>(i), seed_, events_);
        }
        // stable_sort keeps events with equal times in generation order, so the same seed always
        // writes the same rows.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.t < b.t; });
    }

    // Write the rows in time order, as the Messages app appends them.
    void writeMessages() {
        for (size_t i = 0; i < events_.size(); ++i)
            writeMessage(i);
        db_->close();
    }

    void writeMessage(size_t i) {
        const Event& e = events_[i];
        const Conversation& c = conversations_[e.conv];
        // Each message has its own Rng keyed by its position, so its details depend only on the
        // seed and where it falls in time.
        Rng r(seed_, 100000000 + i);
        MessagesDb::Message m;
        m.fromMe = e.sender < 0;
        // Before kSecondsEra the date is whole seconds; after it nanoseconds, plus a random part
        // of a second.
        m.date = e.t < kSecondsEra ? fixtures::appleDateSeconds(e.t)
                                   : fixtures::appleDateNanos(e.t) + r.range(0, 999999999);
        const Lane& lane = c.lanes[e.lane];
        // In a group the user's messages have handle 0 and others take the member handle at the
        // sender index.
        if (c.kind == Kind::group)
            m.handle = m.fromMe ? 0 : c.members[static_cast<size_t>(e.sender)];
        else
            m.handle = lane.handle;
        m.chats = {lane.chat};
        // Rare cases, each forced once past the middle so that small homes have them too.
        const bool late = i >= events_.size() / 2;
        // One message from a person chat in the second half is forced into no chat if none has
        // been drawn yet; readBack counts rows with no chat join against inNoChat.
        if (r.chance(0.003) || (late && summary_.inNoChat == 0 && c.kind == Kind::person)) {
            m.chats.clear();
            ++summary_.inNoChat;
        } else if (c.lanes.size() > 1 && (r.chance(0.004) || (late && summary_.inTwoChats == 0))) {
            m.chats.push_back(c.lanes[(e.lane + 1) % c.lanes.size()].chat);
            ++summary_.inTwoChats;
        }

        // messageText also sets associatedType and attachments on m, which the lines below rely
        // on.
        const std::string text = messageText(c, m, r);
        summary_.attachments += m.attachments;
        if (e.t >= kBodyEra)
            m.attributedBody = fixtures::attributedBody(text);
        // Newer rows often keep their text only in the archive; the first sent one always does,
        // so even a small home has one.
        const bool plain = m.associatedType == 0;
        // From kBodyOnlyEra 35% of rows drop their plain text; the first plain sent row there is
        // forced to, so readBack has a row to decode.
        const bool bodyOnly =
            e.t >= kBodyOnlyEra && (r.chance(0.35) || (plain && m.fromMe && checkRow_ == 0));
        if (!bodyOnly)
            m.text = text;
        else if (plain && m.fromMe)
            ++summary_.textOnlyInBody;
        const int64_t row = db_->addMessage(m);
        // Recorded after addMessage because the check needs the row id; only the first such row is
        // kept.
        if (!m.text && plain && m.fromMe && checkRow_ == 0) {
            checkRow_ = row;
            checkText_ = text;
        }
    }

    // A reaction, or a message with its attachments and what its kind of chat says.
    std::string messageText(const Conversation& c, MessagesDb::Message& m, Rng& r) {
        // A short-code chat uses 1.0, so it never gets reactions.
        const double u = c.kind == Kind::shortCode ? 1.0 : r.uniform();
        // 4.5% of messages are reactions, 0.7% removed reactions and 0.3% other kinds, by bands of
        // the same draw.
        if (u < 0.045) {
            static const double tapbackWeights[] = {0.35, 0.25, 0.05, 0.2, 0.1, 0.05};
            m.associatedType = 2000 + static_cast<int64_t>(r.weighted(tapbackWeights));
            ++summary_.tapbacks;
            return reactionText(m.associatedType, r);
        }
        if (u < 0.052) {
            m.associatedType = 3000 + r.range(0, 5);
            ++summary_.removedTapbacks;
            return reactionText(m.associatedType, r);
        }
        if (u < 0.055) {
            static const int64_t others[] = {1000, 2006, 3006};
            m.associatedType = r.pick(others);
            // Only 1000 among these carries an attachment.
            if (m.associatedType == 1000)
                m.attachments = 1;
            ++summary_.otherReactions;
            return reactionText(m.associatedType, r);
        }
        const double a = r.uniform();
        // 5% one attachment, 0.8% two to four, else none; the total is checked against the
        // attachment join rows.
        m.attachments = a < 0.05 ? 1 : a < 0.058 ? static_cast<int>(r.range(2, 4)) : 0;
        // Reactions return earlier, so sent and received count only ordinary messages.
        m.fromMe ? ++summary_.sent : ++summary_.received;
        if (m.attachments > 0 && r.chance(0.6))
            return attachmentPlaceholder();
        switch (c.kind) {
        case Kind::person:
            return m.fromMe ? sentText(r) : receivedText(r);
        case Kind::group:
            return m.fromMe ? sentText(r) : groupText(r);
        case Kind::shortCode:
            return m.fromMe ? shortCodeReply(r) : shortCodeText(r);
        case Kind::business:
            break;
        }
        // Business chats come here from the switch, which also covers any kind it does not list.
        return businessText(r, m.fromMe);
    }

    // Contacts: a top-level database and two account databases.
    void writeContacts() {
        // A separate Rng, so the draws for cards do not shift the message data. Numbers still come
        // from usedNumbers_, so a saved-only number never equals a handle.
        Rng contactRng(seed_, 2);
        const fs::path addressBook = home_ / "Library" / "Application Support" / "AddressBook";
        // Index 0 is the top-level database and 1 and 2 the account databases under Sources,
        // matching Person::contactsDb.
        contactPaths_ = {(addressBook / "AddressBook-v22.abcddb").string()};
        for (int s = 0; s < 2; ++s) {
            fs::path dir = addressBook / "Sources" / uuid(contactRng);
            fs::create_directories(dir);
            contactPaths_.push_back((dir / "AddressBook-v22.abcddb").string());
        }
        cardsPerDb_.assign(contactPaths_.size(), 0);
        std::vector<std::unique_ptr<AddressBookDb>> books;
        for (const std::string& path : contactPaths_)
            books.push_back(std::make_unique<AddressBookDb>(path));
        // Only the first saved person with an e-mail gets the untidy address.
        bool untidyDone = false;
        for (const Person& p : people_) {
            if (!p.inContacts)
                continue;
            const bool untidy = !untidyDone && !p.email.empty();
            untidyDone = untidyDone || untidy;
            writeCard(*books[static_cast<size_t>(p.contactsDb)], p, contactRng, false, untidy);
            ++cardsPerDb_[static_cast<size_t>(p.contactsDb)];
            if (p.duplicate) {
                // The other card: in the top-level database if the first was in an account.
                const int other = p.contactsDb == 0 ? 1 : 0;
                writeCard(*books[static_cast<size_t>(other)], p, contactRng, true);
                ++cardsPerDb_[static_cast<size_t>(other)];
            }
        }
        // People saved in Contacts who never texted.
        for (int i = 0; i < peopleCount_ / 3; ++i) {
            Person p;
            p.first = firstName(contactRng);
            p.last = lastName(contactRng);
            p.organization = organizationName(contactRng);
            p.shape = randomShape(contactRng);
            p.phone = makePhone(contactRng, usedNumbers_, contactRng.chance(0.05));
            const auto where = static_cast<size_t>(contactRng.range(0, 2));
            writeCard(*books[where], p, contactRng, false);
            ++cardsPerDb_[where];
        }
        // A service number saved under the company's name.
        const int64_t bank = books[0]->addRecord(std::nullopt, std::nullopt, "Bank Alerts");
        books[0]->addPhone(bank, shortCodeIds_.front());
        ++cardsPerDb_[0];
        for (auto& book : books)
            book->close();
    }

    // Read back what was written.
    void readBack() {
        {
            ReadBack check(chatDbPath_);
            expectEqual("message rows", check.scalar("SELECT count(*) FROM message"), n_);
            int64_t chats = 0;
            for (const Conversation& c : conversations_)
                chats += static_cast<int64_t>(c.lanes.size());
            expectEqual("chat rows", check.scalar("SELECT count(*) FROM chat"), chats);
            expectEqual("attachment joins",
                        check.scalar("SELECT count(*) FROM message_attachment_join"),
                        summary_.attachments);
            expectEqual("messages in no chat",
                        check.scalar("SELECT count(*) FROM message m WHERE NOT EXISTS (SELECT 1 "
                                     "FROM chat_message_join j WHERE j.message_id = m.ROWID)"),
                        summary_.inNoChat);
            // archivedText gives nothing when the row has text or no archive, which also counts as
            // a failure here.
            if (checkRow_ > 0 && archivedText(check, checkRow_) != checkText_)
                throw std::runtime_error("self-check failed: the text of message " +
                                         std::to_string(checkRow_) +
                                         " does not come back out of its attributedBody");
            summary_.handles = check.scalar("SELECT count(*) FROM handle");
            summary_.chats = check.scalar("SELECT count(*) FROM chat");
        }
        for (size_t i = 0; i < contactPaths_.size(); ++i) {
            ReadBack check(contactPaths_[i]);
            // Counted per database against cardsPerDb_, which writeContacts increments for every
            // card it adds there.
            expectEqual("contact cards",
                        check.scalar("SELECT count(*) FROM ZABCDRECORD WHERE Z_ENT = 22"),
                        cardsPerDb_[i]);
            summary_.contacts += cardsPerDb_[i];
        }
    }

    // The text of a row whose plain text was left out, decoded from its archive.
    static std::optional<std::string> archivedText(ReadBack& check, int64_t row) {
        sqlite3_stmt* st = nullptr;
        std::optional<std::string> decoded;
        if (sqlite3_prepare_v2(check.db,
                               "SELECT attributedBody FROM message WHERE ROWID = ?1 AND "
                               "text IS NULL",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, row);
            if (sqlite3_step(st) == SQLITE_ROW)
                decoded = bodyText(static_cast<const uint8_t*>(sqlite3_column_blob(st, 0)),
                                   sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
        return decoded;
    }

    // Number of messages to write; readBack expects exactly this many rows.
    const int64_t n_;
    const uint64_t seed_;
    const fs::path home_;
    // Drawn by makePerson, personChats, addGroupChats and addServiceChats in run order; changing
    // that order changes every later draw for a seed.
    Rng rng_;
    SampleHomeSummary summary_;
    int peopleCount_ = 0;
    // Shared by every phone made in a run, those for cards included, so all numbers differ.
    std::set<std::string> usedNumbers_;
    std::set<std::string> usedEmails_;
    std::vector<Person> people_;
    std::string chatDbPath_;
    // Opened in addPeople once the folder is ready, closed in writeMessages.
    std::optional<MessagesDb> db_;
    std::vector<Conversation> conversations_;
    std::vector<std::string> shortCodeIds_;
    std::vector<Event> events_;
    int64_t checkRow_ = 0; // the first sent row whose text is only in its archive
    std::string checkText_;
    std::vector<std::string> contactPaths_;
    std::vector<int64_t> cardsPerDb_;
};

} // namespace

// prepareFolder runs when the Generator is built, so a refused folder or a failed self-check both
// reach the caller as exceptions.
SampleHomeSummary generateSampleHome(const SampleHomeOptions& options) {
    return Generator(options).run();
}

} // namespace vesklar::samplehome
