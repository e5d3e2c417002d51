/*
 * Gives the settings views plain values, lists and commands on top of the settings, content,
 * library, audio and support services. Each service is looked up as optional, so getters have a
 * fallback and setters do nothing when theirs is absent. A setter writes to the settings
 * controller, and the new value returns through its `changed` signal as `settingsChanged`.
 * Whatever takes time to read (libraries, cache size, chosen languages, support preferences) is
 * fetched by detached coroutines that store the result here and then signal it. These hold a
 * `QPointer` to the object and test it after waiting, because the view model may be gone by then.
 */
#include "app/controllers/settings/settings_view_model.h"

#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/session/sync_providers.h"
#include "core/app/app_version.h"

#include "app/controllers/account/account_panel_model.h"
#include "app/app/read_optional.h"
#include "core/app/providers.h"
#include "core/app/router.h"
#include "core/app/settings_pages.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/setup/setup_controller.h"
#include "core/json/json.h"
#include "core/error.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"
#include "core/controllers/account/account_controller.h"
#include "core/controllers/audio/audio_download_controller.h"
#include "core/session/audio_providers.h"
#include "core/session/profile_session.h"
#include "core/services/api/api_providers.h"
#include "core/services/bibles/bible_repository.h"
#include "core/controllers/library/category_controller.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_host.h"
#include "core/session/profile_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/services/support/support_center.h"

#include <QDir>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace sorel::app {

SettingsViewModel::SettingsViewModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , settings_(readOptional(scope, settingsControllerProvider()))
    , content_(readOptional(scope, contentControllerProvider()))
    , bibles_(readOptional(scope, bibleRepositoryProvider()))
    , songbooks_(readOptional(scope, songbookStoreProvider()))
    , categories_(readOptional(scope, categoriesProvider()))
    , sidebar_(readOptional(scope, sidebarControllerProvider()))
    , sidebarWidth_(readOptional(scope, sidebarWidthProvider()))
    , audioCache_(readOptional(scope, audioCacheProvider()))
    , audioDownloads_(readOptional(scope, audioDownloadControllerProvider()))
    , chosen_(readOptional(scope, chosenLanguagesProvider()))
    , account_(std::make_unique<AccountPanelModel>(readOptional(scope, apiClientProvider()),
                                                   readOptional(scope, profileSwitcherProvider()),
                                                   readOptional(scope, accountControllerProvider())))
{
    // A sign-out first sends what this computer holds; wiping it waits for that to go through.
    if (const std::shared_ptr<CloudSyncController> sync = readOptional(scope, cloudSyncControllerProvider())) {
        // The closure is kept by the account panel, so it holds the controller weakly and does not
        // prolong its life. If the controller has gone by the time of the sign-out, the caller
        // gets an error text instead of a result.
        std::weak_ptr<CloudSyncController> weak = sync;
        account_->setSendBeforeLogout([weak]() -> QCoro::Task<std::optional<QString>> {
            // Once locked, the shared pointer lives in the coroutine's frame and keeps the
            // controller alive until the sending has finished.
            const std::shared_ptr<CloudSyncController> living = weak.lock();
            if (!living)
                co_return sorel::tr(QStringLiteral("La synchronisation a été interrompue avant la fin."));
            auto sending = living->sendBeforeLogout();
            co_return co_await sending;
        });
    }
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, &SettingsViewModel::settingsChanged);
    // Country names follow the interface language.
    const auto accountLanguage = [this] { account_->setLanguage(language()); };
    // Runs after any settings change, not only a change of language. The direct call that follows
    // gives the panel its first language, since no signal has been sent yet.
    connect(this, &SettingsViewModel::settingsChanged, this, accountLanguage);
    accountLanguage();
    if (chosen_)
        connect(chosen_.get(), &ChosenLanguages::changed, this, [this] { runDetached(readChosenLanguages()); });
    if (content_)
        connect(content_.get(), &ContentController::stateChanged, this, [this] {
            // Installed packages are part of the content state, so each change of it reads the
            // library rows and the audio cache size again. The reads run detached and send their
            // own signals if they find a difference.
            refresh();
            runDetached(readChosenLanguages());
            Q_EMIT settingsChanged();
            // The state holds the message untranslated; it is put into the interface language only
            // here, as it is shown.
            if (const std::optional<QString>& message = content_->state().message)
                Q_EMIT snack(sorel::tr(*message));
        });
    // First fill: the properties hold their defaults until these reads finish and signal.
    refresh();
    runDetached(readChosenLanguages());
    runDetached(readSupportPrefs());
}

