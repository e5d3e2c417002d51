// The spectral analysis of a decoded work file: mono signed 16-bit WAV in, 64 bands at 30 frames a second out.
// Pure functions; computeSpectrumFile does synchronous file reads and is meant for a background worker.
#pragma once

#include "core/error.h"
#include "core/models/spectrum/spectrum.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

namespace sorel {

// An audio file could not be analysed; the message is French and ready for the user.
class SpectrumError : public ErrorOf<SpectrumError> {
public:
    using ErrorOf::ErrorOf;
};

struct WavHeader {
    std::int64_t dataLength = 0; // bytes, never negative
    std::uint32_t sampleRate = 11025;
    std::int64_t dataOffset = 44;
};

// Reads the chunks in `head` (the file's first bytes) of a file `fileLength` bytes long. Without a "data" chunk
// there, the data runs from byte 44 to the end; a data chunk longer than the file is cut to it.
WavHeader wavHeader(const QByteArray& head, std::int64_t fileLength);

// In-place forward FFT; both spans have one power-of-two length.
void fft(std::span<double> re, std::span<double> im);

// Fills the 512 doubles from sample index `start` on, scaled to -1..1.
using SampleReader = std::function<void(std::int64_t start, std::span<double> out)>;

inline constexpr std::uint32_t lowestSampleRate = 8000;
inline constexpr std::uint32_t highestSampleRate = 192000;

// The spectrum (fps 30, 64 bins) of `sampleCount` samples at `sampleRate` Hz. Throws SpectrumError for a sample
// rate outside 8,000–192,000 Hz, where the bands would divide by zero or come out as NaN.
Spectrum analyzeSamples(std::int64_t sampleCount, std::uint32_t sampleRate, const SampleReader& reader);

// Reads a work file and analyses it; throws SpectrumError when it cannot be read.
Spectrum computeSpectrumFile(const QString& wavPath);

} // namespace sorel
