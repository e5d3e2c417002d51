// Sound in the runner's NDI modules: the received sound's downmix and fill level on a recording output, the
// own-sound pipeline's rate conversion and delay, and the capture module sending to the stand-in's sources.
#include "core/services/ndi/ndi_runtime.h"
#include "runner/ndi_audio_module.h"
#include "runner/sound_io.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace sorel;
using namespace sorel::runner;

namespace {

// A planar float frame of `channels` channels whose channel j holds the value values[j].
struct PlanarFrame {
    std::vector<float> samples;
    ndi::AudioFrameV3Record record;

    PlanarFrame(const std::vector<float>& values, int frames, int rate = 48000)
    {
        for (const float value : values)
            samples.insert(samples.end(), std::size_t(frames), value);
        record.sampleRate = rate;
        record.channels = int(values.size());
        record.samples = frames;
        record.fourCC = ndi::fourCCFloatPlanar;
        record.channelStride = frames * 4;
        record.data = reinterpret_cast<std::uint8_t*>(samples.data());
    }
};

class RecordingOutput : public SoundOutput {
public:
    struct Log {
        int opened = 0;
        int bufferMs = 0;
        int silentFrames = 0;
        std::vector<float> written;
        int queued = 0;
        bool started = false;
        int resets = 0;
    };
    explicit RecordingOutput(Log& log)
        : log_(log)
    {
    }
    bool open(const std::u16string&, int rate, int bufferMs) override
    {
        ++log_.opened;
        log_.bufferMs = bufferMs;
        rate_ = rate;
        return true;
    }
    void close() override {}
    int bufferFrames() const override { return log_.bufferMs * rate_ / 1000; }
    std::optional<int> queued() override { return log_.queued; }
    bool start() override { return log_.started = true; }
    void stopAndReset() override
    {
        log_.started = false;
        log_.queued = 0;
        ++log_.resets;
    }
    void write(const float* samples, int frames) override
    {
        log_.queued += frames;
        if (!samples)
            log_.silentFrames += frames;
        else
            log_.written.insert(log_.written.end(), samples, samples + 2 * frames);
    }

private:
    Log& log_;
    int rate_ = 0;
};

} // namespace

TEST(NdiReceivedSound, DownmixesToStereo)
{
    const float g = 0.5F;
    const float h = 0.7071F;
    const struct {
        std::vector<float> channels;
        float left;
        float right;
    } cases[] = {
        {{0.8F}, g * 0.8F, g * 0.8F},
        {{0.1F, 0.2F}, g * 0.1F, g * 0.2F},
        {{0.1F, 0.2F, 0.3F, 0.4F}, g * (0.1F + h * 0.3F) / (1 + h), g * (0.2F + h * 0.4F) / (1 + h)},
        {{0.1F, 0.2F, 0.3F, 0.9F, 0.5F, 0.6F}, g * (0.1F + h * 0.3F + h * 0.5F) / (1 + 2 * h),
            g * (0.2F + h * 0.3F + h * 0.6F) / (1 + 2 * h)},
    };
    for (const auto& c : cases) {
        PlanarFrame frame(c.channels, 3);
        std::vector<float> out(6);
        downmixToStereo(frame.record, g, out.data(), 3);
        EXPECT_NEAR(out[4], c.left, 1e-6) << c.channels.size();
        EXPECT_NEAR(out[5], c.right, 1e-6) << c.channels.size();
    }
}

