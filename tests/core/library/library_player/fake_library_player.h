// A recorded stand-in for the media engine's library player: the calls made to it, and events reported by hand.
#pragma once

#include "core/services/media/library_player.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorel::test {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// Records the calls and lets the test report events as the engine would.
class FakeLibraryPlayer : public LibraryPlayer {
public:
    // The call lists grow in call order and are not emptied by this class, so a test that wants
    // only later calls clears them or compares sizes.
    std::vector<QString> opened;
    std::vector<std::chrono::milliseconds> seeks;
    std::vector<double> volumes;
    std::vector<double> rates;
    // Empty until setLoopFile is first called, which tells "never set" apart from "set to false".
    std::optional<bool> loop;
    int stops = 0;
    bool isPlaying = false;
    bool isCompleted = false;
    microseconds at{0};
    std::optional<QString> timePosText;

    void open(const QString& path, bool) override { opened.push_back(path); }
    // Reports before returning, so the playing listener has already run when the caller's play()
    // or pause() comes back.
    void play() override { reportPlaying(true); }
    void pause() override { reportPlaying(false); }
    // Only counts the call: isPlaying and the position stay as they were, and no listener runs.
    void stop() override { ++stops; }
    void seek(std::chrono::milliseconds position) override { seeks.push_back(position); }
    microseconds duration() const override { return 0us; }
    void setVolume(double volume) override { volumes.push_back(volume); }
    void setRate(double rate) override { rates.push_back(rate); }
    void setLoopFile(bool on) override { loop = on; }
    bool playing() const override { return isPlaying; }
    bool buffering() const override { return false; }
    bool completed() const override { return isCompleted; }
    microseconds position() const override { return at; }
    std::optional<QString> timePos() const override { return timePosText; }

    // The context object is ignored and one listener is kept per event, so a second registration
    // replaces the first. The returned connection is empty: disconnecting it leaves the listener
    // in place.
    QMetaObject::Connection onPosition(QObject*, std::function<void(microseconds)> l) override
    {
        positionListener = std::move(l);
        return {};
    }
    QMetaObject::Connection onCompleted(QObject*, std::function<void(bool)> l) override
    {
        completedListener = std::move(l);
        return {};
    }
    QMetaObject::Connection onDuration(QObject*, std::function<void(microseconds)> l) override
    {
        durationListener = std::move(l);
        return {};
    }
    QMetaObject::Connection onPlaying(QObject*, std::function<void(bool)> l) override
    {
        playingListener = std::move(l);
        return {};
    }
    QMetaObject::Connection onBuffering(QObject*, std::function<void(bool)>) override { return {}; }
    QMetaObject::Connection onError(QObject*, std::function<void(QString)> l) override
    {
        errorListener = std::move(l);
        return {};
    }
    QList<AudioDevice> audioDevices() const override { return {}; }
    QMetaObject::Connection onAudioDevicesChanged(QObject*, std::function<void()>) override { return {}; }
    void setAudioProperty(const QString&, const QString&, Written) override {}

    // Stores the position first, so that a listener calling position() reads the value being
    // reported. A position listener must be registered, since calling an empty std::function
    // throws.
    void reportPosition(microseconds position)
    {
        at = position;
        positionListener(position);
    }
    void reportPlaying(bool on)
    {
        isPlaying = on;
        // play() and pause() can come before anyone listens, so an empty listener is skipped here.
        if (playingListener)
            playingListener(on);
    }
    // Sets both flags before the listener runs. The playing listener is not called, and
    // isCompleted stays true afterwards, also when the next file opens.
    void reportEnd()
    {
        isCompleted = true;
        isPlaying = false;
        completedListener(true);
    }

    std::function<void(microseconds)> positionListener;
    std::function<void(bool)> completedListener;
    std::function<void(microseconds)> durationListener;
    std::function<void(bool)> playingListener;
    std::function<void(QString)> errorListener;
};

} // namespace sorel::test
