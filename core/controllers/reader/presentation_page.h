// What the full-screen presentation of a message shows: the paragraph (the one being spoken while the player plays
// this message, else the operator's choice, kept within the message) and the footer that places it.
#pragma once

#include "core/services/reader/message.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace sorel {

// The index of the paragraph shown: the spoken sentence's paragraph while this message plays (`mine` and
// `playing`), else `index`; clamped to the paragraphs. None for a message without paragraphs.
std::optional<int> presentationIndex(const Message& message, int index, std::optional<std::int64_t> currentSentence,
                                     bool mine, bool playing);

// "<title> · § <number>/<count>" of the paragraph at that index; empty for an index outside the message.
QString presentationFooter(const Message& message, int index);

} // namespace sorel
