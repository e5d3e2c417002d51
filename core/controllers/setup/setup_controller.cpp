/*
 * Drives the first configuration of a profile: it fetches what the server offers, keeps the user's
 * choice of languages and files, installs that choice and records the progress in the profile's
 * state store. Loading preselects languages from the stored record or the profile language,
 * toggling edits the selection, and installing saves the languages before it downloads. The same
 * stored record holds the done mark, the installation id and the step to resume, which are written
 * by finish() and markResume() and read back by isDone() and takeResume(). Store writes end with a
 * wait for loading, then a flush.
 */
#include "core/controllers/setup/setup_controller.h"

#include "core/app/translations.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_installer.h"
#include "core/services/api/api_client.h"
#include "core/error.h"
#include "core/services/interface_state/state_store.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

namespace sorel {

namespace {

// remove() reports whether the code was there, so one lookup decides: {fr, en} with en gives {fr},
// and {fr} with en gives {fr, en}. The set is a copy; the caller's stays unchanged.
QSet<QString> toggled(QSet<QString> codes, const QString& code)
{
    if (!codes.remove(code))
        codes.insert(code);
    return codes;
}

// The code sent with the file wins; without one it is derived from the language name, so filesOf()
// can still group the file.
QString languageCodeOf(const RemoteLibraryFile& file)
{
    return file.languageCode.isEmpty() ? AppLanguages::codeOf(file.language) : file.languageCode;
}

} // namespace

// The title shows the name found for the code, with the icon before it when there is one. The
// server's own name goes to the subtitle only when it differs, which avoids showing the same name
// twice.
SetupLanguageText setupLanguageText(const RemoteLanguage& language)
{
    const QString name = AppLanguages::nameOf(language.code, language.name.isEmpty() ? language.code : language.name);
    SetupLanguageText text;
    text.title = language.icon.isEmpty() ? name : language.icon + QStringLiteral("  ") + name;
    QStringList parts;
    if (!language.name.isEmpty() && language.name != name)
        parts << language.name;
    // One kind of content is enough for the counts line, zeros included: 0 packages, 1 Bible and 0
    // songbooks give "0 bibliothèque(s), 1 Bible(s), 0 recueil(s)" before translation.
    if (language.packages + language.bibles + language.songbooks > 0)
        parts << sorel::tr(QStringLiteral("{n} bibliothèque(s), {b} Bible(s), {s} recueil(s)"),
                           {{QStringLiteral("n"), language.packages},
                            {QStringLiteral("b"), language.bibles},
                            {QStringLiteral("s"), language.songbooks}});
    else
        parts << sorel::tr(QStringLiteral("Rien à télécharger pour l'instant"));
    text.subtitle = parts.join(QStringLiteral(" · "));
    return text;
}

// The same count means verses or songs depending on `bible`: 150 with false gives "Recueil · 150
// cantiques" before translation.
QString setupFileLine(const RemoteLibraryFile& file, bool bible)
{
    return sorel::tr(bible ? QStringLiteral("Bible · {n} versets") : QStringLiteral("Recueil · {n} cantiques"),
                     {{QStringLiteral("n"), file.count}});
}

SetupState SetupState::withSelected(QSet<QString> codes) const
{
    SetupState next = *this;
    next.selected = std::move(codes);
    return next;
}

SetupState SetupState::withSkipped(QSet<QString> codes) const
{
    SetupState next = *this;
    next.skipped = std::move(codes);
    return next;
}

// Without a clock the current UTC time is used; passing one lets the caller fix the time that
// finish() records. The store may be null, and each use below tests for it.
SetupController::SetupController(StateStore* store, QString installId, Clock clock)
    : store_(store)
    , installId_(std::move(installId))
    , clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

// Anything but a boolean true in "done" counts as not done. With an installation id the record
// must also carry the same one: a record made under "a1" is not done for "b2", nor is one without
// an id. An empty id accepts any done record.
bool SetupController::isDone(const std::optional<Json>& record, const QString& installId)
{
    if (!record || !record->is_object())
        return false;
    const auto done = record->find("done");
    if (done == record->end() || !done->is_boolean() || !done->get<bool>())
        return false;
    if (installId.isEmpty())
        return true;
    const auto install = record->find("install");
    return install != record->end() && install->is_string() && json::text(install->get<std::string>()) == installId;
}

const SetupState& SetupController::toggle(const QString& languageCode)
{
    SetupState next = state().withSelected(toggled(state().selected, languageCode));
    // The selection no longer matches what was installed, so the finished mark is withdrawn.
    next.installed = false;
    setState(std::move(next));
    return state();
}

// The set holds the files to leave out, not those to take: a file is included until its code is
// toggled into it, and toggling again brings it back.
const SetupState& SetupController::toggleFile(const QString& fileCode)
{
    SetupState next = state().withSkipped(toggled(state().skipped, fileCode));
    next.installed = false;
    setState(std::move(next));
    return state();
}

// Bibles come first, then songbooks, each in the order the server gave. Skipped files are
// included, so they can still be shown and toggled back.
QList<RemoteLibraryFile> SetupController::filesOf(const QString& languageCode) const
{
    QList<RemoteLibraryFile> files;
    for (const auto* list : {&state().bibles, &state().songbooks})
        for (const RemoteLibraryFile& file : *list)
            if (languageCodeOf(file) == languageCode)
                files.push_back(file);
    return files;
}

// Publishes the three lists together or not at all: if one request fails, the page goes offline
// even when the others succeeded. A missing API client takes the same path through the exception.
QCoro::Task<void> SetupController::loadLanguages(QString profileLanguage)
{
    // The controller goes with its profile: a load that ends after a switch stores nothing.
    const QPointer<SetupController> self(this);
    SetupState starting = state();
    starting.offline = false;
    starting.message.reset();
    setState(starting);
    bool failed = false;
    try {
        std::shared_ptr<ApiClient> api = content_.api ? content_.api() : nullptr;
        if (!api)
            throw SorelError(sorel::tr(QStringLiteral("Serveur injoignable")));
        // The three requests run together.
        auto languagesCall = api->languages();
        auto biblesCall = api->bibles();
        auto songbooksCall = api->songbooks();
        const QList<RemoteLanguage> languages = co_await languagesCall;
        const QList<RemoteLibraryFile> bibles = co_await biblesCall;
        const QList<RemoteLibraryFile> songbooks = co_await songbooksCall;
        if (!self)
            co_return;

        std::optional<Json> record;
        try {
            auto waiting = loaded();
            co_await waiting;
            if (store_)
                record = store_->read(QLatin1String(setupRecordKey));
        } catch (const SorelError&) {
            // An unreadable record counts as none.
        }
        if (!self)
            co_return;
        // A recorded choice wins over the profile language, even when its list is empty. With fr
        // and sw recorded both are candidates; with no recorded list only the profile language is.
        const std::optional<QStringList> listed = chosenLanguagesIn(record);
        const QSet<QString> chosen = listed ? QSet<QString>(listed->cbegin(), listed->cend()) : QSet<QString>{profileLanguage};

        // Read again after the waits, so toggles made during the load are kept: the preselection
        // applies only while nothing is selected, and only to languages the server offers.
        SetupState next = state();
        if (next.selected.isEmpty())
            for (const RemoteLanguage& language : languages)
                if (chosen.contains(language.code))
                    next.selected.insert(language.code);
        next.languages = languages;
        next.bibles = bibles;
        next.songbooks = songbooks;
        setState(next);
    } catch (const SorelError&) {
        // Only noted here; the state is changed below, once the controller is known to exist
        // still.
        failed = true;
    }
    if (failed && self) {
        SetupState offline = state();
        // The languages are emptied, while Bibles and songbooks from an earlier successful load
        // stay in the state.
        offline.languages = QList<RemoteLanguage>{};
        offline.offline = true;
        setState(offline);
    }
}

QCoro::Task<void> SetupController::installSelected()
{
    // A second call during an installation does nothing. This holds because the flag below is
    // published before the first suspension.
    if (state().installing || state().selected.isEmpty())
        co_return;
    SetupState starting = state();
    starting.installing = true;
    starting.progress = 0.0;
    starting.message.reset();
    setState(starting);
    // Copies of the choice as it was at the start: a toggle made during the downloads does not
    // change what this run installs.
    const QSet<QString> selected = starting.selected;
    const QSet<QString> skipped = starting.skipped;
    const QPointer<SetupController> self(this);
    std::optional<QString> failure;
    try {
        std::shared_ptr<ChosenLanguages> languages = content_.languages ? content_.languages() : nullptr;
        std::shared_ptr<ContentInstaller> installer = content_.installer ? content_.installer() : nullptr;
        if (!languages || !installer)
            throw SorelError(sorel::tr(QStringLiteral("Serveur injoignable")));
        // The chosen languages are saved before the downloads, so a failed installation still
        // leaves the choice recorded for the next attempt.
        auto replacing = languages->replace(QStringList(selected.cbegin(), selected.cend()));
        co_await replacing;
        // The progress function may be called after the controller has gone with its profile, so
        // it tests the pointer before it touches the state.
        auto installing = installer->install(
            [self](const QString& label, double fraction) {
                if (!self)
                    return;
                SetupState next = self->state();
                next.label = label;
                next.progress = fraction;
                self->setState(next);
            },
            {}, selected, skipped);
        co_await installing;
        // The update check that started with the program read the library before this install.
        if (content_.installed) {
            auto rechecking = content_.installed();
            co_await rechecking;
        }
    } catch (const SorelError& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    // Starts from the current state, which keeps changes made during the installation. On failure
    // the message is set and the installed mark is left as it was.
    SetupState done = state();
    done.installing = false;
    done.progress.reset();
    done.label.clear();
    if (failure)
        done.message = failure;
    else
        done.installed = true;
    setState(done);
}

// Returns at once without a store or when it is already loaded. The test is needed because the
// wait ends at the next emission of the signal, and one already sent would not be seen.
QCoro::Task<void> SetupController::loaded() const
{
    if (store_ && !store_->isLoaded())
        co_await qCoro(store_.data(), &StateStore::loaded);
}

// Fails loudly without a store, since the configuration could not be recorded as done, whereas
// markResume() simply returns.
QCoro::Task<void> SetupController::finish()
{
    if (!store_)
        throw SorelError(QStringLiteral("L'état de lecture du profil n'est pas ouvert : la configuration ne peut "
                                        "pas être enregistrée."));
    // A null "resume" cancels a step left by markResume(): takeResume() accepts only a text. The
    // time is stored in UTC with milliseconds.
    Json members = {{"done", true},
                    {"resume", nullptr},
                    {"at", clock_().toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    if (!installId_.isEmpty())
        members["install"] = installId_.toStdString();
    store_->merge(QLatin1String(setupRecordKey), members);
    co_await loaded();
    // Tested again because the store may have gone during the wait.
    if (store_)
        co_await store_->flush();
}

QCoro::Task<void> SetupController::markResume(const QString& step)
{
    if (!store_)
        co_return;
    store_->merge(QLatin1String(setupRecordKey), Json{{"resume", step.toStdString()}});
    co_await loaded();
    if (store_)
        co_await store_->flush();
}

// Gives the pending step once. It waits for the store to load before reading, as an earlier read
// could miss the record, and returns nothing when there is no store, no record or no text under
// "resume".
QCoro::Task<std::optional<QString>> SetupController::takeResume()
{
    co_await loaded();
    if (!store_)
        co_return std::nullopt;
    const std::optional<Json> record = store_->read(QLatin1String(setupRecordKey));
    if (!record)
        co_return std::nullopt;
    const auto resume = record->find("resume");
    if (resume == record->end() || !resume->is_string())
        co_return std::nullopt;
    const QString step = json::text(resume->get<std::string>());
    // Cleared and flushed before the step is returned, so a later call, even after a restart, does
    // not resume the same step again.
    store_->merge(QLatin1String(setupRecordKey), Json{{"resume", nullptr}});
    co_await store_->flush();
    co_return step;
}

} // namespace sorel
