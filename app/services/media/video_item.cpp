/*
 * Draws a libmpv player into a Qt Quick item. The item lives on the user-interface thread, holds
 * the settings and either creates a player of its own for its source or borrows one from an output
 * object. The renderer shares ownership of that player, picks up changes of player and visibility
 * when the scene graph synchronises, and binds the render context at its first render. New frames
 * travel back as a queued signal that ends in update(), which schedules the next render. Each
 * render context must be freed before the reference to its player is dropped.
 */
#include "app/services/media/video_item.h"

#include "app/services/media/mpv_library.h"
#include "app/services/media/mpv_library_player.h"
#include "app/services/media/mpv_player.h"
#include "core/services/audio/audio_output.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/render_gl.h>

namespace sorel::app {
namespace {

// Handed to libmpv to look up OpenGL functions by name. It depends on a context being current on
// the calling thread and gives null without one.
void* glProcAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Only posts a call: libmpv allows none of its functions to be called from inside this callback.
// The signal is then emitted on the player's own thread.
void onRenderUpdate(void* player)
{
    // Called on one of libmpv's threads; the renderer frees its render context before letting go of the player.
    QMetaObject::invokeMethod(static_cast<MpvPlayer*>(player), &MpvPlayer::frameReady, Qt::QueuedConnection);
}

// Lives on the render thread: owns the player's render context, which must go before the player.
class VideoRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~VideoRenderer() override
    {
        if (!m_context)
            return;
        // Only render functions may be called here: the player itself is told on its own thread.
        mpv().render_context_free(m_context);
        // Posted while m_player still holds its reference, since members are released only after
        // this body has run.
        QMetaObject::invokeMethod(m_player.get(), "renderContextLost", Qt::QueuedConnection);
    }

    // Qt Quick blocks the user-interface thread during this call, so the item's fields can be read
    // here without a lock. Elsewhere the renderer must use the copies taken here.
    void synchronize(QQuickFramebufferObject* item) override
    {
        auto* video = static_cast<VideoItem*>(item);
        m_hidden = video->hidden();
        m_window = video->window();
        if (std::shared_ptr<MpvPlayer> player = video->player(); player != m_player) {
            // Another player to draw (an output set or cleared): the old one's render context goes first.
            if (m_context) {
                mpv().render_context_free(m_context);
                m_context = nullptr;
                QMetaObject::invokeMethod(m_player.get(), "renderContextLost", Qt::QueuedConnection);
            }
            // A failure belongs to one player, so a new one gets a fresh attempt at a render
            // context.
            m_initFailed = false;
            m_player = std::move(player);
        }
    }

