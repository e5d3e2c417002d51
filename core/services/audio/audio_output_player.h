// What the audio output service needs of a media player: its list of sound devices with the changes of that
// list, and writing one of its properties as text without blocking. A player is gone once its last owner lets
// go of it; the service holds players only weakly.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace sorel {

// One sound output device as the player library names it ("auto" is the system default).
struct AudioDevice {
    QString name;
    QString description;
    bool operator==(const AudioDevice&) const = default;
};

class AudioOutputPlayer {
public:
    virtual ~AudioOutputPlayer() = default;

    // The devices the library lists now (empty before its first report).
    virtual QList<AudioDevice> audioDevices() const = 0;
    // Calls `listener` on `context`'s thread after each new list, until the connection or `context` goes.
    virtual QMetaObject::Connection onAudioDevicesChanged(QObject* context, std::function<void()> listener) = 0;
    // Called once the player took a value (no error) or refused it (the library's message); never after the
    // player is gone.
    using Written = std::function<void(const std::optional<QString>& error)>;
    // Sets a property without waiting for the player; `written` follows on this thread, later or at once. Of two
    // writes of one property the later always wins.
    virtual void setAudioProperty(const QString& name, const QString& value, Written written = {}) = 0;
};

} // namespace sorel
