/*
 * Feeds generated audio through WAV header reading, the Fourier transform and the spectrum
 * analysis, and checks the resulting band levels. Test files are built in memory by wavFile() from
 * tone() samples, written to a temporary directory and analysed from there. Other tests pass a
 * callback that supplies samples on demand, so no file is needed. Tone checks accept a tie with
 * the adjacent bands, because levels saturate at 255.
 */
#include "core/services/spectrum/spectrum_analysis.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace sorel {
namespace {

// A mono 16-bit WAV as the decoder writes it, with `samples` and the stated sample rate.
QByteArray wavFile(const std::vector<std::int16_t>& samples, quint32 rate)
{
    // The explicit length keeps the four zero bytes of the RIFF size; without it the text would
    // end at the first of them.
    QByteArray out("RIFF\0\0\0\0WAVEfmt ", 16);
    auto u32 = [&](quint32 v) { out.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
    auto u16 = [&](quint16 v) { out.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
    // The format chunk is 16 bytes long: PCM, one channel, sample rate, bytes per second, 2 bytes
    // per sample frame, 16 bits. With the data chunk's own 8 bytes, samples start at offset 44.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(samples.size() * 2));
    for (std::int16_t s : samples)
        u16(quint16(s));
    return out;
}

std::vector<std::int16_t> tone(double hz, double seconds, quint32 rate, double amplitude = 0.5)
{
    std::vector<std::int16_t> out(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return out;
}

// The bands at the frame's highest level: levels at or above the reference all read 255, so a tone whose
// energy spreads over the bins its neighbours share may tie with them.
std::vector<int> loudestBands(const Spectrum& s, std::int64_t frame)
{
    std::vector<int> best;
    int top = -1;
    for (int b = 0; b < s.bins; ++b) {
        // Goes through uchar because a signed char would turn level 255 into -1.
        const int level = uchar(s.bytes.at(qsizetype(frame * s.bins + b)));
        if (level > top)
            best.clear(), top = level;
        if (level == top)
            best.push_back(b);
    }
    return best;
}

// The tone's own band is among the loudest, and only its neighbours tie with it.
void expectLoudestAt(const Spectrum& s, std::int64_t frame, int band)
{
    const std::vector<int> loudest = loudestBands(s, frame);
    EXPECT_NE(std::find(loudest.begin(), loudest.end(), band), loudest.end()) << "band " << band;
    for (int b : loudest)
        EXPECT_LE(std::abs(b - band), 1) << "band " << b << " instead of " << band;
}

// The band that holds `hz` among 64 bands from 50 Hz to `top`.
int bandOf(double hz, double top) { return int(std::floor(64 * std::log(hz / 50) / std::log(top / 50))); }

TEST(WavHeader, Chunks)
{
    const QByteArray plain = wavFile(std::vector<std::int16_t>(10), 22050);
    // The data length is limited to what the file holds: 50 - 44 = 6. Without a data chunk, the
    // offset falls back to 44 and the length to 1000 - 44 = 956; without a format chunk, the rate
    // falls back to 11025. In the last case the one-byte LIST body is followed by a padding byte,
    // so the data header starts at 22 and its samples at 30.
    const struct {
        const char* what;
        QByteArray head;
        std::int64_t length;
        WavHeader expected;
    } cases[] = {
        {"plain", plain, plain.size(), {20, 22050, 44}},
        {"data longer than the file", plain, 50, {6, 22050, 44}},
        {"no data chunk", QByteArray(60, '\0'), 1000, {956, 11025, 44}},
        {"odd chunk padded", QByteArray("RIFF....WAVELIST\x01\0\0\0x\0data\x04\0\0\0abcd", 34), 34, {4, 11025, 30}},
    };
    for (const auto& c : cases) {
        const WavHeader h = wavHeader(c.head, c.length);
        EXPECT_EQ(h.dataLength, c.expected.dataLength) << c.what;
        EXPECT_EQ(h.sampleRate, c.expected.sampleRate) << c.what;
        EXPECT_EQ(h.dataOffset, c.expected.dataOffset) << c.what;
    }
}

TEST(SpectrumAnalysis, ToneLandsInItsBand)
{
    const struct {
        quint32 rate;
        double hz;
    } cases[] = {{11025, 440}, {22050, 1000}, {8000, 3000}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("t%1.wav").arg(c.rate));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wavFile(tone(c.hz, 2, c.rate), c.rate));
        file.close();
        const Spectrum s = computeSpectrumFile(path);
        EXPECT_EQ(s.fps, 30);
        EXPECT_EQ(s.bins, 64);
        const std::int64_t n = std::int64_t(2 * c.rate);
        // A frame needs 512 samples and frames start rate / 30 samples apart. At 11025 Hz, (22050
        // - 512) / 367.5 is 58.6, which gives 59 frames.
        EXPECT_EQ(s.frameCount(), std::int64_t(std::floor((n - 512) / (c.rate / 30.0))) + 1) << c.rate;
        // The highest band ends at 5000 Hz or just below half the sample rate, whichever is lower:
        // 3999 Hz for the 8000 Hz file.
        const double top = std::min(5000.0, c.rate / 2.0 - 1);
        // At 11025 Hz, 440 Hz belongs in band 30, as 64 * ln(8.8) / ln(100) is about 30.2.
        expectLoudestAt(s, 10, bandOf(c.hz, top));
    }
}

TEST(SpectrumAnalysis, SilenceAndShortAudio)
{
    auto silence = [](std::int64_t, std::span<double> out) { std::fill(out.begin(), out.end(), 0.0); };
    const Spectrum silent = analyzeSamples(11025, 11025, silence);
    ASSERT_GT(silent.frameCount(), 0);
    // With nothing louder to compare against, complete silence reads 255 in every band, not 0.
    EXPECT_EQ(silent.bytes, QByteArray(silent.bytes.size(), char(255)));

    // One sample short of a frame leaves only the 12-byte header.
    EXPECT_EQ(analyzeSamples(511, 11025, silence).toBytes().size(), 12);

    // A silent passage inside louder audio falls to the bottom of the range.
    const std::vector<std::int16_t> loud = tone(440, 1, 11025);
    // The first second is the tone and the second one silence; the bound also keeps the index
    // inside loud.
    auto halfSilent = [&](std::int64_t start, std::span<double> out) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int64_t at = start + std::int64_t(i);
            out[i] = at < 11025 ? loud[std::size_t(at)] / 32768.0 : 0.0;
        }
    };
    const Spectrum mixed = analyzeSamples(2 * 11025, 11025, halfSilent);
    const std::int64_t lastFrame = mixed.frameCount() - 1;
    EXPECT_EQ(uchar(mixed.bytes.at(qsizetype(lastFrame * 64 + 20))), 0);
    EXPECT_EQ(uchar(mixed.bytes[10 * 64 + loudestBands(mixed, 10).front()]), 255);
}

