// The program's own pictures (its resources) for the views, at "image://resources/<path in the resources>", read
// with the format their name ends in. A picture given by its file name makes Qt Quick first list every format the
// image plugins read, which loads each plugin and the libraries it links, about 1.5 MB that stay for the whole
// run; the splash's backdrop, the only picture a first start shows, comes through here instead.
#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace sorel::app {

class ResourcePictureProvider : public QQuickImageProvider {
public:
    ResourcePictureProvider();
    // The picture at its own size (no view asks for another); null, and a line in the journal, when the resource is
    // missing or not a picture of its format.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace sorel::app
