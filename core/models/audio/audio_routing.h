// The channel routing of the main audio output: which channel of the program's sound each output channel of the
// sound card plays, or a mono mix on every output. An immutable value; its JSON form is {"map": [...], "mono": b}
// inside "sortie_audio.json", and libmpv receives it as a "format" audio filter.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorel {

class AudioRouting {
public:
    // The direct routing of two channels.
    AudioRouting();
    // `map` as given; callers pass a permutation of 0 to its length minus 1 (fromJson and resized make sure).
    AudioRouting(std::vector<int> map, bool mono);

    // Entry o is the zero-based program channel that output o plays.
    const std::vector<int>& map() const { return map_; }
    bool mono() const { return mono_; }
    int channels() const { return int(map_.size()); }

    // 0, 1, ..., n-1, mono off.
    static AudioRouting identity(int channels);
    // n-1, n-2, ..., 0 (outputs in reverse order), mono off.
    static AudioRouting swapped(int channels);
    // The direct map of `channels` with mono on.
    static AudioRouting monoMix(int channels);

    // Mono off and every output plays its own channel.
    bool isIdentity() const;
    // To another channel count: outputs keep their channel when it still exists, others and new outputs play
    // their own; a result that is no permutation becomes the direct routing. Mono is carried over.
    AudioRouting resized(int channels) const;
    // Output `output` now plays `channel`; the output that played it takes the channel `output` had. Mono off.
    AudioRouting route(int channel, int output) const;
    AudioRouting withMono(bool mono) const;

    // libmpv's "af" value: "format=channels=mono" when mono, none when direct, else the layout of the count
    // relabelled ("format=channels=fl-fr:out-channels=fr-fl" for the map 1, 0).
    std::optional<QString> afFilter() const;

    Json toJson() const;
    // At most the first 8 entries of "map"; an entry that is no number counts as -1; a map that is not a
    // permutation becomes the direct routing of its length (2 when empty). Mono only for the literal true.
    static AudioRouting fromJson(const Json& value);

    bool operator==(const AudioRouting&) const = default;

private:
    std::vector<int> map_;
    bool mono_ = false;
};

// libmpv's channel layout of 1 to 8 channels: "mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1".
QString channelLayoutName(int channels);

} // namespace sorel
