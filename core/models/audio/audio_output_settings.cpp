/*
 * Holds the machine's sound settings as a value that is changed by copying, stored as JSON and
 * turned into player properties. fromJson and copyWith both clamp numbers and fit the routing to
 * the channel count, so the getters and toJson can rely on the ranges. The file helpers treat a
 * missing or null member as its default and throw on a wrong kind. Equality and hashing both go
 * through toJson, so a field left out there would be ignored by both.
 */
#include "core/models/audio/audio_output_settings.h"

#include "core/json/json.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace sorel {
namespace {

// Falls back to one shared empty object when the member is missing or is no object, so the readers
// below then find nothing and give defaults. The reference otherwise points into `value`, which
// must outlive it.
const Json& memberObject(const Json& value, const char* key)
{
    static const Json empty = Json::object();
    const auto found = value.find(key);
    return found != value.end() && found->is_object() ? *found : empty;
}

// Never returns, which lets the callers convert the member right after their kind check.
[[noreturn]] void wrongKind(const char* what, const char* expected)
{
    throw JsonReadError(QStringLiteral("sortie_audio.json : « %1 » doit être %2")
                            .arg(QString::fromLatin1(what), QString::fromUtf8(expected)));
}

// A number clamped as a real (so that 1e300 cannot overflow the conversion), then truncated.
int integerOf(const Json& object, const char* key, int fallback, int min, int max)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (!found->is_number())
        wrongKind(key, "un nombre");
    // With the bounds 1 and 8, 2.9 becomes 2 and 1e300 becomes 8. The fallback is returned without
    // clamping.
    return int(std::trunc(std::clamp(found->get<double>(), double(min), double(max))));
}

// A missing level is 0 dB, meaning unchanged sound, not silence. Decimals are kept, unlike in
// integerOf.
double realOf(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return 0;
    if (!found->is_number())
        wrongKind(key, "un nombre");
    return std::clamp(found->get<double>(), AudioOutputSettings::minDb, AudioOutputSettings::maxDb);
}

// None stands for a missing or null device; an empty text is still a value and is kept as one.
std::optional<QString> deviceOf(const Json& object)
{
    const auto found = object.find("device");
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        wrongKind("device", "un texte");
    return json::text(found->get<std::string>());
}

QString labelOf(const Json& object)
{
    const auto found = object.find("label");
    if (found == object.end() || found->is_null())
        return {};
    if (!found->is_string())
        wrongKind("label", "un texte");
    return json::text(found->get<std::string>());
}

Json deviceValue(const std::optional<QString>& device)
{
    return device ? json::value(*device) : Json(nullptr);
}

double clampDb(double db) { return std::clamp(db, AudioOutputSettings::minDb, AudioOutputSettings::maxDb); }
int clampDelay(int ms) { return std::clamp(ms, 0, AudioOutputSettings::maxDelayMs); }

} // namespace

AudioRouting AudioOutputSettings::routing() const
{
    // Fitting at reading time keeps the result's length equal to the channel count, whichever way
    // the routing was stored.
    return routing_ ? routing_->resized(channels_) : AudioRouting::identity(channels_);
}

AudioOutputSettings AudioOutputSettings::copyWith(const AudioOutputChanges& c) const
{
    AudioOutputSettings next = *this;
    // Set before the routing below, which is fitted to this new count.
    next.channels_ = std::clamp(c.channels.value_or(channels_), minChannels, maxChannels);
    // The outer optional says whether to change the device and the inner one is the new value, so
    // an outer value holding none clears it.
    if (c.mainDevice)
        next.mainDevice_ = *c.mainDevice;
    next.mainDeviceLabel_ = c.mainDeviceLabel.value_or(mainDeviceLabel_);
    next.mainDb_ = clampDb(c.mainDb.value_or(mainDb_));
    next.mainDelayMs_ = clampDelay(c.mainDelayMs.value_or(mainDelayMs_));
    // Without a given routing, the current one is carried over: outputs 1, 0 grown from two to
    // three channels become 1, 0, 2.
    next.routing_ = (c.routing ? *c.routing : routing()).resized(next.channels_);
    if (c.inspectorDevice)
        next.inspectorDevice_ = *c.inspectorDevice;
    next.inspectorDeviceLabel_ = c.inspectorDeviceLabel.value_or(inspectorDeviceLabel_);
    next.inspectorDb_ = clampDb(c.inspectorDb.value_or(inspectorDb_));
    next.ndiEnabled_ = c.ndiEnabled.value_or(ndiEnabled_);
    next.ndiDb_ = clampDb(c.ndiDb.value_or(ndiDb_));
    next.ndiDelayMs_ = clampDelay(c.ndiDelayMs.value_or(ndiDelayMs_));
    return next;
}

