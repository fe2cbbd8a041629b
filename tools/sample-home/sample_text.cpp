// Text and name tables for the sample home.
#include "sample_text.hpp"

#include <cstdio>

namespace vesklar::samplehome {

namespace {

// The four empty entries make add() skip the opener. So an opener appears with probability 0.3 ×
// 14/18, about 0.23, rather than 0.3.
const char* const kOpeners[] = {
    "hey",
    "Hey!",
    "omg",
    "ok so",
    "wait",
    "Honestly",
    "guess what",
    "yo",
    "Morning ☀️",
    "so",
    "Update:",
    "ugh",
    "Quick question",
    "btw",
    "",
    "",
    "",
    "",
};

// Most apostrophe phrases appear twice, once with a straight quote and once with a curly quote, so
// both styles come up about equally.
const char* const kPhrases[] = {
    "I'm on my way",
    "I’m on my way",
    "can't wait to see you",
    "can’t wait to see you",
    "that's hilarious",
    "that’s hilarious",
    "we should get brunch this weekend",
    "did you see the game last night",
    "running about ten minutes late",
    "let's grab a coffee at the café",
    "the crème brûlée was incredible",
    "naïve question but is it open on Sundays",
    "total déjà vu",
    "I don't know what to say",
    "I don’t know what to say",
    "it's fine, don't worry about it",
    "you're the best",
    "you’re the best",
    "rock'n'roll forever",
    "happy birthday!!",
    "call me when you're free",
    "just landed",
    "dinner at 7?",
    "sounds good to me",
    "leaving work now",
    "picked up the groceries",
    "the piñata was a huge hit",
    "señor jalapeño is the best taco place",
    "Zoë said hi",
    "meet at the Ångström building",
    "can you send me the address",
    "I'll be there in 5",
    "what time is the movie",
    "thanks so much",
    "love you",
    "miss you already",
    "that was amazing",
    "how did the interview go",
    "good luck today",
    "the dog ate my sandwich again",
    "tomorrow works",
    "ok sounds like a plan",
    "no way",
    "I literally cannot",
    "we're outside",
    "bring snacks",
    "1st place!!",
    "3 more days",
    "x2 on that",
};

// Besides the optional laugh, sentText falls back to this table when nothing else was added. Every
// entry is non-empty, so the result is never empty.
const char* const kLaughs[] = {
    "haha", "Haha", "HAHA", "hahaha", "HAHAHAHA", "lol",  "LOL",   "Lol",      "lmao",
    "LMAO", "😂",    "😂😂😂",  "💀",      "💀💀",       "hehe", "lolol", "haha lol",
};

// Several entries are multi-codepoint sequences. sentText joins the chosen ones with no separator
// into a single token.
const char* const kEmoji[] = {
    "😂",
    "❤️",
    "❤",
    "👍",
    "👍🏽",
    "👋🏻",
    "🙏🏾",
    "😊",
    "☺️",
    "😭",
    "🥰",
    "🎉",
    "🔥",
    "✨",
    "👨‍👩‍👧‍👦",
    "👩‍❤️‍👨",
    "🏳️‍🌈",
    "🤷🏻‍♀️",
    "🧑🏿‍💻",
    "🇺🇸",
    "🇫🇷",
    "🇯🇵",
    "🇧🇷",
    "1️⃣",
    "#️⃣",
    "☀️",
    "✌️",
    "♀️",
    "⚧️",
    "🙃",
    "😅",
    "💯",
    "🤔",
    "😴",
    "🍕",
    "☕",
    "⚽",
    "🥳",
    "🫶",
    "🪩",
};

// Mixes schemes, and one entry has none, so link detection sees varied forms. Each is picked with
// only 2% probability per sent text.
const char* const kUrls[] = {
    "https://www.example.com/recipes/lasagna", "https://maps.example.org/?q=central+park",
    "http://example.net/tickets/4471",         "www.example.com/photos",
    "https://video.example.com/watch?v=dQw4",
};

// Also the source of the quoted text inside reaction rows.
const char* const kReceived[] = {
    "Hey how are you?",
    "Did you get my message?",
    "On my way!",
    "Can you call me?",
    "lol yes",
    "Love that",
    "Sounds good",
    "Where are you?",
    "See you soon",
    "Thanks!!",
    "I’m here",
    "Running late sorry",
    "What do you want for dinner?",
    "Happy birthday 🎂",
    "Miss you!",
    "haha omg",
    "Are we still on for tonight?",
    "Just saw this",
    "ok",
    "Yes!",
    "No worries",
    "Call you later",
    "Did you eat?",
    "Good morning ❤️",
    "That’s wild",
    "Send pics!",
    "Can’t wait",
    "Let me check",
    "Perfect",
    "I'll bring dessert",
};

const char* const kGroup[] = {
    "who's in for Friday?",
    "I can bring chips",
    "count me in",
    "same",
    "lol",
    "can someone send the photos",
    "happy birthday!! 🎉",
    "running late",
    "where are we meeting",
    "👍",
    "ok what time",
    "I vote pizza",
    "this group chat is chaos 😂",
    "agreed",
    "sorry just seeing this",
    "I’m out this week",
    "see you all there",
};

// Patterns with %06d or %d consume the random number, and patterns without a conversion ignore it.
// With values from 10 to 999999, %06d pads, for example 42 becomes "000042".
const char* const kShortCode[] = {
    "Your verification code is %06d. Do not share it with anyone.",
    "%06d is your login code.",
    "Your package will arrive today between 2pm and 6pm. Reply STOP to opt out.",
    "Your appointment is confirmed for tomorrow. Reply C to confirm.",
    "Alert: a purchase of $%d.00 was made on your card. Reply YES if this was you.",
    "Your table is ready!",
    "Your ride is arriving in 3 minutes.",
};

const char* const kShortCodeReplies[] = {"STOP", "YES", "C", "Y", "HELP"};

const char* const kBusinessIn[] = {
    "Thanks for contacting us! How can we help today?",
    "Your order has shipped. Track it anytime.",
    "Is there anything else I can help you with?",
    "We've issued a refund to your original payment method.",
};

const char* const kBusinessOut[] = {
    "Hi, my order hasn't arrived yet",
    "Can I change my delivery address?",
    "That's all, thank you!",
    "The item arrived damaged",
};

const char* const kFirst[] = {
    "Ana",     "Ben",      "Chloé",    "Dmitri", "Elena", "Farid",  "Grace",  "Hiroshi", "Isabel",
    "Jamal",   "Kateřina", "Liam",     "Maya",   "Noah",  "Olivia", "Pedro",  "Quinn",   "Renée",
    "Sam",     "Tomás",    "Uma",      "Victor", "Wen",   "Ximena", "Yusuf",  "Zoë",     "Björn",
    "Siobhán", "Łukasz",   "François", "Aisha",  "Mateo", "Priya",  "Jonah",  "Léa",     "Omar",
    "Hannah",  "Diego",    "Nina",     "Theo",   "Sofía", "Kai",    "Amélie", "Ravi",    "Freya",
    "Marcus",  "Ingrid",   "José",     "Mei",    "Arjun",
};

const char* const kLast[] = {
    "García",  "Smith",  "Nguyen", "Okafor",  "Müller",     "Rossi",    "Kowalski", "Johnson",
    "Lefèvre", "Tanaka", "Brown",  "Haddad",  "O'Brien",    "Silva",    "Novák",    "Andersson",
    "Patel",   "Kim",    "López",  "Dubois",  "Schmidt",    "Williams", "Ivanova",  "Chen",
    "Fischer", "Moreau", "Santos", "MacLeod", "Østergaard", "Yılmaz",   "Walker",   "Reyes",
};

const char* const kOrganizations[] = {
    "Acme Plumbing", "Dr. Müller's Office", "Sunrise Dental",  "City Library", "Café Olé",
    "Northside Vet", "Blue Door Bakery",    "Main St. Garage", "Yoga Loft",    "The Daily Grind",
};

const char* const kNicknames[] = {
    "Mom",      "Dad",  "Grandma", "Coach",   "Bestie 💛", "Landlord",
    "Work Sam", "Babe", "Sis",     "Uncle J", "Dr. K",    "Neighbor",
};

const char* const kGroupNames[] = {
    "Family 🏡",        "Book Club",   "Roadtrip 2019", "Les Amis", "Soccer Moms ⚽",  "Work Friends",
    "Wedding Party 💍", "Brunch Crew", "Roommates",     "Cousins",  "Fantasy League", "D&D Night",
};

// Output longer than 159 bytes would be cut off by snprintf, and the buffer is always
// NUL-terminated.
std::string format(const char* pattern, int value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

} // namespace

// Parts are added in a fixed order: opener, phrases, laugh, emoji run, URL, rare long tail. The
// add lambda inserts single spaces only between non-empty parts.
std::string sentText(Rng& rng) {
    std::string text;
    auto add = [&text](const std::string& part) {
        if (part.empty())
            return;
        if (!text.empty())
            text += ' ';
        text += part;
    };
    if (rng.chance(0.3))
        add(rng.pick(kOpeners));
    // The value from weighted is used directly as the phrase count. A count of zero is possible,
    // so the text may still be empty at the end.
    const int phrases = static_cast<int>(rng.weighted({0.12, 0.62, 0.2, 0.06}));
    for (int i = 0; i < phrases; ++i)
        add(rng.pick(kPhrases));
    if (rng.chance(0.18))
        add(rng.pick(kLaughs));
    if (rng.chance(0.28)) {
        std::string emoji;
        // The geometric term makes n at least 1, with runs of one emoji the most common for most
        // draws. All of them are joined into one part with no spaces.
        const int n = 1 + static_cast<int>(rng.geometric(0.5));
        for (int i = 0; i < n; ++i)
            emoji += rng.pick(kEmoji);
        add(emoji);
    }
    if (rng.chance(0.02))
        add(rng.pick(kUrls));
    // Long messages are rare but shape the length statistics.
    if (rng.chance(0.004))
        for (int i = 0; i < 12; ++i)
            add(rng.pick(kPhrases));
    // Reached when no opener, phrase or other part was chosen.
    if (text.empty())
        text = rng.pick(kLaughs);
    return text;
}

// One message in ten gets a space and an emoji appended.
std::string receivedText(Rng& rng) {
    std::string text = rng.pick(kReceived);
    if (rng.chance(0.1)) {
        text += ' ';
        text += rng.pick(kEmoji);
    }
    return text;
}

std::string groupText(Rng& rng) {
    return rng.pick(kGroup);
}

// The pattern is drawn before the number, so the random sequence stays the same even for patterns
// that ignore the number.
std::string shortCodeText(Rng& rng) {
    const char* pattern = rng.pick(kShortCode);
    return format(pattern, static_cast<int>(rng.range(10, 999999)));
}

std::string shortCodeReply(Rng& rng) {
    return rng.pick(kShortCodeReplies);
}

std::string businessText(Rng& rng, bool fromMe) {
    return fromMe ? rng.pick(kBusinessOut) : rng.pick(kBusinessIn);
}

// Maps an associated type to text: 2000 to 2005 give a verb, 3000 to 3005 a removal, and 2006 or
// 3006 the 🎉 form. For example, 2003 with quote “On my way!” gives "Laughed at “On my way!”".
std::string reactionText(int64_t type, Rng& rng) {
    static const char* const verbs[] = {"Loved",      "Liked",      "Disliked",
                                        "Laughed at", "Emphasized", "Questioned"};
    static const char* const removed[] = {"a heart", "a like",         "a dislike",
                                          "a laugh", "an exclamation", "a question mark"};
    // The quote is drawn before the type is examined, so every call consumes the same random draw
    // whatever the type.
    const std::string quote = std::string("“") + rng.pick(kReceived) + "”";
    if (type >= 2000 && type <= 2005)
        return std::string(verbs[type - 2000]) + " " + quote;
    if (type >= 3000 && type <= 3005)
        return std::string("Removed ") + removed[type - 3000] + " from " + quote;
    if (type == 2006 || type == 3006)
        return std::string(type == 2006 ? "Reacted 🎉 to " : "Removed 🎉 from ") + quote;
    // Any other type, including ones with no reaction meaning, yields the attachment placeholder.
    return attachmentPlaceholder();
}

// A function-local static is built once, and the returned reference stays valid for the rest of
// the program.
const std::string& attachmentPlaceholder() {
    static const std::string placeholder = "\xEF\xBF\xBC";
    return placeholder;
}

// These return pointers into static string tables, so callers neither own nor free them.
const char* firstName(Rng& rng) {
    return rng.pick(kFirst);
}
const char* lastName(Rng& rng) {
    return rng.pick(kLast);
}
const char* organizationName(Rng& rng) {
    return rng.pick(kOrganizations);
}
const char* nickname(Rng& rng) {
    return rng.pick(kNicknames);
}
const char* groupName(Rng& rng) {
    return rng.pick(kGroupNames);
}

} // namespace vesklar::samplehome
