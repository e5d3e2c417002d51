/*
 * Backs the settings of agenda entry formats: it lists one card per kind of origin (verse,
 * quotation, song) with its stored and default format and its insertable fields, and renders a
 * sample entry for a format being edited. Reads come from the agenda controller's state and writes
 * go back through its `setSettings`; the setters announce nothing themselves, as the controller's
 * state change is what triggers `changed`. The keys `verset`, `citation` and `chant` tie `cards`,
 * `setFormat` and `example` together and must stay the same in all three. Without a controller,
 * reads fall back to default settings and writes do nothing.
 */
#include "app/controllers/agendas/agenda_settings_model.h"

#include "app/app/read_optional.h"
#include "core/app/translations.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/models/agendas/agenda_editing.h"
#include "core/models/agendas/agenda_settings.h"

namespace sorel::app {

namespace {

AgendaOrigin examplePassage()
{
    VerseOrigin o;
    o.bible = QStringLiteral("lsg");
    o.version = QStringLiteral("Louis Segond 1910");
    o.abbreviation = QStringLiteral("LSG");
    o.book = 43;
    o.bookName = QStringLiteral("Jean");
    o.chapter = 3;
    // Two runs (16 to 18, 10 to 11) and a lone 24, out of ascending order, so the example covers
    // more than a simple range.
    o.verses = {16, 17, 18, 10, 11, 24};
    o.details = {{QStringLiteral("livre_abrege"), QStringLiteral("Jn")},
                 {QStringLiteral("testament"), QStringLiteral("Nouveau Testament")}};
    return o;
}

// Paragraphs 4, 6 and 7 leave a gap, and `date_retransmise` differs from `date`, so a format using
// both shows which is which.
AgendaOrigin exampleQuotation()
{
    CitationOrigin o;
    o.messageId = QStringLiteral("fr:65-1127");
    o.title = QStringLiteral("Essai de citation");
    o.date = QStringLiteral("27/11/1965");
    o.speaker = QStringLiteral("Orateur");
    o.place = QStringLiteral("Ville, Pays");
    o.paragraphs = {4, 6, 7};
    o.details = {{QStringLiteral("date_retransmise"), QStringLiteral("05/12/1965")},
                 {QStringLiteral("annee"), QStringLiteral("1965")},
                 {QStringLiteral("code"), QStringLiteral("65-1127")},
                 {QStringLiteral("type"), QStringLiteral("Sermon")},
                 {QStringLiteral("ville"), QStringLiteral("Ville")},
                 {QStringLiteral("pays"), QStringLiteral("Pays")},
                 {QStringLiteral("langue"), QStringLiteral("Français")}};
    return o;
}

AgendaOrigin exampleSong()
{
    return SongOrigin{QStringLiteral("a-s"), QStringLiteral("Recueil"), 12, QStringLiteral("Grâce infinie"), {}};
}

// Only the label and the tooltip are translated; `name` stays as the table gives it, because
// `insertField` receives a field name.
QVariantList chips(const AgendaFieldTable& fields)
{
    QVariantList out;
    for (const auto& [name, label] : fields)
        out << QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("tooltip"), sorel::tr(QStringLiteral("{champ} : cliquer pour insérer"),
                                                                 {{QStringLiteral("champ"), sorel::tr(label)}})}};
    return out;
}

} // namespace

AgendaSettingsModel::AgendaSettingsModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , agendas_(readOptional(scope, agendaControllerProvider()))
{
    // Relays every state change of the controller, not just those of the settings, so `changed`
    // can fire while the formats are the same.
    if (agendas_)
        connect(agendas_.get(), &StateNotifierBase::stateChanged, this, &AgendaSettingsModel::changed);
}

bool AgendaSettingsModel::recordProjection() const
{
    return agendas_ ? agendas_->state().settings.recordProjection : AgendaSettings{}.recordProjection;
}

QVariantList AgendaSettingsModel::cards() const
{
    const AgendaSettings stored = agendas_ ? agendas_->state().settings : AgendaSettings{};
    // Default-constructed settings supply `defaultFormat`, whatever is stored.
    const AgendaSettings defaults;
    const auto card = [](const QString& key, const QString& title, const QString& format, const QString& byDefault,
                         const AgendaFieldTable& fields) {
        return QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("title"), sorel::tr(title)},
                           {QStringLiteral("format"), format},
                           {QStringLiteral("defaultFormat"), byDefault},
                           {QStringLiteral("fields"), chips(fields)}};
    };
    return {card(QStringLiteral("verset"), QStringLiteral("Versets bibliques"), stored.verseFormat,
                 defaults.verseFormat, verseFields()),
            card(QStringLiteral("citation"), QStringLiteral("Citations (sermons et ouvrages)"), stored.citationFormat,
                 defaults.citationFormat, citationFields()),
            card(QStringLiteral("chant"), QStringLiteral("Chants (chorale, chant d'ensemble…)"), stored.songFormat,
                 defaults.songFormat, songFields())};
}

void AgendaSettingsModel::setRecordProjection(bool on)
{
    if (agendas_)
        agendas_->setSettings(agendas_->state().settings.withRecordProjection(on));
}

// Replaces one format and passes the other settings on as they are. An unknown key changes
// nothing, whereas `example` treats one as a song.
void AgendaSettingsModel::setFormat(const QString& key, const QString& format)
{
    if (!agendas_)
        return;
    // May refer into the controller's state, so it must not be read after `setSettings` has
    // replaced that state.
    const AgendaSettings& settings = agendas_->state().settings;
    if (key == u"verset")
        agendas_->setSettings(settings.withVerseFormat(format));
    else if (key == u"citation")
        agendas_->setSettings(settings.withCitationFormat(format));
    else if (key == u"chant")
        agendas_->setSettings(settings.withSongFormat(format));
}

QString AgendaSettingsModel::example(const QString& key, const QString& format) const
{
    // A local copy takes the format being tried, so rendering an example stores nothing.
    AgendaSettings settings = agendas_ ? agendas_->state().settings : AgendaSettings{};
    AgendaOrigin origin = exampleSong();
    if (key == u"verset") {
        settings = settings.withVerseFormat(format);
        origin = examplePassage();
    } else if (key == u"citation") {
        settings = settings.withCitationFormat(format);
        origin = exampleQuotation();
    } else {
        settings = settings.withSongFormat(format);
    }
    // The entry is formatted for today, so an example that shows this date changes from day to
    // day.
    return settings.format(origin, QDate::currentDate());
}

// Computes the new text and caret position and hands both back; nothing is stored until the caller
// passes the text to `setFormat`.
QVariantMap AgendaSettingsModel::insertField(const QString& format, int selectionStart, int selectionEnd,
                                             const QString& name) const
{
    const FieldInsertion inserted = insertAgendaField(format, selectionStart, selectionEnd, name);
    return {{QStringLiteral("text"), inserted.text}, {QStringLiteral("caret"), inserted.caret}};
}

} // namespace sorel::app

#include "moc_agenda_settings_model.cpp"
