/*
 * Keeps the list of installed content packages in step with the content database and turns each
 * operation's outcome into one published state. The constructor starts `build`, and each public
 * operation then takes a turn from the same queue, works on a copy of the state and hands the
 * result to `publish`, the one place that assigns `state_`. `install` and `applyUpdate` share
 * `installNow` and `syncAudio`, which take no turn themselves and rely on the one their caller
 * holds. Since the controller may be destroyed at an await, the coroutines hold a `QPointer` to it
 * and their own copies of the queue and the sources.
 */
#include "core/controllers/content/content_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/error.h"
#include "core/services/annotations/annotation_repository.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

// The key that `installedVersion` and the stored audio revisions are looked up by: category "a"
// and language "fr" give "a/fr". `InstalledContents::packages` and the installer build the same
// form by hand, so a change here must be made there too.
QString packageKey(const QString& category, const QString& language)
{
    return category + u'/' + language;
}

QString shownName(const RemotePackage& package)
{
    return package.categoryName + QStringLiteral(" — ") + package.languageName;
}

// A `SorelError` already holds its text as a `QString`; for other exceptions the bytes of `what()`
// are read as UTF-8.
QString failureText(const std::exception& error)
{
    if (const auto* sorel = dynamic_cast<const SorelError*>(&error))
        return sorel->message();
    return QString::fromUtf8(error.what());
}

// The outcome of an install: the package imported (with the number of its language's server audio), and what
// failed after the import, if anything. Built outside the coroutines (GCC 12 mishandles braced lists there).
QString installedText(const RemotePackage& package, int version, int audio, const QString& failure)
{
    const TrArgs args{{QStringLiteral("nom"), shownName(package)}, {QStringLiteral("version"), version},
                      {QStringLiteral("n"), audio}};
    // The failure is tested before the audio count, so an install that imported but then failed
    // shows the error and no count. Only the name and version arguments are reused for that text.
    if (!failure.isEmpty())
        return sorel::tr(QStringLiteral("{nom} v{version} installé, mais : {erreur}"),
                         {args[0], args[1], {QStringLiteral("erreur"), failure}});
    if (audio == 0)
        return sorel::tr(QStringLiteral("{nom} v{version} installé."), args);
    return sorel::tr(QStringLiteral("{nom} v{version} installé, {n} audio(s) disponible(s) en streaming."), args);
}

QString audioUpToDateText(const RemotePackage& package, int audio)
{
    return sorel::tr(QStringLiteral("{nom} : {n} audio(s) à jour."),
                     {{QStringLiteral("nom"), shownName(package)}, {QStringLiteral("n"), audio}});
}

// Removes the partial download whatever way the install ends.
struct PartFile {
    explicit PartFile(QString at)
        : path(std::move(at))
    {
    }
    // The object lives inside the `try` block of `installNow`, so the file goes when that block
    // ends, also while an exception unwinds it. If the download never created the file, `remove`
    // just returns false.
    ~PartFile() { QFile::remove(path); }
    QString path;
};

} // namespace

// Rebuilds the key of each package and returns the first match. None is distinct from a version
// number; `applyUpdate` turns it into 0.
std::optional<int> ContentState::installedVersion(const QString& key) const
{
    for (const InstalledPackage& package : installed)
        if (packageKey(package.categoryCode, package.languageCode) == key)
            return package.version;
    return std::nullopt;
}