SettingsViewModel::~SettingsViewModel() = default;

QVariantList SettingsViewModel::pages() const
{
    QVariantList pages;
    // Without a settings controller the visible pages are those of a default `AppSettings`, the
    // same rule `currentPage` uses, so the list and the selected page agree.
    for (const SettingsPage& page : visibleSettingsPages(settings_ ? settings_->state() : AppSettings{}, builtSettingsPages()))
        pages.push_back(QVariantMap{{QStringLiteral("key"), page.key},
                                    {QStringLiteral("icon"), page.icon},
                                    {QStringLiteral("title"), page.title},
                                    {QStringLiteral("alone"), page.alone}});
    return pages;
}

QString SettingsViewModel::currentPage(const QVariant& asked) const
{
    // An undefined or null value from the view means that no page was asked for, which is kept
    // distinct from a page with an empty key.
    const std::optional<QString> key = asked.isValid() && !asked.isNull() ? std::optional(asked.toString()) : std::nullopt;
    return currentSettingsPage(key, visibleSettingsPages(settings_ ? settings_->state() : AppSettings{}, builtSettingsPages()));
}

QString SettingsViewModel::location(const QString& key) const { return Routes::settingsPage(key); }

QString SettingsViewModel::language() const { return settings_ ? settings_->state().language : QStringLiteral("fr"); }

QVariantList SettingsViewModel::languages() const
{
    QVariantList choices;
    // The language in use is passed along with the chosen ones, which may still be empty because
    // they are read in the background.
    for (const auto& [code, name] : languageChoices(chosenLanguages_, language()))
        choices.push_back(QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}});
    return choices;
}

// Dark is the fallback: it holds without settings and for every theme mode other than light.
bool SettingsViewModel::dark() const { return !settings_ || settings_->state().themeMode != ThemeMode::light; }
bool SettingsViewModel::keepAwake() const { return settings_ && settings_->state().keepAwake; }
double SettingsViewModel::fontScale() const { return settings_ ? settings_->state().fontScale : 1.0; }
QString SettingsViewModel::fontScaleText() const { return scalePercentText(fontScale()); }
bool SettingsViewModel::followAudio() const { return settings_ && settings_->state().followAudio; }
bool SettingsViewModel::paragraphNumbers() const { return settings_ && settings_->state().paragraphNumbers; }
int SettingsViewModel::syncOffset() const { return settings_ ? settings_->state().syncOffsetMs : 0; }
QString SettingsViewModel::syncOffsetText() const { return millisecondsText(syncOffset()); }
bool SettingsViewModel::checkUpdates() const { return settings_ && settings_->state().checkUpdates; }
bool SettingsViewModel::autoDownloadAudio() const { return settings_ && settings_->state().autoDownloadAudio; }
QString SettingsViewModel::audioCacheText() const { return sorel::tr(audioCacheSizeText(audioCacheBytes_)); }

// Reads as on until the preferences have arrived. Meanwhile `crashReportsChangeable` is false, so
// the view can tell this provisional value from one that can be edited.
bool SettingsViewModel::autoCrashReports() const { return !supportPrefs_ || supportPrefs_->autoCrashReports; }
bool SettingsViewModel::crashReportsChangeable() const { return SupportCenter::instance() && supportPrefs_; }

QString SettingsViewModel::journalFolder() const
{
    const SupportCenter* support = SupportCenter::instance();
    return support ? QDir::toNativeSeparators(support->folder()) : QStringLiteral("—");
}

QObject* SettingsViewModel::account() const { return account_.get(); }
QString SettingsViewModel::appVersion() const { return applicationVersion(); }
QObject* SettingsViewModel::sidebar() const { return sidebar_.get(); }
QObject* SettingsViewModel::sidebarWidth() const { return sidebarWidth_.get(); }

void SettingsViewModel::setLanguage(const QString& code)
{
    if (settings_ && !code.isEmpty())
        settings_->setLanguage(code);
}

void SettingsViewModel::setDark(bool dark)
{
    if (settings_)
        settings_->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
}

