/*
 * Reads, writes and samples spectrum files held in memory. parse checks the header and keeps the
 * levels as a view into the file, toBytes puts a fresh header in front of the levels, and valuesAt
 * blends two neighbouring frames. The number of frames is derived from the level bytes, so these
 * methods share no separate count.
 */
#include "core/models/spectrum/spectrum.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace sorel {

std::optional<Spectrum> Spectrum::parse(const QByteArray& file)
{
    if (file.size() < headerSize || !file.startsWith("SSP1"))
        return std::nullopt;
    const auto* header = reinterpret_cast<const uchar*>(file.constData());
    const auto fps = qFromLittleEndian<quint16>(header + 4);
    const auto bins = qFromLittleEndian<quint16>(header + 6);
    const auto frames = qFromLittleEndian<quint32>(header + 8);
    if (fps == 0 || bins == 0)
        return std::nullopt;
    // Widened before multiplying: 65,535 bands times 4,294,967,295 frames is about 2.8e14, far
    // past 32 bits.
    const std::int64_t length = std::int64_t(bins) * std::int64_t(frames);
    if (file.size() - headerSize < length)
        return std::nullopt;
    Spectrum spectrum;
    spectrum.fps = fps;
    spectrum.bins = bins;
    // A view into the file's bytes; the file itself is kept alive (shared, not copied) beside the view.
    spectrum.file_ = file;
    spectrum.bytes = QByteArray::fromRawData(spectrum.file_.constData() + headerSize, qsizetype(length));
    return spectrum;
}

QByteArray Spectrum::toBytes() const
{
    QByteArray out(headerSize, Qt::Uninitialized);
    auto* header = reinterpret_cast<uchar*>(out.data());
    std::copy_n("SSP1", 4, out.data());
    qToLittleEndian<quint16>(fps, header + 4);
    qToLittleEndian<quint16>(bins, header + 6);
    qToLittleEndian<quint32>(quint32(frameCount()), header + 8);
    // Writes whole frames only, to match the count in the header: 10 level bytes at 4 bands give 2
    // frames and 8 bytes.
    out.append(bytes.constData(), qsizetype(frameCount() * bins));
    return out;
}

void Spectrum::valuesAt(std::span<double> out, double seconds) const
{
    const std::int64_t frames = frameCount();
    if (bins == 0 || frames == 0) {
        std::fill(out.begin(), out.end(), 0.0);
        return;
    }
    double p = seconds * fps;
    if (!(p > 0)) // also catches NaN
        p = 0;
    // At the last frame f0 and f1 coincide, so no byte past the end is read.
    p = std::min(p, double(frames - 1));
    const std::int64_t f0 = std::int64_t(std::floor(p));
    const std::int64_t f1 = std::min(f0 + 1, frames - 1);
    const double w = p - double(f0);
    const auto* levels = reinterpret_cast<const uchar*>(bytes.constData());
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i) {
        // With 64 slots over 32 bands, slots 10 and 11 both read band 5. As i stays below n, k
        // stays below bins.
        const std::size_t k = i * bins / n;
        const double a = levels[f0 * bins + std::int64_t(k)];
        const double b = levels[f1 * bins + std::int64_t(k)];
        out[i] = (a + (b - a) * w) / 255.0;
    }
}

} // namespace sorel
