// How large a template picture is decoded for a still render (thumbnails, previews): twice the device pixels the
// element covers, rounded up to a step of 256, between 256 and 4096, so a small box never decodes a full photo.
#pragma once

namespace sorel {

inline constexpr int stillImageStep = 256;
inline constexpr int stillImageMin = 256;
inline constexpr int stillImageMax = 4096;

// The side of the square the picture is fitted into: `longSide` is the element's longer side in canvas units,
// `scale` the render's width / 1920 and `devicePixelRatio` that of its window.
int stillImageSide(double longSide, double scale, double devicePixelRatio);

} // namespace sorel
