// The receiver's pixel conversion, the one per-pixel loop of a received frame: written a 32-bit pixel at a time
// so that it vectorises, and compiled with full optimisation whatever the build (see CMakeLists.txt).
#include "runner/ndi_receive_module.h"

#include <cstring>

namespace sorel::runner {

namespace {

bool hasAlpha(std::uint32_t fourCC)
{
    return fourCC == ndi::fourCCRgba || fourCC == ndi::fourCCBgra;
}

bool isBgr(std::uint32_t fourCC)
{
    return fourCC == ndi::fourCCBgra || fourCC == ndi::fourCCBgrx;
}

// c × a / 255 rounded to the nearest integer, exactly for every c and a (no ties: 255 is odd).
inline std::uint32_t premultiply(std::uint32_t c, std::uint32_t a)
{
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Pixels as little-endian words: byte 0 is the lowest.
inline std::uint32_t composite(std::uint32_t p, bool swap)
{
    const std::uint32_t a = p >> 24;
    const std::uint32_t c0 = premultiply(p & 0xff, a);
    const std::uint32_t c1 = premultiply((p >> 8) & 0xff, a);
    const std::uint32_t c2 = premultiply((p >> 16) & 0xff, a);
    return swap ? (c2 | c1 << 8 | c0 << 16 | 0xff000000U) : (c0 | c1 << 8 | c2 << 16 | 0xff000000U);
}

inline std::uint32_t reorder(std::uint32_t p)
{
    return (p & 0xff) << 16 | (p & 0xff00) | ((p >> 16) & 0xff) | 0xff000000U;
}

// One row through a conversion, a pixel at a time; the 4-byte copies let neither side be aligned for 32-bit
// access and compile to plain (vector) loads and stores.
template <typename Convert>
void convertRow(std::uint8_t* out, const std::uint8_t* in, int width, Convert convert)
{
    for (int x = 0; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, in + std::size_t(x) * 4, 4);
        p = convert(p);
        std::memcpy(out + std::size_t(x) * 4, &p, 4);
    }
}

} // namespace

void convertPixels(std::uint8_t* destination, const std::uint8_t* source, int sourceStride, int width, int height,
    std::uint32_t sourceFourCC, PixelOrder order)
{
    const std::size_t rowBytes = std::size_t(width) * 4;
    const bool swap = isBgr(sourceFourCC) != (order == PixelOrder::bgr);
    if (hasAlpha(sourceFourCC) || swap) {
        const bool alpha = hasAlpha(sourceFourCC);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = source + std::size_t(y) * std::size_t(sourceStride);
            std::uint8_t* out = destination + std::size_t(y) * rowBytes;
            if (alpha && swap)
                convertRow(out, in, width, [](std::uint32_t p) { return composite(p, true); });
            else if (alpha)
                convertRow(out, in, width, [](std::uint32_t p) { return composite(p, false); });
            else
                convertRow(out, in, width, reorder);
        }
        return;
    }
    if (std::size_t(sourceStride) == rowBytes) {
        std::memcpy(destination, source, rowBytes * std::size_t(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + std::size_t(y) * rowBytes, source + std::size_t(y) * std::size_t(sourceStride), rowBytes);
}

} // namespace sorel::runner