TEST(NdiReceivedSound, HoldsTheFillLevelNearTheLatency)
{
    RecordingOutput::Log log;
    ReceiveSoundPlayer player([&log] { return std::make_unique<RecordingOutput>(log); });
    ReceiveSoundPlayer::Settings settings;
    PlanarFrame frame({0.25F, 0.5F}, 480);

    player.play(frame.record, settings);
    EXPECT_EQ(log.opened, 1);
    EXPECT_EQ(log.bufferMs, 500);
    EXPECT_EQ(log.silentFrames, 1920); // 40 ms before the first frame at latency 0
    EXPECT_TRUE(log.started);
    EXPECT_EQ(log.written.size(), 960U);
    EXPECT_FLOAT_EQ(log.written[1], 0.5F);

    // Up to 150 ms above the latency the frame is written; beyond it the whole frame is dropped.
    log.queued = 7200;
    player.play(frame.record, settings);
    EXPECT_EQ(log.written.size(), 1920U);
    log.queued = 7201;
    player.play(frame.record, settings);
    EXPECT_EQ(log.written.size(), 1920U);

    // Refused frames: 16-bit interleaved, an absurd rate, no samples.
    PlanarFrame interleaved({0.1F, 0.1F}, 480);
    interleaved.record.fourCC = ndi::fourCC('S', '1', '6', ' ');
    PlanarFrame absurd({0.1F, 0.1F}, 480, 2'000'000'000);
    PlanarFrame empty({0.1F}, 0);
    for (const PlanarFrame* refused : {&interleaved, &absurd, &empty})
        player.play(refused->record, settings);
    EXPECT_EQ(log.opened, 1);

    // A new latency reopens the stream; the remote feed switched off stops and empties it.
    settings.latencyMs = 200;
    settings.generation = 1;
    log.queued = 0;
    log.silentFrames = 0;
    player.play(frame.record, settings);
    EXPECT_EQ(log.opened, 2);
    EXPECT_EQ(log.bufferMs, 700);
    EXPECT_EQ(log.silentFrames, 9600 + 1920);
    log.resets = 0;
    player.afterCapture(true);
    EXPECT_TRUE(log.started);
    player.afterCapture(false);
    EXPECT_FALSE(log.started);
    EXPECT_EQ(log.resets, 1);
}

TEST(NdiOwnSound, ConvertsTheRateAndFollowsTheDelay)
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> sizes;
    const auto collect = [&](const std::vector<float>& planar, int frames) {
        sizes.push_back(frames);
        left.insert(left.end(), planar.begin(), planar.begin() + frames);
        right.insert(right.end(), planar.begin() + frames, planar.begin() + 2 * frames);
    };

    // 44.1 kHz mono 16-bit: every packet of 441 frames gives 480, the same sample on both sides.
    OwnSoundPipeline mono({SoundCapture::SampleKind::int16, 1, 44100}, collect);
    std::vector<std::int16_t> packet(441, 16384);
    for (int i = 0; i < 10; ++i)
        mono.packet({packet.data(), 441, false}, 0, 1);
    EXPECT_EQ(sizes, std::vector<int>(10, 480));
    EXPECT_FLOAT_EQ(left.back(), 0.5F);
    EXPECT_FLOAT_EQ(right.back(), 0.5F);

    // At 48 kHz: 0 → 200 ms inserts 9,600 frames of silence at once, back to 0 skips 9,600.
    left.clear();
    right.clear();
    sizes.clear();
    OwnSoundPipeline stereo({SoundCapture::SampleKind::float32, 2, 48000}, collect);
    float next = 1;
    const auto feed = [&](int packets, int delayMs) {
        for (int p = 0; p < packets; ++p) {
            std::vector<float> samples;
            for (int i = 0; i < 480; ++i, ++next)
                samples.insert(samples.end(), {next, -next});
            stereo.packet({samples.data(), 480, false}, delayMs, 0.5F);
        }
    };
    feed(2, 0);
    feed(30, 200);
    const auto firstSilent = std::find(left.begin(), left.end(), 0.0F);
    ASSERT_EQ(firstSilent - left.begin(), 960);
    EXPECT_EQ(std::count(left.begin(), left.end(), 0.0F), 9600);
    EXPECT_FLOAT_EQ(left[960 + 9600], 0.5F * 961);
    EXPECT_EQ(stereo.queuedFrames(), 9600U);
    const std::size_t before = left.size();
    feed(1, 0);
    EXPECT_EQ(left.size(), before + 480);
    // What was delayed is skipped: the packet just captured comes out at once.
    EXPECT_FLOAT_EQ(left[before], 0.5F * float(32 * 480 + 1));
    EXPECT_FLOAT_EQ(right[before], -0.5F * float(32 * 480 + 1));

    // Silence keeps the stream going.
    stereo.silence(1440, 0, 1);
    EXPECT_EQ(sizes.back(), 1440);
}

