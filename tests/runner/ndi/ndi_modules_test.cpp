// The runner's NDI modules: reception, relay and own-sound capture through the exports the application binds, over
// the stand-in runtime; conversion, sound mixing and the capture pipeline on their own.
#include "core/services/ndi/ndi_audio.h"
#include "core/services/ndi/ndi_receive.h"
#include "core/services/ndi/ndi_runtime.h"
#include "runner/ndi_audio_module.h"
#include "runner/ndi_receive_module.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace sorel;
using namespace sorel::runner;
using test::ndiStandInFolder;
using test::processEventsUntil;
using test::setNdiRuntimeFolders;

namespace {

// Static storage keeps the bytes valid for the whole run, since the fixture passes them on as a
// bare pointer.
const QByteArray v6 = ndiStandInFolder("v6").toUtf8();

// Builds a progressive frame at 30000/1001 images a second. The record points into `pixels`, so
// that vector must outlive it and must not be resized afterwards. An empty vector is allocated to
// stride x height zero bytes (16 x 9 gives 576); one with content is used as it is, without a size
// check. Stride 0 means rows without padding.
ndi::VideoFrameRecord videoFrame(std::vector<std::uint8_t>& pixels, int width, int height, std::uint32_t fourCC,
    int stride = 0)
{
    ndi::VideoFrameRecord frame;
    frame.width = width;
    frame.height = height;
    frame.fourCC = fourCC;
    frame.rateN = 30000;
    frame.rateD = 1001;
    frame.aspectRatio = float(width) / float(height);
    frame.frameFormat = ndi::progressiveFrame;
    frame.lineStride = stride ? stride : width * 4;
    if (pixels.empty())
        pixels.resize(std::size_t(frame.lineStride) * std::size_t(height));
    frame.data = pixels.data();
    return frame;
}

std::vector<std::uint8_t> filled(int pixels, std::array<std::uint8_t, 4> value)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < pixels; ++i)
        bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

// The module writes eight integers through a bare pointer, so the array must have that length. The
// tests below read them as state, width, height, rate numerator, rate denominator, two values that
// stay 0 here, and the aspect ratio times 1000.
std::array<std::int32_t, 8> statusOf(NdiReceiveModule& module)
{
    std::array<std::int32_t, 8> values{};
    module.status(values.data());
    return values;
}

class NdiRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        setNdiRuntimeFolders(v6.constData());
        runtime = Ndi::load();
        ASSERT_TRUE(runtime);
        ASSERT_TRUE(standIn.loaded());
    }
    void TearDown() override { setNdiRuntimeFolders(nullptr); }

    std::shared_ptr<Ndi> runtime;
    test::NdiStandIn standIn;
};

} // namespace

TEST_F(NdiRunnerTest, TheBindingsFindTheExportsOfThisProgram)
{
    EXPECT_TRUE(NdiAudio::process().available());
    EXPECT_TRUE(NdiReceive::process().available());
    const NdiReceiveStatus idle = NdiReceive::process().status();
    EXPECT_EQ(idle, NdiReceiveStatus{});
    // Delays are bounded by the runner too.
    NdiAudio::process().configure(AudioOutputSettings().copyWith({.ndiDelayMs = 40}));
    // Set through the application's binding and read from the runner's module: both sides reach
    // the same instance.
    EXPECT_EQ(NdiAudioModule::instance().delayMs(), 40);
}

