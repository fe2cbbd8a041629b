// The count formatter (ICU, current locale) and the locale-free reply-time formatter.
#include "engine/formatters.hpp"

#include <charconv>
#include <string>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace vesklar {

struct DecimalFormatter::Impl {
    explicit Impl(const icu::Locale& locale)
        : formatter(icu::number::NumberFormatter::withLocale(locale).precision(
              icu::number::Precision::maxFraction(0))) {}
    icu::number::LocalizedNumberFormatter formatter;
};

DecimalFormatter::DecimalFormatter(std::string_view localeId)
    : impl_(std::make_unique<Impl>(icu::Locale(std::string(localeId).c_str()))) {}

DecimalFormatter::~DecimalFormatter() = default;

std::optional<std::string> DecimalFormatter::format(int64_t n) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::number::FormattedNumber formatted = impl_->formatter.formatInt(n, status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status) || text.isEmpty())
        return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

const DecimalFormatter& DecimalFormatter::shared() {
    // This function-local static is built once, on the first call, from the default locale at that
    // moment.
    static const DecimalFormatter formatter(icu::Locale::getDefault().getName());
    return formatter;
}

void setCurrentLocale(std::string_view localeId) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(std::string(localeId).c_str()), status);
}

std::string decimalFormat(int64_t n) {
    if (auto text = DecimalFormatter::shared().format(n))
        return *text;
    // ICU failed, so the count is written as plain digits with no grouping.
    return std::to_string(n);
}

namespace {

// printf's %.Nf in the C locale, whatever locale the process runs in.
std::string fixed(double v, int precision) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    // A value with about 60 or more integer digits does not fit the 64-byte buffer, and the text
    // is then "n/a".
    if (ec != std::errc())
        return "n/a";
    return std::string(buf, end);
}

} // namespace

std::string formatMinutes(std::optional<double> minutes) {
    if (!minutes)
        return "n/a";
    const double m = *minutes;
    if (m < 1.0)
        return "under a minute";
    if (m < 60.0)
        return fixed(m, 0) + " min";
    // Example: 90 gives "1.5 h" and 2160 gives "1.5 d". Each bound is exclusive, so exactly 60
    // reads "1.0 h".
    if (m < 1440.0)
        return fixed(m / 60.0, 1) + " h";
    return fixed(m / 1440.0, 1) + " d";
}

} // namespace vesklar