void SettingsViewModel::setKeepAwake(bool on)
{
    if (settings_)
        settings_->setKeepAwake(on);
}

void SettingsViewModel::setFontScale(double scale)
{
    if (settings_)
        settings_->setFontScale(scale);
}

void SettingsViewModel::setFollowAudio(bool on)
{
    if (settings_)
        settings_->setFollowAudio(on);
}

void SettingsViewModel::setParagraphNumbers(bool on)
{
    if (settings_)
        settings_->setParagraphNumbers(on);
}

void SettingsViewModel::setSyncOffset(double milliseconds)
{
    // The view hands over a double. `lround` goes to the nearest whole millisecond with halves
    // away from zero, so 12.5 gives 13 and -12.5 gives -13; a plain cast would cut both to 12.
    if (settings_)
        settings_->setSyncOffset(int(std::lround(milliseconds)));
}

void SettingsViewModel::setCheckUpdates(bool on)
{
    if (settings_)
        settings_->setCheckUpdates(on);
}

void SettingsViewModel::setAutoDownloadAudio(bool on)
{
    if (settings_)
        settings_->setAutoDownloadAudio(on);
}

void SettingsViewModel::clearAudioCache()
{
    if (!audioDownloads_)
        return;
    // The coroutine receives its data as parameters because those are copied into its frame.
    // Captures would stay in the temporary lambda, which is destroyed at the end of the statement
    // while the coroutine may still be waiting.
    QPointer<SettingsViewModel> self(this);
    // Through the downloads' controller, so that every "cached" mark and the cache size are read again.
    runDetached([](std::shared_ptr<AudioDownloadController> downloads, QPointer<SettingsViewModel> self) -> QCoro::Task<void> {
        auto clearing = downloads->clearAll();
        co_await clearing;
        // Measured only after the clearing has ended, otherwise the size could still count files
        // about to go.
        if (self)
            self->measureAudioCache();
    }(audioDownloads_, self));
}

void SettingsViewModel::setAutoCrashReports(bool on)
{
    SupportCenter* support = SupportCenter::instance();
    // The new preferences are derived from the loaded ones, so nothing can be changed before
    // `readSupportPrefs` has stored them.
    if (!support || !supportPrefs_)
        return;
    *supportPrefs_ = supportPrefs_->withAutoCrashReports(on);
    // Announced before the save completes, so the switch follows at once and does not wait for
    // storage.
    Q_EMIT supportChanged();
    runDetached(support->savePrefs(*supportPrefs_));
}

void SettingsViewModel::openJournalFolder() const
{
    if (const SupportCenter* support = SupportCenter::instance())
        SupportCenter::openUrl(QUrl::fromLocalFile(support->folder()).toString());
}

QVariantList SettingsViewModel::libraries() const
{
    QVariantList rows;
    // The index given to the view is the position in `libraryRows_`, and `deleteLibrary` takes it
    // back as such. Rows without a package are listed but marked as not deletable.
    for (qsizetype i = 0; i < libraryRows_.size(); ++i) {
        const InstalledLibraryRow& row = libraryRows_[i];
        rows.push_back(QVariantMap{{QStringLiteral("icon"), row.icon},
                                   {QStringLiteral("title"), row.title},
                                   {QStringLiteral("subtitle"), row.subtitle},
                                   {QStringLiteral("index"), int(i)},
                                   {QStringLiteral("deletable"), row.package.has_value()}});
    }
    return rows;
}

void SettingsViewModel::deleteLibrary(int index)
{
    // The index comes from the view, so it is checked against the current rows, and the row must
    // have a package before the optional is dereferenced.
    if (!content_ || index < 0 || index >= libraryRows_.size() || !libraryRows_[index].package)
        return;
    runDetached(content_->deletePackage(*libraryRows_[index].package));
}

void SettingsViewModel::refresh()
{
    // The two reads are independent: neither waits for the other, and each announces its own
    // result.
    runDetached(readLibraries());
    measureAudioCache();
}

void SettingsViewModel::measureAudioCache()
{
    if (!audioCache_)
        return;
    QPointer<SettingsViewModel> self(this);
    // As in `clearAudioCache`, the future and the guarded pointer are parameters so that they
    // outlive the lambda. An unchanged size ends here without a signal.
    runDetached([](QFuture<qint64> measuring, QPointer<SettingsViewModel> self) -> QCoro::Task<void> {
        const qint64 bytes = co_await measuring;
        if (!self || self->audioCacheBytes_ == bytes)
            co_return;
        self->audioCacheBytes_ = bytes;
        Q_EMIT self->audioCacheChanged();
    }(audioCache_->sizeBytes(), self));
}

