// Text alignment as slide templates and projection settings store it.
#pragma once

#include <QtCore/qnamespace.h>

#include <array>
#include <string_view>
#include <utility>

namespace sorel {

enum class TextAlign { left, right, center, justify, start, end };
constexpr std::array<std::pair<TextAlign, std::string_view>, 6> enumNames(TextAlign)
{
    return {{{TextAlign::left, "left"},
             {TextAlign::right, "right"},
             {TextAlign::center, "center"},
             {TextAlign::justify, "justify"},
             {TextAlign::start, "start"},
             {TextAlign::end, "end"}}};
}

// How a text layout lines up its lines (left to right).
inline Qt::Alignment alignmentOf(TextAlign align)
{
    switch (align) {
    case TextAlign::left:
    case TextAlign::start: return Qt::AlignLeft;
    case TextAlign::right:
    case TextAlign::end: return Qt::AlignRight;
    case TextAlign::justify: return Qt::AlignJustify;
    case TextAlign::center: break;
    }
    return Qt::AlignHCenter;
}

} // namespace sorel
