#include "core/models/solfa/solfa_synth.h"

#include "core/models/solfa/solfa_timeline.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace sorel {
namespace {

constexpr double rate = SolfaSynth::sampleRate;
constexpr double twoPi = 6.283185307179586476925286766559;

double frequencyOf(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Halves away from zero.
qint64 rounded(double value) { return std::llround(value); }

void refuseLongerThanLongest(double seconds)
{
    if (!(seconds <= SolfaSynth::longestSeconds))
        throw SolfaSynthError(QStringLiteral("partition trop longue"));
}

// The phase step of one sample, in table entries.
double phaseStep(double frequency) { return frequency * SolfaSynth::tableSize / rate; }

// One note's sounding part, as the render's steps describe it sample by sample: its attack, level part and
// release are walked apart (the same arithmetic in the same order, so the same bytes), and the phase step is
// worked out once when the note does not glide.
struct NoteShape {
    qint64 sounding;
    double attack;
    double release;
    double decay;
    double f0;
    double f1;
    float amplitude;
    bool piano;
};

// Adds samples `first` to `end` (excluded) of the note at `out` (its sample 0).
void addNote(float* out, qint64 first, qint64 end, const NoteShape& note, const std::array<float, SolfaSynth::tableSize>& w)
{
    // Sample j is in the attack while j < attack, in the release while j > sounding - release.
    const qint64 attackEnd = qint64(std::ceil(note.attack));
    const qint64 releaseStart = std::max(attackEnd, qint64(std::floor(double(note.sounding) - note.release)) + 1);
    const bool glides = note.f1 != note.f0;
    const double step0 = phaseStep(note.f0);
    const double sounding = double(note.sounding);
    double phase = 0;
    const auto span = [&](qint64 from, qint64 to, auto envelopeAt) {
        from = std::max(from, first);
        to = std::min(to, end);
        for (qint64 j = from; j < to; ++j) {
            const double envelope = envelopeAt(j);
            const double fall = note.piano ? std::exp(-double(j) * note.decay) : 1 - double(j) * note.decay;
            phase += glides ? phaseStep(note.f0 + (note.f1 - note.f0) * double(j) / sounding) : step0;
            const std::size_t index = std::size_t(qint64(phase)) & (SolfaSynth::tableSize - 1);
            out[j] += float(envelope * fall) * w[index] * note.amplitude;
        }
    };
    span(0, attackEnd, [&](qint64 j) { return double(j) / note.attack; });
    span(attackEnd, releaseStart, [](qint64) { return 1.0; });
    span(releaseStart, note.sounding, [&](qint64 j) { return double(note.sounding - j) / note.release; });
}

} // namespace

QString solfaTimbreName(SolfaTimbre timbre)
{
    for (const auto& [entry, name] : enumNames(SolfaTimbre{}))
        if (entry == timbre)
            return QString::fromLatin1(name.data(), qsizetype(name.size()));
    return {};
}

const std::vector<double>& solfaTimbreHarmonics(SolfaTimbre timbre)
{
    static const std::vector<double> orgue{1.0, 0.5, 0.32, 0.18, 0.1};
    static const std::vector<double> flute{1.0, 0.12, 0.04};
    static const std::vector<double> voix{1.0, 0.7, 0.45, 0.3, 0.2, 0.12, 0.08};
    static const std::vector<double> piano{1.0, 0.45, 0.25, 0.14, 0.08, 0.05};
    switch (timbre) {
    case SolfaTimbre::flute:
        return flute;
    case SolfaTimbre::voix:
        return voix;
    case SolfaTimbre::piano:
        return piano;
    case SolfaTimbre::orgue:
        break;
    }
    return orgue;
}

std::array<float, SolfaSynth::tableSize> SolfaSynth::table(SolfaTimbre timbre)
{
    const std::vector<double>& harmonics = solfaTimbreHarmonics(timbre);
    std::array<float, tableSize> w{};
    float peak = 0;
    for (int i = 0; i < tableSize; ++i) {
        double sum = 0;
        for (std::size_t k = 0; k < harmonics.size(); ++k)
            sum += harmonics[k] * std::sin(twoPi * double(k + 1) * i / tableSize);
        w[std::size_t(i)] = float(sum);
        peak = std::max(peak, std::abs(w[std::size_t(i)]));
    }
    for (float& value : w)
        value /= peak;
    return w;
}

QByteArray SolfaSynth::render(const SolfaTimeline& timeline, bool metronome, const QSet<int>& muted,
                              SolfaTimbre timbre)
{
    refuseLongerThanLongest(timeline.total + tailSeconds);
    const qint64 n = qint64(std::ceil((timeline.total + tailSeconds) * rate));
    const std::array<float, tableSize> w = table(timbre);
    std::vector<float> buffer(std::size_t(std::max<qint64>(n, 0)), 0.0f);
    const bool piano = timbre == SolfaTimbre::piano;

    for (const SolfaEvent& event : timeline.events) {
        if (muted.contains(event.voice))
            continue;
        const qint64 s0 = rounded(event.start * rate);
        if (s0 >= n)
            continue;
        const qint64 length = rounded(event.length * rate);
        const qint64 gated = rounded(double(length) * event.gate);
        const qint64 trim = !event.legato && event.gate >= 1 ? rounded(0.012 * rate) : 0;
        const qint64 sounding = std::max<qint64>(gated - trim, 1);
        const double attack = std::min(double(sounding) / 4, 0.012 * rate);
        const double release = std::min((event.legato ? 0.03 : 0.05) * rate, double(sounding) / 3);
        const double f0 = frequencyOf(event.midi);
        const double f1 = event.glideTo ? frequencyOf(*event.glideTo) : f0;
        const NoteShape shape{
            .sounding = sounding,
            .attack = attack,
            .release = release,
            .decay = piano ? 3.2 / rate : 0.18 / (double(sounding) + rate),
            .f0 = f0,
            .f1 = f1,
            .amplitude = float(event.velocity * 0.42),
            .piano = piano,
        };
        // Samples before the buffer's start are skipped without moving the phase, those after its end cut.
        const qint64 first = std::max<qint64>(0, -s0);
        const qint64 end = std::min(sounding, n - s0);
        if (first < end)
            addNote(buffer.data() + s0, first, end, shape, w);
    }

    if (metronome) {
        for (const SolfaBeat& beat : timeline.beats) {
            const qint64 c0 = rounded(beat.start * rate);
            const double a = beat.downbeat ? 0.35 : 0.22;
            const double f = beat.downbeat ? 1600 : 1100;
            for (qint64 k = 0; k < 882 && c0 + k < n; ++k) {
                if (c0 + k < 0)
                    continue;
                buffer[std::size_t(c0 + k)] +=
                    float(a * std::exp(-double(k) / (882.0 / 5)) * std::sin(twoPi * f * double(k) / rate));
            }
        }
    }
    return toWav(buffer);
}

qint64 SolfaSynth::chordSamples(double seconds) { return std::max<qint64>(rounded(seconds * rate), 0); }

QByteArray SolfaSynth::chord(const QList<int>& midi, SolfaTimbre timbre, double seconds)
{
    refuseLongerThanLongest(seconds);
    const qint64 n = chordSamples(seconds);
    const std::array<float, tableSize> w = table(timbre);
    std::vector<float> buffer(std::size_t(n), 0.0f);
    for (int note : midi) {
        const double step = phaseStep(frequencyOf(note));
        double phase = 0;
        for (qint64 j = 0; j < n; ++j) {
            const double envelope = std::min(double(j) / 330.75, 1.0) * std::min(double(n - j) / 2646, 1.0);
            phase += step;
            buffer[std::size_t(j)] += float(envelope) * w[std::size_t(qint64(phase)) & (tableSize - 1)] * 0.3f;
        }
    }
    return toWav(buffer);
}

namespace {

// A WAV file of `count` samples with room for them after its header; `samples` points at that room.
QByteArray wavWithRoom(qsizetype count, char** samples)
{
    const quint32 dataSize = quint32(count * 2);
    QByteArray bytes(44 + qsizetype(dataSize), Qt::Uninitialized);
    char* p = bytes.data();
    const auto put32 = [&p](quint32 v) { qToLittleEndian(v, p); p += 4; };
    const auto put16 = [&p](quint16 v) { qToLittleEndian(v, p); p += 2; };
    const auto tag = [&p](const char* text) { std::copy(text, text + 4, p); p += 4; };
    tag("RIFF");
    put32(dataSize + 36);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(SolfaSynth::sampleRate);
    put32(SolfaSynth::sampleRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataSize);
    *samples = p;
    return bytes;
}

// ⟨value⟩ clamped to 16 bits: what llround then a clamp give, without a library call for each of millions of
// samples. The value is clamped first (the bounds are whole, so the result is the same) and then truncated, which
// is exact, as is the rest; a value that is not a number gives the lowest sample, as llround's result does here.
std::int16_t sampleOf(double value)
{
    if (std::isnan(value))
        return -32768;
    const double clamped = std::clamp(value, -32768.0, 32767.0);
    const auto whole = qint64(clamped);
    const double rest = clamped - double(whole);
    // Without branches: which way a rest goes is as good as random.
    return std::int16_t(whole + qint64(rest >= 0.5) - qint64(rest <= -0.5));
}

} // namespace

QByteArray SolfaSynth::toWav(const std::vector<float>& samples)
{
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    const double gain = peak > 0.95f ? 0.95 / double(peak) : 1.0;
    // Straight into the file's bytes: no second copy of a long piece in memory.
    char* out = nullptr;
    QByteArray bytes = wavWithRoom(qsizetype(samples.size()), &out);
    for (float s : samples) {
        qToLittleEndian(sampleOf(double(s) * gain * 32767), out);
        out += 2;
    }
    return bytes;
}

QByteArray SolfaSynth::wav(const std::vector<std::int16_t>& samples)
{
    char* out = nullptr;
    QByteArray bytes = wavWithRoom(qsizetype(samples.size()), &out);
    for (std::int16_t s : samples) {
        qToLittleEndian(s, out);
        out += 2;
    }
    return bytes;
}

} // namespace sorel
