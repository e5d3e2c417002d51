// The content library as the shell waits for it: the packages installed in the content database, read when the
// profile opens and again after each change. Until that first load ends (with the list or with an error) the main
// window shows a placeholder in place of every page.
#pragma once

#include "core/services/database/sqlite_connection.h"
#include "core/services/sermons/content_repository.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace sorel {

struct ContentState {
    enum class Status { loading, loaded, failed };
    Status status = Status::loading;
    QList<InstalledPackage> installed;
    QString error;  // French, with `failed`
    // The outcome of the last operation, for the user (French source text); none after the first load.
    std::optional<QString> message;

    // The state has a value or an error: the first load has ended.
    bool known() const { return status != Status::loading; }
};

class ContentController : public QObject {
    Q_OBJECT
public:
    // Starts reading the installed packages of `content` at once.
    explicit ContentController(std::shared_ptr<SqliteConnection> content, QObject* parent = nullptr);

    const ContentState& state() const { return state_; }

    // Removes one installed package from the content database, then publishes the installed list read again with
    // the message "Bibliothèque supprimée."; a failure leaves the list as it was and becomes the message.
    QCoro::Task<void> deletePackage(InstalledPackage package);

Q_SIGNALS:
    void stateChanged();

private:
    QFuture<QList<InstalledPackage>> readInstalled() const;
    void publish(ContentState next);

    std::shared_ptr<SqliteConnection> content_;
    ContentState state_;
};

} // namespace sorel