std::optional<QString> AudioOutputSettings::audioChannels(bool inspector) const
{
    if (inspector)
        return std::nullopt;
    // Plain stereo sets nothing. A swapped stereo pair still names its layout, "stereo", and six
    // channels give "5.1".
    if (channels_ == 2 && routing().isIdentity())
        return std::nullopt;
    return channelLayoutName(channels_);
}

std::optional<QString> AudioOutputSettings::afChain(bool inspector) const
{
    if (inspector)
        return std::nullopt;
    return routing().afFilter();
}

bool AudioOutputSettings::inspectorOnMain() const
{
    // An unset main device counts as "auto", and an unset inspector follows the main one. With no
    // main device, an inspector set to "auto" is therefore on the main output, but with a named
    // main device it is not.
    const QString main = mainDevice_.value_or(QStringLiteral("auto"));
    return inspectorDevice_.value_or(main) == main;
}

Json AudioOutputSettings::toJson() const
{
    Json main = Json::object();
    main["device"] = deviceValue(mainDevice_);
    main["label"] = json::value(mainDeviceLabel_);
    main["db"] = double(mainDb_);
    main["delayMs"] = mainDelayMs_;
    Json inspector = Json::object();
    inspector["device"] = deviceValue(inspectorDevice_);
    inspector["label"] = json::value(inspectorDeviceLabel_);
    inspector["db"] = double(inspectorDb_);
    Json ndi = Json::object();
    ndi["enabled"] = ndiEnabled_;
    ndi["db"] = double(ndiDb_);
    ndi["delayMs"] = ndiDelayMs_;
    Json value = Json::object();
    value["channels"] = channels_;
    value["main"] = std::move(main);
    // Writes the effective routing, not the stored optional, so settings with no routing equal
    // settings that store the direct one.
    value["routing"] = routing().toJson();
    value["inspector"] = std::move(inspector);
    value["ndi"] = std::move(ndi);
    return value;
}

AudioOutputSettings AudioOutputSettings::fromJson(const Json& value)
{
    // Only the top level must be an object; the nested members go through memberObject, which
    // accepts their absence.
    if (!value.is_object())
        throw JsonReadError(QStringLiteral("sortie_audio.json : le fichier doit contenir un objet"));
    const Json& main = memberObject(value, "main");
    const Json& inspector = memberObject(value, "inspector");
    const Json& ndi = memberObject(value, "ndi");
    AudioOutputSettings s;
    // Read before the routing, which is resized to this count at the end.
    s.channels_ = integerOf(value, "channels", 2, minChannels, maxChannels);
    s.mainDevice_ = deviceOf(main);
    s.mainDeviceLabel_ = labelOf(main);
    s.mainDb_ = realOf(main, "db");
    s.mainDelayMs_ = integerOf(main, "delayMs", 0, 0, maxDelayMs);
    s.inspectorDevice_ = deviceOf(inspector);
    s.inspectorDeviceLabel_ = labelOf(inspector);
    s.inspectorDb_ = realOf(inspector, "db");
    const auto enabled = ndi.find("enabled");
    // Anything but a true boolean means disabled, without the exception that a wrong kind causes
    // for levels and delays.
    s.ndiEnabled_ = enabled != ndi.end() && enabled->is_boolean() && enabled->get<bool>();
    s.ndiDb_ = realOf(ndi, "db");
    s.ndiDelayMs_ = integerOf(ndi, "delayMs", 0, 0, maxDelayMs);
    const auto routing = value.find("routing");
    // When absent, the routing stays unset and routing() supplies the direct one.
    if (routing != value.end() && routing->is_object())
        s.routing_ = AudioRouting::fromJson(*routing).resized(s.channels_);
    return s;
}

bool AudioOutputSettings::operator==(const AudioOutputSettings& other) const
{
    return json::dump(toJson()) == json::dump(other.toJson());
}

size_t qHash(const AudioOutputSettings& settings, size_t seed)
{
    return ::qHash(json::dump(settings.toJson()), seed);
}

double gainForDb(double db)
{
    // The lowest level is treated as silence; the formula alone would still give 0.001 at -60 dB.
    // Above it, -20 dB gives 0.1 and 0 dB gives 1.
    if (db <= AudioOutputSettings::minDb)
        return 0;
    return std::pow(10.0, db / 20.0);
}

QString replayGainValue(double db)
{
    if (db <= AudioOutputSettings::minDb)
        return QStringLiteral("-150");
    // Rounding to whole tenths first makes the test for a whole number exact and avoids "-0":
    // -0.04 gives 0 tenths, hence "0".
    const long long tenths = std::llround(db * 10);
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QString::number(double(tenths) / 10.0, 'f', 1);
}

} // namespace sorel
