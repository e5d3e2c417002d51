// The synthesiser's bytes: the WAV layout, normalisation, how long each note sounds, glides, muting and clicks,
// the held chord, the same bytes on any thread, and the refusal of a rendering too long to hold.
#include "core/app/off_main_thread.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_synth.h"
#include "core/models/solfa/solfa_timeline.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace sorel {
namespace {

using namespace Qt::StringLiterals;

// Renders small timelines and checks the sound through the bytes of the WAV data. Helpers decode
// the samples, find where sound ends and measure a period, so most tests reason in sample
// positions at this rate. Byte equality is used where two renderings must not differ at all, as
// with muted against removed voices or a worker against the calling thread. Timelines are either
// written by hand, for exact lengths, or built from a score. Lengths in seconds are turned into
// samples by multiplying with this constant.
constexpr double rate = SolfaSynth::sampleRate;

std::vector<std::int16_t> samplesOf(const QByteArray& wav)
{
    std::vector<std::int16_t> out;
    // Samples start after the 44 header bytes and are 16-bit little-endian; the bound at + 1 keeps
    // an odd last byte from being read past the end.
    for (qsizetype at = 44; at + 1 < wav.size(); at += 2)
        out.push_back(qFromLittleEndian<qint16>(wav.constData() + at));
    return out;
}

quint32 u32(const QByteArray& wav, int at) { return qFromLittleEndian<quint32>(wav.constData() + at); }
quint16 u16(const QByteArray& wav, int at) { return qFromLittleEndian<quint16>(wav.constData() + at); }

// One past the last sample that is not silent (0 when all are).
qsizetype soundingExtent(const std::vector<std::int16_t>& samples)
{
    // Runs backwards with a signed index, so an all-silent or empty vector ends the loop at 0.
    for (qsizetype i = qsizetype(samples.size()); i > 0; --i)
        if (samples[std::size_t(i - 1)] != 0)
            return i;
    return 0;
}

SolfaEvent note(double start, double length, int voice = 0)
{
    SolfaEvent e;
    e.voice = voice;
    // MIDI note 69 is A at 440 Hz.
    e.midi = 69;
    e.start = start;
    e.length = length;
    e.velocity = 1.5;
    return e;
}

TEST(SolfaSynth, anEmptyTimelineIsTheTailOfSilenceInACompleteWavFile)
{
    const QByteArray wav = SolfaSynth::render(SolfaTimeline{}, false, {}, SolfaTimbre::orgue);
    // The tail is 1.2 s: 26460 samples at 22050 per second, two bytes each, makes 52920.
    ASSERT_EQ(wav.size(), 44 + 52920);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 + 52920 - 8.
    EXPECT_EQ(u32(wav, 4), 52956u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(wav, 16), 16u);
    // Format 1 is uncompressed PCM, followed by one channel.
    EXPECT_EQ(u16(wav, 20), 1u);
    EXPECT_EQ(u16(wav, 22), 1u);
    EXPECT_EQ(u32(wav, 24), 22050u);
    // Bytes per second: 22050 samples of 2 bytes.
    EXPECT_EQ(u32(wav, 28), 44100u);
    EXPECT_EQ(u16(wav, 32), 2u);
    EXPECT_EQ(u16(wav, 34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 52920u);
    EXPECT_EQ(soundingExtent(samplesOf(wav)), 0);
}

TEST(SolfaSynth, onlyRenderingsLouderThanTheCeilingAreScaledDown)
{
    // Peaks under the ceiling keep their level: 0.5 * 32767 is 16383.5 and rounds to 16384.
    EXPECT_EQ(samplesOf(SolfaSynth::toWav({0.5f, -0.25f})), (std::vector<std::int16_t>{16384, -8192}));
    // A peak of 1.9 is brought down to 0.95, or 31129, and the other samples shrink by the same
    // factor, so -0.95 becomes -0.475, or -15564.
    EXPECT_EQ(samplesOf(SolfaSynth::toWav({1.9f, -0.95f, 0.0f})), (std::vector<std::int16_t>{31129, -15564, 0}));
    EXPECT_EQ(samplesOf(SolfaSynth::toWav({})), std::vector<std::int16_t>{});
}

TEST(SolfaSynth, eachNoteSoundsForItsGatedLengthLessTheGapUnlessLegato)
{
    const struct {
        const char* name;
        double lengthSamples;
        double gate;
        bool legato;
        qsizetype extent; // of the note starting at sample 0
    } cases[] = {
        {"zero length: one silent sample", 0, 1, false, 0},
        {"266 samples: one silent sample", 266, 1, false, 0},
        {"267 samples: two, the first silent", 267, 1, false, 2},
        {"a plain note loses 265 samples", 1000, 1, false, 735},
        {"staccato is not trimmed", 1000, 0.45, false, 450},
        {"legato is not trimmed", 1000, 1, true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases count in samples, but events take seconds.
        SolfaEvent e = note(0, c.lengthSamples / rate);
        e.gate = c.gate;
        e.legato = c.legato;
        const std::vector<std::int16_t> s =
            samplesOf(SolfaSynth::render({{e}, {}, 1}, false, {}, SolfaTimbre::orgue));
        const qsizetype extent = soundingExtent(s);
        // The last sample of a release may round to silence.
        EXPECT_LE(extent, c.extent);
        // Both sides are signed, so the lower bound of -2 for a silent note holds.
        EXPECT_GE(extent, c.extent - 2);
    }
    {
        SCOPED_TRACE("an event beyond the buffer adds nothing, one reaching past the end is cut");
        // One second plus the 1.2 s tail gives a buffer of 2.2 s, and this note would start at 3
        // s.
        const SolfaTimeline late{{note(3, 1)}, {}, 1};
        EXPECT_EQ(soundingExtent(samplesOf(SolfaSynth::render(late, false, {}, SolfaTimbre::flute))), 0);
        const SolfaTimeline long_{{note(1.5, 10)}, {}, 1};
        const QByteArray wav = SolfaSynth::render(long_, false, {}, SolfaTimbre::flute);
        EXPECT_EQ(samplesOf(wav).size(), std::size_t(std::ceil(2.2 * rate)));
        // A cut note sounds right up to the end; the few samples of slack allow for values that
        // round to zero.
        EXPECT_GT(soundingExtent(samplesOf(wav)), qsizetype(2.2 * rate) - 5);
    }
}

// The period in samples between the last two rising zero crossings before `end`.
double periodBefore(const std::vector<std::int16_t>& s, std::size_t end)
{
    // Filled from the latest crossing backwards, so the first entry is the larger and the unsigned
    // subtraction cannot wrap. The caller must pass an end below the sample count, since s[end] is
    // read.
    std::vector<std::size_t> rising;
    for (std::size_t i = end; i > 1 && rising.size() < 2; --i)
        if (s[i - 1] < 0 && s[i] >= 0)
            rising.push_back(i);
    return rising.size() == 2 ? double(rising[0] - rising[1]) : 0;
}

TEST(SolfaSynth, aGlideOfAnOctaveEndsAtTwiceItsStartingFrequency)
{
    SolfaEvent e = note(0, 2);
    // From 220 Hz to 440 Hz, or from about 100 samples a period to 50.
    e.midi = 57;
    e.glideTo = 69;
    const std::vector<std::int16_t> s =
        samplesOf(SolfaSynth::render({{e}, {}, 2}, false, {}, SolfaTimbre::flute));
    // After 600 samples of a glide of 2 s the pitch has hardly moved.
    const double start = periodBefore(s, 600);
    // The note stops 265 samples short of its 2 s, so the measurement begins 300 before that mark
    // to stay within the sound.
    const double end = periodBefore(s, std::size_t(2 * rate) - 300);
    EXPECT_NEAR(start, rate / 220, 3);
    EXPECT_NEAR(end, rate / 440, 2);
}

TEST(SolfaSynth, mutedVoicesLeaveOnlyTheClicks)
{
    SolfaDoc doc(u"2/4"_s, {u"S"_s, u"A"_s});
    doc.tempo = 120;
    SolfaSystem system;
    SolfaMeasure m;
    m.beats = {{u"d"_s, u"r"_s}, {u"m"_s, u"f"_s}};
    system.measures = {m, m};
    doc.systems.push_back(system);
    const SolfaTimeline timeline = SolfaTimeline::build(doc);
    SolfaTimeline clicksOnly = timeline;
    // Clicks are kept apart from the notes, so clearing the events leaves them in place.
    clicksOnly.events.clear();

    const QByteArray allMuted = SolfaSynth::render(timeline, true, {0, 1}, SolfaTimbre::voix);
    // Muting has to equal removing the notes, down to the last byte, so a muted voice may not
    // influence the level of the rest either.
    EXPECT_EQ(allMuted, SolfaSynth::render(clicksOnly, true, {}, SolfaTimbre::voix));
    EXPECT_GT(soundingExtent(samplesOf(allMuted)), 0);
    EXPECT_EQ(soundingExtent(samplesOf(SolfaSynth::render(timeline, false, {0, 1}, SolfaTimbre::voix))), 0);

    SolfaTimeline altoOnly = timeline;
    std::erase_if(altoOnly.events, [](const SolfaEvent& e) { return e.voice == 0; });
    EXPECT_EQ(SolfaSynth::render(timeline, false, {0}, SolfaTimbre::piano),
              SolfaSynth::render(altoOnly, false, {}, SolfaTimbre::piano));
}

TEST(SolfaSynth, aChordRisesOver15MsAndFallsOverItsLast120Ms)
{
    const std::vector<std::int16_t> s = samplesOf(SolfaSynth::chord({60, 64, 67}, SolfaTimbre::orgue, 0.7));
    // 0.7 * 22050 = 15435 samples: a chord gets no tail.
    ASSERT_EQ(s.size(), 15435u);
    EXPECT_EQ(SolfaSynth::chordSamples(0.7), 15435);
    EXPECT_EQ(s.front(), 0);
    const auto peakOf = [&](std::size_t from, std::size_t to) {
        int peak = 0;
        for (std::size_t i = from; i < to; ++i)
            peak = std::max(peak, std::abs(int(s[i])));
        return peak;
    };
    // Measured between the rise of 331 samples (15 ms) and the fall of 2646 (120 ms), where the
    // chord is at full level.
    const int held = peakOf(331, 15435 - 2646);
    // 80 of 331 samples is about a quarter of the rise, well under a third.
    EXPECT_LT(peakOf(0, 80), held / 3);
    EXPECT_LT(peakOf(15435 - 200, 15435), held / 5);
    // No notes still gives silence of the requested length, one second here.
    EXPECT_TRUE(SolfaSynth::chord({}, SolfaTimbre::flute, 1).size() == 44 + 2 * 22050);
}

TEST(SolfaSynth, aRenderingIsTheSameBytesOnAWorkerAndOnThisThread)
{
    SolfaDoc doc(u"3/4"_s, {u"S"_s, u"A"_s, u"T"_s});
    doc.tempo = 100;
    doc.voiceOctaves = {0, 0, -1};
    SolfaSystem system;
    SolfaMeasure m;
    m.beats = {{u"d.r"_s, u"m"_s, u"-"_s}, {u"s,"_s, u"l,.,t,"_s, u"d"_s}, {u"m"_s, u"f"_s, u"s"_s}};
    // Marks for one voice and one for none in particular, along with the fermata, bring more of
    // the timeline into the comparison than plain notes would.
    m.marks = {{0, u"cresc"_s, {}, {}}, {1, u"trille"_s, 0, {}}, {0, u"glissando"_s, 2, {}}};
    m.fermatas = {2};
    system.measures = {m, m, m};
    doc.systems.push_back(system);
    const SolfaTimeline timeline = SolfaTimeline::build(doc);
    for (SolfaTimbre timbre : {SolfaTimbre::orgue, SolfaTimbre::piano}) {
        const QByteArray here = SolfaSynth::render(timeline, true, {1}, timbre);
        // The timeline and timbre are captured by value, so the worker shares no data with this
        // thread.
        QFuture<QByteArray> there =
            onOneShotThread([timeline, timbre] { return SolfaSynth::render(timeline, true, {1}, timbre); });
        there.waitForFinished();
        EXPECT_EQ(there.result(), here);
    }
}

TEST(SolfaSynth, aRenderingLongerThanTwoHoursIsRefused)
{
    SolfaTimeline tooLong;
    tooLong.total = 3 * 3600;
    // Written out instead of using EXPECT_THROW because the message is checked too.
    try {
        SolfaSynth::render(tooLong, false, {}, SolfaTimbre::orgue);
        // Reached only when nothing was thrown.
        ADD_FAILURE() << "rendered";
    } catch (const SolfaSynthError& e) {
        EXPECT_EQ(e.message(), u"partition trop longue"_s);
    }
    // The tail counts towards the limit: this total passes it by a hundredth of a second only once
    // the tail is added.
    tooLong.total = SolfaSynth::longestSeconds - SolfaSynth::tailSeconds + 0.01;
    EXPECT_THROW(SolfaSynth::render(tooLong, false, {}, SolfaTimbre::orgue), SolfaSynthError);
    EXPECT_THROW(SolfaSynth::chord({60}, SolfaTimbre::orgue, 3 * 3600), SolfaSynthError);
}

} // namespace
} // namespace sorel
