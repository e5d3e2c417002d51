#include "core/models/rendering/screen_text_style.h"

namespace sorel {

ScreenTextStyle screenTextStyle(const ProjectionSettings& settings)
{
    return screenTextStyle(settings, settings.textColor());
}

ScreenTextStyle screenTextStyle(const ProjectionSettings& settings, json::Argb color)
{
    ScreenTextStyle style;
    style.families = {settings.font, QStringLiteral("Georgia"), QStringLiteral("serif")};
    style.weight = settings.bold ? 700 : 600;
    style.color = color;
    style.shadow = settings.shadow;
    return style;
}

int screenTextSide(TextAlign align)
{
    switch (align) {
    case TextAlign::left:
    case TextAlign::start: return -1;
    case TextAlign::right:
    case TextAlign::end: return 1;
    case TextAlign::center:
    case TextAlign::justify: return 0;
    }
    return 0;
}

} // namespace sorel
