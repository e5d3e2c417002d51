// What players of sound files need of the media engine: open a file with or without starting, play, pause,
// stop, seek to an absolute time, and hear the position, the end of the file and the duration. The media engine's
// own player implements it (app/services/media/mpv_media_player.h); it is also a player the audio output service
// can route (applyAudioOutput).
#pragma once

#include "core/services/audio/audio_output_player.h"

#include <QMetaObject>
#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace sorel {

class MediaPlayer : public AudioOutputPlayer {
public:
    // Opens a local file, replacing what the player had; starts playing at once when `start`, else stays paused
    // at its beginning.
    virtual void open(const QString& path, bool start) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Unloads the file.
    virtual void stop() = 0;
    // To `position` from the start of the file.
    virtual void seek(std::chrono::milliseconds position) = 0;
    // The open file's duration, zero until known.
    virtual std::chrono::microseconds duration() const = 0;

    // Each listener is called on `context`'s thread until its connection or `context` goes.
    // The playing position, many times a second.
    virtual QMetaObject::Connection onPosition(QObject* context, std::function<void(std::chrono::microseconds)> listener) = 0;
    // True when the end of the file is reached, false when it is left (a seek back, another file).
    virtual QMetaObject::Connection onCompleted(QObject* context, std::function<void(bool)> listener) = 0;
    // The duration of the open file, once known.
    virtual QMetaObject::Connection onDuration(QObject* context, std::function<void(std::chrono::microseconds)> listener) = 0;
};

} // namespace sorel
