// The desktop's own open-file and save-file dialogs, through the freedesktop file-chooser portal over D-Bus.
//
// The call waits on the portal's answer without blocking the interface thread. A desktop without the portal,
// like a cancelled dialog, gives no path: callers ask `available` first and show the toolkit's own dialog then.
#pragma once

#include <QCoro/QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace sorel::app {

// One pattern of a portal filter: kind 0 is a glob, 1 a MIME type.
struct PortalPattern {
    uint kind = 0;
    QString pattern;
    friend bool operator==(const PortalPattern&, const PortalPattern&) = default;
};

// One portal filter: a label and its patterns, (sa(us)) on the bus.
struct PortalFilter {
    QString label;
    QList<PortalPattern> patterns;
    friend bool operator==(const PortalFilter&, const PortalFilter&) = default;
};
using PortalFilters = QList<PortalFilter>;

class NativeFileDialog {
public:
    // The portal on `bus` (the session bus by default).
    explicit NativeFileDialog(QDBusConnection bus = QDBusConnection::sessionBus());

    // Whether the desktop runs the portal; without it `openFile` shows nothing.
    bool available() const;
    // `extensions` without dots; `initialDirectory` may be empty or missing (the desktop then picks a folder).
    QCoro::Task<std::optional<QString>> openFile(QStringList extensions, QString filterLabel, QString title,
                                                 QString initialDirectory = {});
    // The same dialog for several files; empty when cancelled or without the portal.
    QCoro::Task<QStringList> openFiles(QStringList extensions, QString filterLabel, QString title,
                                       QString initialDirectory = {});

    // The desktop's save dialog: one filter (`pattern` such as "*.lstheme" under `filterLabel`) and a suggested
    // file name. None when cancelled or without the portal.
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QString filterLabel,
                                                 QString pattern);

    // The filters offered: the given extensions as "*.ext" under `label`, then "Tous les fichiers" ("*", which also
    // takes the files without extension).
    static PortalFilters filtersFor(const QStringList& extensions, const QString& label);
    static void registerTypes();

private:
    QCoro::Task<QStringList> choose(QStringList extensions, QString filterLabel, QString title,
                                    QString initialDirectory, bool multiple);
    // One request of the file-chooser portal (`options` holds its handle token); the local paths it answers.
    QCoro::Task<QStringList> ask(QString method, QString title, QVariantMap options);
    QDBusConnection m_bus;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalPattern& pattern);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalPattern& pattern);
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter);

} // namespace sorel::app

Q_DECLARE_METATYPE(sorel::app::PortalPattern)
Q_DECLARE_METATYPE(sorel::app::PortalFilter)
