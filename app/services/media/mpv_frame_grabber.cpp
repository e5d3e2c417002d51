#include "app/services/media/mpv_frame_grabber.h"

#include "app/services/media/media_engine.h"
#include "app/services/media/mpv_library.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cstdlib>

namespace sorel::app {

namespace {

// The frames drawn only to let the player go on are this small.
constexpr int passingFrameSide = 16;

QString engineText(int rc)
{
    return QString::fromUtf8(mpv().error_string(rc));
}

// Draws the current frame at `width` x `height` into a 64-byte aligned buffer that the image then owns.
QImage renderFrame(mpv_render_context* context, int width, int height)
{
    const int stride = (width * 4 + 63) & ~63;
    auto* pixels = static_cast<uchar*>(std::aligned_alloc(64, std::size_t(stride) * std::size_t(height)));
    if (!pixels)
        return {};
    int size[2] = {width, height};
    std::size_t strideValue = std::size_t(stride);
    int block = 0;
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &strideValue},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv().render_context_render(context, params) < 0) {
        std::free(pixels);
        return {};
    }
    // The fourth byte is left undefined by the renderer; the image format wants it opaque.
    for (int y = 0; y < height; ++y) {
        uchar* row = pixels + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < width; ++x)
            row[x * 4 + 3] = 0xFF;
    }
    return QImage(pixels, width, height, stride, QImage::Format_RGB32, [](void* p) { std::free(p); }, pixels);
}

// Hands the frame the player has ready to the renderer, so the player does not wait for it.
void passFrame(mpv_render_context* context)
{
    if (mpv().render_context_update(context) & MPV_RENDER_UPDATE_FRAME)
        renderFrame(context, passingFrameSide, passingFrameSide);
}

// A player and its software renderer, or why there is none.
struct SilentPlayer {
    mpv_handle* handle = nullptr;
    mpv_render_context* context = nullptr;
    QString failure;
};

// Starting and stopping a player take the engine a good part of a second: both run on a worker thread, never on
// the user-interface thread. The engine and the numeric locale it needs were readied before.
SilentPlayer makeSilentPlayer()
{
    mpv_handle* h = mpv().create();
    if (!h)
        return {nullptr, nullptr, QStringLiteral("lecteur vidéo indisponible")};
    // Our own fixed start (no configuration files, scripts or downloaders); no sound, subtitles or on-screen
    // texts; paused, exact seeks, frames drawn through the render API only.
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},         {"ytdl", "no"},       {"load-scripts", "no"},  {"terminal", "no"},
        {"input-default-bindings", "no"},               {"osc", "no"},           {"idle", "yes"},
        {"vo", "libmpv"},         {"aid", "no"},        {"sid", "no"},           {"osd-level", "0"},
        {"pause", "yes"},         {"keep-open", "yes"}, {"hr-seek", "yes"},      {"hwdec", "no"},
        {"video-timing-offset", "0"},
    };
    for (const auto& [name, value] : options) {
        if (const int rc = mpv().set_option_string(h, name, value); rc < 0) {
            mpv().terminate_destroy(h);
            return {nullptr, nullptr, QStringLiteral("%1 (%2)").arg(engineText(rc), QString::fromLatin1(name))};
        }
    }
    if (const int rc = mpv().initialize(h); rc < 0) {
        mpv().terminate_destroy(h);
        return {nullptr, nullptr, engineText(rc)};
    }
    char software[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, software},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* context = nullptr;
    if (const int rc = mpv().render_context_create(&context, h, params); rc < 0) {
        mpv().terminate_destroy(h);
        return {nullptr, nullptr, engineText(rc)};
    }
    return {h, context, {}};
}

} // namespace

MpvFrameGrabber::MpvFrameGrabber()
    : renderer_(std::make_shared<QThreadPool>())
{
    try {
        initMediaEngine();
    } catch (const MediaEngineError& e) {
        throw FrameGrabError(e.message());
    }
    keepNumericLocale();
    renderer_->setMaxThreadCount(1);
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { settle(QStringLiteral("délai dépassé")); });
}

MpvFrameGrabber::~MpvFrameGrabber()
{
    settle(QStringLiteral("lecteur arrêté"));
    if (!handle_)
        return;
    // Nothing reaches this object once the callbacks are cleared. The player stops on a worker once the frames
    // being drawn are done; the render context goes before the core.
    mpv().render_context_set_update_callback(context_, nullptr, nullptr);
    mpv().set_wakeup_callback(handle_, nullptr, nullptr);
    QThreadPool::globalInstance()->start([renderer = renderer_, handle = handle_, context = context_] {
        renderer->waitForDone();
        mpv().render_context_free(context);
        mpv().terminate_destroy(handle);
    });
}