TEST_F(NdiRunnerTest, ApplicationFramesGoThroughTheRunnerAndTheReceivedFeedIsRelayedWhileRemote)
{
    // This object belongs to the process and outlives the test, so the test switches remote off
    // and disables reception before it ends.
    NdiReceive& receive = NdiReceive::process();
    // Only "Salle A" has a receiver, which is what later separates the relayed source from the one
    // that gets nothing.
    standIn.setConnections(QStringLiteral("Salle A"), 1);
    std::unique_ptr<NdiSender> watched = runtime->sender(QStringLiteral("Salle A"));
    std::unique_ptr<NdiSender> unwatched = runtime->sender(QStringLiteral("Salle B"));
    // Own sources are recognised whatever the letter case.
    EXPECT_TRUE(receive.isOwnSource(QStringLiteral("salle a")));
    EXPECT_FALSE(receive.isOwnSource(QStringLiteral("Salle C")));

    const QByteArray own(2 * 2 * 4, char(9));
    watched->send(own, 2, 2, false, 30, 1);
    // Counted as a frame but not as an asynchronous one: the application's pictures go out
    // synchronously, while relayed ones below are asynchronous.
    EXPECT_EQ(standIn.frameCount(QStringLiteral("Salle A")), 1);
    EXPECT_EQ(standIn.asyncCount(QStringLiteral("Salle A")), 0);
    // The runner's answers to a frame offered: sent by itself, then dropped while it relays the received feed.
    std::vector<std::uint8_t> ownPixels = filled(4, {9, 9, 9, 9});
    const ndi::VideoFrameRecord ownFrame = videoFrame(ownPixels, 2, 2, ndi::fourCCRgbx);
    EXPECT_EQ(receive.sendLocal(watched->instance(), &ownFrame), NdiReceive::sentByRunner);
    EXPECT_EQ(standIn.frameCount(QStringLiteral("Salle A")), 2);
    receive.setRemote(true);
    EXPECT_EQ(receive.sendLocal(watched->instance(), &ownFrame), NdiReceive::relaying);
    // While the remote feed is on the application's frames are dropped.
    watched->send(own, 2, 2, false, 30, 1);
    EXPECT_EQ(standIn.frameCount(QStringLiteral("Salle A")), 2);

    ASSERT_TRUE(receive.configure(standIn.libraryPath(), true, QStringLiteral("Studio")));
    // The receiver is created in the background. A frame pushed before it exists would have nobody
    // to take it.
    ASSERT_TRUE(processEventsUntil([&] { return standIn.receivers(QStringLiteral("Studio")) == 1; }));
    std::vector<std::uint8_t> pixels = filled(2, {200, 200, 200, 128});
    ASSERT_TRUE(standIn.pushVideo(QStringLiteral("Studio"), videoFrame(pixels, 2, 1, ndi::fourCCBgra)));
    ASSERT_TRUE(processEventsUntil([&] { return standIn.asyncCount(QStringLiteral("Salle A")) == 1; }));
    const std::optional<test::NdiReceivedFrame> relayed = standIn.lastFrame(QStringLiteral("Salle A"));
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->record.fourCC, ndi::fourCCRgbx);
    EXPECT_EQ(relayed->record.lineStride, 8);
    // 200 at alpha 128 over black is 200 x 128 / 255 = 100.4, so 100 or hex 64, and the result is
    // opaque.
    EXPECT_EQ(relayed->pixels, QByteArray::fromHex("646464ff646464ff"));
    // A source without receivers gets nothing.
    EXPECT_EQ(standIn.asyncCount(QStringLiteral("Salle B")), 0);

    const NdiReceiveStatus status = receive.status();
    EXPECT_EQ(status.state, NdiReceiveState::receiving);
    EXPECT_EQ(status.width, 2);
    EXPECT_EQ(status.height, 1);
    EXPECT_EQ(status.rateN, 30000);
    EXPECT_EQ(status.rateD, 1001);
    EXPECT_DOUBLE_EQ(status.aspect, 2.0);

    // Remote off: the frame in flight is flushed and the application sends again.
    receive.setRemote(false);
    // An asynchronous send leaves the library reading the buffer until the next send or a flush,
    // so the switch back has to flush before that buffer can be reused.
    EXPECT_EQ(standIn.flushCount(QStringLiteral("Salle A")), 1);
    watched->send(own, 2, 2, false, 30, 1);
    // Two frames before the relay, the relayed one and this one make four: the total includes
    // asynchronous frames.
    EXPECT_EQ(standIn.frameCount(QStringLiteral("Salle A")), 4);

    // A source closed while a relayed frame is in flight is flushed before it is destroyed.
    receive.setRemote(true);
    ASSERT_TRUE(standIn.pushVideo(QStringLiteral("Studio"), videoFrame(pixels, 2, 1, ndi::fourCCBgra)));
    ASSERT_TRUE(processEventsUntil([&] { return standIn.asyncCount(QStringLiteral("Salle A")) == 2; }));
    // Still the one flush from before, so relaying did not flush by itself and a frame is in
    // flight when the source closes.
    EXPECT_EQ(standIn.flushCount(QStringLiteral("Salle A")), 1);
    watched->close();
    EXPECT_FALSE(receive.isOwnSource(QStringLiteral("Salle A")));
    // The address of a local vector serves as a sender nobody registered. The answer is the same
    // although the frame is null.
    EXPECT_EQ(receive.sendLocal(&pixels, nullptr), NdiReceive::notRegistered);
    receive.setRemote(false);

    // Disabling joins the receiver at once.
    EXPECT_TRUE(receive.configure(standIn.libraryPath(), false, QStringLiteral("Studio")));
    // Checked without waiting, because configure() must not return while the receiver still
    // exists.
    EXPECT_EQ(standIn.receivers(QStringLiteral("Studio")), 0);
    EXPECT_EQ(receive.status().state, NdiReceiveState::off);
}

