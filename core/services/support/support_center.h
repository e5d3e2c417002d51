// What the start-up uses of the installer, the updater and the support centre. The full services come later;
// until then this copy counts as not installed, has no pending update, and the support centre only opens the
// journal in its folder.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sorel {

// The installer's command line: present only with "--install" or "--uninstall".
struct InstallerArgs {
    bool uninstall = false;
    QString from;
    QString dir;
    bool silent = false;
    bool noDesktop = false;
    bool noStartMenu = false;
    bool keepLegacy = false;
    bool removeData = false;
    bool launch = false;
    bool english = false;

    static std::optional<InstallerArgs> parse(const QStringList& arguments);
};

// The member "installId" of the installation manifest's text; absent when missing or not valid JSON.
std::optional<QString> manifestInstallId(const QByteArray& manifest);

class AppUpdateLauncher {
public:
    // True when a verified pending update's installer was started (the caller then exits); never throws.
    static bool installPending(const QString& dataFolder, const QString& executablePath);
};

class AppUpdater {
public:
    // Creates the updater once; later calls do nothing.
    static void start(const QString& dataFolder, bool installed);
    static bool isStarted();
};

class SupportCenter {
public:
    // Creates the support centre once (later calls return the same one) and opens the journal in
    // "<dataFolder>/journal".
    static SupportCenter& start(const QString& dataFolder);
    // The support centre, or null before `start`.
    static SupportCenter* instance();

    void endSession();
    void reportUncaught(const QString& error, const QString& stackTrace);
    QString folder() const { return folder_; }

private:
    explicit SupportCenter(QString folder)
        : folder_(std::move(folder))
    {
    }
    QString folder_;
};

} // namespace sorel
