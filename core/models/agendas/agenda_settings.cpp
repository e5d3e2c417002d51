#include "core/models/agendas/agenda_settings.h"

#include "core/json/json.h"

#include <QRegularExpression>

namespace sorel {

const AgendaFieldTable& verseFields()
{
    static const AgendaFieldTable table = {
        {QStringLiteral("livre"), QStringLiteral("Livre (Jean)")},
        {QStringLiteral("livre_abrege"), QStringLiteral("Livre abrégé (Jn)")},
        {QStringLiteral("chapitre"), QStringLiteral("Chapitre")},
        {QStringLiteral("versets"), QStringLiteral("Versets (16-18; 24)")},
        {QStringLiteral("reference"), QStringLiteral("Référence complète")},
        {QStringLiteral("version"), QStringLiteral("Nom de la version")},
        {QStringLiteral("abreviation"), QStringLiteral("Abréviation de la version")},
        {QStringLiteral("testament"), QStringLiteral("Ancien / Nouveau Testament")},
        {QStringLiteral("aujourdhui"), QStringLiteral("Date du jour")},
    };
    return table;
}

const AgendaFieldTable& citationFields()
{
    static const AgendaFieldTable table = {
        {QStringLiteral("titre"), QStringLiteral("Titre")},
        {QStringLiteral("titre_original"), QStringLiteral("Titre original")},
        {QStringLiteral("paragraphes"), QStringLiteral("Paragraphes (§)")},
        {QStringLiteral("date"), QStringLiteral("Date de la prédication / édition")},
        {QStringLiteral("date_retransmise"), QStringLiteral("Date retransmise")},
        {QStringLiteral("annee"), QStringLiteral("Année")},
        {QStringLiteral("code"), QStringLiteral("Code de date (65-1127)")},
        {QStringLiteral("orateur"), QStringLiteral("Orateur / auteur")},
        {QStringLiteral("type"), QStringLiteral("Sermon ou ouvrage")},
        {QStringLiteral("serie"), QStringLiteral("Série")},
        {QStringLiteral("lieu"), QStringLiteral("Lieu complet")},
        {QStringLiteral("salle"), QStringLiteral("Salle / église")},
        {QStringLiteral("ville"), QStringLiteral("Ville")},
        {QStringLiteral("pays"), QStringLiteral("Pays")},
        {QStringLiteral("langue"), QStringLiteral("Langue")},
        {QStringLiteral("aujourdhui"), QStringLiteral("Date du jour")},
    };
    return table;
}

const AgendaFieldTable& songFields()
{
    static const AgendaFieldTable table = {
        {QStringLiteral("numero"), QStringLiteral("Numéro")},       {QStringLiteral("titre"), QStringLiteral("Titre")},
        {QStringLiteral("recueil"), QStringLiteral("Recueil")},     {QStringLiteral("auteur"), QStringLiteral("Auteur")},
        {QStringLiteral("copyright"), QStringLiteral("Copyright")}, {QStringLiteral("aujourdhui"), QStringLiteral("Date du jour")},
    };
    return table;
}

const QSet<QString>& AgendaSettings::knownNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> all;
        for (const AgendaFieldTable* table : {&verseFields(), &citationFields(), &songFields()})
            for (const auto& field : *table)
                all.insert(field.first);
        return all;
    }();
    return names;
}

AgendaSettings AgendaSettings::withVerseFormat(QString value) const
{
    AgendaSettings copy = *this;
    copy.verseFormat = std::move(value);
    return copy;
}

AgendaSettings AgendaSettings::withCitationFormat(QString value) const
{
    AgendaSettings copy = *this;
    copy.citationFormat = std::move(value);
    return copy;
}

AgendaSettings AgendaSettings::withSongFormat(QString value) const
{
    AgendaSettings copy = *this;
    copy.songFormat = std::move(value);
    return copy;
}

AgendaSettings AgendaSettings::withRecordProjection(bool value) const
{
    AgendaSettings copy = *this;
    copy.recordProjection = value;
    return copy;
}

QString AgendaSettings::formatOf(const AgendaOrigin& origin) const
{
    if (std::holds_alternative<VerseOrigin>(origin))
        return verseFormat;
    if (std::holds_alternative<CitationOrigin>(origin))
        return citationFormat;
    if (std::holds_alternative<SongOrigin>(origin))
        return songFormat;
    return QStringLiteral("{titre}");
}

QString AgendaSettings::format(const AgendaOrigin& origin, const QDate& today) const
{
    return fill(formatOf(origin), fieldsOf(origin, today));
}