TEST_F(NdiRunnerTest, AReceiverWithoutFramesWaitsAfterTwoSecondsAndIsRetriedWhenRefused)
{
    // The test moves this clock by hand, so the two-second limit can be checked to the
    // millisecond. It is atomic because the module may read it from its receiving thread, and it
    // is declared first so that it outlives the module.
    std::atomic<std::int64_t> now{1'000'000};
    NdiReceiveModule module([&now] { return now.load(); });
    const std::u16string path = standIn.libraryPath().toStdU16String();
    // A runtime that cannot be loaded makes configure() fail, while switching off succeeds even
    // without a path.
    EXPECT_EQ(module.configure(1, "Horloge", u"/nowhere/libndi.so.6"), 0);
    EXPECT_EQ(module.configure(0, "Horloge", nullptr), 1);

    // The first attempt to create a receiver is refused, yet configure() reports success: the
    // module tries again on its own, and the wait below sees the second attempt.
    standIn.refuseReceivers(1);
    EXPECT_EQ(module.configure(1, "Horloge", path.c_str()), 1);
    ASSERT_TRUE(processEventsUntil([&] { return standIn.receivers(QStringLiteral("Horloge")) == 1; }));
    // State 1 is waiting. With no frame yet the rate reads 0/1, which keeps the denominator
    // usable.
    EXPECT_EQ(statusOf(module), (std::array<std::int32_t, 8>{1, 0, 0, 0, 1, 0, 0, 0}));

    std::vector<std::uint8_t> pixels;
    ndi::VideoFrameRecord frame = videoFrame(pixels, 16, 9, ndi::fourCCRgbx);
    frame.aspectRatio = 16.0F / 9.0F;
    ASSERT_TRUE(standIn.pushVideo(QStringLiteral("Horloge"), frame));
    ASSERT_TRUE(processEventsUntil([&] { return statusOf(module)[0] == 2; }));
    // 16 / 9 is 1.7778, reported as 1778.
    EXPECT_EQ(statusOf(module), (std::array<std::int32_t, 8>{2, 16, 9, 30000, 1001, 0, 0, 1778}));
    now += 1999;
    // At 1999 ms the feed still counts as received; one more millisecond reaches the limit, and
    // the size and rate are cleared along with the state.
    EXPECT_EQ(statusOf(module)[0], 2);
    now += 1;
    EXPECT_EQ(statusOf(module), (std::array<std::int32_t, 8>{1, 0, 0, 0, 1, 0, 0, 0}));
    // The same source again leaves the running receiver as it is.
    EXPECT_EQ(module.configure(1, "Horloge", path.c_str()), 1);
    EXPECT_EQ(standIn.receivers(QStringLiteral("Horloge")), 1);
    EXPECT_EQ(module.configure(1, "Ailleurs", path.c_str()), 1);
    // The receiver of the former source is already gone when configure() returns for another one.
    EXPECT_EQ(standIn.receivers(QStringLiteral("Horloge")), 0);
}