TEST(SpectrumAnalysis, MalformedSampleRateIsAnError)
{
    QTemporaryDir dir;
    // Only the stated rate is wrong here, the samples are valid. The tone test accepts 8000, so
    // 7999 lies just under the lower limit.
    for (quint32 rate : {0u, 7999u, 192001u, 0xffffffffu}) {
        const QString path = dir.filePath(QStringLiteral("r%1.wav").arg(rate));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wavFile(tone(440, 0.2, 11025), rate));
        file.close();
        EXPECT_THROW(computeSpectrumFile(path), SpectrumError) << rate;
    }
    EXPECT_THROW(computeSpectrumFile(dir.filePath("absent.wav")), SpectrumError);
}

TEST(SpectrumAnalysis, FftOfAnImpulseAndACosine)
{
    std::vector<double> re(8, 0.0), im(8, 0.0);
    re[0] = 1;
    fft(re, im);
    // An impulse at sample 0 holds every frequency equally, with no phase shift.
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(re[k], 1, 1e-12);
        EXPECT_NEAR(im[k], 0, 1e-12);
    }
    std::vector<double> cr(16), ci(16, 0.0);
    for (int n = 0; n < 16; ++n)
        cr[n] = std::cos(2 * std::numbers::pi * 3 * n / 16);
    fft(cr, ci);
    // A real cosine with 3 cycles in 16 samples splits into bin 3 and its mirror 16 - 3 = 13, each
    // with magnitude 16 / 2 = 8. fft() works in place and does not scale its output.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(std::hypot(cr[k], ci[k]), (k == 3 || k == 13) ? 8 : 0, 1e-9) << k;
}

} // namespace
} // namespace sorel
