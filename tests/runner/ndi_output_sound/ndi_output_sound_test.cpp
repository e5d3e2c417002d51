// NDI sound end to end in the real main window, with the runner's modules, on a sound server of the test's own
// whose one null sink is the main output: an NDI output goes live with a verse, a tone of the media library plays
// through libmpv while another program plays a second tone on the same device, and once the operator turns
// "SDI & NDI" sound on in the audio settings the output's source gets the program's tone alone, at its level,
// besides the picture, while the room still hears both; turned off, the sound stops, the picture goes on and no
// module of the program's is left on the sound server.
#include "app/app/la_sorel_app.h"
#include "app/controllers/library/library_audio_model.h"
#include "app/controllers/media/media_page_model.h"
#include "core/app/router.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/audio/audio_output.h"
#include "core/services/ndi/ndi_audio.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/ndi_outputs.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/private_pulse.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "tests/support/tone_wav.h"

#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

using namespace Qt::StringLiterals;

const QString sink = u"sorel_test_sink"_s;
const QString ndiOutputName = u"REGIE (Sortie son)"_s;
const QRgb blue = qRgb(0x20, 0x30, 0x80);
// The last tenth of a second of what the source received is weighed.
constexpr int weighedSamples = 4800;

// The amplitude of the `hertz` component of mono or interleaved stereo `samples` (left side) at 48,000 Hz.
double amplitudeAt(const std::vector<float>& samples, double hertz, int stride = 1)
{
    double re = 0;
    double im = 0;
    const std::size_t n = samples.size() / std::size_t(stride);
    for (std::size_t i = 0; i < n; ++i) {
        const double phase = 2 * M_PI * hertz * double(i) / 48000.0;
        re += samples[i * std::size_t(stride)] * std::cos(phase);
        im += samples[i * std::size_t(stride)] * std::sin(phase);
    }
    return n == 0 ? 0 : 2 * std::hypot(re, im) / double(n);
}

// A tenth of a second of what the sink plays, recorded from its monitor as interleaved stereo.
std::vector<float> recordSink()
{
    QProcess parec;
    parec.start(u"parec"_s, {u"--device=%1.monitor"_s.arg(sink), u"--format=float32le"_s, u"--rate=48000"_s,
                            u"--channels=2"_s, u"--raw"_s, u"--latency-msec=10"_s});
    QByteArray bytes;
    const qsizetype wanted = qsizetype(weighedSamples) * 2 * 4;
    test::processEventsUntil([&] {
        parec.waitForReadyRead(50);
        bytes += parec.readAllStandardOutput();
        return bytes.size() >= 2 * wanted || parec.state() == QProcess::NotRunning;
    });
    parec.kill();
    parec.waitForFinished(5000);
    // The last tenth: the first ones may still hold the server's buffer of before.
    if (bytes.size() < wanted)
        return {};
    std::vector<float> samples(std::size_t(wanted) / 4);
    std::memcpy(samples.data(), bytes.constData() + (bytes.size() / 8 * 8 - wanted), std::size_t(wanted));
    return samples;
}

// A sine at the tone's peak: its peak and its root mean square within 3 %.
bool atToneLevel(const std::vector<float>& samples)
{
    if (samples.empty())
        return false;
    double squares = 0;
    float peak = 0;
    for (const float v : samples) {
        squares += double(v) * v;
        peak = std::max(peak, std::abs(v));
    }
    const double rms = std::sqrt(squares / double(samples.size()));
    return std::abs(peak - test::toneAmplitude) < 0.03 * test::toneAmplitude
        && std::abs(rms - test::toneAmplitude / std::sqrt(2.0)) < 0.03 * test::toneAmplitude / std::sqrt(2.0);
}

class NdiOutputSound : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        // The sink plays at the program's rate, so that nothing between the file and the source resamples.
        pulse_ = std::make_unique<test::PrivatePulse>(
            QStringList{u"module-null-sink sink_name=%1 rate=48000 channels=2"_s.arg(sink)});
        if (!pulse_->ready())
            GTEST_SKIP() << pulse_->why().toStdString();
        test::setNdiRuntimeFolders(folder_.constData());
        ASSERT_TRUE(standIn_.loaded());
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window_->resize(1280, 800);
        projection_ = scope()->read(projectionControllerProvider());
        media_ = scope()->read(mediaControllerProvider());
        standIn_.setConnections(ndiOutputName, 1);
        test::addNdiOutput(*scope()->read(screensControllerProvider()), ndiOutputName, 320, 180);
    }
    void TearDown() override
    {
        if (other_ > 0)
            ::kill(pid_t(other_), SIGKILL);
        if (LibraryAudioModel* audio = player())
            audio->stop();
        if (projection_)
            projection_->stop();
        projection_.reset();
        media_.reset();
        MainWindowTest::TearDown();
        test::setNdiRuntimeFolders(nullptr);
        pulse_.reset();
    }
    LibraryAudioModel* player() const
    {
        return application_ ? qobject_cast<LibraryAudioModel*>(app()->libraryAudio()) : nullptr;
    }
    // What the NDI output's source received in the last tenth of a second is the tone, on both sides.
    bool tonePassing()
    {
        const int received = standIn_.audioCount(ndiOutputName);
        if (received < weighedSamples)
            return false;
        const auto [left, right] = standIn_.audio(ndiOutputName, received - weighedSamples);
        return atToneLevel(left) && atToneLevel(right);
    }

    std::unique_ptr<test::PrivatePulse> pulse_;
    QByteArray folder_ = test::ndiStandInFolder("v6").toUtf8();
    test::NdiStandIn standIn_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<MediaController> media_;
    QTemporaryDir sources_;
    qint64 other_ = 0;
};

} // namespace