TEST(NdiConvertPixels, CompositesAlphaOverBlackAndReordersColours)
{
    using B = std::array<std::uint8_t, 4>;
    // With alpha, colours are scaled and the result is opaque: 255 at alpha 51 gives 51, while 1
    // and 2 round to 0. Without alpha the fourth byte has no meaning, so it becomes 255 when
    // colours are reordered but stays 77 when the pixel is copied as it is.
    const struct {
        std::uint32_t fourCC;
        B in;
        PixelOrder order;
        B out;
    } cases[] = {
        {ndi::fourCCBgra, {200, 200, 200, 128}, PixelOrder::rgb, {100, 100, 100, 255}},
        {ndi::fourCCBgra, {10, 20, 255, 255}, PixelOrder::rgb, {255, 20, 10, 255}},
        {ndi::fourCCRgba, {255, 0, 128, 0}, PixelOrder::rgb, {0, 0, 0, 255}},
        {ndi::fourCCRgba, {1, 2, 255, 51}, PixelOrder::bgr, {51, 0, 0, 255}},
        {ndi::fourCCBgrx, {10, 20, 30, 77}, PixelOrder::rgb, {30, 20, 10, 255}},
        {ndi::fourCCBgrx, {10, 20, 30, 77}, PixelOrder::bgr, {10, 20, 30, 77}},
        {ndi::fourCCRgbx, {10, 20, 30, 77}, PixelOrder::rgb, {10, 20, 30, 77}},
    };
    for (const auto& c : cases) {
        // Two rows of one pixel, each row padded to 8 bytes.
        std::vector<std::uint8_t> source = {c.in[0], c.in[1], c.in[2], c.in[3], 0, 0, 0, 0};
        source.insert(source.end(), source.begin(), source.end());
        // Eight bytes for two pixels: the output has no row padding. The starting value 1 makes a
        // byte left unwritten visible.
        std::vector<std::uint8_t> out(8, 1);
        convertPixels(out.data(), source.data(), 8, 1, 2, c.fourCC, c.order);
        EXPECT_EQ(out, (std::vector<std::uint8_t>{c.out[0], c.out[1], c.out[2], c.out[3], c.out[0], c.out[1], c.out[2],
                           c.out[3]}))
            << c.fourCC << " " << int(c.in[0]);
    }
}

TEST(NdiConvertPixels, WholeRowsGiveTheExactRoundedCompositeForEveryColourAndAlpha)
{
    // Every colour byte against every alpha: row y has alpha y, and pixel x the colours x, 3x + y and 255 - x.
    // 257 pixels a row (the four-at-a-time path and a leftover pixel), rows padded by 12 bytes.
    const int width = 257;
    // Bytes wrap at 256, and 3x + y still reaches all 256 values within a row because 3 and 256
    // have no common factor. So each colour position meets each alpha.
    const int height = 256;
    const int stride = width * 4 + 12;
    // The padding keeps 0xee, so a conversion that runs on past a row's last pixel gives wrong
    // colours in the next one.
    std::vector<std::uint8_t> source(std::size_t(stride) * height, 0xee);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = source.data() + std::size_t(y) * stride + std::size_t(x) * 4;
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(3 * x + y);
            p[2] = std::uint8_t(255 - x);
            p[3] = std::uint8_t(y);
        }
    for (const std::uint32_t fourCC : {ndi::fourCCBgra, ndi::fourCCRgba, ndi::fourCCBgrx, ndi::fourCCRgbx}) {
        for (const PixelOrder order : {PixelOrder::rgb, PixelOrder::bgr}) {
            const bool alpha = fourCC == ndi::fourCCBgra || fourCC == ndi::fourCCRgba;
            // Red and blue change places when just one side is in BGR order: BGRA to RGB swaps,
            // BGRX to BGR does not.
            const bool swap = (fourCC == ndi::fourCCBgra || fourCC == ndi::fourCCBgrx) != (order == PixelOrder::bgr);
            std::vector<std::uint8_t> out(std::size_t(width) * height * 4, 1);
            convertPixels(out.data(), source.data(), stride, width, height, fourCC, order);
            // Mismatches are counted and checked once per combination, since a check per byte
            // could print a message for each of 65,792 pixels.
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* in = source.data() + std::size_t(y) * stride + std::size_t(x) * 4;
                    const std::uint8_t* got = out.data() + (std::size_t(y) * width + std::size_t(x)) * 4;
                    for (int c = 0; c < 3; ++c) {
                        const int value = in[swap ? 2 - c : c];
                        // The reference is computed in floating point, apart from the code under
                        // test. A tie cannot occur: value x alpha / 255 ending in one half would
                        // need an even number to equal an odd one.
                        const long expected = alpha ? std::lround(value * in[3] / 255.0) : value;
                        wrong += got[c] != expected;
                    }
                    // The fourth byte is copied only when the source has no alpha and no
                    // reordering takes place.
                    wrong += got[3] != (alpha || swap ? 255 : in[3]);
                }
            EXPECT_EQ(wrong, 0) << fourCC << (order == PixelOrder::rgb ? " to RGB" : " to BGR");
        }
    }
}

