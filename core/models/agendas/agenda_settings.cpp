/*
 * Turns the origin of an agenda item into its text, converts the formats to and from JSON, and
 * looks up agendas in the published state. AgendaSettings::format picks the format for the
 * origin's type, fills its placeholders one by one through fieldOf, and passes the result to the
 * clean-up steps. AgendaSettings::fill takes the same path with values from a map, which fieldsOf
 * can build from an origin. The field tables also decide which placeholders vanish when they have
 * no value. Settings and state are changed by copying, so a holder of an older value keeps it
 * unchanged.
 */
#include "core/models/agendas/agenda_settings.h"

#include "core/json/json.h"


namespace sorel {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// "livre_abrege" and "testament" have no case in ownField: they get a value only from the origin's
// details.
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

// ownField answers for "titre", "paragraphes", "date", "orateur" and "lieu", and fieldOf for
// "aujourdhui"; the other names depend on the details the origin carries.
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
    // One set serves all origin types, and names shared by tables, such as "titre", merge. A
    // "{numero}" in a verse format is therefore removed when it has no value, while a name found
    // in no table stays visible as typed.
    static const QSet<QString> names = [] {
        QSet<QString> all;
        for (const AgendaFieldTable* table : {&verseFields(), &citationFields(), &songFields()})
            for (const auto& field : *table)
                all.insert(field.first);
        return all;
    }();
    return names;
}

// Changes a copy and leaves this object as it was; the other setters below work the same way.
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
    // Only a score gets here, the other three alternatives having returned above.
    return QStringLiteral("{titre}");
}

namespace {

// Filling and the five clean-up steps run as plain scans: a keystroke in a format of the settings formats every
// item of every agenda again.

bool isPlaceholderChar(QChar c)
{
    // Plain ASCII only, so an accented letter ends the name: "{numéro}" is no placeholder and
    // stays in the text as written.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isEdgeChar(QChar c)
{
    // Separators that an empty value can leave at either end. Full stops, colons and brackets are
    // not among them and survive removeEdges.
    return c.isSpace() || c == u',' || c == u';' || c == u'\u00B7' || c == u'\u2014' || c == u'\u2013' || c == u'-';
}

// Each clean-up step only removes characters, so it compacts the text in place: the write position never passes
// the read position, and look-ahead reads only what was not written yet.

void removeSpaceBeforePunctuation(QString& text)
{
    // The raw pointer is used only while the length stays the same; the text is shortened once,
    // after the loop.
    QChar* d = text.data();
    const qsizetype n = text.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n;) {
        if (!d[i].isSpace()) {
            d[w++] = d[i++];
            continue;
        }
        qsizetype end = i;
        while (end < n && d[end].isSpace())
            ++end;
        // A run of white space is copied unless a comma or semicolon follows it: "Jean , 3"
        // becomes "Jean, 3". A run at the very end is kept here and left to removeEdges.
        if (end == n || (d[end] != u',' && d[end] != u';'))
            while (i < end)
                d[w++] = d[i++];
        i = end;
    }
    text.truncate(w);
}

void removeEdges(QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isEdgeChar(text[start]))
        ++start;
    while (end > start && isEdgeChar(text[end - 1]))
        --end;
    // The tail goes first because `end` counts from the old beginning; removing the front first
    // would shift it.
    text.truncate(end);
    text.remove(0, start);
}

// "()" and "« »" with only whitespace inside, and two adjacent straight quotes, in one pass from the left.
void removeEmptyPairs(QString& text)
{
    QChar* d = text.data();
    const qsizetype n = text.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        // Skips both quotes, one here and one by the loop's own step. Of three quotes in a row the
        // third remains.
        if (c == u'"' && i + 1 < n && d[i + 1] == u'"') {
            ++i;
            continue;
        }
        if (c == u'(' || c == u'\u00AB') {
            const QChar close = c == u'(' ? QChar(u')') : QChar(u'\u00BB');
            qsizetype end = i + 1;
            while (end < n && d[end].isSpace())
                ++end;
            // Moves to the closing sign so that the whole pair is dropped. With anything but white
            // space inside, or with no closing sign, the opening sign is copied like any other
            // character.
            if (end < n && d[end] == close) {
                i = end;
                continue;
            }
        }
        d[w++] = c;
    }
    text.truncate(w);
}

