// The count formatter and the reply-time formatter every screen, card and slide uses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vesklar {

// A decimal number formatter with a locale's grouping and no fraction digits; immutable and
// safe to use from any thread.
class DecimalFormatter {
public:
    explicit DecimalFormatter(std::string_view localeId);
    ~DecimalFormatter();
    DecimalFormatter(const DecimalFormatter&) = delete;
    DecimalFormatter& operator=(const DecimalFormatter&) = delete;

    // The formatted text, or nothing when the formatter cannot make one.
    std::optional<std::string> format(int64_t n) const;

    // The one formatter of the process, for the current locale, made on first use.
    static const DecimalFormatter& shared();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Sets the current locale (ICU's default, otherwise taken from LC_ALL / LANG; "C" and an unset
// LANG give en_US_POSIX, which does not group digits). The shared formatter keeps the locale it
// was made with, so test programs call this first, before any count is formatted.
void setCurrentLocale(std::string_view localeId);

// A count as the shared formatter writes it, else its plain decimal digits.
std::string decimalFormat(int64_t n);

// "n/a", "under a minute", "%.0f min", "%.1f h" or "%.1f d"; never depends on the locale.
std::string formatMinutes(std::optional<double> minutes);

} // namespace vesklar
