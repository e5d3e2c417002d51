// The audio output settings and their routing: reading the file, the derived libmpv values, the routing edits
// and the level texts.
#include "core/json/json.h"
#include "core/models/audio/audio_output_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;

// Exceptions from parsing and from fromJson both pass straight through to the caller, which is
// what lets a test expect JsonReadError around a single call.
AudioOutputSettings read(const char* text)
{
    return AudioOutputSettings::fromJson(json::parse(QByteArray(text)));
}

// The map is taken from the settings, not from the text, so it shows the result of fitting: a file
// with four channels and an empty map gives {0, 1, 2, 3}.
std::vector<int> mapOf(const char* text)
{
    return read(text).routing().map();
}

TEST(AudioOutputSettings, readingClampsTruncatesAndFallsBack)
{
    const AudioOutputSettings defaults;
    // Absent keys, unknown keys, null values and a section that is not an object (a number for
    // main, a list for ndi) all leave the defaults in place. This tolerance stops at the fields
    // inside a section, where a value of another kind throws.
    for (const char* text : {"{}", R"({"other": 1, "main": 3, "ndi": []})", R"({"channels": null, "main": {"db": null}})"})
        EXPECT_EQ(read(text), defaults) << text;
    EXPECT_EQ(defaults.channels(), 2);
    EXPECT_FALSE(defaults.mainDevice());
    EXPECT_TRUE(defaults.routing().isIdentity());

    // The rows fix the ranges: 1 to 8 channels, -60 to 6 dB and 0 to 5000 ms. A fraction is
    // truncated, so 2.9 channels is 2, not 3. The 1e300 rows need the clamp to come before the
    // conversion to int, because converting a double outside the range of int is undefined in C++.
    const struct {
        const char* text;
        int channels;
        double mainDb;
        int mainDelayMs;
    } cases[] = {
        {R"({"channels": 12})", 8, 0, 0},
        {R"({"channels": 0})", 1, 0, 0},
        {R"({"channels": 2.9})", 2, 0, 0},
        {R"({"channels": 1e300})", 8, 0, 0},
        {R"({"channels": -1e300})", 1, 0, 0},
        {R"({"main": {"db": -80, "delayMs": 7000}})", 2, -60, 5000},
        {R"({"main": {"db": 9, "delayMs": -5}})", 2, 6, 0},
        {R"({"main": {"db": -3.25, "delayMs": 1e300}})", 2, -3.25, 5000},
    };
    for (const auto& c : cases) {
        const AudioOutputSettings s = read(c.text);
        EXPECT_EQ(s.channels(), c.channels) << c.text;
        // Exact equality on doubles is fine here: the limits and -3.25 are all represented exactly
        // in binary.
        EXPECT_EQ(s.mainDb(), c.mainDb) << c.text;
        EXPECT_EQ(s.mainDelayMs(), c.mainDelayMs) << c.text;
    }
    EXPECT_TRUE(read(R"({"ndi": {"enabled": true}})").ndiEnabled());
    // A number is not taken for a flag: 1 reads as false, and it does so without throwing, unlike
    // a string given for a number.
    EXPECT_FALSE(read(R"({"ndi": {"enabled": 1}})").ndiEnabled());
    EXPECT_EQ(read(R"({"inspector": {"device": "pulse/casque", "label": null}})").inspectorDevice(), u"pulse/casque"_s);
}

TEST(AudioOutputSettings, aValueOfTheWrongKindFailsTheWholeRead)
{
    // There is no conversion between kinds: "2" is not 2, true is not 1, and a number is not a
    // device name. One bad field gives no settings at all, so a caller never gets a half-read
    // mixture. The last text is valid JSON whose root is not an object, and it fails too.
    for (const char* text : {R"({"channels": "2"})", R"({"channels": true})", R"({"main": {"db": "0"}})",
                             R"({"main": {"device": 3}})", R"({"inspector": {"label": 1}})",
                             R"({"ndi": {"delayMs": "10"}})", "[]"})
        EXPECT_THROW(read(text), JsonReadError) << text;
}

