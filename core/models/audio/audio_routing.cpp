/*
 * Keeps a map from output to program channel, plus a mono switch, and turns them into a filter
 * text or JSON. Operations return a new routing and leave the current one untouched. The map must
 * be a permutation, so that no channel is lost or doubled. The resizing and reading functions
 * check this and fall back to the direct map, while the constructor stores what it gets.
 */
#include "core/models/audio/audio_routing.h"

#include "core/json/json.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace sorel {
namespace {

constexpr int maxChannels = 8;

// Entries in range and without repeats, as many as there are places, must cover every channel. An
// empty map is refused.
bool isPermutation(const std::vector<int>& map)
{
    if (map.empty())
        return false;
    std::vector<bool> seen(map.size(), false);
    for (const int entry : map) {
        if (entry < 0 || entry >= int(map.size()) || seen[std::size_t(entry)])
            return false;
        seen[std::size_t(entry)] = true;
    }
    return true;
}

// The speaker names of a layout of 1 to 8 channels, in order.
QStringList speakerNames(int channels)
{
    // Entry n - 1 describes n channels. The order matters because afFilter pairs these names with
    // channels by position.
    static const std::array<QStringList, maxChannels> names{
        QStringList{"fc"},
        QStringList{"fl", "fr"},
        QStringList{"fl", "fr", "fc"},
        QStringList{"fl", "fr", "bl", "br"},
        QStringList{"fl", "fr", "fc", "bl", "br"},
        QStringList{"fl", "fr", "fc", "lfe", "bl", "br"},
        QStringList{"fl", "fr", "fc", "lfe", "bc", "sl", "sr"},
        QStringList{"fl", "fr", "fc", "lfe", "bl", "br", "sl", "sr"},
    };
    return names[std::size_t(std::clamp(channels, 1, maxChannels) - 1)];
}

} // namespace

AudioRouting::AudioRouting()
    : map_{0, 1}
{
}

AudioRouting::AudioRouting(std::vector<int> map, bool mono)
    : map_(std::move(map))
    , mono_(mono)
{
}

AudioRouting AudioRouting::identity(int channels)
{
    // A count of zero or less still gives one channel, so the map is never empty.
    std::vector<int> map(std::size_t(std::max(channels, 1)));
    for (std::size_t o = 0; o < map.size(); ++o)
        map[o] = int(o);
    return {std::move(map), false};
}

AudioRouting AudioRouting::swapped(int channels)
{
    std::vector<int> map = identity(channels).map();
    std::reverse(map.begin(), map.end());
    return {std::move(map), false};
}

AudioRouting AudioRouting::monoMix(int channels)
{
    return identity(channels).withMono(true);
}

bool AudioRouting::isIdentity() const
{
    if (mono_)
        return false;
    for (std::size_t o = 0; o < map_.size(); ++o)
        if (map_[o] != int(o))
            return false;
    return true;
}

AudioRouting AudioRouting::resized(int channels) const
{
    // The same count returns the map as it is, without checking it.
    if (channels == this->channels())
        return *this;
    std::vector<int> map(std::size_t(std::max(channels, 1)));
    for (std::size_t o = 0; o < map.size(); ++o) {
        const bool kept = o < map_.size() && map_[o] < channels;
        map[o] = kept ? map_[o] : int(o);
    }
    // Shrinking can create duplicates: 2, 0, 1 cut to two channels gives 0, 0, because output 0
    // loses channel 2 and takes its own while output 1 keeps 0. The direct map replaces it. For 1,
    // 0 grown to four, the result is 1, 0, 2, 3.
    if (!isPermutation(map))
        return identity(channels).withMono(mono_);
    return {std::move(map), mono_};
}

AudioRouting AudioRouting::route(int channel, int output) const
{
    std::vector<int> map = map_;
    const auto found = std::find(map.begin(), map.end(), channel);
    // An unknown channel or output leaves the map unchanged, yet mono is still switched off.
    if (found == map.end() || output < 0 || output >= int(map.size()))
        return {std::move(map), false};
    *found = map[std::size_t(output)];
    // Comes after the other output has taken the old channel, which would otherwise be lost.
    // Sending channel 2 to output 0 in 0, 1, 2 gives 2, 1, 0.
    map[std::size_t(output)] = channel;
    return {std::move(map), false};
}

AudioRouting AudioRouting::withMono(bool mono) const
{
    // The map is kept under mono, so switching mono off brings the earlier routing back.
    return {map_, mono};
}

std::optional<QString> AudioRouting::afFilter() const
{
    // Mono is tested first and hides the map, whatever it holds.
    if (mono_)
        return QStringLiteral("format=channels=mono");
    if (isIdentity())
        return std::nullopt;
    const QStringList names = speakerNames(channels());
    QStringList out = names;
    // Inverts the map: the channel that output o plays is renamed to the speaker of output o. For
    // 2, 0, 1 the names fl-fr-fc become fr-fc-fl. The entries index `out` directly, so this needs
    // a permutation of at most eight channels.
    for (std::size_t o = 0; o < map_.size() && o < std::size_t(names.size()); ++o)
        out[map_[o]] = names[qsizetype(o)];
    return QStringLiteral("format=channels=%1:out-channels=%2").arg(names.join(u'-'), out.join(u'-'));
}

Json AudioRouting::toJson() const
{
    Json map = Json::array();
    for (const int entry : map_)
        map.push_back(entry);
    Json value = Json::object();
    value["map"] = std::move(map);
    value["mono"] = mono_;
    return value;
}

AudioRouting AudioRouting::fromJson(const Json& value)
{
    std::vector<int> map;
    bool mono = false;
    if (value.is_object()) {
        const auto entries = value.find("map");
        if (entries != value.end() && entries->is_array()) {
            for (const Json& entry : *entries) {
                // Further entries are ignored: a list of 0 to 9 is read as 0 to 7.
                if (map.size() == std::size_t(maxChannels))
                    break;
                // Held within reach as a real first: a huge number must not overflow the conversion.
                map.push_back(entry.is_number() ? int(std::trunc(std::clamp(entry.get<double>(), -1.0, 9.0))) : -1);
            }
        }
        const auto flag = value.find("mono");
        mono = flag != value.end() && flag->is_boolean() && flag->get<bool>();
    }
    // The clamped ends -1 and 9 can never be valid in a map of at most eight entries, so
    // out-of-reach numbers lead here. The length survives: 0, 0, 5 becomes 0, 1, 2.
    if (!isPermutation(map))
        return identity(map.empty() ? 2 : int(map.size())).withMono(mono);
    return {std::move(map), mono};
}

QString channelLayoutName(int channels)
{
    static const std::array<const char*, maxChannels> layouts{"mono", "stereo", "3.0", "quad",
                                                              "5.0",  "5.1",    "6.1", "7.1"};
    // Counts outside the table use its nearest end: 0 gives "mono" and 12 gives "7.1".
    return QString::fromLatin1(layouts[std::size_t(std::clamp(channels, 1, maxChannels) - 1)]);
}

} // namespace sorel
