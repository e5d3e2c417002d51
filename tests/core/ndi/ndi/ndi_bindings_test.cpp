// The application's bindings of the runner's NDI exports, over a table of recording functions standing for the
// runner, and over this test program, which exports none.
#include "core/services/ndi/ndi_audio.h"
#include "core/services/ndi/ndi_receive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace sorel;

namespace {

// One configuration as the runner receives it, after conversion: the gain is a factor, not
// decibels. The device is copied into a string, so the record does not depend on the pointer
// received in the call.
struct AudioCall {
    int enabled;
    double gain;
    int delay;
    int processOnly;
    std::u16string device;
};
// The exports are plain functions with no object to hold state, so what they record and answer
// lives in these globals. They last from one test to the next: a test clears the lists it counts
// and resets the answers it changes.
std::vector<AudioCall> audioCalls;
std::vector<std::pair<double, std::u16string>> receiveAudioCalls;
std::vector<std::string> configureCalls;
// What receiveConfigure answers: 1 accepts the configuration, 0 refuses it.
int configureAnswer = 1;
std::int32_t audioStatus = 0;
std::int32_t runnerStatus[8] = {};

void audioConfigure(std::int32_t enabled, double gain, std::int32_t delay, std::int32_t processOnly, const char16_t* id)
{
    audioCalls.push_back({enabled, gain, delay, processOnly, id});
}
void audioAdd(void*, void*, void*) {}
void audioRemove(void*) {}
std::int32_t audioStatusNow() { return audioStatus; }

// Records the number joined to the source, so switching off with no source gives "0". The path is
// not recorded.
std::int32_t receiveConfigure(std::int32_t enabled, const char* source, const char16_t*)
{
    configureCalls.push_back(std::to_string(enabled) + source);
    return configureAnswer;
}
void receiveSetRemote(std::int32_t) {}
std::int32_t receiveRemote() { return 0; }
void receiveAudio(double gain, std::int32_t, const char16_t* id) { receiveAudioCalls.emplace_back(gain, id); }
void receiveStatus(std::int32_t* values) { std::memcpy(values, runnerStatus, sizeof runnerStatus); }
void receiveAdd(void*, void*, void*, void*) {}
void receiveRemove(void*) {}
// A bound runner that answers -1 must come out of the binding as notRegistered.
std::int32_t receiveSendLocal(void*, const ndi::VideoFrameRecord*) { return -1; }
std::int32_t receiveOwn(const char* name) { return std::strcmp(name, "Salle") == 0; }

// The cast to void* drops the signature, so the compiler cannot check these functions against the
// types the bindings call them with. Each parameter list must be kept equal to the real export's
// by hand.
const std::map<std::string, void*> runnerExports = {
    {"LaSorelNdiAudioConfigure", reinterpret_cast<void*>(audioConfigure)},
    {"LaSorelNdiAudioAddSender", reinterpret_cast<void*>(audioAdd)},
    {"LaSorelNdiAudioRemoveSender", reinterpret_cast<void*>(audioRemove)},
    {"LaSorelNdiAudioStatus", reinterpret_cast<void*>(audioStatusNow)},
    {"LaSorelNdiReceiveConfigure", reinterpret_cast<void*>(receiveConfigure)},
    {"LaSorelNdiReceiveSetRemote", reinterpret_cast<void*>(receiveSetRemote)},
    {"LaSorelNdiReceiveRemote", reinterpret_cast<void*>(receiveRemote)},
    {"LaSorelNdiReceiveAudio", reinterpret_cast<void*>(receiveAudio)},
    {"LaSorelNdiReceiveStatus", reinterpret_cast<void*>(receiveStatus)},
    {"LaSorelNdiReceiveAddSender", reinterpret_cast<void*>(receiveAdd)},
    {"LaSorelNdiReceiveRemoveSender", reinterpret_cast<void*>(receiveRemove)},
    {"LaSorelNdiReceiveSendLocal", reinterpret_cast<void*>(receiveSendLocal)},
    {"LaSorelNdiReceiveIsOwnSource", reinterpret_cast<void*>(receiveOwn)},
};

// Stands for a runner lacking one export: the missing name gives null, as does a name outside the
// table. The default hides nothing. The name is captured by value, so the lookup can be kept after
// the argument is gone.
ndi::ExportLookup lookupWithout(const std::string& missing = {})
{
    return [missing](const char* name) -> void* {
        const auto found = runnerExports.find(name);
        return found == runnerExports.end() || found->first == missing ? nullptr : found->second;
    };
}

// Starts from the default settings, so a field the test does not name has its default value and
// not that of an earlier call.
AudioOutputSettings settingsWith(const AudioOutputChanges& changes)
{
    return AudioOutputSettings().copyWith(changes);
}

} // namespace

