// A small picture of a slide template filled with given data, for lists of templates: rendered live once,
// captured, then shown as that picture. A memory cache shared by every thumbnail of the process, PNG files in
// an optional folder, and a queue that lets one thumbnail at a time render and capture keep the work small.
#pragma once

#include "app/services/rendering/template_layer_item.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace sorel::app {

class TemplateThumbnailItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A TemplateSceneHandle: the template and the data it is filled with.
    Q_PROPERTY(QVariant scene READ scene WRITE setScene NOTIFY inputsChanged)
    // Text describing the data: equal keys reuse a picture made for other but equivalent data. Null for none.
    Q_PROPERTY(QVariant key READ key WRITE setKey NOTIFY inputsChanged)
    // Folder of the PNG files; empty for no disk cache.
    Q_PROPERTY(QString dir READ dir WRITE setDir NOTIFY inputsChanged)
    // The live render is shown and about to be captured.
    Q_PROPERTY(bool capturing READ capturing NOTIFY capturingChanged)
    // The item the live render is drawn in, set by the view; captured at 640 x 360.
    Q_PROPERTY(QQuickItem* render READ render WRITE setRender NOTIFY renderChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
public:
    static constexpr int memoryLimit = 120;

    explicit TemplateThumbnailItem(QQuickItem* parent = nullptr);
    ~TemplateThumbnailItem() override;

    QVariant scene() const { return scene_; }
    void setScene(const QVariant& scene);
    QVariant key() const { return key_ ? QVariant(*key_) : QVariant(); }
    void setKey(const QVariant& key);
    QString dir() const { return dir_; }
    void setDir(const QString& dir);
    bool capturing() const { return capturing_; }
    QQuickItem* render() const { return render_; }
    void setRender(QQuickItem* render);
    bool hasPicture() const { return !picture_.isNull(); }

    void paint(QPainter* painter) override;

    // The file the picture of the current inputs is cached in; empty without a folder or a template.
    QString cacheFile() const;

signals:
    void inputsChanged();
    void capturingChanged();
    void renderChanged();
    void pictureChanged();

protected:
    void componentComplete() override;

private:
    struct Token {};

    void lookup();
    void readFromDisk();
    void wait();
    void capture();
    void grabRender();
    void captured(const QImage& image);
    void show(const QImage& image);
    void setCapturing(bool capturing);
    void giveBackSlot();
    void remember(const QImage& image);
    void leave();

    static void startNextCapture();

    QVariant scene_;
    std::shared_ptr<const TemplateScene> sceneValue_;
    std::optional<QString> key_;
    QString dir_;
    QPointer<QQuickItem> render_;
    QImage picture_;
    bool capturing_ = false;
    bool holdsSlot_ = false;
    std::shared_ptr<Token> token_;
    int framesToCapture_ = 0;
    QMetaObject::Connection frames_;
};

} // namespace sorel::app