QCoro::Task<void> MpvFrameGrabber::start()
{
    const SilentPlayer player = co_await QtConcurrent::run(&makeSilentPlayer);
    if (!player.handle)
        throw FrameGrabError(player.failure);
    handle_ = player.handle;
    context_ = player.context;
    mpv().render_context_set_update_callback(context_, &MpvFrameGrabber::onRenderUpdate, this);
    mpv().set_wakeup_callback(handle_, &MpvFrameGrabber::wakeUp, this);
}

void MpvFrameGrabber::wakeUp(void* self)
{
    // Called on one of libmpv's threads.
    QMetaObject::invokeMethod(static_cast<MpvFrameGrabber*>(self), &MpvFrameGrabber::drainEvents,
                              Qt::QueuedConnection);
}

void MpvFrameGrabber::onRenderUpdate(void* self)
{
    // Called on one of libmpv's threads.
    QMetaObject::invokeMethod(static_cast<MpvFrameGrabber*>(self), &MpvFrameGrabber::renderUpdate,
                              Qt::QueuedConnection);
}

void MpvFrameGrabber::renderUpdate()
{
    // At most one pass waits in the renderer's queue; a frame that comes while one is being passed queues the next.
    // The pass reports to nothing: a continuation posted back to this object from the renderer's thread could reach
    // it while it is being destroyed on this one.
    if (passQueued_->exchange(true))
        return;
    renderer_->start([context = context_, queued = passQueued_] {
        queued->store(false);
        passFrame(context);
    });
}

QFuture<MpvFrameGrabber::Outcome> MpvFrameGrabber::startWaiting(Awaiting what, std::chrono::milliseconds limit)
{
    settle(QStringLiteral("attente remplacée"));
    awaiting_ = what;
    promise_ = std::make_shared<QPromise<Outcome>>();
    promise_->start();
    limit_.start(limit);
    return promise_->future();
}

void MpvFrameGrabber::settle(Outcome failure)
{
    if (!promise_)
        return;
    limit_.stop();
    awaiting_ = Awaiting::nothing;
    const std::shared_ptr<QPromise<Outcome>> promise = std::exchange(promise_, nullptr);
    promise->addResult(std::move(failure));
    promise->finish();
}

QCoro::Task<void> MpvFrameGrabber::wait(QFuture<Outcome> outcome)
{
    const Outcome failure = co_await outcome;
    if (failure)
        throw FrameGrabError(*failure);
}

void MpvFrameGrabber::drainEvents()
{
    while (true) {
        const mpv_event* event = mpv().wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        switch (event->event_id) {
        case MPV_EVENT_SEEK:
            if (awaiting_ == Awaiting::seekStart)
                awaiting_ = Awaiting::seekEnd;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (awaiting_ == Awaiting::opening || awaiting_ == Awaiting::seekEnd)
                settle(std::nullopt);
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (awaiting_ != Awaiting::nothing)
                settle(end->reason == MPV_END_FILE_REASON_ERROR ? engineText(end->error)
                                                                : QStringLiteral("aucune image dans ce fichier"));
            break;
        }
        default:
            break;
        }
    }
}

QCoro::Task<void> MpvFrameGrabber::open(QString path, std::chrono::milliseconds limit)
{
    if (!handle_)
        co_await start();
    QFuture<Outcome> outcome = startWaiting(Awaiting::opening, limit);
    // An absolute path, so that nothing in the name can read as a protocol ("x://...") to the player.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const char* command[] = {"loadfile", file.constData(), "replace", nullptr};
    if (const int rc = mpv().command(handle_, command); rc < 0)
        settle(engineText(rc));
    co_await wait(std::move(outcome));
}

std::chrono::microseconds MpvFrameGrabber::duration() const
{
    double seconds = 0;
    if (mpv().get_property(handle_, "duration", MPV_FORMAT_DOUBLE, &seconds) < 0 || seconds <= 0)
        return std::chrono::microseconds(0);
    return std::chrono::microseconds(qint64(seconds * 1e6));
}

QCoro::Task<void> MpvFrameGrabber::seek(std::chrono::microseconds position, std::chrono::milliseconds limit)
{
    QFuture<Outcome> outcome = startWaiting(Awaiting::seekStart, limit);
    const QByteArray seconds = QByteArray::number(double(position.count()) / 1e6, 'f', 6);
    const char* command[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    if (const int rc = mpv().command(handle_, command); rc < 0)
        settle(engineText(rc));
    co_await wait(std::move(outcome));
}

QCoro::Task<QImage> MpvFrameGrabber::grab()
{
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (mpv().get_property(handle_, "dwidth", MPV_FORMAT_INT64, &width) < 0
        || mpv().get_property(handle_, "dheight", MPV_FORMAT_INT64, &height) < 0 || width <= 0 || height <= 0)
        co_return QImage();
    QFuture<QImage> drawing = QtConcurrent::run(renderer_.get(), &renderFrame, context_, int(width), int(height));
    co_return co_await drawing;
}

void installMpvFrameGrabbers()
{
    installFrameGrabbers([]() -> std::unique_ptr<FrameGrabber> { return std::make_unique<MpvFrameGrabber>(); });
}

} // namespace sorel::app
