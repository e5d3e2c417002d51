// What the host adds to every cloud sync run: the desktop synchronises its configuration sections through it and
// asks for a run after the operator changes them. The controller reads it from `cloudSyncExtensionProvider`;
// without one, runs leave the sections alone.
#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace sorel {

class ApiClient;
class ProviderScope;
struct CloudManifest;
struct SyncCounts;
struct SyncRecord;

// One run's part for the extension: the server, what its manifest says, the record and counts it updates in
// place, and the run's step label and progress.
struct CloudSyncRun {
    ApiClient* api = nullptr;
    const CloudManifest* manifest = nullptr;
    SyncRecord* record = nullptr;
    SyncCounts* counts = nullptr;
    bool restore = false;
    QString deviceName;
    std::function<void(const QString& label, std::optional<double> progress)> step;
};

class CloudSyncExtension {
public:
    using Schedule = std::function<void(int delayMs)>;

    virtual ~CloudSyncExtension() = default;
    // Registers the change listeners that ask for a run; called once by the controller's build.
    virtual void listen(Schedule schedule) = 0;
    // The section step of one run; its errors end the run.
    virtual QCoro::Task<void> synchronize(CloudSyncRun run) = 0;
};

} // namespace sorel
