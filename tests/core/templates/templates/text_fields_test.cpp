// Clock and countdown texts, their edge instants, truncation and the placeholder tables.
#include "core/models/templates/text_fields.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace std::chrono_literals;

namespace {

QDateTime at(int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2024, 4, 7), QTime(h, m, s, ms));
}

// The timer flag decides how the text is read: as a duration when true, so "10" is ten minutes, or
// as a time of day when false.
TemplateElement countdown(const char* to, bool timer)
{
    TemplateElement e(QStringLiteral("c"), ElementType::text, QRectF(0, 0, 10, 10));
    e.textFn = TextFn::countdown;
    e.countdownTo = QString::fromUtf8(to);
    e.timer = timer;
    return e;
}

TEST(TextFields, ParseTimer)
{
    // One number is minutes, two are minutes and seconds, three are hours, minutes and seconds.
    // Parts may pass 59: "1:75" is 60 + 75 = 135 seconds. The largest total is 35,999,999 seconds,
    // reached by both "599999:59" and "9999:59:59"; one second more makes 10,000 hours and is
    // refused.
    const struct { const char* text; std::optional<std::chrono::milliseconds> value; } rows[] = {
        {"10", 600s}, {" 1:75 ", 135s}, {"1 : 02 : 03", 3723s}, {"0:30", 30s}, {"", std::nullopt},
        {"a", std::nullopt}, {"1:2:3:4", std::nullopt}, {"1:x", std::nullopt}, {"10:00", 600s}, {"90", 5400s},
        {"1:02:03", 3723s}, {" 5 ", 300s}, {"a:b", std::nullopt}, {"10:", std::nullopt},
        // Signs, non-ASCII digits and totals of 10,000 hours or more are refused before any product overflows.
        {"-5", std::nullopt}, {"1:-30", std::nullopt}, {"+5", std::nullopt}, {"٥", std::nullopt},
        {"599999:59", 35999999s}, {"600000", std::nullopt}, {"9999:59:59", 35999999s}, {"10000:00:00", std::nullopt},
        {"99999999999:00", std::nullopt}, {"9999999999999999:00", std::nullopt},
        {"0:0:99999999999999999999", std::nullopt}};
    for (const auto& row : rows)
        EXPECT_EQ(parseTimer(QString::fromUtf8(row.text)), row.value) << row.text;
}

TEST(TextFields, TimeOfDayIsAClockTime)
{
    // Unlike a duration, a time of day needs exactly two minute digits below 60 and an hour of at
    // most 23. The hour may have one digit, and blanks around the text are ignored.
    const struct { const char* text; std::optional<QTime> time; } rows[] = {{"9:05", QTime(9, 5)},
        {"09:05", QTime(9, 5)}, {" 23:59 ", QTime(23, 59)}, {"0:00", QTime(0, 0)}, {"24:99", std::nullopt},
        {"24:00", std::nullopt}, {"7:60", std::nullopt}, {"9:5", std::nullopt}, {"930", std::nullopt},
        {"123:00", std::nullopt}};
    for (const auto& row : rows)
        EXPECT_EQ(parseTimeOfDay(QString::fromUtf8(row.text)), row.time) << row.text;
    // The result is the message to show, or nothing when the text is accepted. The second argument
    // picks the duration rules, which is why "90" passes with true.
    EXPECT_EQ(countdownRefusal(QStringLiteral("7:60"), false), "Heure invalide (ex. 18:30)");
    EXPECT_EQ(countdownRefusal(QStringLiteral(" 7:59 "), false), std::nullopt);
    EXPECT_EQ(countdownRefusal(QStringLiteral("1:-30"), true), "Durée invalide (ex. 10:00)");
    EXPECT_EQ(countdownRefusal(QStringLiteral("90"), true), std::nullopt);
    // A stored value that is no time of day still loads and shows nothing.
    EXPECT_EQ(functionText(countdown("24:99", false), at(8, 0)), QString());
}

TEST(TextFields, TimerCountdownRoundsSecondsUp)
{
    // The remaining time is rounded up to whole seconds: after 999 ms of ten minutes, 599.001
    // seconds still read 10:00, and 09:59 appears at exactly 1000 ms. Past the end the text stays
    // at 00:00, and a text that can't be parsed gives an empty one.
    const struct { const char* to; std::chrono::milliseconds elapsed; const char* text; } rows[] = {
        {"10", 0ms, "10:00"}, {"10", 999ms, "10:00"}, {"10", 1000ms, "09:59"}, {"10", 1999ms, "09:59"},
        {"0:30", 0ms, "00:30"}, {"0:30", 40s, "00:00"}, {"1:00:00", 0ms, "1:00:00"}, {"abc", 0ms, ""}};
    for (const auto& row : rows)
        EXPECT_EQ(functionText(countdown(row.to, true), at(9, 0), row.elapsed), QString::fromUtf8(row.text))
            << row.to << " " << row.elapsed.count();
}

