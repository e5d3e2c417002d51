// Finds out which content libraries have something new on the server (content packages of the chosen languages,
// Bibles, songbooks) and applies all of it on request. The library's categories, speakers and interface texts are
// refreshed on the way. Checks run 5 s after the controller is built and then every 30 minutes while the profile's
// automatic checks are on; a manual check works either way. Updating the program itself is the updater's job.
//
// Everything runs on the user-interface thread. A check never overlaps another; a run of `updateAll` waits for a
// check already running before its own final check, so its result always describes the library it left.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/app/delay_timer.h"
#include "core/models/api/api_records.h"
#include "core/models/bibles/bible.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/services/reader/content_repository.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace sorel {

class ApiClient;
class AudioCache;
class AudioDownloadController;
class BibleController;
class BibleRepository;
class ChosenLanguages;
class ContentController;
class SongbookController;
class SongbookStore;

// A content package of the catalogue that is new here, or newer (version or server audio) than the installed one.
struct PackageUpdate {
    RemotePackage package;
    bool isNew = false;
    bool newVersion = false;
    bool newAudio = false;
    int newMessages = 0; // messages the new version adds, 0 when none or not counted
};

// A Bible or songbook of the server that is new here or newer than the installed one.
struct LibraryFileUpdate {
    LibraryFileKind kind = LibraryFileKind::bible;
    RemoteLibraryFile file;
    bool isNew = false;
};

using AppUpdate = std::variant<PackageUpdate, LibraryFileUpdate>;

// The French line shown for an update ("Sermons — Français (version 4, 5 nouveaux messages)").
QString updateLabel(const AppUpdate& update);
// What identifies the update and its target version ("sermons/fr:4:<audio stamp or null>", "bible:<code>:3").
QString updateSignature(const AppUpdate& update);
// The signatures of the list joined with "|".
QString updateSignatures(const QList<AppUpdate>& items);

struct UpdateState {
    QList<AppUpdate> items;
    bool busy = false;     // updateAll runs
    bool checking = false; // a check runs
    bool checked = false;  // a check completed since the last reset
    bool dismissed = false;
    std::optional<QString> message; // to show once, already translated

    bool showBanner() const { return !items.isEmpty() && !dismissed; }
    QStringList labels() const;
    bool operator==(const UpdateState& other) const;
};

// What a check knows of one installed package, keyed "<category>/<language>".
struct InstalledPackageFacts {
    int version = 0;
    std::optional<QString> audioRevision;
    int messageCount = 0;
};

// The package updates of the catalogue, in its order, for the chosen language codes.
QList<AppUpdate> packageUpdates(const QList<RemotePackage>& catalog, const QHash<QString, InstalledPackageFacts>& installed,
                                const QSet<QString>& chosen);
// The Bible updates then the songbook updates, each in the server's order.
QList<AppUpdate> libraryUpdates(const QList<RemoteLibraryFile>& bibles, const QList<RemoteLibraryFile>& songbooks,
                                const QList<BibleInfo>& installedBibles, const std::vector<SongbookMeta>& installedSongbooks,
                                const QSet<QString>& chosen);
// The library category a server file goes to: its own, else the default of its kind ("bibles", "cantiques").
QString libraryFileCategory(LibraryFileKind kind, const RemoteLibraryFile& file);

// What the checks and runs read and drive. The controllers of a category are asked for when they are used.
struct UpdateSources {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ContentRepository> repository;
    std::shared_ptr<ChosenLanguages> languages;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongbookStore> songbooks;
    std::shared_ptr<AudioCache> audioCache; // may be null: no audio is downloaded
    std::function<std::shared_ptr<ContentController>()> content;
    // The library's categories, then its speakers.
    std::function<QCoro::Task<void>()> refreshLibrary;
    // The interface texts of the chosen languages among those published.
    std::function<QCoro::Task<void>(QList<RemoteLanguage>)> refreshTexts;
    std::function<std::shared_ptr<BibleController>(const QString& category)> bibleController;
    std::function<std::shared_ptr<SongbookController>(const QString& category)> songbookController;
    // Makes the Bible and songbook pages read their books again.
    std::function<void()> reloadLibraries;
    std::function<std::shared_ptr<AudioDownloadController>()> audioDownloads;
    // The profile's "download audio with updates" setting.
    std::function<bool()> downloadAudio;
};

class UpdateController : public StateNotifier<UpdateState>, public std::enable_shared_from_this<UpdateController> {
public:
    static constexpr int firstCheckMs = 5'000;
    static constexpr int periodMs = 1'800'000;

    // With `automatic`, checks run on `timer` (an event-loop one when null). `lastSignatures` is the list of the
    // last check, shared with the controllers built before and after this one.
    UpdateController(UpdateSources sources, bool automatic, std::shared_ptr<QString> lastSignatures,
                     std::unique_ptr<DelayTimer> timer = {});
    ~UpdateController() override;

    // One check; a second one while one runs returns at once.
    QCoro::Task<void> check(bool manual = false);
    // A check of the library as it is now: one already running may have read it before a change (the set-up's
    // install, a run of `updateAll`), so it is waited for first.
    QCoro::Task<void> checkAfterChange();
    // Applies every pending update, then checks again and says how it went.
    QCoro::Task<void> updateAll();
    // Hides the banner until the list changes.
    void dismiss();

private:
    void scheduleNext(int ms);
    QCoro::Task<QList<AppUpdate>> findUpdates();
    QCoro::Task<void> applyLibraryFile(LibraryFileUpdate update);
    QCoro::Task<int> downloadAudio(QList<AppUpdate> items);

    UpdateSources sources_;
    std::shared_ptr<QString> lastSignatures_;
    std::unique_ptr<DelayTimer> timer_;
};

// The content-update controller of the open profile; built again when the automatic-check setting changes.
const Provider<UpdateController>& updateControllerProvider();

} // namespace sorel