    void render() override
    {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        // Created here because Qt has an OpenGL context current during rendering. After a failure
        // m_initFailed stops a new attempt on every frame.
        if (m_player && !m_context && !m_initFailed)
            createContext();
        // With nothing to show, the framebuffer is cleared to transparent, otherwise the last
        // picture would stay. Hiding keeps the render context alive.
        if (!m_context || m_hidden) {
            gl->glClearColor(0, 0, 0, 0);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        QOpenGLFramebufferObject* target = framebufferObject();
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv().render_context_render(m_context, params);
        // libmpv leaves OpenGL state changed, and the scene graph draws the rest of the window
        // with the same context.
        if (m_window)
            QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void createContext()
    {
        mpv_opengl_init_params init{&glProcAddress, nullptr};
        int advanced = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                     {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (const int rc = mpv().render_context_create(&m_context, m_player->handle(), params); rc < 0) {
            qWarning().noquote() << "libmpv : rendu OpenGL impossible :" << mpv().error_string(rc);
            m_context = nullptr;
            m_initFailed = true;
            return;
        }
        // The callback gets a bare pointer, valid because m_player is kept until the context is
        // freed. It is installed before the player hears that it may open its waiting file.
        mpv().render_context_set_update_callback(m_context, &onRenderUpdate, m_player.get());
        QMetaObject::invokeMethod(m_player.get(), "renderContextReady", Qt::QueuedConnection);
    }

    std::shared_ptr<MpvPlayer> m_player;
    mpv_render_context* m_context = nullptr;
    QQuickWindow* m_window = nullptr;
    bool m_hidden = false;
    bool m_initFailed = false;
};

// Pads to eight hex digits so that a low alpha keeps its zeros: opaque red gives "#FFFF0000", full
// transparency "#00000000".
QString argbText(const QColor& color)
{
    return QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

VideoItem::VideoItem(QQuickItem* parent)
    : QQuickFramebufferObject(parent)
{
}

VideoItem::~VideoItem()
{
    // Stopped before the renderer lets go of its video output, so the player does not fail the file.
    if (m_player && !m_output)
        m_player->open(QString());
}

void VideoItem::setOutput(QObject* output)
{
    if (output == m_output)
        return;
    // The renderer holds its own reference until it next synchronises, so letting go of ours would
    // not stop playback at once. A borrowed player is left running.
    if (m_player && !m_output)
        m_player->open(QString());
    // Destroying the context object cuts the connections to the borrowed player, which may live on
    // with its other owners.
    m_outputLinks.reset();
    m_player.reset();
    m_output = output;
    emit outputChanged();
    // The renderer learns of the change at its next synchronisation: it lets the old player's render context go.
    update();
    if (auto* video = qobject_cast<MpvVideoOutput*>(output); video && video->player()) {
        m_player = video->player();
        m_outputLinks = std::make_unique<QObject>();
        connect(m_player.get(), &MpvPlayer::frameReady, m_outputLinks.get(), [this] { update(); });
        connect(m_player.get(), &MpvPlayer::positionChanged, m_outputLinks.get(), [this](double seconds) {
            m_position = seconds;
            emit positionChanged();
        });
        // Only settings of the picture are passed on; loop and volume stay with the player's
        // owner. The cast needs both enums to keep the same order: cover, contain, fill.
        m_player->setFit(static_cast<MpvPlayer::Fit>(m_fillMode));
        m_player->setLowFilterQuality(m_lowFilterQuality);
        m_player->setBackground(argbText(m_backgroundColor));
        update();
        return;
    }
    // Reached when the output is cleared, which opens the item's source again, or when it offers
    // no player, where only the ended and hidden states are reset.
    reopen();
}

QQuickFramebufferObject::Renderer* VideoItem::createRenderer() const
{
    return new VideoRenderer;
}

// QML assigns properties one at a time; until this point reopen() returns early, so the source is
// opened once with all initial settings known.
void VideoItem::componentComplete()
{
    QQuickFramebufferObject::componentComplete();
    m_complete = true;
    reopen();
}

bool VideoItem::ensurePlayer()
{
    if (m_player)
        return true;
    m_player = makeMpvPlayer();
    if (!m_player) {
        setFailed(true);
        return false;
    }
    MpvPlayer* player = m_player.get();
    connect(player, &MpvPlayer::frameReady, this, &QQuickItem::update);
    // A looping video also reaches its end, but that does not count as ended.
    connect(player, &MpvPlayer::eofReachedChanged, this, [this](bool reached) {
        if (reached && !m_loop)
            setEnded(true);
    });
    connect(player, &MpvPlayer::positionChanged, this, [this](double seconds) {
        m_position = seconds;
        emit positionChanged();
    });
    connect(player, &MpvPlayer::fileLoaded, this, [this] { setFailed(false); });
    connect(player, &MpvPlayer::openFailed, this, [this] { setFailed(true); });
    // A new player knows none of the item's settings, so they are applied before reopen() gives it
    // a file.
    applyAll();
    // Template and background videos sound on the main output.
    applyAudioOutput(m_player);
    return true;
}

void VideoItem::applyAll()
{
    applyVolume();
    m_player->setLoop(m_loop);
    m_player->setFit(static_cast<MpvPlayer::Fit>(m_fillMode));
    m_player->setLowFilterQuality(m_lowFilterQuality);
    m_player->setHardwareDecoding(m_hardwareDecoding);
    m_player->setBackground(argbText(m_backgroundColor));
}

// Muting sends 0 and leaves m_volume alone: at 70, muting sends 0 and unmuting sends 70 again.
void VideoItem::applyVolume()
{
    if (m_player && !m_output)
        m_player->setVolume(m_muted ? 0 : m_volume);
}

void VideoItem::reopen()
{
    if (!m_complete)
        return;
    setEnded(false);
    if (m_hidden) {
        m_hidden = false;
        emit hiddenChanged();
    }
    // An empty source does not create a player, but an existing one still gets the empty path,
    // which stops it.
    if (m_output || (m_source.isEmpty() && !m_player))
        return;
    if (!ensurePlayer())
        return;
    setFailed(false);
    m_player->open(m_source);
    update();
}

// Listeners see the ended state first, then completed, then hidden. Going back to false emits only
// the change; reopen() is what makes the item visible again.
void VideoItem::setEnded(bool ended)
{
    if (ended == m_ended)
        return;
    m_ended = ended;
    emit endedChanged();
    if (ended) {
        emit completed();
        if (m_hideAtEnd && !m_hidden) {
            m_hidden = true;
            emit hiddenChanged();
            update();
        }
    }
}

void VideoItem::setFailed(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    emit failedChanged();
}

// Setting the same source again does nothing, so it does not replay a finished video.
void VideoItem::setSource(const QString& source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    reopen();
}

void VideoItem::setLoop(bool loop)
{
    if (loop == m_loop)
        return;
    m_loop = loop;
    emit loopChanged();
    if (m_player && !m_output)
        m_player->setLoop(loop);
}

void VideoItem::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    emit mutedChanged();
    applyVolume();
}

void VideoItem::setVolume(int volume)
{
    // Clamped before the comparison, so asking for 150 when the volume is 100 emits no change.
    volume = std::clamp(volume, 0, 100);
    if (volume == m_volume)
        return;
    m_volume = volume;
    emit volumeChanged();
    applyVolume();
}

void VideoItem::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    emit fillModeChanged();
    if (m_player) {
        m_player->setFit(static_cast<MpvPlayer::Fit>(mode));
        update();
    }
}

// Read only at the moment a video ends: turning it on later does not hide one that has already
// finished.
void VideoItem::setHideAtEnd(bool hide)
{
    if (hide == m_hideAtEnd)
        return;
    m_hideAtEnd = hide;
    emit hideAtEndChanged();
}

void VideoItem::setLowFilterQuality(bool low)
{
    if (low == m_lowFilterQuality)
        return;
    m_lowFilterQuality = low;
    emit lowFilterQualityChanged();
    if (m_player)
        m_player->setLowFilterQuality(low);
}

void VideoItem::setHardwareDecoding(bool on)
{
    if (on == m_hardwareDecoding)
        return;
    m_hardwareDecoding = on;
    emit hardwareDecodingChanged();
    if (m_player)
        m_player->setHardwareDecoding(on);
}

void VideoItem::setBackgroundColor(const QColor& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    emit backgroundColorChanged();
    if (m_player) {
        m_player->setBackground(argbText(color));
        // Requests a redraw even if the player, for instance while paused, announces no new frame.
        update();
    }
}

QString VideoItem::playerProperty(const QString& name) const
{
    return m_player ? m_player->property(name) : QString();
}

double VideoItem::playerVolume() const
{
    return m_player ? m_player->doubleProperty(QStringLiteral("volume"), -1) : -1;
}

} // namespace sorel::app

#include "moc_video_item.cpp"