TEST(NdiBindings, WithoutTheRunnerEverythingIsOff)
{
    // This test program exports nothing of the runner's.
    EXPECT_FALSE(NdiAudio::process().available());
    EXPECT_EQ(NdiAudio::process().status(), NdiAudioStatus::idle);
    EXPECT_FALSE(NdiReceive::process().available());
    EXPECT_EQ(NdiReceive::process().status(), NdiReceiveStatus{});
    // A denominator of 1 keeps the rate a valid fraction even when no status can be read.
    EXPECT_EQ(NdiReceive::process().status().rateD, 1);
    // noRelay means that the exports are absent, which differs from the notRegistered given when a
    // bound runner answers -1.
    EXPECT_EQ(NdiReceive::process().sendLocal(nullptr, nullptr), NdiReceive::noRelay);
    EXPECT_FALSE(NdiReceive::process().configure(QStringLiteral("/x"), true, QStringLiteral("Studio")));
    EXPECT_FALSE(NdiReceive::process().isOwnSource(QStringLiteral("Salle")));

    // A group with one export missing is not bound at all.
    EXPECT_FALSE(NdiAudio(lookupWithout("LaSorelNdiAudioStatus")).available());
    EXPECT_FALSE(NdiReceive(lookupWithout("LaSorelNdiReceiveRemote")).available());
    // The sound and reception groups are bound separately: a missing reception export leaves the
    // sound available.
    EXPECT_TRUE(NdiAudio(lookupWithout("LaSorelNdiReceiveRemote")).available());
}

TEST(NdiBindings, SoundConfigurationIsSentOnceWithItsGainAndDevice)
{
    audioCalls.clear();
    NdiAudio audio(lookupWithout());
    ASSERT_TRUE(audio.available());
    const struct {
        double db;
        double gain;
    } levels[] = {{-60, 0}, {0, 1}, {6, 1.9953}};
    // The gain is 10 to the power dB/20, so 6 dB gives 1.9953. At -60 dB that formula would give
    // 0.001, outside the tolerance of 0.0001: the lowest level has to be sent as true silence.
    for (const auto& level : levels) {
        audio.configure(settingsWith({.ndiEnabled = true, .ndiDb = level.db}));
        // Stops the test here if nothing was sent, since back() on an empty vector is undefined.
        ASSERT_FALSE(audioCalls.empty());
        EXPECT_NEAR(audioCalls.back().gain, level.gain, 1e-4) << level.db;
    }
    EXPECT_EQ(audioCalls.size(), 3U);
    // Only the label changed: nothing is sent.
    audio.configure(settingsWith({.mainDeviceLabel = QStringLiteral("Haut-parleurs"), .ndiEnabled = true, .ndiDb = 6}));
    EXPECT_EQ(audioCalls.size(), 3U);

    // The text up to the slash names the audio system and is cut off; auto and no device both send
    // an empty id. processOnly is 0 only in the row where the inspector has a device of its own,
    // pipewire/hdmi against pulse/casque.
    const struct {
        std::optional<QString> main;
        std::optional<QString> inspector;
        std::u16string sent;
        int processOnly;
    } devices[] = {
        {std::nullopt, std::nullopt, u"", 1},
        {QStringLiteral("auto"), std::nullopt, u"", 1},
        {QStringLiteral("pulse/alsa_output.usb"), std::nullopt, u"alsa_output.usb", 1},
        {QStringLiteral("pipewire/hdmi"), QStringLiteral("pulse/casque"), u"hdmi", 0},
        {QStringLiteral("wasapi/{abc}"), QStringLiteral("wasapi/{abc}"), u"{abc}", 1},
    };
    for (const auto& device : devices) {
        // The first two rows lead to the same configuration, which need not be sent twice. The
        // checks therefore read the last call and not the number of calls.
        audio.configure(settingsWith({.mainDevice = device.main, .inspectorDevice = device.inspector, .ndiDelayMs = 40}));
        EXPECT_EQ(audioCalls.back().device, device.sent);
        EXPECT_EQ(audioCalls.back().processOnly, device.processOnly);
        EXPECT_EQ(audioCalls.back().delay, 40);
        EXPECT_EQ(audioCalls.back().enabled, 0);
    }

    // A number with no meaning of its own, such as 3, reads as idle, while -1 reads as a failure.
    const struct {
        std::int32_t number;
        NdiAudioStatus status;
    } statuses[] = {{0, NdiAudioStatus::idle}, {1, NdiAudioStatus::process}, {2, NdiAudioStatus::device},
        {3, NdiAudioStatus::idle}, {-1, NdiAudioStatus::failed}};
    for (const auto& s : statuses) {
        audioStatus = s.number;
        EXPECT_EQ(audio.status(), s.status) << s.number;
    }
    // The global outlives this test, so it is put back for the next reader.
    audioStatus = 0;
}

