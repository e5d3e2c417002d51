/*
 * Runs one libmpv player and turns its events into Qt signals. libmpv wakes the object from its
 * own threads; the wake-up is queued to the object's thread, where drainEvents empties the event
 * queue, updates the cached state and emits what changed. Opening a file passes through openAs and
 * load, or waits until a render context exists, and a seek asked for meanwhile is held until the
 * file has loaded. Asynchronous reads and writes share one rising reply counter, which is how late
 * answers are recognised and dropped.
 */
#include "app/services/media/mpv_player.h"

#include "app/services/media/media_engine.h"
#include "app/services/media/mpv_library.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QtDebug>

namespace sorel::app {
namespace {

// Tags given to observe_property, which come back as reply_userdata on each change. They may equal
// numbers from m_nextReply without harm, because drainEvents first separates changes from replies
// by event type.
enum Observed : std::uint64_t {
    observeEof = 1,
    observePosition = 2,
    observeDevices = 3,
    observeDuration = 4,
    observePause = 5,
    observeIdle = 6,
    observeBuffering = 7,
};

// The "audio-device-list" node: an array of maps with "name" and "description".
QList<AudioDevice> devicesOf(const mpv_node& node)
{
    QList<AudioDevice> devices;
    // An unexpected format yields an empty list.
    if (node.format != MPV_FORMAT_NODE_ARRAY)
        return devices;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node& entry = node.u.list->values[i];
        if (entry.format != MPV_FORMAT_NODE_MAP)
            continue;
        AudioDevice device;
        for (int k = 0; k < entry.u.list->num; ++k) {
            const mpv_node& value = entry.u.list->values[k];
            if (value.format != MPV_FORMAT_STRING)
                continue;
            const QByteArray key(entry.u.list->keys[k]);
            if (key == "name")
                device.name = QString::fromUtf8(value.u.string);
            else if (key == "description")
                device.description = QString::fromUtf8(value.u.string);
        }
        // The name is what identifies a device, so an entry without one is left out.
        if (!device.name.isEmpty())
            devices.append(device);
    }
    return devices;
}

// Set before the player starts; options a given library build does not know are skipped.
void setStartOptions(mpv_handle* h, MpvPlayerKind kind, const MpvOptions& extra)
{
    // "idle" keeps the player alive with no file, as it is right after creation and after a
    // "stop". "keep-open" holds a finished file open, so that the "eof-reached" observer can see
    // the end.
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"vo", "libmpv"},
        {"hwdec", "no"},
        // Hardware decoding, when asked for, copies frames back: no decoder interop is loaded into the renderer.
        {"gpu-hwdec-interop", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"audio-display", "no"},
        {"volume", "100"},
    };
    for (const auto& [name, value] : options)
        if (const int rc = mpv().set_option_string(h, name, value); rc < 0)
            qWarning().noquote() << "libmpv : option" << name << "refusée :" << mpv().error_string(rc);
    // Applied after the common options, so a later value wins: an audio player's "vo" goes from
    // "libmpv" to "null". The caller's extras come last and can override both.
    MpvOptions more;
    if (kind == MpvPlayerKind::audio)
        more = {{"vid", "no"}, {"vo", "null"}};
    more.insert(more.end(), extra.begin(), extra.end());
    for (const auto& [name, value] : more)
        if (const int rc = mpv().set_option_string(h, name.constData(), value.constData()); rc < 0)
            qWarning().noquote() << "libmpv : option" << name << "refusée :" << mpv().error_string(rc);
}

} // namespace

// Makes a started player, or returns null after undoing what was begun. The media engine must be
// initialised before the first use of mpv().
std::shared_ptr<MpvPlayer> makeMpvPlayer(MpvPlayerKind kind, const MpvOptions& options)
{
    try {
        initMediaEngine();
    } catch (const MediaEngineError&) {
        return nullptr;
    }
    // libmpv refuses to create a player unless the numeric locale is "C", so this has to come
    // before create().
    keepNumericLocale();
    mpv_handle* h = mpv().create();
    if (!h) {
        qWarning() << "libmpv : impossible de créer un lecteur";
        return nullptr;
    }
    // These must be set between create and initialize: some, such as "config", are read only while
    // the player starts.
    setStartOptions(h, kind, options);
    mpv().request_log_messages(h, "error");
    if (const int rc = mpv().initialize(h); rc < 0) {
        qWarning().noquote() << "libmpv : démarrage du lecteur impossible :" << mpv().error_string(rc);
        // A handle that failed to start still has to be destroyed here, since no MpvPlayer owns it
        // yet.
        mpv().terminate_destroy(h);
        return nullptr;
    }
    const bool audio = kind == MpvPlayerKind::audio;
    // An audio player needs no render context, so it counts as ready from the start, and it takes
    // its position from the speakers. The deleter defers destruction to the event loop, because
    // the last reference may be dropped by a listener while drainEvents is still running on this
    // object.
    return std::shared_ptr<MpvPlayer>(new MpvPlayer(h, audio, audio),
                                      [](MpvPlayer* player) { player->deleteLater(); });
}

