/*
 * Turns a WAV file into a grid of bytes, 30 frames per second by 64 frequency bands, giving the
 * loudness of each band over time. `computeSpectrumFile` finds the samples through `wavHeader` and
 * hands `analyzeSamples` a reader that loads the file piece by piece, so a long recording is not
 * held in memory whole. Each frame is windowed, transformed by `fft` and reduced to band levels in
 * decibels. Scaling to bytes needs a second pass, because its reference level is known only once
 * all frames are measured. Sample data is taken as a single channel of 16-bit values.
 */
#include "core/services/spectrum/spectrum_analysis.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace sorel {

namespace {

// Must stay a power of two, which `fft` requires.
constexpr int fftLength = 512;
constexpr int bandCount = 64;
constexpr int framesPerSecond = 30;
constexpr int lowestLevel = -1500; // tenths of a decibel
constexpr int highestLevel = 300;
// Must be at least `fftLength`, since one refill of the file reader has to cover a whole frame.
constexpr qsizetype windowSamples = 1048576;

// Does no bounds check: the caller makes sure that four bytes exist at `offset`.
quint32 u32At(const QByteArray& b, qsizetype offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + offset);
}

QString unreadable(const QString& path, const QString& why)
{
    return QStringLiteral("Fichier de décodage illisible (%1) : %2").arg(path, why);
}

} // namespace

WavHeader wavHeader(const QByteArray& head, std::int64_t fileLength)
{
    WavHeader header;
    // Chunks start after the 12-byte RIFF/WAVE preamble, each with a 4-byte name and a 4-byte
    // size. In a plain file "fmt " sits at 12 with size 16, so the next chunk is at 12 + 8 + 16 =
    // 36 and its data at 44.
    std::int64_t offset = 12;
    while (offset + 8 <= head.size()) {
        const QByteArray id = head.mid(offset, 4);
        const std::int64_t size = u32At(head, offset + 4);
        if (id == "fmt " && head.size() >= offset + 16)
            header.sampleRate = u32At(head, offset + 12);
        if (id == "data") {
            header.dataOffset = offset + 8;
            // The declared size may exceed what the file holds, so it is cut to the bytes really
            // present.
            header.dataLength = std::max<std::int64_t>(0, std::min(size, fileLength - (offset + 8)));
            return header;
        }
        // Chunk bodies are padded to an even length; without the extra byte an odd-sized chunk
        // would throw off the rest of the walk.
        offset += 8 + size + (size % 2);
    }
    // No data chunk was found within `head`, so the plain 44-byte header is assumed.
    header.dataOffset = 44;
    header.dataLength = std::max<std::int64_t>(0, fileLength - 44);
    return header;
}

// In-place radix-2 transform, without scaling. The length must be a power of two and `im` as long
// as `re`. The first loop reorders entries by reversed index bits (for n = 8, 1 trades with 4 and
// 3 with 6), and `i < j` stops a pair from being swapped back.
void fft(std::span<double> re, std::span<double> im)
{
    const std::size_t n = re.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t s = 2; s <= n; s <<= 1) {
        const double theta = -2 * std::numbers::pi / double(s);
        const double stepRe = std::cos(theta), stepIm = std::sin(theta);
        const std::size_t half = s / 2;
        for (std::size_t start = 0; start < n; start += s) {
            double wRe = 1, wIm = 0;
            for (std::size_t k = 0; k < half; ++k) {
                const std::size_t u = start + k, l = u + half;
                const double tRe = wRe * re[l] - wIm * im[l];
                const double tIm = wRe * im[l] + wIm * re[l];
                // The lower half is written first because it needs the old upper values, which the
                // next two lines overwrite.
                re[l] = re[u] - tRe;
                im[l] = im[u] - tIm;
                re[u] += tRe;
                im[u] += tIm;
                // Held apart because the new `wIm` still needs the old `wRe`.
                const double next = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = next;
            }
        }
    }
}

