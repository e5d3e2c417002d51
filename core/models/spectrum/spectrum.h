// The content of a spectrum file (".spec"): one level byte per frequency band per frame at a fixed frame rate.
//
// File layout, little-endian: "SSP1", fps (u16), bins (u16), frame count F (u32), then F × bins level bytes,
// frame after frame, lowest band first. Nothing follows; bytes past the promised length are ignored.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

namespace sorel {

struct Spectrum {
    std::uint16_t fps = 0;
    std::uint16_t bins = 0;
    QByteArray bytes; // level of band b in frame f at f × bins + b; 0 lowest, 255 highest

    static constexpr int headerSize = 12;

    std::int64_t frameCount() const { return bins == 0 ? 0 : bytes.size() / bins; }

    // Nothing when the bytes are not a whole spectrum file (short, wrong magic, zero fps or bins, truncated).
    // The levels share the input's data rather than copying it.
    static std::optional<Spectrum> parse(const QByteArray& file);
    // The complete file: header then the levels unchanged.
    QByteArray toBytes() const;

    // Fills `out` with the levels, 0..1, at `seconds`: frames interpolated linearly, the first frame before the
    // start and the last one past the end; output slots map onto bands by proportion.
    void valuesAt(std::span<double> out, double seconds) const;

private:
    QByteArray file_; // the parsed file that `bytes` views; empty for a spectrum built from levels
};

} // namespace sorel
