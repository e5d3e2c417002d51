// Where and how every player of the program sounds, machine-wide: the main output (the congregation's speakers),
// the operator's inspector output (headphones, for pre-listening) and the sound joined to the NDI streams.
// An immutable value kept in "sortie_audio.json" (folder "sortie_audio" of the data folder), with the libmpv
// property values derived from it. Two values are equal exactly when their compact JSON texts are.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/audio/audio_routing.h"

#include <QString>

#include <optional>

namespace sorel {

// The fields `copyWith` changes; a device is an optional of an optional, so that "set to none" differs from
// "leave as it is".
struct AudioOutputChanges {
    std::optional<int> channels{};
    std::optional<std::optional<QString>> mainDevice{};
    std::optional<QString> mainDeviceLabel{};
    std::optional<double> mainDb{};
    std::optional<int> mainDelayMs{};
    std::optional<AudioRouting> routing{};
    std::optional<std::optional<QString>> inspectorDevice{};
    std::optional<QString> inspectorDeviceLabel{};
    std::optional<double> inspectorDb{};
    std::optional<bool> ndiEnabled{};
    std::optional<double> ndiDb{};
    std::optional<int> ndiDelayMs{};
};

class AudioOutputSettings {
public:
    static constexpr int minChannels = 1;
    static constexpr int maxChannels = 8;
    static constexpr double minDb = -60;
    static constexpr double maxDb = 6;
    static constexpr int maxDelayMs = 5000;

    int channels() const { return channels_; }
    // libmpv's device name; none (or "auto") is the system default.
    const std::optional<QString>& mainDevice() const { return mainDevice_; }
    // The device's description when it was chosen, shown while it is missing.
    const QString& mainDeviceLabel() const { return mainDeviceLabel_; }
    double mainDb() const { return mainDb_; }
    int mainDelayMs() const { return mainDelayMs_; }
    // The stored routing fitted to `channels`, or the direct routing when none is stored.
    AudioRouting routing() const;
    // None: the inspector sounds on the main output's device.
    const std::optional<QString>& inspectorDevice() const { return inspectorDevice_; }
    const QString& inspectorDeviceLabel() const { return inspectorDeviceLabel_; }
    double inspectorDb() const { return inspectorDb_; }
    bool ndiEnabled() const { return ndiEnabled_; }
    double ndiDb() const { return ndiDb_; }
    int ndiDelayMs() const { return ndiDelayMs_; }

    // Clamps channels to 1..8, levels to -60..6 dB and delays to 0..5000 ms, and always stores a routing: the
    // given one, else the current `routing()`, fitted to the new channel count.
    AudioOutputSettings copyWith(const AudioOutputChanges& changes) const;

    // libmpv's "audio-channels" for a main (false) or inspector (true) player; none leaves the player's choice.
    std::optional<QString> audioChannels(bool inspector) const;
    // libmpv's "af" for such a player; none is no filter.
    std::optional<QString> afChain(bool inspector) const;
    // The inspector plays on the main output's device.
    bool inspectorOnMain() const;

    // The object of "sortie_audio.json", keys in their fixed order, levels written as reals, null devices.
    Json toJson() const;
    // Reads that object tolerantly (missing or null members take their defaults, numbers are clamped); a text
    // where a number is expected, or a number where a device or label is, throws JsonReadError.
    static AudioOutputSettings fromJson(const Json& value);

    bool operator==(const AudioOutputSettings& other) const;

private:
    int channels_ = 2;
    std::optional<QString> mainDevice_;
    QString mainDeviceLabel_;
    double mainDb_ = 0;
    int mainDelayMs_ = 0;
    std::optional<AudioRouting> routing_;
    std::optional<QString> inspectorDevice_;
    QString inspectorDeviceLabel_;
    double inspectorDb_ = 0;
    bool ndiEnabled_ = false;
    double ndiDb_ = 0;
    int ndiDelayMs_ = 0;
};

// Hash of the compact JSON text, consistent with equality.
size_t qHash(const AudioOutputSettings& settings, size_t seed = 0);

// The linear gain of a level: 0 at -60 dB or below, else 10^(db/20).
double gainForDb(double db);
// libmpv's "replaygain-fallback" text of a level: "-150" at -60 dB or below, else the level rounded to one
// decimal (halves away from zero), without decimals when whole: -6 → "-6", -3.25 → "-3.3".
QString replayGainValue(double db);

} // namespace sorel
