// Where the ticker's message is along its band: it enters at the right edge, crosses the screen and, once wholly
// gone on the left, starts again from the right.
#pragma once

namespace sorel {

// The band's font size in design units, and its height as a share of that size.
inline constexpr double tickerFontSize = 54;
inline constexpr double tickerBandShare = 1.8;

// The left edge of a message `textWidth` pixels wide on a band `bandWidth` pixels wide, `seconds` after the ticker
// started at `speed` pixels a second: bandWidth - ((seconds x speed) mod (bandWidth + textWidth)). A speed of zero
// or below keeps the message waiting just beyond the right edge.
double tickerLeft(double bandWidth, double textWidth, double speed, double seconds);

} // namespace sorel
