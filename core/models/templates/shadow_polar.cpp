/*
 * Converts a shadow offset to an angle and distance and back, negating y because the screen's axis
 * points downwards.
 */
#include "core/models/templates/shadow_polar.h"

#include <cmath>
#include <numbers>

namespace sorel {

namespace {

double degreesOf(double y, double x)
{
    // Adding 360 before fmod turns atan2's -90 into 270.
    return std::fmod(std::atan2(y, x) * 180 / std::numbers::pi + 360, 360);
}

} // namespace

ShadowPolar shadowToPolar(double dx, double dy)
{
    const double d = std::hypot(dx, dy);
    if (d == 0)
        return {315, 0};
    return {degreesOf(-dy, dx), d};
}

QPointF polarToShadow(double angle, double distance)
{
    const double a = angle * std::numbers::pi / 180;
    return {std::cos(a) * distance, -std::sin(a) * distance};
}

std::optional<double> dialAngleAt(QPointF fromCentre)
{
    if (std::hypot(fromCentre.x(), fromCentre.y()) < 1)
        return std::nullopt;
    // Rounding can give 360, as from 359.6, which fmod returns to 0.
    return std::fmod(std::round(degreesOf(-fromCentre.y(), fromCentre.x())), 360);
}

} // namespace sorel
