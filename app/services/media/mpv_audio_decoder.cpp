#include "app/services/media/mpv_audio_decoder.h"

#include "app/services/media/media_engine.h"
#include "app/services/media/mpv_library.h"
#include "core/services/spectrum/spectrum_analysis.h"

#include <QCoro/QCoroFuture>

#include <QFileInfo>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <optional>

namespace sorel::app {
namespace {

// How one decoding ended: nothing on success, else the player's text; `timedOut` when the time limit ran out.
struct DecodeOutcome {
    std::optional<QString> failure;
    bool timedOut = false;
};

// One decoding player. Its first end of the file, or its first error, settles the outcome; later reports are
// ignored. The outcome is a future, so the waiting coroutine resumes from the event loop, never from inside the
// draining of the player's events (the session is destroyed as soon as the waiter resumes).
class DecodeSession : public QObject {
public:
    explicit DecodeSession(mpv_handle* handle)
        : handle_(handle)
    {
        promise_.start();
        mpv().set_wakeup_callback(handle_, &DecodeSession::wakeUp, this);
    }
    ~DecodeSession() override
    {
        dispose();
        settle({QStringLiteral("lecteur arrêté"), false});
    }

    mpv_handle* handle() const { return handle_; }
    QFuture<DecodeOutcome> outcome() { return promise_.future(); }

    // Ends the player: the audio output closes, which writes the final lengths into the WAV header.
    void dispose()
    {
        if (!handle_)
            return;
        // No wake-up reaches this object once the callback is cleared.
        mpv().set_wakeup_callback(handle_, nullptr, nullptr);
        mpv().terminate_destroy(handle_);
        handle_ = nullptr;
    }

    void settle(DecodeOutcome outcome)
    {
        if (settled_)
            return;
        settled_ = true;
        promise_.addResult(std::move(outcome));
        promise_.finish();
    }

private:
    static void wakeUp(void* self)
    {
        // Called on one of libmpv's threads.
        QMetaObject::invokeMethod(static_cast<DecodeSession*>(self), [s = static_cast<DecodeSession*>(self)] {
            s->drain();
        }, Qt::QueuedConnection);
    }

    void drain()
    {
        while (handle_) {
            const mpv_event* event = mpv().wait_event(handle_, 0);
            if (event->event_id == MPV_EVENT_NONE)
                return;
            if (event->event_id != MPV_EVENT_END_FILE)
                continue;
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                settle({QString::fromUtf8(mpv().error_string(end->error)), false});
            else
                settle({});
        }
    }

    mpv_handle* handle_;
    QPromise<DecodeOutcome> promise_;
    bool settled_ = false;
};

QString unreadable(const QString& why) { return QStringLiteral("Audio illisible : ") + why; }

mpv_handle* makeDecodingPlayer(const QString& workPath)
{
    try {
        initMediaEngine();
    } catch (const MediaEngineError& e) {
        throw SpectrumError(unreadable(e.message()));
    }
    keepNumericLocale();
    mpv_handle* h = mpv().create();
    if (!h)
        throw SpectrumError(unreadable(QStringLiteral("lecteur indisponible")));
    QString pcmPath = workPath;
    pcmPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray pcmFile = pcmPath.toUtf8();
    // Our own fixed start (no configuration files, scripts or downloaders), then the decoding itself: no video,
    // mono signed 16-bit at 11,025 Hz, written as a WAV file by the "pcm" audio output instead of played.
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"terminal", "no"},
        {"idle", "yes"},
        {"vid", "no"},
        {"audio-channels", "mono"},
        {"audio-samplerate", "11025"},
        {"audio-format", "s16"},
        {"ao-pcm-file", pcmFile.constData()},
        {"ao-pcm-waveheader", "yes"},
        {"ao", "pcm"},
    };
    for (const auto& [name, value] : options) {
        if (const int rc = mpv().set_option_string(h, name, value); rc < 0) {
            const QString why = QString::fromUtf8(mpv().error_string(rc));
            mpv().terminate_destroy(h);
            throw SpectrumError(unreadable(QStringLiteral("%1 (%2)").arg(why, QString::fromLatin1(name))));
        }
    }
    if (const int rc = mpv().initialize(h); rc < 0) {
        const QString why = QString::fromUtf8(mpv().error_string(rc));
        mpv().terminate_destroy(h);
        throw SpectrumError(unreadable(why));
    }
    return h;
}

} // namespace

QCoro::Task<void> MpvAudioDecoder::decode(QString audioPath, QString workPath)
{
    auto session = std::make_unique<DecodeSession>(makeDecodingPlayer(workPath));
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, session.get(), [s = session.get()] { s->settle({std::nullopt, true}); });
    limit.start(timeLimit_);
    // An absolute path, so that nothing in the name can read as a protocol ("x://...") to the player.
    const QByteArray path = QFileInfo(audioPath).absoluteFilePath().toUtf8();
    const char* command[] = {"loadfile", path.constData(), nullptr};
    if (const int rc = mpv().command(session->handle(), command); rc < 0)
        session->settle({QString::fromUtf8(mpv().error_string(rc)), false});
    QFuture<DecodeOutcome> settled = session->outcome();
    const DecodeOutcome outcome = co_await settled;
    limit.stop();
    session->dispose();
    session.reset();
    if (outcome.timedOut)
        throw SpectrumError(QStringLiteral("Décodage interrompu : l'audio n'a pas été décodé en %1 s.")
                                .arg(timeLimit_.count() / 1000));
    if (outcome.failure)
        throw SpectrumError(unreadable(*outcome.failure));
}

} // namespace sorel::app
