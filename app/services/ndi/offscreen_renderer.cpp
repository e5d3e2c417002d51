/*
 * Draws an item tree into one fixed-size texture and copies its pixels to memory across several
 * turns of the event loop. capture() ties the steps together: renderFrame() draws, startReadback()
 * queues the copy and puts a fence behind it, readbackDone() looks at that fence between short
 * sleeps, and finishReadback() maps the buffer and turns the rows over. The texture, framebuffer
 * and pixel buffer are made once in the constructor and shared by the captures. Each of these
 * steps makes the context current again, since other code may run between them.
 */
#include "app/services/ndi/offscreen_renderer.h"

#include "core/error.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>

#include <QCoro/QCoroTimer>

#include <algorithm>

#include <chrono>
#include <cstring>

namespace sorel::app {

namespace {

// How often a pending read-back is looked at; the user-interface thread runs in between.
constexpr std::chrono::milliseconds readbackPoll{1};

// Straight alpha from premultiplied, in place.
void unpremultiply(std::uint8_t* pixel)
{
    // Alpha 0 would divide by zero and 255 changes nothing. Otherwise half of alpha is added to
    // round to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The clamp catches a
    // channel larger than its alpha, which would overflow the byte.
    const unsigned alpha = pixel[3];
    if (alpha == 0 || alpha == 255)
        return;
    for (int c = 0; c < 3; ++c)
        pixel[c] = std::uint8_t(std::min(255u, (pixel[c] * 255u + alpha / 2) / alpha));
}

} // namespace

// Members are destroyed in reverse order, so the content, window and control go before the context
// and surface they draw with, even when the constructor throws.
struct OffscreenRenderer::Gpu {
    QOffscreenSurface surface;
    QOpenGLContext context;
    QOpenGLExtraFunctions* gl = nullptr;
    QQuickRenderControl control;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> content;
    GLuint texture = 0;
    GLuint readFramebuffer = 0;
    GLuint pixelBuffer = 0;
    GLsync fence = nullptr;

    void makeCurrent() { context.makeCurrent(&surface); }
};

OffscreenRenderer::OffscreenRenderer(std::unique_ptr<QQuickItem> content, QSize size, QObject* parent)
    : QObject(parent)
    , size_(size)
    , gpu_(std::make_unique<Gpu>())
{
    Gpu& g = *gpu_;
    if (!g.context.create())
        throw SorelError(QStringLiteral("impossible de créer le contexte OpenGL du rendu hors écran"));
    // The surface takes the format the context really got, as the two must be compatible for
    // makeCurrent().
    g.surface.setFormat(g.context.format());
    g.surface.create();
    if (!g.context.makeCurrent(&g.surface))
        throw SorelError(QStringLiteral("impossible d’activer le contexte OpenGL du rendu hors écran"));
    g.gl = g.context.extraFunctions();

    g.window = std::make_unique<QQuickWindow>(&g.control);
    // Has to come before initialize(): without it Qt Quick would set up a graphics device of its
    // own instead of drawing with the context that owns the texture below.
    g.window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(&g.context));
    g.window->setColor(Qt::transparent);
    g.window->resize(size);
    g.window->contentItem()->setSize(size);
    if (!g.control.initialize())
        throw SorelError(QStringLiteral("impossible de préparer le rendu hors écran"));

    QOpenGLExtraFunctions& gl = *g.gl;
    gl.glGenTextures(1, &g.texture);
    gl.glBindTexture(GL_TEXTURE_2D, g.texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Reserves storage without uploading pixels; the render control fills it.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glGenFramebuffers(1, &g.readFramebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, g.readFramebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.texture, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glGenBuffers(1, &g.pixelBuffer);
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, g.pixelBuffer);
    // Four bytes a pixel, so 1920 × 1080 takes 8,294,400 bytes. The first factor is widened so
    // that the product is not computed in int.
    gl.glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(size.width()) * size.height() * 4, nullptr, GL_STREAM_READ);
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // One logical unit a pixel, whatever the displays' scale.
    QQuickRenderTarget target = QQuickRenderTarget::fromOpenGLTexture(g.texture, size);
    target.setDevicePixelRatio(1);
    g.window->setRenderTarget(target);

    // setParentItem() sets only the visual parent; the unique_ptr stays the owner, which is why
    // the destructor resets it explicitly.
    g.content = std::move(content);
    g.content->setParentItem(g.window->contentItem());
    g.content->setSize(size);

    // Both signals only mark the renderer dirty; nothing is drawn until someone calls capture() or
    // renderFrame().
    const auto wanted = [this] { dirty_ = true; };
    connect(&g.control, &QQuickRenderControl::renderRequested, this, wanted);
    connect(&g.control, &QQuickRenderControl::sceneChanged, this, wanted);
}

