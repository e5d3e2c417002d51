/*
 * Builds the cells and labels of a month calendar without keeping state between calls.
 * monthGridDays() lays out the dates, days() gives each the flags its cell needs, and the labels
 * are French source texts passed through tr().
 */
#include "ui/month_grid.h"

#include "core/app/translations.h"

namespace sorel::ui {

QList<QDate> monthGridDays(int year, int month)
{
    const QDate first(year, month, 1);
    QList<QDate> days;
    // A month that does not exist, such as 13, gives no dates, so days() returns no cells either.
    if (!first.isValid())
        return days;
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: a first on a Wednesday (3) goes back 2
    // days, one on a Monday goes back none.
    const QDate start = first.addDays(1 - first.dayOfWeek());
    for (int i = 0; i < 42; ++i)
        days << start.addDays(i);
    return days;
}

QVariantList MonthGrid::days(int year, int month, const QDate& first, const QDate& last) const
{
    QVariantList days;
    // Read once, so the cells agree on today even if midnight passes during the loop.
    const QDate today = QDate::currentDate();
    // Both bounds are inclusive, and an invalid bound leaves its side open.
    for (const QDate& day : monthGridDays(year, month))
        days << QVariantMap{{QStringLiteral("year"), day.year()},
                            {QStringLiteral("month"), day.month()},
                            {QStringLiteral("day"), day.day()},
                            {QStringLiteral("inMonth"), day.month() == month},
                            {QStringLiteral("enabled"), (!first.isValid() || day >= first) && (!last.isValid() || day <= last)},
                            {QStringLiteral("today"), day == today}};
    return days;
}

QString MonthGrid::title(int year, int month) const
{
    static const char16_t* const names[] = {u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
                                            u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre"};
    if (month < 1 || month > 12)
        return {};
    return sorel::tr(QString::fromUtf16(names[month - 1])) + u' ' + QString::number(year);
}

QStringList MonthGrid::weekDays() const
{
    QStringList names;
    for (const char16_t* name : {u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam.", u"dim."})
        names << sorel::tr(QString::fromUtf16(name));
    return names;
}

} // namespace sorel::ui
