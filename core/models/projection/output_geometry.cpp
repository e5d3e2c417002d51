/*
 * Computes the matrix that distorts an output's picture to its pinned corners, applies such a
 * matrix to a point, and checks a screen's size and rate against the NDI limits. The matrix is
 * stored row by row, and mapPoint relies on the same layout as cornerPinMatrix.
 */
#include "core/models/projection/output_geometry.h"

namespace sorel {

Matrix4 cornerPinMatrix(const CornerPin& pin, double width, double height)
{
    Matrix4 m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Written as a negation so that a NaN size also gives the identity matrix.
    if (!(width > 0 && height > 0))
        return m;
    // The homography works on a unit square, so its terms are rescaled to pixels. At 1920 × 1080,
    // a shift c of 0.1 becomes 192 pixels, and g is divided by 1920 because it multiplies an x in
    // pixels.
    const auto [a, b, c, d, e, f, g, h] = pin.homography();
    m[0] = a;
    m[1] = b * width / height;
    m[3] = c * width;
    m[4] = d * height / width;
    m[5] = e;
    m[7] = f * height;
    m[12] = g / width;
    m[13] = h / height;
    m[15] = 1;
    return m;
}

std::array<double, 2> mapPoint(const Matrix4& m, double x, double y)
{
    // With m[12] and m[13] at 0 and m[15] at 1, w is 1 and the mapping has no perspective.
    const double w = m[12] * x + m[13] * y + m[15];
    return {(m[0] * x + m[1] * y + m[3]) / w, (m[4] * x + m[5] * y + m[7]) / w};
}

std::optional<QString> ndiFormatProblem(const OutputScreen& screen)
{
    const auto invalid = [](const QString& why) { return QStringLiteral("format invalide (%1)").arg(why); };
    if (screen.width <= 0 || screen.height <= 0)
        return invalid(QStringLiteral("la taille de l’image doit être positive"));
    if (screen.width > maxNdiWidth || screen.height > maxNdiHeight)
        return invalid(QStringLiteral("l’image dépasse %1 × %2 pixels").arg(maxNdiWidth).arg(maxNdiHeight));
    if (screen.rateN <= 0 || screen.rateD <= 0)
        return invalid(QStringLiteral("la fréquence d’images doit être positive"));
    // Divided only after both terms are known to be positive; the limits themselves are accepted.
    const double rate = static_cast<double>(screen.rateN) / static_cast<double>(screen.rateD);
    if (rate < minNdiRate || rate > maxNdiRate)
        return invalid(QStringLiteral("la fréquence d’images doit être comprise entre %1 et %2 i/s")
                           .arg(minNdiRate)
                           .arg(maxNdiRate));
    return std::nullopt;
}

} // namespace sorel