OffscreenRenderer::~OffscreenRenderer()
{
    Gpu& g = *gpu_;
    // The scene graph and the glDelete calls below release GL resources, which needs this context
    // current.
    g.makeCurrent();
    // The tree goes first, which stops its videos, timers and players; then the window, then the GL objects.
    g.content.reset();
    g.window.reset();
    if (g.fence)
        g.gl->glDeleteSync(g.fence);
    g.gl->glDeleteBuffers(1, &g.pixelBuffer);
    g.gl->glDeleteFramebuffers(1, &g.readFramebuffer);
    g.gl->glDeleteTextures(1, &g.texture);
    g.context.doneCurrent();
}

QQuickItem* OffscreenRenderer::content() const
{
    // Still owned by the renderer; the pointer ends with it.
    return gpu_->content.get();
}

void OffscreenRenderer::renderFrame()
{
    Gpu& g = *gpu_;
    g.makeCurrent();
    // Polishing comes first because sync() copies the items' state into the scene graph, and
    // render() draws from that copy.
    g.control.polishItems();
    g.control.beginFrame();
    g.control.sync();
    g.control.render();
    g.control.endFrame();
    // The window has no display to swap to; its frame-synchronised clocks count this as its frame.
    emit g.window->frameSwapped();
    emit frameRendered();
}

void OffscreenRenderer::startReadback()
{
    Gpu& g = *gpu_;
    QOpenGLExtraFunctions& gl = *g.gl;
    g.makeCurrent();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, g.readFramebuffer);
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, g.pixelBuffer);
    // An RGBA row is a multiple of 4 bytes, so this alignment adds no padding and the rows lie
    // exactly width × 4 apart, as finishReadback() expects.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pixel buffer bound, the null pointer means offset 0 in that buffer, and the call can
    // return before the copy is done.
    gl.glReadPixels(0, 0, size_.width(), size_.height(), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Frees the fence of a read-back that was started but not finished.
    if (g.fence)
        gl.glDeleteSync(g.fence);
    // Placed after glReadPixels, so it signals only once the copy is complete. The flush sends it
    // to the GPU; the polling does not flush, and might otherwise wait for a fence never
    // submitted.
    g.fence = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl.glFlush();
}

bool OffscreenRenderer::readbackDone()
{
    Gpu& g = *gpu_;
    if (!g.fence)
        return true;
    g.makeCurrent();
    // A zero timeout asks without waiting. A failed wait also counts as done, so that capture()
    // cannot poll forever.
    const GLenum status = g.gl->glClientWaitSync(g.fence, 0, 0);
    return status != GL_TIMEOUT_EXPIRED;
}

std::optional<QByteArray> OffscreenRenderer::finishReadback(bool transparent)
{
    Gpu& g = *gpu_;
    QOpenGLExtraFunctions& gl = *g.gl;
    g.makeCurrent();
    if (g.fence) {
        gl.glDeleteSync(g.fence);
        g.fence = nullptr;
    }
    const qsizetype row = qsizetype(size_.width()) * 4;
    const qsizetype bytes = row * size_.height();
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, g.pixelBuffer);
    const auto* mapped = static_cast<const std::uint8_t*>(gl.glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT));
    std::optional<QByteArray> out;
    // When mapping fails, `out` stays empty and capture() hands back none.
    if (mapped) {
        QByteArray frame(bytes, Qt::Uninitialized);
        auto* target = reinterpret_cast<std::uint8_t*>(frame.data());
        // OpenGL rows run from the bottom up; frames run from the top down.
        for (int y = 0; y < size_.height(); ++y) {
            std::uint8_t* line = target + y * row;
            std::memcpy(line, mapped + (size_.height() - 1 - y) * row, std::size_t(row));
            if (transparent)
                for (qsizetype x = 0; x < row; x += 4)
                    unpremultiply(line + x);
        }
        out = std::move(frame);
    }
    gl.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return out;
}

QCoro::Task<std::optional<QByteArray>> OffscreenRenderer::capture(bool transparent)
{
    // Cleared before rendering, so that a change asked for during the frame, such as the next
    // animation step, marks the renderer dirty again.
    dirty_ = false;
    renderFrame();
    startReadback();
    // Kept in the coroutine's own frame, so it can still be tested after the renderer is destroyed
    // during a sleep; no member may be touched before that test.
    QPointer<OffscreenRenderer> self(this);
    // The user-interface thread goes on while the rasteriser finishes and the pixels are copied.
    do {
        co_await QCoro::sleepFor(readbackPoll);
        if (!self)
            co_return std::nullopt;
    } while (!readbackDone());
    co_return finishReadback(transparent);
}

} // namespace sorel::app

#include "moc_offscreen_renderer.cpp"
