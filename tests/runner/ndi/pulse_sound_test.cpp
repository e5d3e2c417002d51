// The runner's sound devices on a private sound server with one null sink: received NDI sound played on the sink
// comes back on its monitor, and what the sink plays reaches the program's NDI source that has a receiver.
#include "core/services/ndi/ndi_runtime.h"
#include "runner/ndi_audio_module.h"
#include "runner/ndi_receive_module.h"
#include "runner/sound_io.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/private_pulse.h"
#include "tests/support/test_support.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace sorel;
using namespace sorel::runner;

namespace {

const std::u16string sinkName = u"sorel_test_sink";

class PulseSoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        pulse = std::make_unique<test::PrivatePulse>(
            QStringList{QStringLiteral("module-null-sink sink_name=") + QString::fromStdU16String(sinkName)});
        if (!pulse->ready())
            GTEST_SKIP() << pulse->why().toStdString();
        // A connection attempt of an earlier test may have been within the last second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    void TearDown() override { pulse.reset(); }

    std::unique_ptr<test::PrivatePulse> pulse;
};

// Samples of `values` whose level is `level` give or take 2 %.
qsizetype near(const std::vector<float>& values, float level)
{
    return std::count_if(values.begin(), values.end(), [level](float v) { return std::abs(v - level) < 0.02F; });
}

} // namespace

TEST_F(PulseSoundTest, ReceivedSoundReachesTheSinkMonitor)
{
    const QByteArray v6 = test::ndiStandInFolder("v6").toUtf8();
    test::NdiStandIn standIn;
    ASSERT_TRUE(standIn.loaded());
    NdiReceiveModule module({}, systemSoundOutputs());
    module.setAudio(0.5, 0, u"SOREL_TEST");
    module.setRemote(1);
    const std::u16string path = standIn.libraryPath().toStdU16String();
    ASSERT_EQ(module.configure(1, "Concert", path.c_str()), 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return standIn.receivers(QStringLiteral("Concert")) == 1; }));

    std::unique_ptr<SoundCapture> monitor = systemSoundCaptures()();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // one connection a second
    ASSERT_TRUE(monitor->start(sinkName));
    std::vector<float> heard;
    std::vector<float> planar(480 * 2, 0.8F);
    ndi::AudioFrameV3Record frame;
    frame.sampleRate = 48000;
    frame.channels = 2;
    frame.samples = 480;
    frame.channelStride = 480 * 4;
    frame.data = reinterpret_cast<std::uint8_t*>(planar.data());
    // Pushed as a source sends it, 10 ms a frame, until the monitor has heard a quarter of a second of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (near(heard, 0.4F) < 24000 && std::chrono::steady_clock::now() < deadline) {
        standIn.pushAudio(QStringLiteral("Concert"), frame);
        ASSERT_TRUE(monitor->wait(10));
        for (std::optional<SoundCapture::Packet> p = monitor->next(); p && p->frames > 0; p = monitor->next()) {
            const auto* samples = static_cast<const float*>(p->data);
            heard.insert(heard.end(), samples, samples + 2 * p->frames);
        }
    }
    EXPECT_GE(near(heard, 0.4F), 24000) << heard.size();
    module.configure(0, nullptr, nullptr);
}

TEST_F(PulseSoundTest, WhatTheSinkPlaysReachesTheSourceWithAReceiverDelayedAndScaled)
{
    const QByteArray v6 = test::ndiStandInFolder("v6").toUtf8();
    test::setNdiRuntimeFolders(v6.constData());
    std::shared_ptr<Ndi> runtime = Ndi::load();
    ASSERT_TRUE(runtime);
    test::NdiStandIn standIn;
    standIn.setConnections(QStringLiteral("Micro A"), 1);
    std::unique_ptr<NdiSender> heard = runtime->sender(QStringLiteral("Micro A"));
    std::unique_ptr<NdiSender> unheard = runtime->sender(QStringLiteral("Micro B"));
    void* sendAudio = runtime->symbol("NDIlib_send_send_audio_v2");
    void* connections = runtime->symbol("NDIlib_send_get_no_connections");

    NdiAudioModule module(systemSoundCaptures());
    module.configure(1, 0.5, 100, 0, sinkName.c_str());
    module.addSender(heard->instance(), sendAudio, connections);
    module.addSender(unheard->instance(), sendAudio, connections);
    ASSERT_TRUE(test::processEventsUntil([&] { return module.status() == 2; }));

    std::unique_ptr<SoundOutput> speaker = systemSoundOutputs()();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // one connection a second
    ASSERT_TRUE(speaker->open(sinkName, 48000, 200));
    ASSERT_TRUE(speaker->start());
    std::vector<float> tone(480 * 2, 0.6F);
    std::vector<float> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (near(received, 0.3F) < 9600 && std::chrono::steady_clock::now() < deadline) {
        speaker->write(tone.data(), 480);
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the pace of a player, not a wait
        received = standIn.audio(QStringLiteral("Micro A")).first;
    }
    EXPECT_GE(near(received, 0.3F), 9600);
    // The 100 ms of delay come first, as silence.
    ASSERT_GE(received.size(), 4800U);
    EXPECT_EQ(std::count(received.begin(), received.begin() + 4800, 0.0F), 4800);
    EXPECT_TRUE(standIn.audio(QStringLiteral("Micro B")).first.empty());
    module.removeSender(heard->instance());
    module.removeSender(unheard->instance());
    EXPECT_EQ(module.status(), 0);
    test::setNdiRuntimeFolders(nullptr);
}
