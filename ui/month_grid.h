// The days a month calendar shows: six weeks from the Monday on or before the first of the month, each day with
// whether it lies in the month and inside the range the picker allows.
#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

// 42 days, Monday first.
QList<QDate> monthGridDays(int year, int month);

class MonthGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {year, month, day, inMonth, enabled, today} for each shown day; outside `first` .. `last` a day is disabled.
    Q_INVOKABLE QVariantList days(int year, int month, const QDate& first, const QDate& last) const;
    // "décembre 2026"
    Q_INVOKABLE QString title(int year, int month) const;
    // The short French names of the week days, Monday first.
    Q_INVOKABLE QStringList weekDays() const;
};

} // namespace sorel::ui