TEST(AudioOutputSettings, routingMapsReadAsPermutationsFittedToTheChannels)
{
    // A map has to hold each channel index exactly once. A repeated index, an index past the
    // channel count, a string among the numbers or a routing that is not an object gives the
    // direct map as a whole; the valid entries are not rescued. Here [2, 0] on two channels
    // becomes {0, 1}, not {1, 0}.
    const struct {
        const char* text;
        std::vector<int> map;
    } cases[] = {
        {R"({"routing": {"map": [1, 0]}})", {1, 0}},
        {R"({"routing": {"map": [0, 0]}})", {0, 1}},
        {R"({"routing": {"map": [2, 0]}})", {0, 1}},
        {R"({"routing": {"map": ["1", 0]}})", {0, 1}},
        {R"({"channels": 4, "routing": {"map": []}})", {0, 1, 2, 3}},
        {R"({"channels": 3, "routing": {"map": [2, 0, 1]}})", {2, 0, 1}},
        {R"({"channels": 8, "routing": {"map": [1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]}})", {1, 0, 2, 3, 4, 5, 6, 7}},
        {R"({"routing": {"map": [1e300, 0]}})", {0, 1}},
        {R"({"routing": "1,0"})", {0, 1}},
    };
    // The twelve-entry row is cut to its first eight entries before it is judged. Those are still
    // a permutation, so the swap of the first two channels survives.
    for (const auto& c : cases)
        EXPECT_EQ(mapOf(c.text), c.map) << c.text;
    EXPECT_TRUE(read(R"({"routing": {"map": [0, 1], "mono": true}})").routing().mono());
    // The flag follows the same rule as the NDI one: the string "true" reads as false and does not
    // throw.
    EXPECT_FALSE(read(R"({"routing": {"map": [0, 1], "mono": "true"}})").routing().mono());
}

