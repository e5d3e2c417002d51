// What the picture, video and icon element views need from C++: where an element's picture is read from (an
// "asset:" shipped with the application, or a file), the reduced size a still render decodes it at, and the
// still picture that stands in for a video.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class ElementMedia : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ElementMedia)
    QML_SINGLETON
public:
    using QObject::QObject;

    // The file URL of `imagePath`: "asset:<name>" from the application's assets, anything else from the file
    // system; an empty URL when there is no such file.
    Q_INVOKABLE QUrl imageUrl(const QString& imagePath) const;
    // The size to decode `picture` at in a still render: fitted, with its proportions, inside the square of
    // stillImageSide(longSide, scale, devicePixelRatio), never enlarged; empty when the file cannot be read.
    Q_INVOKABLE QSize stillDecodeSize(const QUrl& picture, double longSide, double scale,
                                      double devicePixelRatio) const;
    // The media library's thumbnail of the video at `videoPath`, or an empty URL when it has none.
    Q_INVOKABLE QUrl videoStillUrl(const QString& videoPath) const;
};

} // namespace sorel::app
