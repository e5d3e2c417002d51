// Geometry of an output's keystone correction: the 4 x 4 transform that applies the corner pin's projective map
// in pixels, and the check of an NDI format before anything divides by its size or rate.
#pragma once

#include "core/models/projection/screen_setup.h"

#include <QString>

#include <array>
#include <optional>

namespace sorel {

// Row-major 4 x 4 matrix.
using Matrix4 = std::array<double, 16>;

// The transform mapping the unit square of an output of `width` x `height` pixels onto the pinned quadrilateral;
// the identity for a zero or negative size.
Matrix4 cornerPinMatrix(const CornerPin& pin, double width, double height);

// Applies a matrix to the point (x, y, 0, 1) and divides by w.
std::array<double, 2> mapPoint(const Matrix4& m, double x, double y);

// Largest accepted NDI picture and the accepted frame rates.
inline constexpr std::int64_t maxNdiWidth = 7680;
inline constexpr std::int64_t maxNdiHeight = 4320;
inline constexpr double minNdiRate = 1;
inline constexpr double maxNdiRate = 240;

// Why the output's NDI format cannot be rendered, a French text beginning "format invalide", or none when it is
// sound: a positive size of at most maxNdiWidth × maxNdiHeight, and a positive rate numerator and denominator
// giving minNdiRate to maxNdiRate frames a second. Every use of an NDI format from a file is checked by it.
std::optional<QString> ndiFormatProblem(const OutputScreen& screen);

} // namespace sorel
