/*
 * Registers portrait bytes under an id and decodes them when an engine first asks for that id.
 * `source` must run before `image` can find a portrait; the provider only forwards to the shared
 * instance and scales the result. The mutex guards both tables and the counter, because Qt Quick
 * may request images from another thread.
 */
#include "app/services/library/speaker_portraits.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QUrl>

namespace sorel::app {

SpeakerPortraits& SpeakerPortraits::instance()
{
    static SpeakerPortraits portraits;
    return portraits;
}

QString SpeakerPortraits::source(const QString& name, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // Sixteen hex digits are the first 64 bits of the hash, enough to give changed bytes a new
    // address.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
    // The key holds the name as it is, while the address holds it percent-encoded: "A B" becomes
    // "A%20B".
    const QString id = digest + u'/' + name;
    {
        QMutexLocker lock(&mutex_);
        if (!bytes_.contains(id))
            bytes_.insert(id, bytes);
    }
    return QStringLiteral("image://portraits/") + digest + u'/'
           + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QImage SpeakerPortraits::image(const QString& id)
{
    QMutexLocker lock(&mutex_);
    // The engine hands the id back decoded or not, depending on how the address was given.
    QString key = id;
    // The id is tried as given first, so a name that itself contains a percent sequence is not
    // altered when it already matches.
    if (!bytes_.contains(key))
        key = QUrl::fromPercentEncoding(id.toUtf8());
    if (const auto found = images_.constFind(key); found != images_.cend())
        return *found;
    const auto bytes = bytes_.constFind(key);
    if (bytes == bytes_.cend())
        return {};
    QImage decoded = QImage::fromData(*bytes);
    ++decodings_;
    // A null image is stored too, so bytes that are not a picture are not decoded again.
    images_.insert(key, decoded);
    return decoded;
}

int SpeakerPortraits::decodings() const
{
    QMutexLocker lock(&mutex_);
    return decodings_;
}

SpeakerPortraitProvider::SpeakerPortraitProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SpeakerPortraitProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image = SpeakerPortraits::instance().image(id);
    if (size)
        *size = image.size();
    // The result covers the requested size and may exceed it: 400 x 200 asked for at 100 x 100
    // gives 200 x 100.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image;
}

} // namespace sorel::app
