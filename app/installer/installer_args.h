// The installer's command line: "--install" or "--uninstall" turn the program into its own installer, with the
// options below. Without either switch there are no installer arguments and the program starts normally.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sorel::app {

enum class InstallerMode { install, uninstall };

struct InstallerArgs {
    InstallerMode mode = InstallerMode::install;
    // "--from FOLDER": the folder to install from; absent means the folder of the running program.
    std::optional<QString> from;
    // "--dir FOLDER": the folder to install into or to uninstall; absent means the suggested or registered one.
    std::optional<QString> dir;
    bool silent = false;       // "--silent"
    bool desktop = true;       // "--no-desktop" turns it off
    bool startMenu = true;     // "--no-start-menu" turns it off
    bool removeLegacy = true;  // "--keep-legacy" turns it off
    bool removeData = false;   // "--remove-data"
    bool launch = false;       // "--launch"
    bool english = false;      // "--en"

    // "--install" wins over "--uninstall"; a value option takes the item after its first occurrence unless that
    // item begins with "--" or is blank; flags count wherever they stand; other arguments are ignored.
    static std::optional<InstallerArgs> parse(const QStringList& arguments);
};

} // namespace sorel::app
