/*
 * Builds the caption and the playable scene for a template's motion preview, both from values the
 * caller passes in, with no state kept between calls.
 */
#include "core/controllers/templates/motion_preview.h"

#include "core/app/translations.h"

#include <algorithm>

namespace sorel {

namespace {

// Milliseconds as seconds with one decimal, a half rounded up: 1250 gives "1.3".
QString secondsWithOneDecimal(int ms)
{
    // Whole tenths avoid floating point: 1249 becomes 1299 / 100 = 12 and reads "1.2". A negative
    // duration counts as 0 and reads "0.0".
    const int tenths = (std::max(0, ms) + 50) / 100;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

} // namespace

QString motionPreviewCaption(const SlideTemplate& slideTemplate)
{
    return sorel::tr(QStringLiteral("{nom} — entrée {entree} s, sortie {sortie} s"),
                     {{QStringLiteral("nom"), slideTemplate.name},
                      {QStringLiteral("entree"), secondsWithOneDecimal(slideTemplate.enterMs())},
                      {QStringLiteral("sortie"), secondsWithOneDecimal(slideTemplate.exitMs())}});
}

std::shared_ptr<TemplateScene> motionPreviewScene(TemplateScene scene)
{
    scene.data.animate = true;
    scene.data.preview = true;
    scene.data.now.reset();
    scene.data.clock.reset();
    // The scene came by value, so these switches never reach the caller's own.
    return std::make_shared<TemplateScene>(std::move(scene));
}

} // namespace sorel