MpvPlayer::MpvPlayer(mpv_handle* handle, bool renderReady, bool speakerClock)
    : m_handle(handle)
    , m_renderReady(renderReady)
    , m_speakerClock(speakerClock)
{
    m_speakerReads.setInterval(speakerReadMs);
    m_speakerReads.setTimerType(Qt::PreciseTimer);
    connect(&m_speakerReads, &QTimer::timeout, this, &MpvPlayer::readSpeakerPosition);
    mpv().observe_property(m_handle, observeEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv().observe_property(m_handle, observePosition, "time-pos", MPV_FORMAT_DOUBLE);
    mpv().observe_property(m_handle, observeDevices, "audio-device-list", MPV_FORMAT_NODE);
    mpv().observe_property(m_handle, observeDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv().observe_property(m_handle, observePause, "pause", MPV_FORMAT_FLAG);
    mpv().observe_property(m_handle, observeIdle, "idle-active", MPV_FORMAT_FLAG);
    mpv().observe_property(m_handle, observeBuffering, "paused-for-cache", MPV_FORMAT_FLAG);
    // Passes a raw pointer to this object, which the destructor must withdraw before the handle
    // goes.
    mpv().set_wakeup_callback(m_handle, &MpvPlayer::wakeUp, this);
}

MpvPlayer::~MpvPlayer()
{
    // No wake-up may reach this object once it starts going away.
    mpv().set_wakeup_callback(m_handle, nullptr, nullptr);
    // This class owns the handle; no member may use it after this call.
    mpv().terminate_destroy(m_handle);
}

void MpvPlayer::wakeUp(void* self)
{
    // Called on one of libmpv's threads.
    QMetaObject::invokeMethod(static_cast<MpvPlayer*>(self), &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

// Reads until the queue is empty, because one wake-up can stand for several events; a surplus call
// finds nothing and returns. An event and its data last only until the next wait_event, so
// whatever is kept is copied out. State is stored before its signal is emitted, so a listener that
// queries the player sees the new value.
void MpvPlayer::drainEvents()
{
    while (true) {
        mpv_event* event = mpv().wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* change = static_cast<mpv_event_property*>(event->data);
            if (event->reply_userdata == observeEof) {
                // An unavailable property arrives without the flag format and counts as "not at
                // the end".
                const bool reached = change->format == MPV_FORMAT_FLAG && *static_cast<int*>(change->data) != 0;
                if (reached != m_eof) {
                    m_eof = reached;
                    emit eofReachedChanged(reached);
                }
            } else if (event->reply_userdata == observePosition && change->format == MPV_FORMAT_DOUBLE) {
                // For an audio player that is playing, this value only prompts a read of the
                // speaker position and serves as its fallback. Otherwise it is the position
                // itself. An unavailable "time-pos" is ignored, so the last known position stays.
                m_timePos = *static_cast<double*>(change->data);
                if (m_speakerClock && m_playing) {
                    readSpeakerPosition();
                } else {
                    m_position = m_timePos;
                    emit positionChanged(m_position);
                }
            } else if (event->reply_userdata == observeDuration) {
                // Unavailable (format none) while no file is open.
                const double duration = change->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(change->data) : 0;
                if (duration != m_duration) {
                    m_duration = duration;
                    emit durationChanged(duration);
                }
            } else if (event->reply_userdata == observePause || event->reply_userdata == observeIdle) {
                // "playing" is derived from two properties: neither paused nor idle. When a file
                // starts unpaused, "idle-active" drops to 0 while "pause" is 0, so m_playing turns
                // true and is announced once. A pause event that leaves the result unchanged emits
                // only pausedChanged.
                const bool on = change->format == MPV_FORMAT_FLAG && *static_cast<int*>(change->data) != 0;
                if (event->reply_userdata == observePause && on != m_paused) {
                    m_paused = on;
                    emit pausedChanged(on);
                } else if (event->reply_userdata == observeIdle) {
                    m_idle = on;
                }
                if (const bool playing = !m_paused && !m_idle; playing != m_playing) {
                    m_playing = playing;
                    if (m_speakerClock && playing) {
                        m_speakerReads.start();
                    } else if (m_speakerClock) {
                        m_speakerReads.stop();
                        // Every read sent so far has a lower number than this, so its answer is
                        // dropped even if playback resumes before it arrives.
                        m_speakerFloor = m_nextReply;
                    }
                    emit playingChanged(playing);
                }
            } else if (event->reply_userdata == observeBuffering) {
                const bool on = change->format == MPV_FORMAT_FLAG && *static_cast<int*>(change->data) != 0;
                if (on != m_buffering) {
                    m_buffering = on;
                    emit bufferingChanged(on);
                }
            } else if (event->reply_userdata == observeDevices && change->format == MPV_FORMAT_NODE) {
                QList<AudioDevice> devices = devicesOf(*static_cast<mpv_node*>(change->data));
                // Compared first, so that listeners do not hear of a list that is the same as
                // before.
                if (devices != m_devices) {
                    m_devices = std::move(devices);
                    emit audioDevicesChanged();
                }
            }
            break;
        }
        case MPV_EVENT_SET_PROPERTY_REPLY:
            propertyWritten(event->reply_userdata, event->error);
            break;
        case MPV_EVENT_GET_PROPERTY_REPLY:
            speakerPositionRead(event->reply_userdata, event->error, event->data);
            break;
        case MPV_EVENT_START_FILE:
            // The later "file loaded" event carries no entry id, so the id is remembered here for
            // the comparison made there.
            m_startedEntry = static_cast<mpv_event_start_file*>(event->data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            // A file replaced before its own events were read loads no later than this one: only the entry
            // opened last ends the opening.
            if (m_opening && (m_openingEntry == 0 || m_startedEntry == m_openingEntry))
                fileOpened();
            // Emitted even for a file that has already been replaced, and after any held seek has
            // been sent.
            emit fileLoaded();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            // The awaited entry ended before it loaded, so the opening is over and its held seek
            // has no file to go to. With an unknown entry (0), the end cannot be matched and the
            // opening goes on.
            if (m_opening && end->playlist_entry_id == m_openingEntry && m_openingEntry != 0) {
                m_opening = false;
                m_seekOnLoad.reset();
            }
            // Without a render context a kept player's video output fails, and the next context opens the file
            // again: neither that failure nor a late one of the entry it replaced is the current file's.
            const bool current = m_openingEntry == 0 || end->playlist_entry_id == m_openingEntry;
            // Only a player that keeps playing without output treats this error as a lost output
            // rather than a bad file. With no context, the flag leaves the reopening to
            // renderContextReady. With a new context already there, the file is reopened here, for
            // the current entry only.
            if (end->reason == MPV_END_FILE_REASON_ERROR && m_keepPlaying && end->error == MPV_ERROR_VO_INIT_FAILED) {
                // The context it was bound to went while it started: open it again with the next one.
                if (!m_renderReady)
                    m_outputLost = true;
                else if (current && !m_current.isEmpty())
                    QMetaObject::invokeMethod(this, [this, at = m_position, paused = m_paused] {
                        // Queued so that the reopening runs after this event has been handled;
                        // position and pause state were captured when the failure was seen.
                        open(m_current, !paused);
                        // open() has just marked the file as opening, so this seek is held and
                        // sent once the file has loaded.
                        seek(at);
                    }, Qt::QueuedConnection);
            } else if (end->reason == MPV_END_FILE_REASON_ERROR && !m_outputLost && current) {
                // Ends for other reasons, such as "stop" or a replacement, are not failures and
                // pass silently.
                const QString message = QString::fromUtf8(mpv().error_string(end->error));
                qWarning().noquote() << "libmpv : lecture impossible :" << message;
                emit openFailed(message);
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* log = static_cast<mpv_event_log_message*>(event->data);
            qWarning().noquote() << "libmpv :" << log->prefix << QString::fromUtf8(log->text).trimmed();
            break;
        }
        default:
            break;
        }
    }
}

// Called when a render context exists again. A file asked for in the meantime takes precedence
// over the one that lost its output; the lost mark is cleared either way by the exchange.
void MpvPlayer::renderContextReady()
{
    m_renderReady = true;
    if (std::exchange(m_outputLost, false) && !m_pending && !m_current.isEmpty()) {
        const double at = m_position;
        open(m_current, !m_paused);
        // Held until the reopened file has loaded, then sent, so playback returns to where it was.
        seek(at);
        return;
    }
    if (m_pending) {
        // Copied and cleared before loading, so the request is served once. An empty path here is
        // a waiting stop.
        const QString path = *m_pending;
        m_pending.reset();
        load(path);
    }
}

// Called when the render context goes away. A player that keeps playing is only marked, to be
// reopened with the next context; any other is stopped and its file put aside for
// renderContextReady.
void MpvPlayer::renderContextLost()
{
    m_renderReady = false;
    if (m_keepPlaying) {
        m_outputLost = true;
        return;
    }
    const QString current = m_current;
    // Goes to load() directly because open() would also overwrite m_current.
    load(QString());
    // A request already waiting is newer than the current file's reload and must not be replaced
    // by it.
    if (!m_pending && !current.isEmpty())
        m_pending = current;
}

void MpvPlayer::openAddress(const QString& address, bool start)
{
    openAs(address, start, true);
}

void MpvPlayer::open(const QString& path, bool start)
{
    openAs(path, start, false);
}

// Common path of open and openAddress. The state of the previous opening is cleared before the new
// load, so that its held seek and entry id cannot apply to the new file.
void MpvPlayer::openAs(const QString& path, bool start, bool address)
{
    // Read later by load(), possibly only when a render context arrives, hence a member.
    m_currentIsAddress = address;
    // While this is true, seeks are held. It stays true while the file waits for a render context,
    // and an empty path, being a stop, opens nothing.
    m_opening = !path.isEmpty();
    m_openingEntry = 0;
    m_seekOnLoad.reset();
    // Pausing carries over to the next file, so it is set before the file is loaded.
    if (!path.isEmpty())
        setPaused(!start);
    m_current = path;
    if (!m_renderReady) {
        // Only the last request is kept: opening A, then B, then an empty path before a context
        // exists ends in a plain "stop".
        m_pending = path;
        return;
    }
    load(path);
}

void MpvPlayer::load(const QString& path)
{
    if (path.isEmpty()) {
        const char* command[] = {"stop", nullptr};
        mpv().command(m_handle, command);
        return;
    }
    // A path is made absolute, so that nothing in the name can read as a protocol ("x://...") to the player.
    const QByteArray file = m_currentIsAddress ? path.toUtf8() : QFileInfo(path).absoluteFilePath().toUtf8();
    // The argument list must end with a null pointer, and "file" must outlive the call, since only
    // its pointer is stored here.
    const char* command[] = {"loadfile", file.constData(), "replace", nullptr};
    // Catches a command refused outright, and openFailed is then emitted before open() returns. A
    // file that proves missing or unreadable is reported later through the "end file" event.
    if (const int rc = mpv().command(m_handle, command); rc < 0) {
        m_opening = false;
        m_seekOnLoad.reset();
        qWarning().noquote() << "libmpv : ouverture impossible :" << mpv().error_string(rc);
        emit openFailed(QString::fromUtf8(mpv().error_string(rc)));
        return;
    }
    // The new file is the playlist's last entry ("replace" may keep the one it replaces before it a while).
    std::int64_t count = 0;
    // Finds the new entry's id so that late events of the replaced file can be told apart. With
    // two entries in the playlist, "playlist/1/id" is read. If either read fails, the id stays 0,
    // which drainEvents takes as "unknown".
    std::int64_t entry = 0;
    m_openingEntry = 0;
    if (mpv().get_property(m_handle, "playlist-count", MPV_FORMAT_INT64, &count) >= 0 && count > 0) {
        const QByteArray id = "playlist/" + QByteArray::number(count - 1) + "/id";
        if (mpv().get_property(m_handle, id.constData(), MPV_FORMAT_INT64, &entry) >= 0)
            m_openingEntry = entry;
    }
}

// Ends the opening before sending the held seek. The exchange empties the held value, so it is
// sent once.
void MpvPlayer::fileOpened()
{
    m_opening = false;
    if (const std::optional<double> seconds = std::exchange(m_seekOnLoad, std::nullopt))
        seekNow(*seconds);
}

// A refusal is only logged, because these are settings the player can go on without.
void MpvPlayer::setText(const char* name, const QString& value)
{
    if (const int rc = mpv().set_property_string(m_handle, name, value.toUtf8().constData()); rc < 0)
        qWarning().noquote() << "libmpv :" << name << "=" << value << "refusé :" << mpv().error_string(rc);
}

void MpvPlayer::setVolume(double volume)
{
    // Out-of-range volumes are pulled to the nearest bound: 130 becomes 100.
    double value = std::clamp(volume, 0.0, 100.0);
    mpv().set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MpvPlayer::setSpeed(double speed)
{
    // A speed of 0 becomes 0.01, the lowest libmpv accepts; setPaused is the way to stop the
    // playback.
    double value = std::clamp(speed, 0.01, 100.0);
    if (const int rc = mpv().set_property(m_handle, "speed", MPV_FORMAT_DOUBLE, &value); rc < 0)
        qWarning().noquote() << "libmpv : vitesse refusée :" << mpv().error_string(rc);
}

// Does not touch m_paused. The cached state and pausedChanged follow when libmpv reports the
// change of "pause".
void MpvPlayer::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    if (const int rc = mpv().set_property(m_handle, "pause", MPV_FORMAT_FLAG, &flag); rc < 0)
        qWarning().noquote() << "libmpv : pause refusée :" << mpv().error_string(rc);
}

// A seek sent before the file is loaded would be refused, so it is held. Only the latest is kept:
// 10 then 20 during an opening leads to one seek to 20.
void MpvPlayer::seek(double seconds)
{
    if (m_opening) {
        m_seekOnLoad = seconds;
        return;
    }
    seekNow(seconds);
}

// Asks for "audio-pts" without blocking this thread; the answer comes back through drainEvents to
// speakerPositionRead. Only a request that was accepted is registered, as a refused one will get
// no answer.
void MpvPlayer::readSpeakerPosition()
{
    const std::uint64_t reply = m_nextReply++;
    if (mpv().get_property_async(m_handle, reply, "audio-pts", MPV_FORMAT_DOUBLE) >= 0)
        m_positionReads.insert(reply);
}

void MpvPlayer::speakerPositionRead(std::uint64_t reply, int error, const void* property)
{
    // The number is removed first, so that dropped answers do not pile up in the set. Answers from
    // before a seek or a pause fall below the floor.
    if (!m_positionReads.remove(reply) || reply < m_speakerFloor || !m_playing)
        return;
    // A read answered after a later one is dropped too.
    m_speakerFloor = reply + 1;
    const auto* read = static_cast<const mpv_event_property*>(property);
    const bool known = error >= 0 && read && read->format == MPV_FORMAT_DOUBLE;
    // The speaker position can be unavailable; the last "time-pos" then stands in, so the position
    // still moves.
    m_position = known ? *static_cast<const double*>(read->data) : m_timePos;
    emit positionChanged(m_position);
}

void MpvPlayer::seekNow(double seconds)
{
    // Reads already in flight would report the place before the seek and make the position jump
    // back, so their answers are ruled out.
    m_speakerFloor = m_nextReply;
    // Fixed notation with three decimals, free of exponents and of the locale's decimal comma:
    // 12.3456 becomes "12.346".
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* command[] = {"seek", target.constData(), "absolute", nullptr};
    if (const int rc = mpv().command(m_handle, command); rc < 0)
        qWarning().noquote() << "libmpv : déplacement impossible :" << mpv().error_string(rc);
}

void MpvPlayer::setLoop(bool loop)
{
    setText("loop-file", loop ? QStringLiteral("inf") : QStringLiteral("no"));
}

void MpvPlayer::setHardwareDecoding(bool on)
{
    // The "copy" mode brings decoded frames back to ordinary memory, in keeping with the start
    // options, which load no decoder interop.
    setText("hwdec", on ? QStringLiteral("auto-copy-safe") : QStringLiteral("no"));
}

void MpvPlayer::setFit(Fit fit)
{
    // Two properties give three fits. Fill drops the aspect ratio; cover keeps it and crops the
    // overflow with "panscan" at 1.0; any other fit keeps it with "panscan" at 0.0 and shows the
    // whole picture. Both are written each time, so nothing of the previous fit remains.
    setText("keepaspect", fit == Fit::fill ? QStringLiteral("no") : QStringLiteral("yes"));
    setText("panscan", fit == Fit::cover ? QStringLiteral("1.0") : QStringLiteral("0.0"));
}

void MpvPlayer::setLowFilterQuality(bool low)
{
    // The three cover enlarging, shrinking and the colour planes, and are changed together.
    setText("scale", low ? QStringLiteral("bilinear") : QStringLiteral("bicubic_fast"));
    setText("dscale", low ? QStringLiteral("bilinear") : QStringLiteral("bicubic_fast"));
    setText("cscale", low ? QStringLiteral("bilinear") : QStringLiteral("bicubic_fast"));
}

void MpvPlayer::setBackground(const QString& argb)
{
    setText("background", argb);
}

QMetaObject::Connection MpvPlayer::onAudioDevicesChanged(QObject* context, std::function<void()> listener)
{
    return connect(this, &MpvPlayer::audioDevicesChanged, context, std::move(listener));
}

// Keeps at most one write per property in flight, with one value waiting behind it. If A is in
// flight and B then C are asked for, C overwrites B and only C is sent once A is answered. The
// listeners of B and C are then both told the outcome of C.
void MpvPlayer::setAudioProperty(const QString& name, const QString& value, Written written)
{
    PropertyWrites& writes = m_writes[name];
    writes.waiting = value;
    if (written)
        writes.waitingListeners.push_back(std::move(written));
    if (!writes.inFlight)
        sendProperty(name, writes);
}

// Sends the waiting value, which must be present as it is dereferenced unchecked, and moves its
// listeners along with it. Listeners added from now on belong to the next value.
void MpvPlayer::sendProperty(const QString& name, PropertyWrites& writes)
{
    const QByteArray value = writes.waiting->toUtf8();
    writes.waiting.reset();
    writes.inFlightListeners = std::exchange(writes.waitingListeners, {});
    const std::uint64_t reply = m_nextReply++;
    const char* text = value.constData();
    // For the string format libmpv expects the address of a char pointer, hence "&text". It copies
    // the value, so the local bytes need not outlive the call.
    if (const int rc = mpv().set_property_async(m_handle, reply, name.toUtf8().constData(), MPV_FORMAT_STRING, &text);
        rc < 0) {
        // No reply will come for a refused request, so the listeners are told at once. inFlight
        // stays 0, which lets the next write go out.
        const QString error = QString::fromUtf8(mpv().error_string(rc));
        for (const Written& listener : std::exchange(writes.inFlightListeners, {}))
            listener(error);
        return;
    }
    // A non-zero number marks the property as busy; the table leads from the reply back to its
    // name.
    writes.inFlight = reply;
    m_replies.insert(reply, name);
}

void MpvPlayer::propertyWritten(std::uint64_t reply, int error)
{
    // take() also removes the entry and gives an empty name for an unknown reply, which the check
    // below turns away.
    const QString name = m_replies.take(reply);
    const auto found = m_writes.find(name);
    if (name.isEmpty() || found == m_writes.end() || found->inFlight != reply)
        return;
    // Cleared before sending the waiting value, because sendProperty stores the new number here.
    found->inFlight = 0;
    const std::vector<Written> listeners = std::exchange(found->inFlightListeners, {});
    if (found->waiting)
        sendProperty(name, *found);
    // An empty optional tells the listener that the write succeeded.
    const std::optional<QString> failure =
        error < 0 ? std::optional<QString>(QString::fromUtf8(mpv().error_string(error))) : std::nullopt;
    // Last: a listener may write again, which may change the table.
    for (const Written& listener : listeners)
        listener(failure);
}

QString MpvPlayer::property(const QString& name) const
{
    // Blocks until the player answers. The string belongs to the caller and must be released with
    // libmpv's own free, not the C library's. Null, for an unavailable property, becomes an empty
    // string.
    char* value = mpv().get_property_string(m_handle, name.toUtf8().constData());
    if (!value)
        return {};
    const QString text = QString::fromUtf8(value);
    mpv().free(value);
    return text;
}

double MpvPlayer::doubleProperty(const QString& name, double fallback) const
{
    double value = fallback;
    // The fallback is returned when the property is unavailable or cannot be read as a number.
    if (mpv().get_property(m_handle, name.toUtf8().constData(), MPV_FORMAT_DOUBLE, &value) < 0)
        return fallback;
    return value;
}

} // namespace sorel::app

#include "moc_mpv_player.cpp"
