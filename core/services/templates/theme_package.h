// Theme packages (".lstheme"): templates carried with the pictures and videos they show, built on one machine
// and installed on another. A ZIP of "medias/<n>-<name>" entries followed by "manifest.json", or a bare manifest.
//
// Both operations only read and write files and take and return plain values, so they run on a worker; media
// are streamed through libzip and never held whole in memory.
#pragma once

#include "core/error.h"
#include "core/json/json.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorel {

// A package that is not a theme or carries nothing; the message is the French text shown to the user.
class ThemeFormatError : public ErrorOf<ThemeFormatError> {
public:
    using ErrorOf::ErrorOf;
};

// A package that cannot be read or written (file system or archive failure, entry too large).
class ThemePackageError : public ErrorOf<ThemePackageError> {
public:
    using ErrorOf::ErrorOf;
};

struct ThemeInstallResult {
    std::vector<Json> templates;
    // Image paths of the package that were refused (unsafe entry names) and left empty.
    QStringList refused;
};

class ThemePackage {
public:
    // An entry larger than this is refused, whatever the archive says about it (a ZIP bomb).
    static constexpr std::int64_t defaultMaxEntryBytes = std::int64_t(2) << 30;
    static constexpr std::int64_t maxManifestBytes = std::int64_t(64) << 20;

    // Writes the package to `outputPath` (the caller's chosen file). Only pictures and videos are packed:
    // an image path naming any other kind of file, or no file, becomes empty.
    static void build(const QString& kind, const QString& name, const std::vector<Json>& templates,
        const QStringList& assetRoots, const QString& outputPath);
    static QFuture<void> buildAsync(QString kind, QString name, std::vector<Json> templates,
        QStringList assetRoots, QString outputPath);

    // Installs the media of the package under `mediaRoot` and returns its templates, image paths rewritten.
    // Nothing is written when an entry is over `maxEntryBytes` or any failure occurs.
    static ThemeInstallResult install(const QString& packagePath, const QString& mediaRoot,
        const QString& themeName, std::int64_t maxEntryBytes = defaultMaxEntryBytes);
    static QFuture<ThemeInstallResult> installAsync(QString packagePath, QString mediaRoot, QString themeName);

    // The asset roots of `build`: the packaged assets beside the executable, then the working directory.
    static QStringList defaultAssetRoots();

    static QString safe(const QString& text);
    static std::optional<QString> local(const QString& imagePath, const QStringList& assetRoots);
    // A name that could leave the theme folder: "..", an absolute path or a drive letter.
    static bool unsafeEntryName(const QString& name);
};

} // namespace sorel