ContentController::ContentController(ContentSources sources, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
{
    // Runs in the body, once the queue and the state have been initialised, because `build` uses
    // them. Until it publishes, `state()` reports `loading`.
    runDetached(build());
}

QCoro::Task<void> ContentController::build()
{
    QPointer<ContentController> self(this);
    std::shared_ptr<ApiTurnQueue> queue = queue_;
    // The first load takes the first turn, so every operation waits for it.
    ApiTurnQueue::Turn turn = co_await queue->enter();
    // The copied shared pointers keep the repositories alive across the awaits, even if the
    // controller goes in the meantime.
    const ContentSources sources = sources_;
    ContentState next;
    try {
        QFuture<QList<InstalledPackage>> reading = sources.repository->installedPackages();
        QList<InstalledPackage> installed = co_await reading;
        QFuture<bool> marking = sources.repository->firstContentsGiven();
        const bool given = co_await marking;
        // Only the database's very first use brings the built-in package: once the user removed every library,
        // it stays empty.
        if (!given && installed.isEmpty()) {
            QFile asset(sources.builtInPackage);
            if (!asset.open(QIODevice::ReadOnly))
                throw SorelError(QStringLiteral("Le paquet de contenu intégré est introuvable : %1").arg(sources.builtInPackage));
            // Arguments are named: GCC 12 destroys some temporaries of an awaited call twice.
            const QByteArray bytes = asset.readAll();
            co_await sources.repository->importBytes(bytes);
            if (sources.annotations) {
                QFuture<void> defaults = sources.annotations->ensureDefaults();
                co_await defaults;
            }
            // The earlier list was read before the import, so it is read again to include the new
            // package.
            QFuture<QList<InstalledPackage>> again = sources.repository->installedPackages();
            installed = co_await again;
        }
        // Marked only after the import succeeded. An import that throws skips this, so the next
        // start tries the built-in package again.
        if (!given) {
            QFuture<void> mark = sources.repository->markFirstContentsGiven();
            co_await mark;
        }
        next.status = ContentState::Status::loaded;
        next.installed = std::move(installed);
    } catch (const SorelError& error) {
        // The failed state has an empty package list, and its error is the text `requireLoaded`
        // throws at later operations.
        qWarning().noquote() << "Bibliothèque illisible :" << error.message();
        next.status = ContentState::Status::failed;
        next.error = QStringLiteral("La bibliothèque ne peut pas être lue : %1").arg(error.message());
    }
    if (self)
        self->publish(std::move(next));
}

// Called once the turn is obtained, so the first load has finished with the queue by then. The
// error goes to the caller of the operation and the state stays as it is.
void ContentController::requireLoaded() const
{
    if (state_.status == ContentState::Status::failed)
        throw SorelError(state_.error);
}

QCoro::Task<void> ContentController::install(RemotePackage package)
{
    QPointer<ContentController> self(this);
    std::shared_ptr<ApiTurnQueue> queue = queue_;
    // Held in a local of this coroutine, so the turn also covers everything `installNow` awaits.
    ApiTurnQueue::Turn turn = co_await queue->enter();
    if (!self)
        co_return;
    self->requireLoaded();
    co_await self->installNow(std::move(package));
}

// Expects the caller to hold the turn and to have called `requireLoaded`. `applyUpdate` comes here
// and not to `install`, which would wait for a turn that `applyUpdate` itself still holds.
QCoro::Task<void> ContentController::installNow(RemotePackage package)
{
    QPointer<ContentController> self(this);
    const ContentSources sources = sources_;
    const ContentState started = state_;
    // Separates a failure before the import from one after it. A failed download leaves it empty
    // and the message is the bare error; if version 3 was imported and the audio list then failed,
    // the message says that v3 is installed, followed by the error.
    std::optional<InstalledPackage> imported;
    QString failure;
    int audio = 0;
    try {
        if (!sources.api)
            throw SorelError(sorel::tr(QStringLiteral("Aucun serveur n'est configuré.")));
        QDir().mkpath(sources.downloadFolder);
        // One fixed name is enough because the queue lets this controller run one install at a
        // time.
        const PartFile part(QDir(sources.downloadFolder).filePath(QStringLiteral("paquet.part")));
        // Each progress report with a known total shows the state the install started from, without message.
        const ApiProgress progress = [self, started](qint64, qint64 total) {
            if (self && total > 0) {
                ContentState shown = started;
                shown.message.reset();
                self->publish(std::move(shown));
            }
        };
        // Arguments are named: GCC 12 destroys some temporaries of an awaited call twice.
        co_await sources.api->downloadToFile(package.downloadUrl, part.path, nullptr, progress);
        const std::optional<QString> digest = package.sha256;
        imported = co_await sources.repository->importFile(part.path, digest);
        // Reached only after a successful import, so a refused or broken download adds no language
        // here. If storing the language throws, the audio step is skipped but the package still
        // counts as imported.
        if (sources.languages) {
            const QStringList language(1, package.language);
            co_await sources.languages->add(language);
        }
        if (package.audioCount > 0 && self) {
            // `syncAudio` records the audio revision itself, so this branch needs no separate
            // call.
            audio = co_await self->syncAudio(package);
        } else if (package.audioUpdatedAt) {
            // Nothing to fetch, but the install is of that audio revision: the next check must not offer it.
            QFuture<void> revision = sources.repository->setAudioRevision(packageKey(package.category, package.language),
                                                                          package.audioUpdatedAt);
            co_await revision;
        }
    } catch (const SorelError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    ContentState next = started;
    // The dependents are told before the list is read again, so they reload even if that read
    // fails.
    if (imported) {
        // Once imported the package is there, whatever failed after: everything that reads messages reloads.
        self->refreshDependents();
        try {
            QFuture<QList<InstalledPackage>> reading = sources.repository->installedPackages();
            next.installed = co_await reading;
        } catch (const SorelError& error) {
            // The first failure is kept, since a later listing error would hide what went wrong
            // with the install. The list then stays the one the install started from.
            failure = failure.isEmpty() ? error.message() : failure;
        }
        next.message = installedText(package, imported->version, audio, failure);
    } else {
        next.message = failure;
    }
    if (self)
        self->publish(std::move(next));
}

// The version is compared after the turn is obtained, so the result of operations queued earlier
// counts. With version 2 installed, a version 3 package is installed; with 3 installed, only its
// audio is taken.
QCoro::Task<void> ContentController::applyUpdate(RemotePackage package)
{
    QPointer<ContentController> self(this);
    std::shared_ptr<ApiTurnQueue> queue = queue_;
    ApiTurnQueue::Turn turn = co_await queue->enter();
    if (!self)
        co_return;
    self->requireLoaded();
    // A package that is not installed counts as version 0, so versions from 1 up are installed.
    const int installed = self->state_.installedVersion(packageKey(package.category, package.language)).value_or(0);
    if (installed < package.version) {
        co_await self->installNow(std::move(package));
        co_return;
    }
    ContentState next = self->state_;
    try {
        const int audio = co_await self->syncAudio(package);
        if (!self)
            co_return;
        self->refreshDependents();
        next.message = audioUpToDateText(package, audio);
    } catch (const SorelError& error) {
        next.message = error.message();
    }
    if (self)
        self->publish(std::move(next));
}

// Catches nothing: the callers turn a failure into their message. `package.language` selects the
// audio list, while the revision is stored for the single package.
QCoro::Task<int> ContentController::syncAudio(RemotePackage package)
{
    const ContentSources sources = sources_;
    QList<RemoteAudioItem> items = co_await sources.api->audioList(package.language);
    // Counted before `items` is moved into the repository call, after which its size can't be
    // relied on.
    const int count = int(items.size());
    QFuture<void> replacing = sources.repository->replaceRemoteAudio(package.language, std::move(items));
    co_await replacing;
    // Written after the list was replaced. If the replacement fails, the old revision stays, and a
    // comparison with the server still finds a difference.
    QFuture<void> revision =
        sources.repository->setAudioRevision(packageKey(package.category, package.language), package.audioUpdatedAt);
    co_await revision;
    co_return count;
}

// Removes the package alone; the chosen languages are not touched.
QCoro::Task<void> ContentController::deletePackage(InstalledPackage package)
{
    QPointer<ContentController> self(this);
    std::shared_ptr<ApiTurnQueue> queue = queue_;
    ApiTurnQueue::Turn turn = co_await queue->enter();
    if (!self)
        co_return;
    self->requireLoaded();
    const ContentSources sources = sources_;
    ContentState next = self->state_;
    try {
        QFuture<void> deleting = sources.repository->deletePackage(package.categoryCode, package.languageCode);
        co_await deleting;
        if (self)
            self->refreshDependents();
        QFuture<QList<InstalledPackage>> reading = sources.repository->installedPackages();
        next.installed = co_await reading;
        next.message = sorel::tr(QStringLiteral("Bibliothèque supprimée."));
    } catch (const SorelError& error) {
        next.message = error.message();
    }
    if (self)
        self->publish(std::move(next));
}

// Adds one so that the value differs from the previous one, for example 4 becomes 5. Callers do
// this after their database write, so that whoever reloads finds the new contents.
void ContentController::refreshDependents()
{
    if (sources_.revision)
        sources_.revision->setState(sources_.revision->state() + 1);
}

// The state is stored before the signal, so a slot that calls `state()` sees the new one.
void ContentController::publish(ContentState next)
{
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

} // namespace sorel