TEST(NdiBindings, ReceptionIsRetriedAfterAFailureAndReadsTheRunnerStatus)
{
    configureCalls.clear();
    NdiReceive receive(lookupWithout());
    ASSERT_TRUE(receive.available());
    configureAnswer = 1;
    EXPECT_TRUE(receive.configure(QStringLiteral("/ndi.so"), true, QStringLiteral("Studio")));
    EXPECT_TRUE(receive.configure(QStringLiteral("/ndi.so"), true, QStringLiteral("Studio")));
    // The second identical request sends nothing and still returns true, the answer to the first.
    EXPECT_EQ(configureCalls.size(), 1U);
    configureAnswer = 0;
    // A refused configuration is not taken as the current one, so repeating it asks the runner
    // again: one call before and two here make 3.
    EXPECT_FALSE(receive.configure(QStringLiteral("/ndi.so"), true, QStringLiteral("Autre")));
    EXPECT_FALSE(receive.configure(QStringLiteral("/ndi.so"), true, QStringLiteral("Autre")));
    EXPECT_EQ(configureCalls.size(), 3U);
    configureAnswer = 1;
    EXPECT_TRUE(receive.configure(std::nullopt, false, std::nullopt));
    EXPECT_EQ(configureCalls.back(), "0");

    // In order: state, width, height, rate numerator and denominator, sound, fallback count, and
    // the aspect in thousandths, so 1778 is read as 1.778.
    const std::int32_t example[8] = {2, 1920, 1080, 30000, 1001, 1, 0, 1778};
    std::memcpy(runnerStatus, example, sizeof example);
    const NdiReceiveStatus status = receive.status();
    EXPECT_EQ(status.state, NdiReceiveState::receiving);
    EXPECT_EQ(status.width, 1920);
    EXPECT_EQ(status.height, 1080);
    EXPECT_EQ(status.rateN, 30000);
    EXPECT_EQ(status.rateD, 1001);
    EXPECT_TRUE(status.audio);
    EXPECT_EQ(status.fallbackCount, 0);
    EXPECT_DOUBLE_EQ(status.aspect, 1.778);
    runnerStatus[0] = 1;
    EXPECT_EQ(receive.status().state, NdiReceiveState::waiting);
    // An unknown state number reads as off, not as the last known state.
    runnerStatus[0] = 7;
    EXPECT_EQ(receive.status().state, NdiReceiveState::off);

    receiveAudioCalls.clear();
    // Reception follows the main output: -60 dB gives a gain of 0 and pulse/ is cut from the
    // device. The second call changes only ndiDb, which plays no part here, so a single call is
    // sent.
    receive.configureAudio(settingsWith({.mainDevice = QStringLiteral("pulse/salle"), .mainDb = -60}));
    receive.configureAudio(settingsWith({.mainDevice = QStringLiteral("pulse/salle"), .mainDb = -60, .ndiDb = 3}));
    ASSERT_EQ(receiveAudioCalls.size(), 1U);
    EXPECT_EQ(receiveAudioCalls[0], (std::pair<double, std::u16string>(0, u"salle")));
    EXPECT_TRUE(receive.isOwnSource(QStringLiteral("Salle")));
    EXPECT_FALSE(receive.isOwnSource(QString()));
    // The exports are bound this time, so the answer of -1 is passed on as notRegistered instead
    // of noRelay.
    EXPECT_EQ(receive.sendLocal(nullptr, nullptr), NdiReceive::notRegistered);
}
