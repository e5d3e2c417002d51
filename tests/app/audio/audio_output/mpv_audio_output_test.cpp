// The audio output service driving real libmpv players: what comes out of a player writing its sound to a WAV
// file, with the routing filter, the level and the mono mix applied.
#include "app/services/media/mpv_player.h"
#include "core/services/audio/audio_output.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace sorel::app {
namespace {

using namespace Qt::StringLiterals;
using test::processEventsUntil;

constexpr int sampleRate = 48000;
constexpr double toneAmplitude = 16000;

// Half a second of stereo 16-bit sound: a 440 Hz tone on the left, silence on the right.
QByteArray leftOnlyTone()
{
    const int frames = sampleRate / 2;
    QByteArray data(frames * 4, '\0');
    auto* samples = reinterpret_cast<qint16*>(data.data());
    for (int i = 0; i < frames; ++i)
        samples[2 * i] = qToLittleEndian(qint16(std::lround(toneAmplitude * std::sin(2 * M_PI * 440 * i / sampleRate))));
    QByteArray wav;
    auto put32 = [&](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    put32(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(sampleRate);
    put32(sampleRate * 4);
    put16(4);
    put16(16);
    wav.append("data");
    put32(quint32(data.size()));
    return wav + data;
}

struct Loudness {
    double left = 0;
    double right = 0;
};

// The RMS of each channel of a 16-bit stereo WAV, over its "data" chunk (to the end of the file).
Loudness loudnessOf(const QByteArray& wav)
{
    const qsizetype start = wav.indexOf("data");
    if (start < 0)
        return {};
    const QByteArray data = wav.mid(start + 8);
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    const qsizetype frames = data.size() / 4;
    double left = 0;
    double right = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        left += std::pow(double(qFromLittleEndian(samples[2 * i])), 2);
        right += std::pow(double(qFromLittleEndian(samples[2 * i + 1])), 2);
    }
    return frames ? Loudness{std::sqrt(left / double(frames)), std::sqrt(right / double(frames))} : Loudness{};
}

class MpvAudioOutput : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        tone_ = dir_.filePath(u"ton.wav"_s);
        test::writeFile(tone_, leftOnlyTone());
    }

    // Plays the tone through a player attached to the main output under `settings`; what it wrote.
    Loudness played(const AudioOutputSettings& settings, const QString& name)
    {
        AudioOutput output([this] { return dir_.path(); });
        test::await(output.update(settings));
        std::shared_ptr<MpvPlayer> player = makeMpvPlayer();
        if (!player) {
            ADD_FAILURE() << "no libmpv player";
            return {};
        }
        const QString out = dir_.filePath(name);
        for (const auto& [property, value] : {std::pair{u"ao"_s, u"pcm"_s}, {u"ao-pcm-file"_s, out},
                                              {u"ao-pcm-waveheader"_s, u"yes"_s}, {u"audio-format"_s, u"s16"_s},
                                              {u"audio-samplerate"_s, QString::number(sampleRate)}}) {
            bool written = false;
            player->setAudioProperty(property, value, [&](const std::optional<QString>& error) {
                EXPECT_FALSE(error) << property.toStdString();
                written = true;
            });
            processEventsUntil([&] { return written; });
        }
        output.attach(player, false);
        const QString filter = settings.afChain(false).value_or(QString());
        const QString level = replayGainValue(settings.mainDb());
        EXPECT_TRUE(processEventsUntil([&] {
            return player->property(u"af"_s).isEmpty() == filter.isEmpty()
                && std::abs(player->doubleProperty(u"replaygain-fallback"_s) - level.toDouble()) < 0.01;
        })) << name.toStdString();
        player->renderContextReady();
        player->open(tone_);
        EXPECT_TRUE(processEventsUntil([&] { return player->eofReached(); }, 15000)) << name.toStdString();
        // The output closes with the player, which completes the file. The player goes through deleteLater, which
        // an event loop of this level runs only when told to.
        QPointer<MpvPlayer> going = player.get();
        player.reset();
        EXPECT_TRUE(processEventsUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return going.isNull();
        })) << name.toStdString();
        return loudnessOf(test::readFile(out));
    }

    QTemporaryDir dir_;
    QString tone_;
};

TEST_F(MpvAudioOutput, theRoutingTheLevelAndTheMonoMixReachTheSound)
{
    const double tone = toneAmplitude / std::sqrt(2.0);
    const AudioOutputSettings direct;

    const Loudness plain = played(direct, u"direct.wav"_s);
    EXPECT_NEAR(plain.left, tone, 0.1 * tone);
    EXPECT_LT(plain.right, 0.01 * tone);

    const Loudness swapped = played(direct.copyWith({.routing = AudioRouting::swapped(2)}), u"inverse.wav"_s);
    EXPECT_LT(swapped.left, 0.01 * tone);
    EXPECT_NEAR(swapped.right, tone, 0.1 * tone);

    const Loudness quieter = played(direct.copyWith({.mainDb = -6}), u"moins6.wav"_s);
    EXPECT_NEAR(quieter.left / plain.left, 0.5, 0.03);

    const Loudness mono = played(direct.copyWith({.routing = AudioRouting::monoMix(2)}), u"mono.wav"_s);
    EXPECT_GT(mono.left, 0.2 * tone);
    EXPECT_NEAR(mono.right, mono.left, 0.05 * mono.left);
}

} // namespace
} // namespace sorel::app
