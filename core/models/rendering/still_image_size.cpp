#include "core/models/rendering/still_image_size.h"

#include <algorithm>
#include <cmath>

namespace sorel {

int stillImageSide(double longSide, double scale, double devicePixelRatio)
{
    const double pixels = longSide * scale * devicePixelRatio * 2;
    if (!std::isfinite(pixels) || pixels <= 0)
        return stillImageMin;
    const double steps = std::ceil(std::min(pixels, double(stillImageMax)) / stillImageStep);
    return std::clamp(int(steps) * stillImageStep, stillImageMin, stillImageMax);
}

} // namespace sorel
