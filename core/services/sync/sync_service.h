// The annotation journal in step with the account: the outbox of local changes pushed page by page, then the other
// computers' entries pulled from the stored cursor and applied when newer than the local copy. The last step of
// every cloud sync run, which shows its counts.
//
// The device is registered once per server address and account ("sync_registered"), which sets the cursor back to
// 0, so a new account or server brings its whole journal once. A server that forgot the device ("appareil
// inconnu") gets it registered again, once per call. Outbox rows deleted and cursors stored before an error stay
// so; a pull whose cursor does not move while the server says more follows fails instead of asking forever.
#pragma once

#include "core/error.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {

class AnnotationRepository;
class ApiClient;

class SyncError : public ErrorOf<SyncError> {
    using ErrorOf::ErrorOf;
};

struct SyncReport {
    int sent = 0;    // entries pushed
    int applied = 0; // pulled entries that changed local data
};

class SyncService {
public:
    // `deviceName` is what the server shows of this computer (its host name when empty).
    SyncService(std::shared_ptr<ApiClient> api, std::shared_ptr<AnnotationRepository> annotations,
                QString deviceName = {});

    // One exchange for the account `email` ("" when none). Errors of the server or the database are passed on.
    QCoro::Task<SyncReport> synchronize(QString email);

    static inline const QString registeredKey = QStringLiteral("sync_registered");
    static inline const QString cursorKey = QStringLiteral("sync_cursor");

private:
    QCoro::Task<void> registerDevice(QString deviceId, QString registration);
    QCoro::Task<SyncReport> exchange(QString deviceId);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<AnnotationRepository> annotations_;
    QString deviceName_;
};

} // namespace sorel
