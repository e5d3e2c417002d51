#include "core/services/support/support_center.h"

#include "core/services/support/journal.h"

#include <QDir>

#include <nlohmann/json.hpp>

namespace sorel {

std::optional<InstallerArgs> InstallerArgs::parse(const QStringList& arguments)
{
    if (!arguments.contains(QStringLiteral("--install")) && !arguments.contains(QStringLiteral("--uninstall")))
        return std::nullopt;
    InstallerArgs args;
    args.uninstall = arguments.contains(QStringLiteral("--uninstall"));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--from") && hasValue)
            args.from = arguments.at(++i);
        else if (a == QLatin1String("--dir") && hasValue)
            args.dir = arguments.at(++i);
        else if (a == QLatin1String("--silent"))
            args.silent = true;
        else if (a == QLatin1String("--no-desktop"))
            args.noDesktop = true;
        else if (a == QLatin1String("--no-start-menu"))
            args.noStartMenu = true;
        else if (a == QLatin1String("--keep-legacy"))
            args.keepLegacy = true;
        else if (a == QLatin1String("--remove-data"))
            args.removeData = true;
        else if (a == QLatin1String("--launch"))
            args.launch = true;
        else if (a == QLatin1String("--en"))
            args.english = true;
    }
    return args;
}

std::optional<QString> manifestInstallId(const QByteArray& manifest)
{
    const auto doc = nlohmann::json::parse(manifest.toStdString(), nullptr, false);
    if (!doc.is_object() || !doc.contains("installId") || !doc["installId"].is_string())
        return std::nullopt;
    return QString::fromStdString(doc["installId"].get<std::string>());
}

bool AppUpdateLauncher::installPending(const QString&, const QString&)
{
    return false;  // no updater yet: never a pending update
}

namespace {
bool updaterStarted = false;
std::unique_ptr<SupportCenter> supportCenter;
} // namespace

void AppUpdater::start(const QString&, bool)
{
    updaterStarted = true;
}

bool AppUpdater::isStarted()
{
    return updaterStarted;
}

SupportCenter& SupportCenter::start(const QString& dataFolder)
{
    if (!supportCenter) {
        const QString folder = QDir(dataFolder).filePath(QStringLiteral("journal"));
        AppLog::instance().open(folder);
        supportCenter.reset(new SupportCenter(folder));
    }
    return *supportCenter;
}

SupportCenter* SupportCenter::instance()
{
    return supportCenter.get();
}

void SupportCenter::endSession()
{
    AppLog::instance().info(QStringLiteral("Fin de la session"));
    AppLog::instance().flush();
}

void SupportCenter::reportUncaught(const QString&, const QString&)
{
    // The journal already holds the entry; crash reports come with the full support centre.
}

} // namespace sorel