QMap<QString, QString> AgendaSettings::fieldsOf(const AgendaOrigin& origin, const QDate& today)
{
    QMap<QString, QString> fields;
    for (const auto& [key, value] : originDetails(origin))
        fields.insert(key, value);
    if (const auto* verse = std::get_if<VerseOrigin>(&origin)) {
        const QString verses = agendaNumberRuns(verse->verses);
        fields.insert(QStringLiteral("livre"), verse->bookName);
        fields.insert(QStringLiteral("chapitre"), QString::number(verse->chapter));
        fields.insert(QStringLiteral("versets"), verses);
        fields.insert(QStringLiteral("reference"), QStringLiteral("%1 %2:%3").arg(verse->bookName).arg(verse->chapter).arg(verses));
        fields.insert(QStringLiteral("version"), verse->version);
        fields.insert(QStringLiteral("abreviation"), verse->abbreviation);
    } else if (const auto* citation = std::get_if<CitationOrigin>(&origin)) {
        fields.insert(QStringLiteral("titre"), citation->title);
        fields.insert(QStringLiteral("paragraphes"), agendaNumberRuns(citation->paragraphs));
        fields.insert(QStringLiteral("date"), citation->date);
        fields.insert(QStringLiteral("orateur"), citation->speaker);
        fields.insert(QStringLiteral("lieu"), citation->place);
    } else if (const auto* song = std::get_if<SongOrigin>(&origin)) {
        fields.insert(QStringLiteral("numero"), QString::number(song->number));
        fields.insert(QStringLiteral("titre"), song->title);
        fields.insert(QStringLiteral("recueil"), song->songbookName);
    } else {
        fields.insert(QStringLiteral("titre"), std::get<ScoreOrigin>(origin).title);
    }
    fields.insert(QStringLiteral("aujourdhui"), agendaDateLabel(today));
    return fields;
}

QString AgendaSettings::fill(const QString& format, const QMap<QString, QString>& values)
{
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    static const QRegularExpression spaceBeforePunctuation(QStringLiteral("\\s+([,;])"), unicode);
    static const QRegularExpression edges(QStringLiteral("^[\\s,;·—–-]+|[\\s,;·—–-]+$"), unicode);
    static const QRegularExpression emptyPairs(QStringLiteral("\\(\\s*\\)|\"\"|«\\s*»"), unicode);
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));

    QString text;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += QStringView(format).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        if (values.contains(name))
            text += values.value(name);
        else if (!knownNames().contains(name))
            text += match.captured(0);
        last = match.capturedEnd();
    }
    text += QStringView(format).mid(last);
    text.replace(spaceBeforePunctuation, QStringLiteral("\\1"));
    text.remove(edges);
    text.remove(emptyPairs);
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

namespace agendajson {

Json toJson(const AgendaSettings& settings)
{
    Json o = Json::object();
    o["verseFormat"] = json::utf8(settings.verseFormat);
    o["citationFormat"] = json::utf8(settings.citationFormat);
    o["songFormat"] = json::utf8(settings.songFormat);
    o["recordProjection"] = settings.recordProjection;
    return o;
}

AgendaSettings settingsFromJson(const Json& value)
{
    AgendaSettings settings;
    if (value.is_null())
        return settings;
    const json::ObjectReader r = json::readObject(value, QStringLiteral("réglages des agendas"));
    settings.verseFormat = r.text("verseFormat", settings.verseFormat);
    settings.citationFormat = r.text("citationFormat", settings.citationFormat);
    settings.songFormat = r.text("songFormat", settings.songFormat);
    settings.recordProjection = r.boolean("recordProjection", settings.recordProjection);
    return settings;
}

} // namespace agendajson

AgendaState AgendaState::withAgendas(QList<Agenda> value) const
{
    AgendaState copy = *this;
    copy.agendas = std::move(value);
    return copy;
}

AgendaState AgendaState::withSettings(AgendaSettings value) const
{
    AgendaState copy = *this;
    copy.settings = std::move(value);
    return copy;
}

AgendaState AgendaState::withSelected(std::optional<QString> value) const
{
    AgendaState copy = *this;
    copy.selected = std::move(value);
    return copy;
}

const Agenda* AgendaState::find(const QString& id) const
{
    for (const Agenda& agenda : agendas)
        if (agenda.id == id)
            return &agenda;
    return nullptr;
}

const Agenda* AgendaState::current() const
{
    if (selected)
        if (const Agenda* agenda = find(*selected))
            return agenda;
    return agendas.isEmpty() ? nullptr : &agendas.front();
}

const Agenda* AgendaState::defaultOf(AgendaKind kind) const
{
    for (const Agenda& agenda : agendas)
        if (agenda.kind == kind && agenda.isDefault)
            return &agenda;
    return nullptr;
}

} // namespace sorel