TEST(TextFields, TimeOfDayCountdownDropsSeconds)
{
    // Here the fraction is dropped instead: 1.5 seconds before 9:30 read 00:01 and half a second
    // reads 00:00. A time already past today stays at 00:00 and does not count towards tomorrow.
    const struct { QDateTime now; const char* text; } rows[] = {
        {at(9, 29, 58, 500), "00:01"}, {at(9, 29, 59, 500), "00:00"}, {at(15, 0), "00:00"}, {at(8, 30), "1:00:00"}};
    for (const auto& row : rows)
        EXPECT_EQ(functionText(countdown("9:30", false), row.now), QString::fromUtf8(row.text));
    EXPECT_EQ(functionText(countdown("930", false), at(8, 0)), QString());
    EXPECT_EQ(countdownText(at(9, 0), at(9, 5, 30)), "05:30");
    EXPECT_EQ(countdownText(at(9, 0), std::nullopt), "");
}

TEST(TextFields, ClockForms)
{
    // In the 12-hour form both midnight and noon are written as 12, told apart by AM and PM.
    EXPECT_EQ(formatTime(at(0, 5), TimeFmt::hm, false), "12:05 AM");
    EXPECT_EQ(formatTime(at(12, 5), TimeFmt::hm, false), "12:05 PM");
    EXPECT_EQ(formatTime(at(13, 23, 45), TimeFmt::hms, true), "13:23:45");
    EXPECT_EQ(formatTime(at(9, 5), TimeFmt::hm, true), "09:05");
    EXPECT_EQ(formatTime(at(9, 5), TimeFmt::none, true), "");
    // 7 April 2024 is a Sunday, hence dimanche in the forms with a weekday.
    const struct { DateFmt fmt; const char* text; } dates[] = {{DateFmt::short_, "07/04/2024"},
        {DateFmt::medium, "7 avr. 2024"}, {DateFmt::long_, "dimanche 7 avril 2024"}, {DateFmt::dayMonth, "7 avril"},
        {DateFmt::weekday, "dimanche"}, {DateFmt::iso, "2024-04-07"}, {DateFmt::none, ""}};
    for (const auto& row : dates)
        EXPECT_EQ(formatDate(at(9, 0), row.fmt), QString::fromUtf8(row.text));

    TemplateElement clock(QStringLiteral("h"), ElementType::text, QRectF());
    clock.textFn = TextFn::clock;
    clock.dateFormat = DateFmt::weekday;
    // Two spaces separate date and time; when one format is none, the separator goes as well, as
    // the next check shows.
    EXPECT_EQ(functionText(clock, at(9, 5)), "dimanche  09:05");
    clock.timeFormat = TimeFmt::none;
    EXPECT_EQ(functionText(clock, at(9, 5)), "dimanche");
    clock.textFn = TextFn::none;
    // An element without a function gives no value at all, unlike the empty text of a countdown
    // that can't be read.
    EXPECT_FALSE(functionText(clock, at(9, 5)));
}

TEST(TextFields, TruncateText)
{
    // The limit counts the characters kept, and the ellipsis comes on top. A text that fits
    // exactly is left alone, a blank before the cut is dropped, so "Amen " becomes "Amen…", and 0
    // means no limit.
    EXPECT_EQ(truncateText(QStringLiteral("Alléluia !"), 5), QStringLiteral("Allél…"));
    EXPECT_EQ(truncateText(QStringLiteral("Amen"), 4), QStringLiteral("Amen"));
    EXPECT_EQ(truncateText(QStringLiteral("Amen et amen"), 5), QStringLiteral("Amen…"));
    EXPECT_EQ(truncateText(QStringLiteral("Amen"), 0), QStringLiteral("Amen"));
    // Three emoji joined into one visible character take 8 UTF-16 units. Counting units would cut
    // inside it; the limit counts it as one.
    const QString family = QStringLiteral("👨‍👩‍👧 ok");
    EXPECT_EQ(truncateText(family, 1), QStringLiteral("👨‍👩‍👧…"));
}

TEST(TextFields, Tables)
{
    // These totals are fixed, so adding or removing a field or prefix means updating them here.
    EXPECT_EQ(agendaLogicalNames().size(), 52u);
    EXPECT_EQ(templateFields().size(), 87u);
    EXPECT_EQ(templateFieldDescription("{agendas.versets.texte}"), "Agendas › versets › zone principale");
    EXPECT_EQ(logicalPrefixes().back().first, "agendas.tous");
    EXPECT_EQ(logicalPrefixes().size(), 11u);

    TemplateElement e(QStringLiteral("t"), ElementType::text, QRectF());
    e.text = QStringLiteral("{bible.reference}");
    EXPECT_EQ(e.label(), "Bible › référence (Jean 3:16)");
    EXPECT_EQ(logicalNameOf(e), "bible.reference");
    // The logical name follows the element's current text, so replacing the placeholder with plain
    // words leaves the same element without one.
    e.text = QStringLiteral("Bonjour");
    EXPECT_FALSE(logicalNameOf(e));
}

} // namespace