TEST(AudioRouting, resizingKeepsChannelsThatStillExist)
{
    // Growing adds each new channel at its own index, so {1, 0} becomes {1, 0, 2, 3}. Shrinking
    // {2, 0, 1} to two channels would leave {2, 0}, where 2 names a channel that is gone, so the
    // whole map goes back to direct.
    const struct {
        std::vector<int> map;
        int channels;
        std::vector<int> resized;
    } cases[] = {
        {{1, 0}, 4, {1, 0, 2, 3}},
        {{2, 0, 1}, 2, {0, 1}},
        {{3, 2, 1, 0}, 2, {0, 1}},
        {{1, 0}, 2, {1, 0}},
        {{0, 1, 2}, 1, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioRouting(c.map, false).resized(c.channels).map(), c.resized) << c.channels;
    // The mono flag is independent of the size and has to survive a resize.
    EXPECT_TRUE(AudioRouting({1, 0}, true).resized(3).mono());
}

TEST(AudioRouting, filtersRelabelTheLayoutOfTheCount)
{
    // Entry i of the map is the source heard on output i, while out-channels gives the new label
    // of each source, so the filter holds the inverse of the map. With {1, 2, 0}, source fl is
    // found at index 2 and is labelled fc, giving fc-fl-fr. A plain swap is its own inverse and
    // would not show a mix-up of the two. Mono takes precedence over the map, and direct routing
    // needs no filter at all.
    const struct {
        AudioRouting routing;
        std::optional<QString> filter;
    } cases[] = {
        {AudioRouting::identity(2), std::nullopt},
        {AudioRouting::identity(6), std::nullopt},
        {AudioRouting({1, 0}, false), u"format=channels=fl-fr:out-channels=fr-fl"_s},
        {AudioRouting({1, 2, 0}, false), u"format=channels=fl-fr-fc:out-channels=fc-fl-fr"_s},
        {AudioRouting({0, 1, 2, 3, 5, 4}, false), u"format=channels=fl-fr-fc-lfe-bl-br:out-channels=fl-fr-fc-lfe-br-bl"_s},
        {AudioRouting({1, 0}, true), u"format=channels=mono"_s},
        {AudioRouting::monoMix(1), u"format=channels=mono"_s},
    };
    // The direct rows expect an empty optional, so the failure text needs a substitute to print.
    for (const auto& c : cases)
        EXPECT_EQ(c.routing.afFilter(), c.filter) << c.filter.value_or(u"(none)"_s).toStdString();
}

TEST(AudioRouting, editsOfTheRoutingDialog)
{
    const AudioRouting stereo = AudioRouting::identity(2);
    // Giving output 0 the source 1 hands output 1 the source that output 0 had. Trading the two
    // keeps the map a permutation.
    EXPECT_EQ(stereo.route(0, 1).map(), (std::vector<int>{1, 0}));
    // Choosing a route leaves mono even when the route is the one already in place: the map is
    // unchanged and the flag is cleared.
    const AudioRouting unchanged = stereo.withMono(true).route(1, 1);
    EXPECT_EQ(unchanged.map(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(unchanged.mono());
    EXPECT_EQ(AudioRouting::identity(4).route(2, 0).map(), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(AudioRouting::swapped(2).map(), (std::vector<int>{1, 0}));
    // A single channel has nothing to trade with and stays direct.
    EXPECT_EQ(AudioRouting::swapped(1).map(), (std::vector<int>{0}));
    // With three channels the outer two trade places and the middle one stays.
    EXPECT_EQ(AudioRouting::swapped(3).map(), (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(AudioRouting::swapped(2).mono());
    // The mono mix keeps a direct map underneath its flag, and equality covers both the map and
    // the flag.
    EXPECT_EQ(AudioRouting::monoMix(3), AudioRouting({0, 1, 2}, true));
    EXPECT_EQ(AudioRouting({1, 0}, false).withMono(true), AudioRouting({1, 0}, true));
}

TEST(AudioOutputSettings, playerValuesOfTheMainAndInspectorOutputs)
{
    // The argument of audioChannels and afChain is false for the main output and true for the
    // inspector. An empty optional means that the settings ask for nothing. Direct stereo asks for
    // no layout, but stereo with a filter names its layout explicitly; one channel gets the mono
    // layout without any filter.
    const AudioOutputSettings stereo;
    const struct {
        const char* what;
        AudioOutputSettings settings;
        std::optional<QString> channels;
        std::optional<QString> filter;
    } cases[] = {
        {"stereo, direct", stereo, std::nullopt, std::nullopt},
        {"stereo, mono mix", stereo.copyWith({.routing = AudioRouting::monoMix(2)}), u"stereo"_s, u"format=channels=mono"_s},
        {"stereo, swapped", stereo.copyWith({.routing = AudioRouting::swapped(2)}), u"stereo"_s,
         u"format=channels=fl-fr:out-channels=fr-fl"_s},
        {"one channel", stereo.copyWith({.channels = 1}), u"mono"_s, std::nullopt},
        {"six channels", stereo.copyWith({.channels = 6}), u"5.1"_s, std::nullopt},
        {"eight channels", stereo.copyWith({.channels = 8}), u"7.1"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.settings.audioChannels(false), c.channels) << c.what;
        EXPECT_EQ(c.settings.afChain(false), c.filter) << c.what;
        // Channels and routing belong to the main output alone, so the inspector has neither in
        // any row.
        EXPECT_EQ(c.settings.audioChannels(true), std::nullopt) << c.what;
        EXPECT_EQ(c.settings.afChain(true), std::nullopt) << c.what;
    }
}

TEST(AudioOutputSettings, theInspectorIsOnTheMainDeviceUnlessItNamesAnother)
{
    const AudioOutputSettings none;
    // Both devices are passed explicitly, so an empty optional here sets the device to none
    // instead of leaving it as it was.
    const auto with = [&](std::optional<QString> main, std::optional<QString> inspector) {
        return none.copyWith({.mainDevice = main, .inspectorDevice = inspector});
    };
    // Having no main device means the system default, which is why an inspector on "auto" then
    // counts as the same output. Names are what is compared: with a main device chosen, "auto"
    // counts as another output, whichever device the system default leads to.
    const struct {
        const char* what;
        AudioOutputSettings settings;
        bool onMain;
    } cases[] = {
        {"both none", none, true},
        {"inspector none", with(u"pulse/salle"_s, std::nullopt), true},
        {"main none, inspector auto", with(std::nullopt, u"auto"_s), true},
        {"the same device", with(u"pulse/salle"_s, u"pulse/salle"_s), true},
        {"another device", with(u"pulse/salle"_s, u"pulse/casque"_s), false},
        {"main set, inspector auto", with(u"pulse/salle"_s, u"auto"_s), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.settings.inspectorOnMain(), c.onMain) << c.what;
}

TEST(AudioOutputSettings, copiesClampAndAlwaysStoreAFittedRouting)
{
    const AudioOutputSettings s = AudioOutputSettings().copyWith(
        {.channels = 12, .mainDb = -90, .mainDelayMs = 7000, .inspectorDb = 9, .ndiDb = -61, .ndiDelayMs = -3});
    // Copies obey the same limits as the file, so settings made in code cannot hold values that a
    // reload would change.
    EXPECT_EQ(s.channels(), 8);
    EXPECT_EQ(s.mainDb(), -60);
    EXPECT_EQ(s.mainDelayMs(), 5000);
    EXPECT_EQ(s.inspectorDb(), 6);
    EXPECT_EQ(s.ndiDb(), -60);
    EXPECT_EQ(s.ndiDelayMs(), 0);
    // The routing was not part of the copy, yet it follows the channel count from two to eight.
    EXPECT_EQ(s.routing().channels(), 8);
    const AudioOutputSettings swapped = AudioOutputSettings().copyWith({.routing = AudioRouting::swapped(2)});
    // The swap is kept when channels are added, because the stored map is resized, not rebuilt.
    EXPECT_EQ(swapped.copyWith({.channels = 4}).routing().map(), (std::vector<int>{1, 0, 2, 3}));
    // Setting a device to none differs from leaving it alone.
    const AudioOutputSettings chosen = s.copyWith({.mainDevice = u"pulse/salle"_s, .mainDeviceLabel = u"Salle"_s});
    EXPECT_EQ(chosen.copyWith({.mainDb = 0}).mainDevice(), u"pulse/salle"_s);
    // The outer optional says that the field is given and the inner empty one is its value. A bare
    // std::nullopt would not make that distinction visible to a reader.
    EXPECT_FALSE(chosen.copyWith({.mainDevice = std::optional<QString>()}).mainDevice());
}

TEST(AudioOutputSettings, theFileFormKeepsItsKeyOrderRealsAndNullDevicesAndReadsBackEqual)
{
    // The comparison is byte for byte, so it pins the key order, the null devices and the number
    // forms: levels are reals and keep their decimal point at zero (0.0), delays are integers (0).
    EXPECT_EQ(json::dump(AudioOutputSettings().toJson()),
              QByteArray(R"({"channels":2,"main":{"device":null,"label":"","db":0.0,"delayMs":0},)"
                         R"("routing":{"map":[0,1],"mono":false},"inspector":{"device":null,"label":"","db":0.0},)"
                         R"("ndi":{"enabled":false,"db":0.0,"delayMs":0}})"));
    // Every value differs from its default, so a field forgotten by the writer or the reader
    // breaks the equality below. The labels hold non-ASCII text to exercise the encoding as well.
    const AudioOutputSettings written = AudioOutputSettings().copyWith({
        .channels = 3, .mainDevice = u"pulse/salle"_s, .mainDeviceLabel = u"Salle « A »"_s, .mainDb = -6.5,
        .mainDelayMs = 250, .routing = AudioRouting({1, 2, 0}, false), .inspectorDevice = u"auto"_s,
        .inspectorDeviceLabel = u"Paramètre système"_s, .inspectorDb = 2.25, .ndiEnabled = true, .ndiDb = -60,
        .ndiDelayMs = 40});
    const AudioOutputSettings back = AudioOutputSettings::fromJson(json::parse(json::dumpIndented(written.toJson())));
    EXPECT_EQ(back, written);
    // Equal settings must have equal hashes, or a QHash or QSet keyed by them would miss entries.
    EXPECT_EQ(qHash(back), qHash(written));
    // Equality is that of the file form: no stored routing equals the stored direct one; key order is not read.
    EXPECT_EQ(AudioOutputSettings(), AudioOutputSettings().copyWith({}));
    // The integer -3 and the real -3.0 read as the same level.
    EXPECT_EQ(read(R"({"ndi": {"db": -3}, "channels": 2})"), read(R"({"channels": 2, "ndi": {"db": -3.0}})"));
    EXPECT_NE(AudioOutputSettings(), AudioOutputSettings().copyWith({.mainDb = -0.5}));
}

TEST(AudioLevels, gainsAndReplayGainTexts)
{
    // At -60 dB and below the text drops to -150, while -59.96 is still above that floor and
    // merely rounds to -60. Rounding is to one decimal with halves away from zero (-3.25 gives
    // -3.3), a trailing .0 is left out, and -0.04 gives 0 without a minus sign.
    const struct {
        double db;
        const char* text;
    } texts[] = {
        {-60, "-150"}, {-75, "-150"}, {-59.96, "-60"}, {-6, "-6"}, {-3.25, "-3.3"}, {2.5, "2.5"}, {0, "0"},
        {-0.5, "-0.5"}, {6, "6"}, {-0.04, "0"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(replayGainValue(c.db), QString::fromLatin1(c.text)) << c.db;
    // The floor is true silence: the plain formula would give 10^(-60/20) = 0.001, not zero.
    EXPECT_EQ(gainForDb(-60), 0.0);
    EXPECT_EQ(gainForDb(-100), 0.0);
    EXPECT_DOUBLE_EQ(gainForDb(0), 1.0);
    // A gain is 10^(dB/20), so 6 dB is 10^0.3, about 1.995, and -6 dB is its inverse, about 0.501.
    EXPECT_NEAR(gainForDb(6), 1.995, 0.001);
    EXPECT_NEAR(gainForDb(-6), 0.501, 0.001);
}

} // namespace
} // namespace sorel
