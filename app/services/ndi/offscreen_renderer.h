// Renders a Qt Quick item tree at a fixed pixel size outside any window (a render control drawing into an
// OpenGL texture) and captures it as RGBA bytes. The read-back goes through a pixel buffer and a fence that is
// polled, so the user-interface thread does not wait for the rasteriser while a frame is read.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QQuickItem;

namespace sorel::app {

class OffscreenRenderer : public QObject {
    Q_OBJECT
public:
    // Takes `content` into its own off-screen window at `size` pixels (pixel ratio 1). Throws a SorelError when
    // no OpenGL context can be made.
    OffscreenRenderer(std::unique_ptr<QQuickItem> content, QSize size, QObject* parent = nullptr);
    ~OffscreenRenderer() override;

    QSize size() const { return size_; }
    // Set whenever the tree asks for a new frame (a change, an animation step); cleared by each capture.
    bool isDirty() const { return dirty_; }
    QQuickItem* content() const;

    // Renders one frame and reads it back: width × height pixels, 4 bytes a pixel (red, green, blue, alpha), top
    // row first, no padding; straight alpha when `transparent`, premultiplied otherwise. None when the frame
    // could not be read, or when the renderer is destroyed before the read-back ends.
    QCoro::Task<std::optional<QByteArray>> capture(bool transparent);

    // Renders one frame without reading it back, so that what follows the window's frames advances.
    void renderFrame();

signals:
    // After every frame rendered, captured or not.
    void frameRendered();

private:
    struct Gpu;
    void startReadback();
    bool readbackDone();
    std::optional<QByteArray> finishReadback(bool transparent);

    QSize size_;
    bool dirty_ = true;
    std::unique_ptr<Gpu> gpu_;
};

} // namespace sorel::app
