// Report texts: counts through the shared formatter, fixed English words, the footer's date
// through ICU with the same default locale as the counts.
#include "ui/report/report_texts.hpp"

#include "engine/derived.hpp"
#include "engine/formatters.hpp"
#include "ui/kit/count_text.hpp"
#include "ui/kit/labels.hpp"
#include "ui/kit/ui_text.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vesklar::reportText {

namespace {

// The chart and the caption share this limit, so "The last three years." appears exactly when
// monthChart drops the older months.
constexpr size_t monthsShown = 36;

} // namespace

// arg without the L flag doesn't group digits, so the year reads 2024, not 2,024.
QString kicker(std::optional<int64_t> year) {
    if (!year)
        return QStringLiteral("YOUR TEXTS, BY THE NUMBERS");
    return QStringLiteral("YOUR %1 IN TEXTS").arg(*year);
}

QString total(const AnalysisResult& r) {
    return countText(sentAndReceived(r));
}

std::optional<QString> dateRange(const AnalysisResult& r) {
    if (!r.firstDate || !r.lastDate)
        return std::nullopt;
    return QStringLiteral("messages \u00B7 ") + dayLabel(uiText(*r.firstDate)) +
           QStringLiteral(" to ") + dayLabel(uiText(*r.lastDate));
}

// The clamp stays just under the int64 maximum (about 9.223e18), so the cast is defined. NaN and
// infinities give 0. For example, 37.9 gives "37 chars" and -0.5 gives "0 chars".
QString medianLength(double chars) {
    // Only a damaged cache file could bring a length that is no number or beyond 64 bits.
    int64_t whole = 0;
    if (std::isfinite(chars)) {
        constexpr double limit = 9.2e18;
        whole = static_cast<int64_t>(std::trunc(std::clamp(chars, -limit, limit)));
    }
    return QString::number(whole) + QStringLiteral(" chars");
}

int64_t hearts(const std::map<std::string, int64_t>& tapbacks) {
    const auto it = tapbacks.find("love");
    return it == tapbacks.end() ? 0 : it->second;
}

// The unique_ptr deletes the ICU formatter. If ICU can't create one, the footer falls back to the
// raw tick count as plain digits.
QString footer(Instant generated) {
    // The default locale and zone are those the counts and the statistics use.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale::getDefault()));
    // ICU's UDate counts milliseconds since the epoch, so the instant's tick count is scaled by
    // 1000 into that unit.
    const double millis = double(generated.time_since_epoch().count()) * 1000.0;
    QString date;
    if (format) {
        icu::UnicodeString text;
        format->format(millis, text);
        // ICU's UnicodeString holds UTF-16, as QChar does, so the buffer is read directly with its
        // explicit length.
        date = QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    } else {
        date = QString::number(generated.time_since_epoch().count());
    }
    return QStringLiteral("Generated %1 on this Mac. Nothing left it.").arg(date);
}

// With zero messages the percent isn't computed, and the caption reads "0%" with no decimal.
QString nightCaption(const AnalysisResult& r) {
    // printf-style and locale-free: the decimal point is always a full stop.
    const QString share =
        r.totalMessages == 0 ? QStringLiteral("0%") : QString::asprintf("%.1f%%", nightPercent(r));
    return share + QStringLiteral(" of your texts happen between midnight and 5 am.");
}

MonthChart monthChart(const std::vector<CountItem>& byMonth) {
    MonthChart chart;
    // Only the newest months are kept. For example, 50 entries give first = 14, which keeps
    // entries 14 to 49.
    const size_t first = byMonth.size() > monthsShown ? byMonth.size() - monthsShown : 0;
    for (size_t i = first; i < byMonth.size(); ++i) {
        chart.values.push_back(byMonth[i].count);
        chart.labels.push_back(monthLabel(uiText(byMonth[i].label)));
    }
    const auto n = static_cast<int64_t>(chart.values.size());
    // Integer division gives about twelve labels. For example, 36 months label every 3rd bar, 24
    // months every 2nd, and 20 or fewer than 12 months label every bar.
    chart.labelEvery = n < 12 ? 1 : n / 12;
    return chart;
}

std::optional<QString> monthCaption(const AnalysisResult& r) {
    if (r.year || r.byMonth.size() <= monthsShown)
        return std::nullopt;
    return QStringLiteral("The last three years.");
}

QString groupLabel(const GroupStat& g, NameStyle names) {
    if (names == NameStyle::initials)
        return QString::number(g.members) + QStringLiteral(" people");
    return uiText(g.name);
}

QString theirReplyText(const PersonStat& p) {
    return uiText(formatMinutes(p.theirMedianReplyMin));
}

QString daysSinceText(const PersonStat& p) {
    return QString::number(p.daysSinceLast) + QStringLiteral(" d");
}

} // namespace vesklar::reportText
