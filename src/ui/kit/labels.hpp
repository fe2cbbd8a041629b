// Fixed English labels for hours, month keys and day keys, and the month and weekday tables.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace vesklar {

inline const std::array<QString, 12> monthNames{
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};

// Index 0 is Monday, as in the report's weekday counts.
inline const std::array<QString, 7> weekdayNames{
    QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
    QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
    QStringLiteral("Sunday")};

inline const std::array<QString, 7> weekdayShortNames{
    QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
    QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};

// weekdayNames[index], or an em dash for an index a damaged cache file might carry.
QString weekdayName(int64_t index);

// 0 gives "12 am", 13 gives "1 pm".
QString hourLabel(int64_t hour);
// "2024-03" gives "Mar 24"; anything else comes back unchanged.
QString monthLabel(const QString& monthKey);
// "2024-03-05" gives "Mar 5, 2024"; anything else comes back unchanged.
QString dayLabel(const QString& dayKey);

// The text with a no-break space between a number and the unit after it ("5 am", "4 min",
// "12 days"), so a line never ends between them. For texts the program composes.
QString keepUnitsTogether(QString text);

} // namespace vesklar