void collapseSpaces(QString& text)
{
    QChar* d = text.data();
    const qsizetype n = text.size();
    qsizetype w = 0;
    // Starts as the null character, which is no space, so a leading space is copied first and only
    // goes with the final trim.
    QChar previous;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        // Only the ordinary space is collapsed; a run of no-break spaces within the text keeps its
        // length.
        if (c != u' ' || previous != u' ')
            d[w++] = c;
        previous = c;
    }
    text.truncate(w);
    text = std::move(text).trimmed();
}

// Each "{name}" replaced by its value, by nothing for a known name without value, else kept as written.
template <typename Lookup>
QString withPlaceholdersFilled(const QString& format, const Lookup& valueOf)
{
    QString text;
    text.reserve(format.size() + 32);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        // Ends up just behind the name: for "{livre}" at i = 0 it stops at 6, the closing brace,
        // and the name is the 5 characters from 1.
        qsizetype end = i + 1;
        if (c == u'{')
            while (end < n && isPlaceholderChar(format[end]))
                ++end;
        // A lone "{", an empty "{}" or an unclosed name is ordinary text. Only the current
        // character is copied and the scan goes on right after it, so "{a{livre}" keeps "{a" and
        // still fills the second placeholder.
        if (c != u'{' || end == i + 1 || end == n || format[end] != u'}') {
            text += c;
            continue;
        }
        const QStringView name = QStringView(format).mid(i + 1, end - i - 1);
        // An empty value counts as a value and adds nothing. Values go straight to the output and
        // are not scanned again, so braces in a title are not taken for placeholders.
        if (const std::optional<QString> value = valueOf(name))
            text += *value;
        else if (!AgendaSettings::knownNames().contains(name.toString()))
            text += QStringView(format).mid(i, end - i + 1);
        // Stands on the closing brace; the loop's step then moves past it.
        i = end;
    }
    return text;
}

// The order matters: dropping an empty pair can leave two spaces in the middle or one at the end,
// so collapseSpaces has to come last. A verse without a version may give "Jean 3:16 ()", which
// becomes "Jean 3:16 " and then "Jean 3:16". Separators are stripped from the ends before pairs
// are removed, so a separator that a dropped pair uncovers at an end stays.
QString cleaned(QString text)
{
    removeSpaceBeforePunctuation(text);
    removeEdges(text);
    removeEmptyPairs(text);
    collapseSpaces(text);
    return text;
}

// The names an origin fills from its own fields, which replace details of the same name.
const QList<QString>& ownFieldNames(const AgendaOrigin& origin)
{
    // These lists must hold only names that ownField answers for the same origin type, because
    // fieldsOf reads the result without testing it.
    static const QList<QString> verse = {QStringLiteral("livre"),     QStringLiteral("chapitre"),
                                         QStringLiteral("versets"),   QStringLiteral("reference"),
                                         QStringLiteral("version"),   QStringLiteral("abreviation")};
    static const QList<QString> citation = {QStringLiteral("titre"), QStringLiteral("paragraphes"),
                                            QStringLiteral("date"), QStringLiteral("orateur"),
                                            QStringLiteral("lieu")};
    static const QList<QString> song = {QStringLiteral("numero"), QStringLiteral("titre"), QStringLiteral("recueil")};
    static const QList<QString> score = {QStringLiteral("titre")};
    // The cases follow the order of the types in the AgendaOrigin variant; reordering the variant
    // means reordering them too.
    switch (origin.index()) {
    case 0: return verse;
    case 1: return citation;
    case 2: return song;
    default: return score;
    }
}

// No result means that the origin type has no such field. A field that exists but is empty returns
// an empty text, which still takes precedence over a detail of the same name.
std::optional<QString> ownField(const AgendaOrigin& origin, QStringView name)
{
    if (const auto* verse = std::get_if<VerseOrigin>(&origin)) {
        if (name == u"livre")
            return verse->bookName;
        if (name == u"chapitre")
            return QString::number(verse->chapter);
        if (name == u"versets")
            return agendaNumberRuns(verse->verses);
        // Put together here and not from "{livre}" and the like, so its "Jean 3:" layout does not
        // depend on the user's format.
        if (name == u"reference")
            return verse->bookName + u' ' + QString::number(verse->chapter) + u':' + agendaNumberRuns(verse->verses);
        if (name == u"version")
            return verse->version;
        if (name == u"abreviation")
            return verse->abbreviation;
    } else if (const auto* citation = std::get_if<CitationOrigin>(&origin)) {
        if (name == u"titre")
            return citation->title;
        if (name == u"paragraphes")
            return agendaNumberRuns(citation->paragraphs);
        if (name == u"date")
            return citation->date;
        if (name == u"orateur")
            return citation->speaker;
        if (name == u"lieu")
            return citation->place;
    } else if (const auto* song = std::get_if<SongOrigin>(&origin)) {
        if (name == u"numero")
            return QString::number(song->number);
        if (name == u"titre")
            return song->title;
        if (name == u"recueil")
            return song->songbookName;
    } else if (name == u"titre") {
        // The branches above have ruled out the other three types, so this std::get finds a score.
        return std::get<ScoreOrigin>(origin).title;
    }
    return std::nullopt;
}