QCoro::Task<void> SettingsViewModel::readLibraries()
{
    QPointer<SettingsViewModel> self(this);
    // Everything needed from the members is copied before the first `co_await`. After a suspension
    // `this` may have been destroyed, while the local shared pointers keep the services alive and
    // `packages` stays a steady snapshot.
    std::shared_ptr<BibleRepository> bibles = bibles_;
    std::shared_ptr<SongbookStore> songbooks = songbooks_;
    std::shared_ptr<CategoryController> categories = categories_;
    const QList<InstalledPackage> packages = content_ ? content_->state().installed : QList<InstalledPackage>{};
    // While a list cannot be read it stays empty, and without the category tree the names fall back; this view
    // shows no error of its own.
    std::optional<CategoryTree> tree;
    QList<BibleInfo> installedBibles;
    std::vector<SongbookMeta> installedSongbooks;
    // Has its own `try`, so a failed category read costs only the tree and the Bibles and
    // songbooks are still read.
    try {
        if (categories) {
            CategoryTree read = co_await categories->tree();
            tree = std::move(read);
        }
    } catch (const SorelError& error) {
        qWarning("Catégories de la bibliothèque : %s", qPrintable(error.message()));
    }
    // Each list is moved into place as soon as it is read, so an error from the songbooks keeps
    // the Bibles already found. An error from the Bibles goes straight to the handler and the
    // songbooks are not asked.
    try {
        if (bibles) {
            QList<BibleInfo> read = co_await bibles->installed();
            installedBibles = std::move(read);
        }
        if (songbooks) {
            std::vector<SongbookMeta> read = co_await songbooks->list();
            installedSongbooks = std::move(read);
        }
    } catch (const SorelError& error) {
        qWarning("Bibliothèques installées : %s", qPrintable(error.message()));
    }
    // The first use of the view model after the waits; from here to the end nothing suspends, so
    // one test is enough.
    if (!self)
        co_return;
    QList<InstalledLibraryRow> read = installedLibraryRows(packages, installedBibles, installedSongbooks, tree ? &*tree : nullptr);
    // `refresh` runs on every content state change, and many of those can leave the rows as they
    // were; comparing first spares the view a rebuild.
    if (read == self->libraryRows_)
        co_return;
    self->libraryRows_ = std::move(read);
    Q_EMIT self->librariesChanged();
}

QCoro::Task<void> SettingsViewModel::readChosenLanguages()
{
    QPointer<SettingsViewModel> self(this);
    // The local copy keeps the service alive during the wait, even if the view model and its own
    // reference go away.
    std::shared_ptr<ChosenLanguages> chosen = chosen_;
    if (!chosen)
        co_return;
    QStringList codes;
    try {
        codes = co_await chosen->list();
    } catch (const SorelError& error) {
        qWarning("Langues choisies : %s", qPrintable(error.message()));
    }
    // After a failed read `codes` is empty and is compared and stored like any other result;
    // `languages` then builds its choices from the current language and an empty list.
    if (!self || self->chosenLanguages_ == codes)
        co_return;
    self->chosenLanguages_ = std::move(codes);
    // The language choices have no signal of their own here; they travel with `settingsChanged`,
    // which also passes the language to the account panel again.
    Q_EMIT self->settingsChanged();
}

QCoro::Task<void> SettingsViewModel::readSupportPrefs()
{
    SupportCenter* support = SupportCenter::instance();
    if (!support)
        co_return;
    QPointer<SettingsViewModel> self(this);
    SupportPrefs prefs = co_await support->prefs();
    if (!self)
        co_return;
    // A null pointer means "not read yet" to the getters and to `setAutoCrashReports`, so storing
    // the preferences is also what makes the switch usable. The signal must come after it for the
    // view to read the new state.
    self->supportPrefs_ = std::make_unique<SupportPrefs>(std::move(prefs));
    Q_EMIT self->supportChanged();
}

} // namespace sorel::app

#include "moc_settings_view_model.cpp"
