// The receiver's pixel conversion, the one per-pixel loop of a received frame, compiled with full optimisation
// whatever the build (see CMakeLists.txt). Compositing over black multiplies each colour byte by its alpha: on
// x86-64 that runs four pixels at a time in 16-bit lanes (SSE2, which every x86-64 processor has), since 32-bit
// lane multiplies do not exist there and the compiler's own vectorisation of them cost about ten times more.
// Reordering and copying are a 32-bit pixel at a time, which the compiler vectorises by itself.
#include "runner/ndi_receive_module.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// c × a / 255 rounded to the nearest integer, exactly for every c and a (no ties: 255 is odd). Every step stays
// below 65,536, so 16-bit lanes compute it too.
inline std::uint32_t premultiply(std::uint32_t c, std::uint32_t a)
{
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// Pixels as little-endian words: byte 0 is the lowest.
template <bool swap>
inline std::uint32_t composite(std::uint32_t p)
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

// Pixels `from` to `width` of one row, a pixel at a time; the 4-byte copies let neither side be aligned for
// 32-bit access and compile to plain (vector) loads and stores.
template <typename Convert>
void convertRow(std::uint8_t* out, const std::uint8_t* in, int from, int width, Convert convert)
{
    for (int x = from; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, in + std::size_t(x) * 4, 4);
        p = convert(p);
        std::memcpy(out + std::size_t(x) * 4, &p, 4);
    }
}

#if defined(__SSE2__)
// Two pixels widened to 16-bit lanes, composited over black: every lane times its pixel's alpha, rounded as
// `premultiply` does; with `swap` the first and third colours trade places. The alpha lanes are overwritten later.
template <bool swap>
inline __m128i compositeWide(__m128i pixels)
{
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xff), 0xff);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(pixels, alpha), _mm_set1_epi16(128));
    const __m128i c = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    if constexpr (swap)
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
    else
        return c;
}

// Four pixels at a time, then the rest of the row one by one.
template <bool swap>
void compositeRow(std::uint8_t* out, const std::uint8_t* in, int width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xff000000U));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + std::size_t(x) * 4));
        const __m128i low = compositeWide<swap>(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = compositeWide<swap>(_mm_unpackhi_epi8(pixels, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t(x) * 4),
            _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
    convertRow(out, in, x, width, composite<swap>);
}
#else
template <bool swap>
void compositeRow(std::uint8_t* out, const std::uint8_t* in, int width)
{
    convertRow(out, in, 0, width, composite<swap>);
}
#endif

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
                compositeRow<true>(out, in, width);
            else if (alpha)
                compositeRow<false>(out, in, width);
            else
                convertRow(out, in, 0, width, reorder);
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
