// The text formats that turn an origin into an agenda item's text, and the recording switch.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/agendas/agenda.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace sorel {

// Placeholder name and its French label, in the order of the settings page's chips.
using AgendaFieldTable = QList<std::pair<QString, QString>>;
const AgendaFieldTable& verseFields();
const AgendaFieldTable& citationFields();
const AgendaFieldTable& songFields();

struct AgendaSettings {
    QString verseFormat = QStringLiteral("{livre} {chapitre}:{versets} ({version})");
    QString citationFormat = QStringLiteral("\"{titre}\" §{paragraphes} {date}");
    QString songFormat = QStringLiteral("{numero}. {titre} ({recueil})");
    bool recordProjection = true;

    AgendaSettings withVerseFormat(QString value) const;
    AgendaSettings withCitationFormat(QString value) const;
    AgendaSettings withSongFormat(QString value) const;
    AgendaSettings withRecordProjection(bool value) const;

    // The format of the origin's type ("{titre}" for a score).
    QString formatOf(const AgendaOrigin& origin) const;
    // The item text of an origin; "aujourdhui" is `today`.
    QString format(const AgendaOrigin& origin, const QDate& today) const;

    // The placeholder values of an origin: its details, then its own fields, then "aujourdhui".
    static QMap<QString, QString> fieldsOf(const AgendaOrigin& origin, const QDate& today);
    // Fills the placeholders of `format` and cleans what empty values leave behind.
    static QString fill(const QString& format, const QMap<QString, QString>& values);
    // Every name of the three field tables.
    static const QSet<QString>& knownNames();

    bool operator==(const AgendaSettings&) const = default;
};

namespace agendajson {

Json toJson(const AgendaSettings& settings);
// All defaults for null; throws JsonReadError for a value of the wrong type.
AgendaSettings settingsFromJson(const Json& value);

} // namespace agendajson

// What the agenda controller publishes.
struct AgendaState {
    // Newest created first.
    QList<Agenda> agendas;
    AgendaSettings settings;
    std::optional<QString> selected;

    AgendaState withAgendas(QList<Agenda> value) const;
    AgendaState withSettings(AgendaSettings value) const;
    AgendaState withSelected(std::optional<QString> value) const;

    // The selected agenda, else the first one.
    const Agenda* current() const;
    const Agenda* defaultOf(AgendaKind kind) const;
    const Agenda* find(const QString& id) const;
    bool operator==(const AgendaState&) const = default;
};

} // namespace sorel
