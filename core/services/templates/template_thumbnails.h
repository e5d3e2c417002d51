// The disk cache of template thumbnails: one PNG per version of a template in a folder of the profile's
// projection folder. A file is named from the template's id in a safe form and a digest of everything the
// picture depends on (the template's JSON, the pictures it shows, the caller's key), so any change gives a new
// name and the old picture of the same template is deleted when the new one is saved.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

// The id as it may appear in a file name: itself when it is a safe file name, else "id" and a digest of it, so
// that no id leads out of the thumbnail folder.
QString thumbnailIdPart(const QString& templateId);

// The modification times (ms since the epoch, 0 when unreadable) of the pictures the template shows, in element
// order: images, and for videos the media library's thumbnail ".miniatures/<video name>.jpg"; built-in assets
// and hidden elements are left out.
QStringList thumbnailStamps(const SlideTemplate& slideTemplate);

// "1|" + the template's JSON + "|" + the stamps joined by "," + "|" + the key.
QByteArray thumbnailFingerprint(const SlideTemplate& slideTemplate, const QStringList& stamps,
    const std::optional<QString>& key);

// The id part, "-", the first 16 hexadecimal digits of the fingerprint's SHA-1, and ".png".
QString thumbnailFileName(const SlideTemplate& slideTemplate, const QStringList& stamps,
    const std::optional<QString>& key);

class ThumbnailFolder {
public:
    explicit ThumbnailFolder(QString dir);

    const QString& dir() const { return dir_; }
    // The cached PNG of `fileName`, empty when there is none or it cannot be read.
    QByteArray read(const QString& fileName) const;
    // Deletes the other pictures of the same template, then writes `png` atomically (the folder is created).
    // The future fails with FileWriteError when the file cannot be written.
    QFuture<void> save(const QString& templateId, const QString& fileName, const QByteArray& png) const;

private:
    QString dir_;
};

} // namespace sorel
