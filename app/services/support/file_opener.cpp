#include "app/services/support/file_opener.h"

#include "core/services/support/support_center.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

namespace sorel::app {

namespace {

class DesktopFileOpener : public FileOpener {
public:
    void open(const QString& path) override { SupportCenter::openUrl(QUrl::fromLocalFile(path).toString()); }

    void showInFolder(const QString& path) override
    {
        const QString folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath()).toString();
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            SupportCenter::openUrl(folder);
            return;
        }
        // Without a file manager on the bus, the folder opens in the default program for folders.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
            if (QDBusPendingReply<>(*finished).isError())
                SupportCenter::openUrl(folder);
            finished->deleteLater();
        });
    }
};

} // namespace

std::unique_ptr<FileOpener> makeDesktopFileOpener()
{
    return std::make_unique<DesktopFileOpener>();
}

} // namespace sorel::app
