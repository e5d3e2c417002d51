// The installed content packages and every change to them: the built-in French package on the content
// database's very first use, server packages (downloaded to a ".part" file, checked against their SHA-256 and
// imported as a stream), package updates, the server audio list of a package's language, and removals.
//
// Operations run one at a time in the order they were asked for, each on the state the previous one left, and
// never throw once the first load is done: a failure becomes the state's message. After every change that reached
// the database the dependents (speakers, library, search, readers) are told through the content revision.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/api/api_records.h"
#include "core/services/api/api_client.h"
#include "core/services/reader/content_repository.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace sorel {

class AnnotationRepository;
class ChosenLanguages;

struct ContentState {
    enum class Status { loading, loaded, failed };
    Status status = Status::loading;
    QList<InstalledPackage> installed;
    QString error; // French, with `failed`
    // The outcome of the last operation, already in the interface language; none after the first load.
    std::optional<QString> message;

    // The first load has ended (with the list or with an error).
    bool known() const { return status != Status::loading; }
    // The version of the installed package "<category>/<language>", none when it is not installed.
    std::optional<int> installedVersion(const QString& key) const;
};

// Counts the changes of the content database's messages; whatever reads messages watches it.
using ContentRevision = StateNotifier<int>;

struct ContentSources {
    std::shared_ptr<ContentRepository> repository;
    std::shared_ptr<AnnotationRepository> annotations; // may be null: no default highlight categories
    std::shared_ptr<ApiClient> api;                     // may be null: no server packages
    std::shared_ptr<ChosenLanguages> languages;         // may be null: nothing recorded
    std::shared_ptr<ContentRevision> revision;          // may be null
    QString builtInPackage = QStringLiteral(":/sorel/content/fr.json");
    QString downloadFolder; // where a package's ".part" file is written
};

class ContentController : public QObject {
    Q_OBJECT
public:
    // Starts the first load at once.
    explicit ContentController(ContentSources sources, QObject* parent = nullptr);

    const ContentState& state() const { return state_; }

    // Downloads, checks and imports a server package, adds its language to the chosen ones and takes its
    // language's server audio when it has audio.
    QCoro::Task<void> install(RemotePackage package);
    // A newer version installs; the same version only takes the language's server audio again.
    QCoro::Task<void> applyUpdate(RemotePackage package);
    QCoro::Task<void> deletePackage(InstalledPackage package);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> build();
    // A failed first load fails every operation with its error.
    void requireLoaded() const;
    QCoro::Task<void> installNow(RemotePackage package);
    QCoro::Task<int> syncAudio(RemotePackage package);
    void refreshDependents();
    void publish(ContentState next);

    ContentSources sources_;
    std::shared_ptr<ApiTurnQueue> queue_ = std::make_shared<ApiTurnQueue>();
    ContentState state_;
};

} // namespace sorel
