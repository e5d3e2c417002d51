#include "app/services/support/system_info.h"
#include "core/app/app_version.h"

#include "app/services/displays.h"
#include "core/json/json.h"
#include "core/session/profile_session.h"
#include "core/services/support/linux_system.h"

#include <QLocale>
#include <QThread>

namespace sorel::app {

QString SystemInfo::osVersion()
{
    return LinuxSystem().osVersion();
}

Json SystemInfo::collect()
{
    const LinuxSystem system;
    Json info = Json::object();
    info["application"] = json::value(QStringLiteral("La Sorel ") + applicationVersion());
    info["os"] = json::value(system.osVersion());
    const std::optional<QString> cpu = system.cpuName();
    info["cpu"] = cpu ? json::value(*cpu) : Json(nullptr);
    info["cpu_threads"] = QThread::idealThreadCount();
    const std::optional<qint64> memory = system.totalMemoryMb();
    info["ram_mb"] = memory ? Json(*memory) : Json(nullptr);
    Json adapters = Json::array();
    for (const QString& name : system.displayAdapters())
        adapters.push_back(json::value(name));
    info["gpu"] = adapters;
    Json screens = Json::array();
    for (const DisplayInfo& display : Displays::all()) {
        const QRect rect = Displays::rounded(display.rect);
        Json screen = Json::object();
        screen["id"] = json::value(display.id);
        screen["width"] = rect.width();
        screen["height"] = rect.height();
        screen["x"] = rect.x();
        screen["y"] = rect.y();
        screen["primary"] = display.primary;
        screens.push_back(screen);
    }
    info["screens"] = screens;
    info["locale"] = json::value(QLocale::system().name());
    info["qt"] = json::value(QString::fromLatin1(qVersion()).section(QLatin1Char(' '), 0, 0));
    return info;
}

} // namespace sorel::app
