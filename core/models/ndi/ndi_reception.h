// What this computer receives over NDI: the stored choice (reception allowed, the source), the state the
// reception controller publishes (that choice and whether the outputs show the received feed), and the small
// pure rules its views need: short source names, the picture's aspect and the status line of the chosen source.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace sorel {

enum class NdiReceiveState { off, waiting, receiving };

// The runner's reception statistics.
struct NdiReceiveStatus {
    NdiReceiveState state = NdiReceiveState::off;
    int width = 0;
    int height = 0;
    int rateN = 0;
    int rateD = 1;
    bool audio = false;
    // Raised each time the runner stops serving the picture as a shared GPU texture: acquire again.
    int fallbackCount = 0;
    double aspect = 0;
    bool operator==(const NdiReceiveStatus&) const = default;

    // The record of the runner's eight status numbers.
    static NdiReceiveStatus fromRunner(const std::array<std::int32_t, 8>& values);
};

// "reception_ndi.json" of the profile's projection folder.
struct NdiReceiveSettings {
    bool enabled = false;
    // The full NDI name ("MACHINE (Stream)"); none when no source is chosen.
    std::optional<QString> source;

    bool operator==(const NdiReceiveSettings&) const = default;

    NdiReceiveSettings withEnabled(bool on) const;
    NdiReceiveSettings withSource(const std::optional<QString>& name) const;

    Json toJson() const;
    // Anything but an object gives the defaults; "enabled" counts only as the boolean true, "source" only as a
    // text that is not empty.
    static NdiReceiveSettings fromJson(const Json& value);
};

// The reception controller's state. `remote` is never stored: every start shows this machine.
struct NdiReceiveView {
    NdiReceiveSettings settings;
    bool remote = false;

    // The outputs show the received feed.
    bool active() const { return remote && receives(); }
    // Reception is allowed and a source is chosen.
    bool receives() const { return settings.enabled && settings.source.has_value(); }
    bool operator==(const NdiReceiveView&) const = default;
};

// The machine part of an NDI name ("STUDIO" of "STUDIO (Output 1)"); the whole name without " (" after its
// first character.
QString ndiMachineName(const QString& name);
// The stream part for a source of the computer named `hostName` (compared upper-cased), else the machine part.
QString ndiShortName(const QString& name, const QString& hostName);
// The same with this computer's host name, read once.
QString ndiShortName(const QString& name);

// Width over height of the received picture: the runner's aspect when above 0, else the size's ratio when both
// sides are at least 1, else 16 / 9.
double ndiPictureAspect(const NdiReceiveStatus& status);
// The chosen source's status line in the interface language ("Connecté · 1920 × 1080 · 29.97 i/s · son reçu").
QString ndiReceiveStatusLabel(const NdiReceiveStatus& status);

} // namespace sorel
