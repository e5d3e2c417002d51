/*
 * Reads the installer's switches by independent lookups in the argument list, so their order is
 * free except that a value must directly follow its option.
 */
#include "app/installer/installer_args.h"

#include "app/installer/install_plan.h"

namespace sorel::app {

namespace {

std::optional<QString> valueOf(const QStringList& arguments, const QString& option)
{
    const qsizetype at = arguments.indexOf(option);
    // An option at the very end has no value and counts as not given.
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    const QString& item = arguments.at(at + 1);
    // In "--dir --silent" the next item is a switch, so the folder counts as absent while
    // "--silent" still applies.
    if (item.startsWith(QLatin1String("--")))
        return std::nullopt;
    const QString value = item.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // "/opt/La Sorel/" comes back without its last separator.
    return trimSeparator(value);
}

} // namespace

std::optional<InstallerArgs> InstallerArgs::parse(const QStringList& arguments)
{
    const auto has = [&arguments](const char* flag) { return arguments.contains(QLatin1String(flag)); };
    if (!has("--install") && !has("--uninstall"))
        return std::nullopt;
    InstallerArgs args;
    args.mode = has("--install") ? InstallerMode::install : InstallerMode::uninstall;
    args.from = valueOf(arguments, QStringLiteral("--from"));
    args.dir = valueOf(arguments, QStringLiteral("--dir"));
    args.silent = has("--silent");
    args.desktop = !has("--no-desktop");
    args.startMenu = !has("--no-start-menu");
    args.removeLegacy = !has("--keep-legacy");
    args.removeData = has("--remove-data");
    args.launch = has("--launch");
    args.english = has("--en");
    return args;
}

} // namespace sorel::app
