// The profile's media library in its "medias" folder: pictures under "images", videos under "videos", and the
// playlists file beside them. Opening a profile builds the library without touching the folder.
#pragma once

#include <QDir>
#include <QString>

namespace sorel {

class MediaLibrary {
public:
    explicit MediaLibrary(QString folder)
        : folder_(std::move(folder))
    {
    }
    QString folder() const { return folder_; }
    QString imagesFolder() const { return QDir(folder_).filePath(QStringLiteral("images")); }
    QString videosFolder() const { return QDir(folder_).filePath(QStringLiteral("videos")); }

private:
    QString folder_;
};

} // namespace sorel