TEST(NdiReceivedFrames, FramesFromAnotherMachineAreCheckedBeforeAnythingIsAllocated)
{
    NdiReceiveModule module;
    int available = 0;
    // The listener refers to a local that is destroyed before the module, so it is removed further
    // down while both exist.
    const int listener = module.addFrameListener([&available] { ++available; });
    // Far smaller than most sizes announced below, so the refusal has to come from the record's
    // numbers, before any pixel is read.
    std::vector<std::uint8_t> small(64);
    // After the first row each case breaks one rule alone: width, height, a stride of 15 where
    // four pixels need 16, an unsupported format, missing data, and zero width.
    const struct {
        int width;
        int height;
        int stride;
        std::uint32_t fourCC;
        bool data;
    } refused[] = {
        {1'000'000, 1'000'000, 4'000'000, ndi::fourCCBgrx, true}, // gigabytes for the pool
        {7681, 1, 7681 * 4, ndi::fourCCBgrx, true},
        {1, 4321, 4, ndi::fourCCBgrx, true},
        {4, 4, 15, ndi::fourCCBgrx, true}, // rows would be read past the frame
        {2, 2, 8, ndi::fourCC('U', 'Y', 'V', 'Y'), true},
        {2, 2, 8, ndi::fourCCBgrx, false},
        {0, 2, 8, ndi::fourCCBgrx, true},
    };
    for (const auto& r : refused) {
        ndi::VideoFrameRecord frame;
        frame.width = r.width;
        frame.height = r.height;
        frame.lineStride = r.stride;
        frame.fourCC = r.fourCC;
        frame.data = r.data ? small.data() : nullptr;
        // Called directly, without a receiver or a thread, so the result can be checked at once.
        module.onVideoFrame(frame);
        EXPECT_FALSE(module.latestFrame()) << r.width << "x" << r.height;
    }
    EXPECT_EQ(available, 0);
    std::vector<std::uint8_t> pixels;
    module.onVideoFrame(videoFrame(pixels, 2, 2, ndi::fourCCBgrx));
    ASSERT_TRUE(module.latestFrame());
    // 2 x 2 pixels of 4 bytes. This good frame after the refused ones shows that they left the
    // module usable, and it is the first to notify the listener.
    EXPECT_EQ(module.latestFrame()->pixels.size(), 16U);
    EXPECT_EQ(available, 1);
    module.removeFrameListener(listener);

    // Sound settings are bounded; an unchanged latency and device do not reopen the stream.
    module.setAudio(0.5, 9000, u"salle");
    // 9000 ms is cut to 5000. The generation number counts the settings that require the stream to
    // be reopened.
    EXPECT_EQ(module.latencyMs(), 5000);
    EXPECT_EQ(module.soundGeneration(), 1);
    module.setAudio(0.25, 9000, u"salle");
    // Only the gain differs from the previous call, so it takes effect without a new generation.
    EXPECT_EQ(module.soundGeneration(), 1);
    EXPECT_FLOAT_EQ(module.gain(), 0.25F);
    module.setAudio(1, -5, nullptr);
    // A negative latency becomes 0 and a null device the empty name; both differ from before, yet
    // one call adds a single generation.
    EXPECT_EQ(module.latencyMs(), 0);
    EXPECT_EQ(module.device(), u"");
    EXPECT_EQ(module.soundGeneration(), 2);
}
