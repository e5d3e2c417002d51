// The install plan: the pure rules that decide what an installation looks like on disk and in the user's desktop
// set-up — the uninstall entry of the installation record, the desktop entry, the ".bas" file type and its default
// program, the manifest with its install id, and the rules on install folders and manifest paths.
//
// Nothing here touches the disk, except `existingInstallDir`, which reads the record it is given.
#pragma once

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace sorel::app {

class InstallRegistry;

// The program file and the manifest inside an install folder.
inline constexpr char programFileName[] = "LaSorel";
inline constexpr char manifestFileName[] = "sorel-install.json";
// A file that only an installable bundle holds beside the program: the application module.
inline constexpr char applicationModulePath[] = "lib/libapp.so";
// The icon of the desktop entry, inside the install folder.
inline constexpr char iconPath[] = "share/la-sorel.svg";
// The desktop entry's file name (applications folder and desktop folder) and the ".bas" file type.
inline constexpr char desktopEntryName[] = "la-sorel.desktop";
inline constexpr char basMimeType[] = "application/x-lasorel-bas";
// The file of the ".bas" type in "<data home>/mime/packages".
inline constexpr char mimePackageName[] = "la-sorel.xml";
// The key of the uninstall entry in the installation record.
inline constexpr char uninstallKey[] = "Uninstall/LaSorel";

// One value of the installation record: key, value name, and a text or an integer.
struct RegistryValue {
    QString key;
    QString name;
    QVariant data;

    // key + "/" + name + " = " + data; errors quote it.
    QString toText() const;
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// Where the user's desktop set-up lives, from the environment (XDG variables, else their usual defaults under HOME).
struct UserFolders {
    QString home;
    QString dataHome;    // $XDG_DATA_HOME, else ~/.local/share
    QString configHome;  // $XDG_CONFIG_HOME, else ~/.config
    QString desktop;     // $XDG_DESKTOP_DIR, else the user-dirs.dirs entry, else ~/Desktop

    static UserFolders from(const QProcessEnvironment& environment);
    QString applicationsFolder() const;       // <data home>/applications
    QString mimePackagesFolder() const;       // <data home>/mime/packages
    QString mimeappsList() const;             // <config home>/mimeapps.list
    QString installationRecord() const;       // <config home>/la-sorel/installation.json
    QString documentsBackups() const;         // ~/Documents/Sorel, never touched by an uninstall
};

// The values of the uninstall entry, in the order they are written.
std::vector<RegistryValue> registrationValues(const QDateTime& now, const QString& dir, qint64 sizeInKb);
// Kilobytes rounded up.
qint64 sizeInKb(qint64 bytes);
// Major and minor number of a version text: each part read as an integer (0 when not a number), 0 when missing.
std::pair<int, int> versionNumbers(const QString& version);

// The desktop entry of an installation in `dir`; `shown` false keeps it out of the application menus
// (it still serves the ".bas" association).
QByteArray desktopEntry(const QString& dir, bool shown);
// `path` quoted for a desktop entry's Exec key: between double quotes, with the characters the format reserves
// escaped, written as the entry's string escaping asks.
QString desktopExecQuoted(const QString& path);
// The shared MIME package that declares the ".bas" type.
QByteArray mimePackage();
// mimeapps.list with `entry` as the default application of `mimeType` (other lines kept as they are).
QByteArray withDefaultApplication(const QByteArray& mimeapps, const QString& mimeType, const QString& entry);
// mimeapps.list without that default, but only while it names `entry`; anything else is returned unchanged.
QByteArray withoutDefaultApplication(const QByteArray& mimeapps, const QString& mimeType, const QString& entry);

// The manifest "sorel-install.json": {"version", "installId", "files"} with a one-space indent.
QByteArray encodeManifest(const QStringList& files, const QString& installId);
// The "files" of a manifest as texts (non-texts in their JSON form); empty when it is not such an object.
QStringList decodeManifest(const QByteArray& manifest);
// The manifest's "installId" when it is a text; none otherwise or when the text is not valid JSON.
std::optional<QString> manifestInstallId(const QByteArray& manifest);
// The id a new manifest carries: the previous manifest's (empty when it had none), else microseconds since
// 1970 in UTC as decimal digits.
QString nextInstallId(const std::optional<QByteArray>& previousManifest, const QDateTime& now);

// Trailing "/" removed, never below one character (the root keeps its separator).
QString trimSeparator(QString path);
// The folder to install into when the user picks `picked`: itself when its last component is "La Sorel"
// (in any letter case), else its sub-folder "La Sorel".
QString chosenInstallDir(const QString& picked);
// The same folder, compared exactly once trailing separators and dots are resolved: the file system tells case.
bool samePath(const QString& a, const QString& b);
// A manifest path that may be deleted: relative, no ":" and no "." or ".." component.
bool isSafeRelative(const QString& path);
// Every ancestor folder of the paths, without duplicates, longest first.
QStringList parentDirs(const QStringList& relativePaths);
// ~/.local/opt/La Sorel.
QString defaultInstallDir(const QProcessEnvironment& environment);
// The folder the record's uninstall entry names, else none.
std::optional<QString> existingInstallDir(const InstallRegistry& registry);
// The application's data folder as the program finds it without LASOREL_DATA, and the earlier program's folder
// that it takes over (`legacyData`).
QStringList userDataDirs(const QProcessEnvironment& environment);

} // namespace sorel::app
