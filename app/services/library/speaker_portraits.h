// Speakers' portraits for the views: the bytes the content database holds become an image address
// ("image://portraits/<digest>/<name>") that every engine's `SpeakerPortraitProvider` serves. A portrait is
// decoded once per speaker and kept (a new portrait has another digest, so another address); speakers are few.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>

namespace sorel::app {

class SpeakerPortraits {
public:
    static SpeakerPortraits& instance();

    // The address of the portrait of `name`; empty for no bytes.
    QString source(const QString& name, const QByteArray& bytes);
    // The decoded portrait of an address's id ("<digest>/<name>"); null when unknown or not a picture.
    QImage image(const QString& id);
    // How many portraits were decoded in this run (the views ask for one many times).
    int decodings() const;

private:
    mutable QMutex mutex_;
    QHash<QString, QByteArray> bytes_; // by id
    QHash<QString, QImage> images_;    // by id
    int decodings_ = 0;
};

class SpeakerPortraitProvider : public QQuickImageProvider {
public:
    SpeakerPortraitProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace sorel::app