namespace {

// A loopback that captures a steady tone, one packet of 480 frames every 10 ms; or cannot start at all.
class ToneCapture : public SoundCapture {
public:
    explicit ToneCapture(bool starts)
        : starts_(starts)
    {
    }
    std::optional<Format> start(const std::u16string&) override
    {
        if (!starts_)
            return std::nullopt;
        return Format{SampleKind::float32, 2, 48000};
    }
    bool wait(int ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
        pending_ = true;
        return true;
    }
    std::optional<Packet> next() override
    {
        if (!pending_)
            return Packet{};
        pending_ = false;
        samples_.clear();
        for (int i = 0; i < 480; ++i)
            samples_.insert(samples_.end(), {0.8F, -0.4F});
        return Packet{samples_.data(), 480, false};
    }

private:
    bool starts_;
    bool pending_ = false;
    std::vector<float> samples_;
};

} // namespace

TEST(NdiOwnSound, CapturesOnlyWhileEnabledWithSourcesAndSendsToSourcesWithReceivers)
{
    const QByteArray v6 = test::ndiStandInFolder("v6").toUtf8();
    test::setNdiRuntimeFolders(v6.constData());
    std::shared_ptr<Ndi> runtime = Ndi::load();
    ASSERT_TRUE(runtime);
    test::NdiStandIn standIn;
    standIn.setConnections(QStringLiteral("Son A"), 2);
    std::unique_ptr<NdiSender> heard = runtime->sender(QStringLiteral("Son A"));
    std::unique_ptr<NdiSender> unheard = runtime->sender(QStringLiteral("Son B"));
    void* sendAudio = runtime->symbol("NDIlib_send_send_audio_v2");
    void* connections = runtime->symbol("NDIlib_send_get_no_connections");
    // The module is this test's own, fed the two sources as the application registers them.
    const auto instanceOf = [&](const QString& name) { return (name == u"Son A" ? heard : unheard)->instance(); };

    std::atomic<bool> starts{true};
    NdiAudioModule module([&starts] { return std::make_unique<ToneCapture>(starts.load()); });
    module.configure(1, 0.5, 6000, 1, u"");
    EXPECT_EQ(module.delayMs(), 5000);
    EXPECT_EQ(module.status(), 0); // no source yet
    module.configure(1, 0.5, 0, 1, u"");
    module.addSender(instanceOf(QStringLiteral("Son A")), sendAudio, connections);
    module.addSender(instanceOf(QStringLiteral("Son B")), sendAudio, connections);
    // Process-only has no capture of its own here: the device's loopback, status 2.
    ASSERT_TRUE(test::processEventsUntil([&] { return module.status() == 2; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return standIn.audio(QStringLiteral("Son A")).first.size() >= 960; }));
    module.configure(0, 0.5, 0, 1, u"");
    EXPECT_EQ(module.status(), 0);
    const auto [left, right] = standIn.audio(QStringLiteral("Son A"));
    EXPECT_EQ(std::count(left.begin(), left.end(), 0.4F) + std::count(left.begin(), left.end(), 0.0F), qsizetype(left.size()));
    EXPECT_GE(std::count(left.begin(), left.end(), 0.4F), 960);
    EXPECT_GE(std::count(right.begin(), right.end(), -0.2F), 960);
    EXPECT_TRUE(standIn.audio(QStringLiteral("Son B")).first.empty());

    // A capture that cannot start reports its failure and is tried again; removing the last source stops it.
    starts = false;
    module.configure(1, 0.5, 0, 0, u"");
    ASSERT_TRUE(test::processEventsUntil([&] { return module.status() == -1; }));
    starts = true;
    ASSERT_TRUE(test::processEventsUntil([&] { return module.status() == 2; }));
    module.removeSender(instanceOf(QStringLiteral("Son A")));
    EXPECT_EQ(module.status(), 2);
    module.removeSender(instanceOf(QStringLiteral("Son B")));
    EXPECT_EQ(module.status(), 0);
    test::setNdiRuntimeFolders(nullptr);
}