// The value of one placeholder of an origin: its own field, "aujourdhui", else its last detail of that name.
// Computed only for the placeholders a format holds.
std::optional<QString> fieldOf(const AgendaOrigin& origin, QStringView name, const QDate& today)
{
    if (std::optional<QString> own = ownField(origin, name))
        return own;
    // Tested before the details, so a detail called "aujourdhui" cannot replace the given date.
    if (name == u"aujourdhui")
        return agendaDateLabel(today);
    const OriginDetails& details = originDetails(origin);
    // Walks backwards so that of several details with one name the last added wins.
    for (auto detail = details.crbegin(); detail != details.crend(); ++detail)
        if (detail->first == name)
            return detail->second;
    return std::nullopt;
}

} // namespace

QString AgendaSettings::format(const AgendaOrigin& origin, const QDate& today) const
{
    return cleaned(withPlaceholdersFilled(formatOf(origin), [&](QStringView name) { return fieldOf(origin, name, today); }));
}

QMap<QString, QString> AgendaSettings::fieldsOf(const AgendaOrigin& origin, const QDate& today)
{
    QMap<QString, QString> fields;
    // The dereference relies on every name passed having a value: detail names are found in the
    // details, the listed own names in ownField, and "aujourdhui" in fieldOf itself. Adding a name
    // twice does no harm, since fieldOf settles which value wins and the map just stores the same
    // one again.
    const auto add = [&](const QString& name) { fields.insert(name, *fieldOf(origin, name, today)); };
    for (const auto& detail : originDetails(origin))
        add(detail.first);
    for (const QString& name : ownFieldNames(origin))
        add(name);
    add(QStringLiteral("aujourdhui"));
    return fields;
}


QString AgendaSettings::fill(const QString& format, const QMap<QString, QString>& values)
{
    return cleaned(withPlaceholdersFilled(format, [&](QStringView name) -> std::optional<QString> {
        // A name in the map with an empty text still counts as having a value, so its placeholder
        // disappears. A name missing from the map disappears only if it is in knownNames.
        const auto value = values.constFind(name.toString());
        return value == values.cend() ? std::nullopt : std::optional<QString>(*value);
    }));
}

namespace agendajson {

// The keys must stay the same as those in settingsFromJson, which reads them back.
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
    // The freshly built settings supply the fallback for each key, so the defaults are written
    // down only in the struct.
    settings.verseFormat = r.text("verseFormat", settings.verseFormat);
    settings.citationFormat = r.text("citationFormat", settings.citationFormat);
    settings.songFormat = r.text("songFormat", settings.songFormat);
    settings.recordProjection = r.boolean("recordProjection", settings.recordProjection);
    return settings;
}

} // namespace agendajson

// Leaves `selected` alone even if its agenda is no longer in the new list; current() copes with
// that.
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

// Passing no value clears the selection, and current() then gives the first agenda.
AgendaState AgendaState::withSelected(std::optional<QString> value) const
{
    AgendaState copy = *this;
    copy.selected = std::move(value);
    return copy;
}

// The pointer leads into this state's own list, so it must not outlive the state or a change to
// that list. The same goes for current() and defaultOf().
const Agenda* AgendaState::find(const QString& id) const
{
    for (const Agenda& agenda : agendas)
        if (agenda.id == id)
            return &agenda;
    return nullptr;
}

const Agenda* AgendaState::current() const
{
    // A selected id that matches no agenda is treated like no selection. The result is null only
    // when there are no agendas at all.
    if (selected)
        if (const Agenda* agenda = find(*selected))
            return agenda;
    return agendas.isEmpty() ? nullptr : &agendas.front();
}

const Agenda* AgendaState::defaultOf(AgendaKind kind) const
{
    // If several agendas of the kind are marked as default, the first in list order is returned;
    // null if there is none.
    for (const Agenda& agenda : agendas)
        if (agenda.kind == kind && agenda.isDefault)
            return &agenda;
    return nullptr;
}

} // namespace sorel
