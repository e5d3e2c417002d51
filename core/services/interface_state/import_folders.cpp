/*
 * Chooses the folder an import dialog opens in and records the one last used. remember fills a
 * table in memory and then the state store, if there is one; folderFor asks them in the same order
 * and falls back on firstFolderFor.
 */
#include "core/services/interface_state/import_folders.h"

#include "core/json/json.h"
#include "core/services/interface_state/state_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sorel {

namespace {

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

ImportFolders::ImportFolders(StateStore* store, QObject* parent)
    : QObject(parent)
    , store_(store)
{
}

QString ImportFolders::firstFolderFor(const QString& kind)
{
    const QStandardPaths::StandardLocation location = kind == u"images" ? QStandardPaths::PicturesLocation
                                                    : kind == u"videos" ? QStandardPaths::MoviesLocation
                                                    : kind == u"audios" ? QStandardPaths::MusicLocation
                                                                        : QStandardPaths::DocumentsLocation;
    // The system may name a folder that does not exist, so each candidate is tested on disk before
    // the home folder is used.
    for (const QString& candidate : {QStandardPaths::writableLocation(location),
                                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)})
        if (isFolder(candidate))
            return QDir::cleanPath(candidate);
    return QDir::homePath();
}

QString ImportFolders::folderFor(const QString& kind) const
{
    QString remembered = chosen_.value(kind);
    // store_ becomes null by itself if the store is destroyed, so it is tested at each use.
    if (remembered.isEmpty() && store_) {
        if (const std::optional<Json> record = store_->read(kImportFoldersStateKey)) {
            const auto it = record->find(kind.toStdString());
            if (it != record->end() && it->is_string())
                remembered = QString::fromStdString(it->get<std::string>());
        }
    }
    // A vanished folder is passed over but not forgotten: once it exists again, it is used again.
    return isFolder(remembered) ? QDir::cleanPath(remembered) : firstFolderFor(kind);
}

void ImportFolders::remember(const QString& kind, const QString& fileOrFolder)
{
    if (kind.isEmpty() || fileOrFolder.isEmpty())
        return;
    const QFileInfo info(fileOrFolder);
    // For a file the parent is kept: "/music/a.mp3" gives "/music". A path that does not exist is
    // treated as a file.
    const QString folder = QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    chosen_.insert(kind, folder);
    if (!store_)
        return;
    Json members = Json::object();
    members[kind.toStdString()] = folder.toStdString();
    store_->merge(kImportFoldersStateKey, members);
}

} // namespace sorel
