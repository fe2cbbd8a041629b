// Hour, month and day labels: split on "-" by user-perceived character, strict integer parsing.
#include "ui/kit/labels.hpp"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace vesklar {

namespace {

// The extended grapheme clusters of `s`.
std::vector<QString> characters(const QString& s) {
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype start = 0;
    // toNextBoundary returns -1 once the text is used up. Each boundary closes one cluster that
    // began at the previous boundary, and the end > start check skips empty spans.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            out.push_back(s.mid(start, end - start));
        start = end;
    }
    return out;
}

// Pieces between "-" characters, empty pieces dropped.
std::vector<QString> pieces(const QString& s) {
    std::vector<QString> out;
    QString current;
    for (const QString& c : characters(s)) {
        // Only a cluster that is exactly "-" separates pieces. A dash joined with a combining mark
        // stays part of the current piece. Runs of dashes give no empty pieces, so "2024--03"
        // still splits in two.
        if (c == QLatin1String("-")) {
            if (!current.isEmpty())
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        out.push_back(current);
    return out;
}

// An optional single sign and one or more ASCII digits, nothing else, within 64 bits.
std::optional<int64_t> parseInteger(const QString& s) {
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // An empty string, or a lone sign, is rejected.
    if (i == s.size())
        return std::nullopt;
    // Accumulate negatively so that the most negative value parses too.
    int64_t value = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // This check stops value * 10 - digit from falling below the lowest int64_t. With value
        // -922337203685477580, the digit 8 passes and yields exactly the lowest value. The digit 9
        // fails, because (lowest + 9) / 10 truncates to -922337203685477579.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so "9223372036854775808" without a minus
        // sign is refused.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

// An index outside weekdayNames gives an em dash instead of reading out of range.
QString weekdayName(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(weekdayNames.size()))
        return QStringLiteral("\u2014");
    return weekdayNames[static_cast<size_t>(index)];
}

QString hourLabel(int64_t hour) {
    // Worked cases: 0 gives "12 am", 12 gives "12 pm" and 13 gives "1 pm".
    int64_t r = hour % 12;
    if (r == 0)
        r = 12;
    return QString::number(r) + (hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

// "2024-03" becomes monthNames[2] followed by " 24". The year is cut to its last two characters,
// and a shorter year is kept whole. Any other shape, or a month outside 1 to 12, returns the key
// unchanged.
QString monthLabel(const QString& monthKey) {
    const std::vector<QString> p = pieces(monthKey);
    if (p.size() != 2)
        return monthKey;
    const std::optional<int64_t> month = parseInteger(p[1]);
    if (!month || *month < 1 || *month > 12)
        return monthKey;
    const std::vector<QString> year = characters(p[0]);
    QString shortYear;
    for (size_t i = year.size() >= 2 ? year.size() - 2 : 0; i < year.size(); ++i)
        shortYear += year[i];
    return monthNames[static_cast<size_t>(*month - 1)] + u' ' + shortYear;
}

// "2024-03-07" becomes monthNames[2] followed by " 7, 2024". Parsing the day drops its leading
// zero, and the year piece is kept exactly as written.
QString dayLabel(const QString& dayKey) {
    const std::vector<QString> p = pieces(dayKey);
    if (p.size() != 3)
        return dayKey;
    const std::optional<int64_t> month = parseInteger(p[1]);
    const std::optional<int64_t> day = parseInteger(p[2]);
    if (!month || !day || *month < 1 || *month > 12)
        return dayKey;
    return monthNames[static_cast<size_t>(*month - 1)] + u' ' + QString::number(*day) +
           QStringLiteral(", ") + p[0];
}

// A space between a digit and a whole, case-matching unit word becomes a no-break space, so the
// number and its unit never wrap apart. For example, "3 pm" is changed but "5 hours" is left as it
// is. The loop starts at 1 and stops before the last character, so there is always a character
// before the space and one after it.
QString keepUnitsTogether(QString text) {
    static const std::array<QStringView, 7> units{u"am", u"pm",  u"min", u"h",
                                                  u"d",  u"day", u"days"};
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != u' ' || !text[i - 1].isDigit())
            continue;
        qsizetype end = i + 1;
        while (end < text.size() && text[end].isLetterOrNumber())
            ++end;
        const QStringView word = QStringView(text).mid(i + 1, end - i - 1);
        if (std::find(units.begin(), units.end(), word) != units.end())
            text[i] = QChar::Nbsp;
    }
    return text;
}

} // namespace vesklar
