/*
 * Keeps a playback position as an anchor, that is a position, the wall-clock instant at which it
 * held and a rate, and extrapolates from it. A clock built by make or fromJson gets a finite rate
 * through finiteRate; toJson writes the same fields back, and secondsAt computes a position
 * without changing the clock. Reading takes absent and null members as defaults but throws on a
 * wrong type.
 */
#include "core/models/spectrum/audio_clock.h"

#include "core/json/json.h"

#include <QHashFunctions>

#include <cmath>

namespace sorel {

namespace {

double finiteRate(double rate) { return std::isfinite(rate) ? rate : 1.0; }

// Drops the fraction of a real toward zero: 1500.9 gives 1500 and -0.5 gives 0.
std::int64_t truncatedMs(const Json& value, const char* key)
{
    if (value.is_null())
        return 0;
    if (!value.is_number())
        throw JsonReadError(QStringLiteral("Horloge audio : « %1 » doit être un nombre.").arg(QLatin1String(key)));
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    const double d = std::trunc(value.get<double>());
    // Converting a double outside the int64 range is undefined behaviour, so the limit stays just
    // below 2^63, about 9.223e18.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        return 0;
    return static_cast<std::int64_t>(d);
}

} // namespace

AudioClock AudioClock::make(QString spectrum, std::int64_t positionMs, std::int64_t atMs, bool playing, double rate)
{
    return AudioClock{std::move(spectrum), positionMs, atMs, playing, finiteRate(rate)};
}

Json AudioClock::toJson() const
{
    Json out = Json::object();
    out["spectrum"] = json::value(spectrum);
    out["positionMs"] = positionMs;
    out["atMs"] = atMs;
    out["playing"] = playing;
    // Leaving the rate out loses nothing, since fromJson starts from the default of 1.
    if (rate != 1.0)
        out["rate"] = rate;
    return out;
}

std::optional<AudioClock> AudioClock::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto member = [&](const char* key) -> const Json& {
        // One shared null stands for absent keys, so the lambda can return a reference and absent
        // and null members take the same path below.
        static const Json null;
        auto it = value.find(key);
        return it == value.end() ? null : *it;
    };
    AudioClock clock;
    const Json& spectrum = member("spectrum");
    if (!spectrum.is_null()) {
        if (!spectrum.is_string())
            throw JsonReadError(QStringLiteral("Horloge audio : « spectrum » doit être un texte."));
        clock.spectrum = json::text(spectrum.get<std::string>());
    }
    clock.positionMs = truncatedMs(member("positionMs"), "positionMs");
    clock.atMs = truncatedMs(member("atMs"), "atMs");
    const Json& playing = member("playing");
    if (!playing.is_null()) {
        if (!playing.is_boolean())
            throw JsonReadError(QStringLiteral("Horloge audio : « playing » doit être un booléen."));
        clock.playing = playing.get<bool>();
    }
    const Json& rate = member("rate");
    if (!rate.is_null()) {
        if (!rate.is_number())
            throw JsonReadError(QStringLiteral("Horloge audio : « rate » doit être un nombre."));
        clock.rate = finiteRate(rate.get<double>());
    }
    return clock;
}

double AudioClock::secondsAt(std::int64_t tMs) const
{
    // Anchored at 10,000 ms with rate 2, an instant 500 ms after the anchor gives 11 s; one before
    // the anchor gives an earlier position.
    const double elapsed = playing ? static_cast<double>(tMs - atMs) * rate : 0.0;
    return (static_cast<double>(positionMs) + elapsed) / 1000.0;
}

std::size_t qHash(const AudioClock& clock, std::size_t seed)
{
    return qHashMulti(seed, clock.spectrum, clock.positionMs, clock.atMs, clock.playing, clock.rate);
}

} // namespace sorel
