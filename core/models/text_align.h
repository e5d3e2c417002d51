// Text alignment as slide templates and projection settings store it.
#pragma once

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

} // namespace sorel
