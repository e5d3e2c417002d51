// The opened profile: its stores, built on the profile's folders, loaded in six steps, and bound to the shared
// providers through the overrides its scope installs. A profile switch opens a new session in a new scope.
#pragma once

#include "core/app/providers.h"
#include "core/json/json_fwd.h"
#include "core/services/database/app_databases.h"
#include "core/services/profiles/profile_registry.h"
#include "core/session/profile_providers.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AnnotationRepository;
class OpenFileQueue;
class OutputStore;
class ProjectionStore;
class SettingsService;

// The shared providers whose value exists only once a profile is open.
const Provider<AppDatabases>& databasesProvider();
// The annotation repository over the opened profile's user database, rebuilt when the databases change.
const Provider<AnnotationRepository>& annotationRepositoryProvider();
const Provider<SettingsService>& settingsServiceProvider();
const Provider<ProjectionStore>& projectionStoreProvider();
const Provider<OutputStore>& outputStoreProvider();
// A new empty queue unless the profile host binds the process's own.
const Provider<OpenFileQueue>& openFileQueueProvider();

// Where the application opens: the saved location (or "/") once the first-run set-up is done, else "/bienvenue".
QString initialLocation(const std::optional<QString>& saved, bool setupDone);
// The "installation" state says the set-up is done for this installation: "done" is true and, when this copy
// has an install id, "install" equals it.
bool isSetupDone(const std::optional<Json>& installation, const QString& installId);
// The user's documents folder: the data folder when `LASOREL_DATA` names one, else the system's documents folder.
// The automatic backups go there.
QString userDocumentsFolder();
// Where the files the user exports go (a message's PDF, a song's text): the folder named by `LASOREL_DOCUMENTS`,
// else the system's documents folder; a separate data folder (`LASOREL_DATA`) never takes them.
QString userExportsFolder();
// The folder of a profile's automatic backups: "Sorel" in the documents folder for the default profile, else
// "Sorel/Profils/<last segment of the profile key>".
QString backupRootFor(const QString& documents, const QString& profileKey);

class ProfileSession {
public:
    struct Step {
        QString label;
        std::function<QCoro::Task<void>()> job;
    };

    // Builds the profile's stores on its folders without reading anything yet. An empty `installId` means this
    // copy was not installed by the installer.
    ProfileSession(const ProfileRegistry& registry, QString activeKey, AppDatabases databases, QString documents,
                   QString installId);
    ~ProfileSession();

    // The six loading steps, to be run together ("Réglages…", "Réglages de projection…", "Agendas…",
    // "Écrans, looks et modèles…", "Partitions…", "Dernière session…").
    std::vector<Step> loadSteps();
    // Runs the six steps together and raises the first failure once all have ended. `onStep` hears each step
    // begin (true) and end (false), whatever its outcome.
    using StepListener = std::function<void(const QString& label, bool running)>;
    QCoro::Task<void> load(StepListener onStep = {});

    QString activeKey() const { return activeKey_; }
    const AppDatabases& databases() const { return databases_; }
    const ProfilePaths& paths() const { return paths_; }
    // Valid once loaded.
    QString initialLocation() const { return initialLocation_; }
    QString backupRoot() const { return backupRoot_; }
    // The sixteen bindings of the profile's providers.
    std::vector<ProviderOverride> overrides() const;

private:
    QCoro::Task<void> openSettings();
    QCoro::Task<void> readLastSession();

    QString activeKey_;
    ProfilePaths paths_;
    AppDatabases databases_;
    QString installId_;
    QString backupRoot_;
    std::shared_ptr<SettingsService> settings_;
    std::shared_ptr<AudioCache> audioCache_;
    std::shared_ptr<SongbookStore> songbooks_;
    std::shared_ptr<BibleRepository> bibles_;
    std::shared_ptr<ProjectionStore> projection_;
    std::shared_ptr<MediaLibrary> media_;
    std::shared_ptr<AgendaStore> agendas_;
    std::shared_ptr<OutputStore> output_;
    std::shared_ptr<ScoreStore> scores_;
    std::shared_ptr<CatalogueStore> catalogue_;
    QString initialLocation_ = QStringLiteral("/bienvenue");
};

} // namespace sorel
