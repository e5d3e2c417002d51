/*
 * Verifies the binary spectrum format and the lookup of levels at a given time. A file is a
 * 12-byte little-endian header followed by one byte per band, frame after frame. Parsing must
 * reject headers that the bytes cannot satisfy, yet tolerate extra bytes at the end. Lookup blends
 * neighbouring frames, scales levels to 0..1 and spreads the bands over however many output slots
 * the caller provides.
 */
#include "core/models/spectrum/spectrum.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace sorel {
namespace {

// Two frames of four bands: frame 0 rises 0, 10, 20, 30; frame 1 holds 255 in every band.
Spectrum twoFrames()
{
    Spectrum s;
    s.fps = 10;
    s.bins = 4;
    s.bytes = QByteArray::fromHex("000a141effffffff");
    return s;
}

// The number of level bytes is independent of fps, bins and frames, which lets a test build a
// header that disagrees with its content.
QByteArray withHeader(const char* magic, quint16 fps, quint16 bins, quint32 frames, qsizetype levels)
{
    QByteArray out(12 + levels, '\x07');
    std::copy_n(magic, 4, out.data());
    auto* h = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian(fps, h + 4);
    qToLittleEndian(bins, h + 6);
    qToLittleEndian(frames, h + 8);
    return out;
}

TEST(SpectrumFile, RoundTripAndTrailingBytes)
{
    const QByteArray file = twoFrames().toBytes();
    // The first four bytes spell SSP1; the rest of the header is 10 fps, 4 bins and 2 frames, low
    // byte first.
    EXPECT_EQ(file.toHex(), QByteArray("53535031") + "0a00" + "0400" + "02000000" + "000a141effffffff");
    auto parsed = Spectrum::parse(file);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fps, 10);
    EXPECT_EQ(parsed->bins, 4);
    EXPECT_EQ(parsed->bytes, twoFrames().bytes);
    EXPECT_EQ(parsed->bytes.constData(), file.constData() + 12); // a view, not a copy

    auto longer = Spectrum::parse(file + "junk");
    ASSERT_TRUE(longer);
    // The frame count comes from the header, so the four extra bytes add no frame.
    EXPECT_EQ(longer->frameCount(), 2);
}

TEST(SpectrumFile, RefusedFiles)
{
    // Two frames of 4 bands need 8 bytes, so 7 are refused. In the last case 65535 * 4294967295
    // does not fit in 32 bits, so the size check needs wider arithmetic.
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"11 bytes", withHeader("SSP1", 30, 64, 0, 0).left(11)},
        {"bad magic", withHeader("SSP2", 30, 4, 1, 4)},
        {"zero fps", withHeader("SSP1", 0, 4, 1, 4)},
        {"zero bins", withHeader("SSP1", 30, 0, 1, 4)},
        {"one byte short", withHeader("SSP1", 30, 4, 2, 7)},
        {"frame count past 32 bits of bytes", withHeader("SSP1", 30, 65535, 0xffffffff, 8)},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(Spectrum::parse(c.bytes)) << c.what;
    EXPECT_TRUE(Spectrum::parse(withHeader("SSP1", 30, 4, 2, 8)));
    EXPECT_TRUE(Spectrum::parse(withHeader("SSP1", 30, 64, 0, 0))); // no frames is a valid file
}

TEST(SpectrumFile, ValuesAtTime)
{
    // At 10 fps, 0.05 s is frame 0.5, so band 1 gives (10 + 255) / 2 = 132.5 before the division
    // by 255.
    const Spectrum s = twoFrames();
    const struct {
        const char* what;
        double seconds;
        std::array<double, 4> levels;
    } cases[] = {
        {"negative time holds frame 0", -3, {0, 10, 20, 30}},
        {"start", 0, {0, 10, 20, 30}},
        {"half-way between frames", 0.05, {127.5, 132.5, 137.5, 142.5}},
        {"past the end holds the last frame", 60, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        std::array<double, 4> out{};
        s.valuesAt(out, c.seconds);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(out[i], c.levels[i] / 255) << c.what << " band " << i;
    }
}

TEST(SpectrumFile, OutputSlotsMapOntoBandsByProportion)
{
    Spectrum s;
    s.fps = 30;
    s.bins = 64;
    for (int b = 0; b < 64; ++b)
        s.bytes.append(char(b));
    // With 32 slots, slot i reads band 2 * i and the odd bands are skipped, not averaged. With 128
    // slots, two neighbours share a band: slots 4 and 5 both read band 2.
    std::vector<double> half(32), twice(128);
    s.valuesAt(half, 0);
    s.valuesAt(twice, 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_DOUBLE_EQ(half[i], 2 * i / 255.0);
    for (int i = 0; i < 128; ++i)
        EXPECT_DOUBLE_EQ(twice[i], (i / 2) / 255.0);

    Spectrum empty;
    empty.fps = 30;
    empty.bins = 64;
    // Starts at 0.5 to prove that a spectrum without frames writes zeros instead of leaving the
    // output untouched.
    std::vector<double> zeros(8, 0.5);
    empty.valuesAt(zeros, 1);
    EXPECT_EQ(zeros, std::vector<double>(8, 0.0));
}

} // namespace
} // namespace sorel