Spectrum analyzeSamples(std::int64_t sampleCount, std::uint32_t sampleRate, const SampleReader& reader)
{
    if (sampleRate < lowestSampleRate || sampleRate > highestSampleRate)
        throw SpectrumError(QStringLiteral("Fréquence d'échantillonnage invalide : %1 Hz.").arg(sampleRate));
    const double rate = sampleRate;
    // May be fractional (367.5 at 11025 Hz), so frame starts are computed from the frame number
    // and rounding errors do not add up.
    const double hop = rate / framesPerSecond;
    // Counts only frames that fit: 44100 samples at 44100 Hz have a hop of 1470, and floor(43588 /
    // 1470) + 1 = 30. Fewer than 512 samples give no frames and an empty result.
    const std::int64_t frames
        = sampleCount < fftLength ? 0 : std::int64_t(std::floor(double(sampleCount - fftLength) / hop)) + 1;

    std::array<double, fftLength> window{};
    // A Hann window fades both ends of the frame to zero, which limits leakage between
    // frequencies.
    for (int j = 0; j < fftLength; ++j)
        window[j] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * j / (fftLength - 1));

    const double top = std::min(5000.0, rate / 2 - 1);
    std::array<int, bandCount> lo{}, hi{};
    for (int b = 0; b < bandCount; ++b) {
        const double from = 50 * std::pow(top / 50, double(b) / bandCount);
        const double to = 50 * std::pow(top / 50, double(b + 1) / bandCount);
        // Band edges grow by a constant ratio from 50 Hz to `top`. Bin 0, the constant offset, is
        // left out, and each band keeps at least one bin, so the averaging below never divides by
        // zero. At 44100 Hz the first band reads bin 1 alone and the last reads bins 54 to 58.
        lo[b] = std::clamp(int(std::floor(from * fftLength / rate)), 1, fftLength / 2 - 1);
        hi[b] = std::min(std::max(int(std::ceil(to * fftLength / rate)), lo[b] + 1), fftLength / 2);
    }

    std::vector<std::int16_t> levels(std::size_t(frames) * bandCount);
    std::array<std::int64_t, highestLevel - lowestLevel + 1> histogram{};
    std::array<double, fftLength> re{}, im{};
    for (std::int64_t f = 0; f < frames; ++f) {
        reader(std::int64_t(std::round(double(f) * hop)), re);
        for (int j = 0; j < fftLength; ++j)
            re[j] *= window[j];
        im.fill(0);
        fft(re, im);
        for (int b = 0; b < bandCount; ++b) {
            double power = 0;
            for (int k = lo[b]; k < hi[b]; ++k)
                power += re[k] * re[k] + im[k] * im[k];
            power /= hi[b] - lo[b];
            // The small addend keeps the logarithm finite for silence, giving -150. The clamp also
            // keeps the histogram index between 0 and 1800.
            const double level = std::clamp(10 * std::log10(power + 1e-15), -150.0, 30.0);
            const int q = int(std::round(level * 10));
            levels[std::size_t(f) * bandCount + b] = std::int16_t(q);
            ++histogram[std::size_t(q - lowestLevel)];
        }
    }

    double reference = 0;
    if (!levels.empty()) {
        // The reference is the level that 99% of the values do not exceed, so a few peaks cannot
        // darken the rest. With 1920 values the limit is 1900, and the 1901st smallest decides.
        const auto limit = std::int64_t(std::floor(double(levels.size()) * 0.99));
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < histogram.size(); ++i) {
            sum += histogram[i];
            if (sum > limit) {
                reference = double(i) / 10 - 150;
                break;
            }
        }
    }

    Spectrum spectrum;
    spectrum.fps = framesPerSecond;
    spectrum.bins = bandCount;
    spectrum.bytes.resize(qsizetype(levels.size()));
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Maps the 48 dB below the reference onto 0 to 255: the reference and above give 255, 24
        // dB below gives 128, 48 dB or more below gives 0.
        const double scaled = std::clamp((levels[i] / 10.0 - reference + 48) / 48, 0.0, 1.0);
        spectrum.bytes[qsizetype(i)] = char(std::uint8_t(std::round(scaled * 255)));
    }
    return spectrum;
}

Spectrum computeSpectrumFile(const QString& wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        throw SpectrumError(unreadable(wavPath, file.errorString()));
    const std::int64_t length = file.size();
    const WavHeader header = wavHeader(file.read(std::min<std::int64_t>(length, 4096)), length);
    const std::int64_t total = header.dataLength / 2;

    std::int64_t windowStart = -1;
    std::vector<std::int16_t> samples;
    auto reader = [&](std::int64_t start, std::span<double> out) {
        const auto n = std::int64_t(out.size());
        // Refills when the frame is not wholly inside the loaded samples. The new window begins at
        // the frame itself, which suits the forward order in which `analyzeSamples` asks.
        if (windowStart < 0 || start < windowStart || start + n > windowStart + std::int64_t(samples.size())) {
            const std::int64_t count = std::min<std::int64_t>(total - start, windowSamples);
            samples.resize(std::size_t(std::max<std::int64_t>(0, count)));
            if (!file.seek(header.dataOffset + 2 * start))
                throw SpectrumError(unreadable(wavPath, file.errorString()));
            const qint64 wanted = qint64(samples.size()) * 2;
            if (file.read(reinterpret_cast<char*>(samples.data()), wanted) != wanted)
                throw SpectrumError(unreadable(wavPath, file.errorString()));
            // The bytes were read straight into the integers, so they still need converting from
            // the file's little-endian order.
            for (auto& s : samples)
                s = qFromLittleEndian(s);
            windowStart = start;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t at = start - windowStart + i;
            out[std::size_t(i)] = at < std::int64_t(samples.size()) ? samples[std::size_t(at)] / 32768.0 : 0.0;
        }
    };
    return analyzeSamples(total, header.sampleRate, reader);
}

} // namespace sorel