TEST_F(NdiOutputSound, TheLiveOutputsSourceGetsThePictureAndTheToneWhileNdiSoundIsOn)
{
    ASSERT_TRUE(NdiAudio::process().available());
    // The main output is the sink.
    test::await(AudioOutput::instance().update(
        AudioOutput::instance().settings().copyWith({.mainDevice = std::optional<QString>(u"pulse/"_s + sink)})));

    test::projectVerse(*projection_, blue);
    ASSERT_FALSE(standIn_.waitForPicture(ndiOutputName, [](const QImage& p) { return test::showsVerse(p, blue); }).isNull());

    // A tone of the media library, played from the audio panel over and over.
    const QString la = sources_.filePath(u"La.wav"_s);
    test::writeFile(la, test::toneWav(440, 4, 48000, 2));
    ASSERT_TRUE(test::processEventsUntil([&] { return media_->state().has_value(); }));
    test::await(media_->importFiles({la}));
    router()->go(u"/mediatheque"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"mediaView"_s) != nullptr; }));
    auto* page = qobject_cast<MediaPageModel*>(item(u"mediaView"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(page);
    page->showKind(u"audio"_s);
    player()->controller()->setRepeat(PlayRepeat::one);
    click(u"track_0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return player()->loaded() && player()->playing(); }));

    // Another program plays a fifth above on the same device; detached, as it is none of the program's own.
    const QString mi = sources_.filePath(u"Mi.wav"_s);
    test::writeFile(mi, test::toneWav(660, 120, 48000, 2));
    ASSERT_TRUE(QProcess::startDetached(u"paplay"_s, {u"--device=%1"_s.arg(sink), mi}, {}, &other_));

    // NDI sound is off: the source gets the picture alone.
    router()->go(Routes::settingsPage(u"audio"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndiSwitch"_s); }));
    EXPECT_EQ(standIn_.audioCount(ndiOutputName), 0);

    // What a run that ended without removing its route left on the server.
    QProcess ended;
    ended.start(u"true"_s, QStringList());
    ASSERT_TRUE(ended.waitForStarted(5000));
    const QString leftover = u"sorel_propre_%1_son"_s.arg(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(5000));
    ASSERT_GE(pulse_->loadSink(leftover, u"reste"_s), 0);

    // On: the program's own sound, through a sink of its own; the leftover is gone.
    // The audio page is taller than the window: its NDI row is scrolled into view before the click.
    QQuickItem* box = item(u"ndiSwitch"_s);
    for (QQuickItem* up = box->parentItem(); up; up = up->parentItem()) {
        if (up->metaObject()->indexOfProperty("contentY") < 0 || up->metaObject()->indexOfProperty("contentHeight") < 0)
            continue;
        const double inContent = box->mapToItem(up->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        const double most = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
        up->setProperty("contentY", std::clamp(inContent - up->height() / 2, 0.0, most));
        break;
    }
    click(u"ndiSwitch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return NdiAudio::process().status() == NdiAudioStatus::process; }));
    EXPECT_TRUE(pulse_->modules().contains(u"sorel_propre_"_s));
    EXPECT_FALSE(pulse_->modules().contains(leftover)) << pulse_->modules().toStdString();
    EXPECT_TRUE(test::processEventsUntil([&] {
        return shown(u"ndiStatus"_s)
            && item(u"ndiStatus"_s)->property("text").toString().startsWith(u"Envoyé : le son de La Sorel seul"_s);
    }));
    EXPECT_TRUE(test::processEventsUntil([&] { return tonePassing(); }))
        << standIn_.audioCount(ndiOutputName) << " samples received";
    const auto [left, right] = standIn_.audio(ndiOutputName, standIn_.audioCount(ndiOutputName) - weighedSamples);
    EXPECT_LT(amplitudeAt(left, 660), 0.02 * test::toneAmplitude) << "the other program's tone was sent";
    EXPECT_TRUE(test::showsVerse(standIn_.lastPicture(ndiOutputName), blue));
    // The room hears both tones on the device.
    std::vector<float> room;
    EXPECT_TRUE(test::processEventsUntil([&] {
        room = recordSink();
        return amplitudeAt(room, 440, 2) > 0.8 * test::toneAmplitude
            && amplitudeAt(room, 660, 2) > 0.8 * test::toneAmplitude;
    })) << amplitudeAt(room, 440, 2) << " at 440 Hz, " << amplitudeAt(room, 660, 2) << " at 660 Hz";

    // Off again: no more sound, while the picture is still sent (again every second).
    click(u"ndiSwitch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return NdiAudio::process().status() == NdiAudioStatus::idle; }));
    const int heard = standIn_.audioCount(ndiOutputName);
    const int frames = standIn_.frameCount(ndiOutputName);
    ASSERT_TRUE(test::processEventsUntil([&] { return standIn_.frameCount(ndiOutputName) >= frames + 2; }));
    EXPECT_EQ(standIn_.audioCount(ndiOutputName), heard);
    EXPECT_TRUE(test::showsVerse(standIn_.lastPicture(ndiOutputName), blue));
    EXPECT_TRUE(player()->playing());
    EXPECT_FALSE(pulse_->modules().contains(u"sorel_propre_"_s)) << pulse_->modules().toStdString();
    // And the program's tone is back on the device itself.
    EXPECT_TRUE(test::processEventsUntil([&] { return amplitudeAt(recordSink(), 440, 2) > 0.8 * test::toneAmplitude; }));
}
