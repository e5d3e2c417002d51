/*
 * Names thumbnails after their content and keeps them in one folder. The caller collects the
 * stamps, derives the file name from them, tries to read that file and, when it gets nothing,
 * draws the picture and saves it under the same name. Stamps and key must be the same for reading
 * and saving, or the saved picture is not found again.
 */
#include "core/services/templates/template_thumbnails.h"

#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"
#include "core/json/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace sorel {

namespace {

QString sha1Hex16(const QByteArray& bytes)
{
    // Sixteen hexadecimal digits are the first 8 bytes of the digest; the clean-up pattern in
    // `save` relies on this length and on lower case.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
}

QString stampOf(const QString& path)
{
    const QFileInfo info(path);
    // A missing file counts as 0, so its later appearance changes the stamp and with it the
    // thumbnail's name.
    return QString::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0);
}

} // namespace

QString thumbnailIdPart(const QString& templateId)
{
    if (isSafeFileName(templateId))
        return templateId;
    return QStringLiteral("id") + sha1Hex16(templateId.toUtf8());
}

QStringList thumbnailStamps(const SlideTemplate& slideTemplate)
{
    QStringList stamps;
    for (const TemplateElement& e : slideTemplate.elements) {
        if (e.hidden || e.imagePath.isEmpty() || e.imagePath.startsWith(QLatin1String("asset:")))
            continue;
        if (e.type == ElementType::video) {
            const QFileInfo video(e.imagePath);
            // For "/media/a.mp4" this stamps "/media/.miniatures/a.mp4.jpg": the video's own date
            // plays no part.
            stamps << stampOf(video.dir().filePath(QStringLiteral(".miniatures/") + video.fileName() + QStringLiteral(".jpg")));
        } else {
            stamps << stampOf(e.imagePath);
        }
    }
    return stamps;
}

QByteArray thumbnailFingerprint(const SlideTemplate& slideTemplate, const QStringList& stamps,
    const std::optional<QString>& key)
{
    // With stamps 5 and 0 and the key "k", the text ends in "|5,0|k". An absent key and an empty
    // one give the same fingerprint.
    return QByteArrayLiteral("1|") + json::dump(slideTemplate.toJson()) + '|' + stamps.join(u',').toUtf8() + '|'
        + key.value_or(QString()).toUtf8();
}

QString thumbnailFileName(const SlideTemplate& slideTemplate, const QStringList& stamps,
    const std::optional<QString>& key)
{
    return thumbnailIdPart(slideTemplate.id) + u'-' + sha1Hex16(thumbnailFingerprint(slideTemplate, stamps, key))
        + QStringLiteral(".png");
}

ThumbnailFolder::ThumbnailFolder(QString dir)
    : dir_(std::move(dir))
{
}

QByteArray ThumbnailFolder::read(const QString& fileName) const
{
    QFile file(QDir(dir_).filePath(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QFuture<void> ThumbnailFolder::save(const QString& templateId, const QString& fileName, const QByteArray& png) const
{
    QDir dir(dir_);
    dir.mkpath(QStringLiteral("."));
    // Only this template's own pictures: its id part, a dash and a digest, so that the pictures of a template
    // whose id merely starts the same ("a" and "a-b") stay.
    const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(thumbnailIdPart(templateId))
        + QStringLiteral("-[0-9a-f]{16}\\.png$"));
    // For the id "a", "a-b-0123456789abcdef.png" passes the wildcard but not the pattern, which
    // wants the 16 digits right after "a-". The deletions happen before the write, so a failed
    // write leaves no older picture to fall back on.
    for (const QString& name : dir.entryList({thumbnailIdPart(templateId) + QStringLiteral("-*")}, QDir::Files))
        if (name != fileName && own.match(name).hasMatch())
            dir.remove(name);
    return FileWriteChain::write(dir.filePath(fileName), png);
}

} // namespace sorel
