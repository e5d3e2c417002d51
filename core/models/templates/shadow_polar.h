// A shadow is stored as an offset (dx, dy in canvas pixels, y downwards) and edited as an angle and a distance:
// the angle in degrees counter-clockwise from the right as seen on the screen (0 right, 90 up, 270 down).
#pragma once

#include <QPointF>

#include <optional>

namespace sorel {

struct ShadowPolar {
    double angle = 315; // in [0, 360); 315 when the distance is 0
    double distance = 0;
};

ShadowPolar shadowToPolar(double dx, double dy);
// The offset {dx, dy} of an angle and a distance.
QPointF polarToShadow(double angle, double distance);
// The distance a dial turned on a shadow without offset gives it, so the turn shows.
inline constexpr double dialDistanceWhenNone = 5;
// The whole angle a dial shows for a pointer at `fromCentre` from its centre; none within 1 px of the centre,
// where the direction means nothing.
std::optional<double> dialAngleAt(QPointF fromCentre);

} // namespace sorel
