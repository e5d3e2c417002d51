// What the media library's audio and video players need of the media engine beyond a sound player: volume,
// speed, looping of the open file, the playing, buffering and error events, and the engine's own "time-pos".
//
// The core only asks; the application installs the engine's players once at start (installLibraryPlayers). A
// process without them (tests of the core, a program without the media engine) plays nothing in the library.
#pragma once

#include "core/services/media/media_player.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class LibraryPlayer : public MediaPlayer {
public:
    // 0 to 100.
    virtual void setVolume(double volume) = 0;
    // The playback speed factor (1 is normal).
    virtual void setRate(double rate) = 0;
    // Loops the open file without end, or plays it once.
    virtual void setLoopFile(bool loop) = 0;

    // Playing: a file is open and not paused.
    virtual bool playing() const = 0;
    // Waiting for data while playing.
    virtual bool buffering() const = 0;
    // The end of the open file is reached.
    virtual bool completed() const = 0;
    // The last position the player reported.
    virtual std::chrono::microseconds position() const = 0;
    // The engine's "time-pos" property as text; none when it has no value.
    virtual std::optional<QString> timePos() const = 0;

    // Each listener is called on `context`'s thread until its connection or `context` goes.
    virtual QMetaObject::Connection onPlaying(QObject* context, std::function<void(bool)> listener) = 0;
    virtual QMetaObject::Connection onBuffering(QObject* context, std::function<void(bool)> listener) = 0;
    // A file that could not be played, with the engine's message.
    virtual QMetaObject::Connection onError(QObject* context, std::function<void(QString)> listener) = 0;

    // What a video surface of the application draws this player from; none for an audio player.
    virtual QObject* videoOutput() const { return nullptr; }
};

// audio: no picture at all; video: drawn by a video surface of the application (videoOutput).
enum class LibraryPlayerKind { audio, video };

using MakeLibraryPlayer = std::function<std::shared_ptr<LibraryPlayer>(LibraryPlayerKind)>;

// Installed once by the application before a profile opens.
void installLibraryPlayers(MakeLibraryPlayer make);
// What was installed; an empty function when nothing was.
MakeLibraryPlayer installedLibraryPlayers();

} // namespace sorel
