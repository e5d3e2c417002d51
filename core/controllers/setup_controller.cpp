/*
 * Holds the choices of the contents step and keeps the set-up record in the store. The toggles
 * copy the state, change the copy and publish it through setState(). The record methods merge
 * their keys into the store, wait until it has loaded and then flush; takeResume() waits first,
 * because it has to read.
 */
#include "core/controllers/setup_controller.h"

#include "core/app/translations.h"
#include "core/error.h"
#include "core/services/interface_state/state_store.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

namespace sorel {

namespace {

// remove() tells whether the code was there, so one lookup decides the direction: {"fr"} toggled
// with "fr" gives {}, and toggled again gives {"fr"}.
QSet<QString> toggled(QSet<QString> codes, const QString& code)
{
    if (!codes.remove(code))
        codes.insert(code);
    return codes;
}

QString languageCodeOf(const RemoteLibraryFile& file)
{
    return file.languageCode.isEmpty() ? AppLanguages::codeOf(file.language) : file.languageCode;
}

} // namespace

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

SetupController::SetupController(StateStore* store, QString installId, Clock clock)
    : store_(store)
    , installId_(std::move(installId))
    , clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

bool SetupController::isDone(const std::optional<Json>& record, const QString& installId)
{
    // Each value's type is checked before it is read, so a malformed record counts as not done
    // instead of throwing.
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
    next.installed = false;
    setState(std::move(next));
    return state();
}

const SetupState& SetupController::toggleFile(const QString& fileCode)
{
    SetupState next = state().withSkipped(toggled(state().skipped, fileCode));
    next.installed = false;
    setState(std::move(next));
    return state();
}

QList<RemoteLibraryFile> SetupController::filesOf(const QString& languageCode) const
{
    QList<RemoteLibraryFile> files;
    for (const auto* list : {&state().bibles, &state().songbooks})
        for (const RemoteLibraryFile& file : *list)
            if (languageCodeOf(file) == languageCode)
                files.push_back(file);
    return files;
}

QCoro::Task<void> SetupController::loaded() const
{
    // The signal is awaited only while loading is still to come; after that, the coroutine could
    // wait for an emission that has already passed.
    if (store_ && !store_->isLoaded())
        co_await qCoro(store_.data(), &StateStore::loaded);
}

QCoro::Task<void> SetupController::finish()
{
    if (!store_)
        throw SorelError(QStringLiteral("L'état de lecture du profil n'est pas ouvert : la configuration ne peut "
                                        "pas être enregistrée."));
    // "resume" is nulled together with "done", so a finished set-up leaves no step for
    // takeResume() to return.
    Json members = {{"done", true},
                    {"resume", nullptr},
                    {"at", clock_().toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    if (!installId_.isEmpty())
        members["install"] = installId_.toStdString();
    store_->merge(QLatin1String(setupRecordKey), members);
    co_await loaded();
    // The store can be destroyed while loaded() is suspended; the QPointer is then null and the
    // flush is skipped.
    if (store_)
        co_await store_->flush();
}

QCoro::Task<void> SetupController::markResume(const QString& step)
{
    if (!store_)
        co_return;
    // `step` is a reference, so it is copied into the record before the first suspension, after
    // which the caller's string may be gone.
    store_->merge(QLatin1String(setupRecordKey), Json{{"resume", step.toStdString()}});
    co_await loaded();
    if (store_)
        co_await store_->flush();
}

QCoro::Task<std::optional<QString>> SetupController::takeResume()
{
    co_await loaded();
    if (!store_)
        co_return std::nullopt;
    const std::optional<Json> record = store_->read(QLatin1String(setupRecordKey));
    if (!record)
        co_return std::nullopt;
    const auto resume = record->find("resume");
    // The null written by finish() or by an earlier call is not a string and counts as no mark.
    if (resume == record->end() || !resume->is_string())
        co_return std::nullopt;
    const QString step = json::text(resume->get<std::string>());
    // The step is already copied out, so clearing the mark cannot affect the result; a second call
    // returns none.
    store_->merge(QLatin1String(setupRecordKey), Json{{"resume", nullptr}});
    co_await store_->flush();
    co_return step;
}

} // namespace sorel
