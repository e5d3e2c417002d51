// The orders of service of a profile: agendas, their items and blocks, and their stored JSON form, origins
// included (the origins themselves are in agenda_origin.h). All records are values; a change makes a modified copy.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/agendas/agenda_origin.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace sorel {

enum class AgendaKind { versets, citations, chorale, ensemble, autre };

constexpr std::array<std::pair<AgendaKind, std::string_view>, 5> enumNames(AgendaKind)
{
    return {{{AgendaKind::versets, "versets"},
             {AgendaKind::citations, "citations"},
             {AgendaKind::chorale, "chorale"},
             {AgendaKind::ensemble, "ensemble"},
             {AgendaKind::autre, "autre"}}};
}

// Every kind in the order of the kind pickers.
inline constexpr std::array<AgendaKind, 5> agendaKinds = {AgendaKind::versets, AgendaKind::citations,
                                                          AgendaKind::chorale, AgendaKind::ensemble,
                                                          AgendaKind::autre};

// `autre` for an unknown or empty name.
AgendaKind parseAgendaKind(const QString& name);
QString agendaKindName(AgendaKind kind);
// The French source label, also the title of an agenda created without one.
QString agendaKindLabel(AgendaKind kind);
// Versets and citations are projected card by card and may have a default agenda.
bool isCardKind(AgendaKind kind);
// The French column titles of a table of rows (number, item, songbook, projected): an ensemble lists songs, an
// "autre" agenda any item; none for the kinds shown as cards or as the choir's list.
QStringList agendaColumnTitles(AgendaKind kind);

// Runs of consecutive numbers in the list's own order, "first-last" from two numbers on, joined by "; ".
QString agendaNumberRuns(const QList<int>& numbers);
// "yyyy-MM-dd", the stored form of an agenda date.
QString agendaDateKey(const QDate& date);
// The template field name of a block label ("Prédicateur du jour" -> "predicateur_du_jour").
QString agendaFieldName(const QString& label);

struct AgendaEntry {
    AgendaOrigin origin;
    QDateTime at;
    // Microseconds beyond the milliseconds of `at` (0-999).
    int microsecond = 0;

    QString shortLabel() const;
    QString key() const;
    // "hh:mm" of `at`.
    QString time() const;
    bool operator==(const AgendaEntry&) const = default;
};

struct AgendaItem {
    // Inline markup.
    QString text;
    std::optional<AgendaOrigin> origin;
    // Changed by hand: no longer re-formatted, and nothing more is merged into it.
    bool edited = false;
    // Oldest first.
    QList<AgendaEntry> history;

    AgendaItem withText(QString value) const;
    AgendaItem withOrigin(std::optional<AgendaOrigin> value) const;
    AgendaItem withEdited(bool value) const;
    AgendaItem withHistory(QList<AgendaEntry> value) const;
    bool operator==(const AgendaItem&) const = default;
};

struct AgendaBlock {
    QString name;
    QString text;
    bool operator==(const AgendaBlock&) const = default;
};

struct AgendaCard {
    int start = 0;
    // Exclusive.
    int end = 0;
    bool operator==(const AgendaCard&) const = default;
};

inline const QString defaultSuiteFormat = QStringLiteral("Suite {n}");

struct Agenda {
    QString id;
    QString title;
    QDateTime date;
    AgendaKind kind = AgendaKind::autre;
    bool isDefault = false;
    QList<AgendaItem> items;
    QList<AgendaBlock> blocks;
    QList<int> cardSizes;
    QString suiteFormat = defaultSuiteFormat;

    // The copies keep the id; a default flag only survives on the card kinds.
    Agenda withTitle(QString value) const;
    Agenda withDate(QDateTime value) const;
    Agenda withKind(AgendaKind value) const;
    Agenda withDefault(bool value) const;
    Agenda withItems(QList<AgendaItem> value) const;
    Agenda withBlocks(QList<AgendaBlock> value) const;
    Agenda withCardSizes(QList<int> value) const;
    Agenda withSuiteFormat(QString value) const;

    QList<AgendaCard> cards() const;
    // Title of continuation card n (empty below 1).
    QString suiteOf(int n) const;
    QMap<QString, QString> blockFields() const;
    bool operator==(const Agenda&) const = default;
};

// An agenda id: microseconds since the epoch in base 36, lower case.
QString makeAgendaId(const QDateTime& now);

namespace agendajson {

Json toJson(const AgendaOrigin& origin);
Json toJson(const AgendaEntry& entry);
Json toJson(const AgendaItem& item);
Json toJson(const AgendaBlock& block);
Json toJson(const Agenda& agenda);

// The readers throw JsonReadError where the whole document is unreadable.
// No origin for null or an unknown type.
std::optional<AgendaOrigin> originFromJson(const Json& value);
// None for an entry that is dropped from its history.
std::optional<AgendaEntry> entryFromJson(const Json& value);
AgendaItem itemFromJson(const Json& value);
// `now` is the date of an agenda stored without a readable date.
Agenda agendaFromJson(const Json& value, const QDateTime& now);

// The stored form of an entry time: "yyyy-MM-ddThh:mm:ss.zzz", three more digits when there are microseconds.
QString entryTimeText(const QDateTime& at, int microsecond);

} // namespace agendajson
} // namespace sorel
