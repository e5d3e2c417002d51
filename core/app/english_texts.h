// The built-in English interface texts: French source text → English, in table order.
// The table itself is generated (core/app/english_texts.cpp) by scripts/english_texts.py.
#pragma once

#include <array>
#include <cstddef>

namespace sorel {

struct EnglishText {
    const char16_t* french;
    const char16_t* english;
};

inline constexpr std::size_t kEnglishTextCount = 2470;
extern const std::array<EnglishText, kEnglishTextCount> kEnglishTexts;

} // namespace sorel
