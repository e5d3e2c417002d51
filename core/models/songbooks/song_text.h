// The song editor's text: every block of a song as a header line ("Strophe 2", "Refrain") followed by its lyrics,
// blocks apart by one empty line, with one style per character held beside the plain text. Stateless functions
// that write a song in that form, read such a text back into blocks, and turn a second Enter into a new verse.
//
// Offsets are UTF-16 code units; lines end with a single line feed.
#pragma once

#include "core/models/markup/markup.h"
#include "core/models/songbooks/verse_tag.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorel {

class Song;

// One block read from an editor text.
struct SongTextBlock {
    VerseTag tag = VerseTag::verse;
    // 0: no number written, or digits too large for an int.
    int number = 0;
    // From `textOffset` to the end of the block's last non-blank line.
    QString text;
    // The first character of the header line; -1 for lyrics before the first header line.
    int headerOffset = -1;
    int textOffset = 0;

    bool operator==(const SongTextBlock&) const = default;
};

struct SongTextEdit {
    QString text;
    int caret = 0;
};

namespace SongText {

// The header word, then a blank and the number when it is 1 or more.
QString header(VerseTag tag, int number);
// A line that is, once trimmed, a header word or stored alias in any letter case, optionally followed by white
// space and decimal digits.
std::optional<SequenceItem> parseHeader(const QString& line);
// A block's stored lyrics as the editor holds them: the markup's styled text with every line ending a single line
// feed. A text field keeps no carriage return, so a "\r\n" left in would shift every style after it at the
// first keystroke.
StyledText editorLyrics(const QString& markup);
// Every block with its header line first; the heads are plain, the lyrics carry their markup's styles.
StyledText composeStyled(const Song& song);
std::vector<SongTextBlock> parse(const QString& text);
// The block whose header (or first lyric line) is the last to start at or before `offset`; 0 before the first,
// -1 without blocks.
int blockAt(const std::vector<SongTextBlock>& blocks, int offset);
// A second Enter typed after the lyrics of a block opens a new verse: the header word "Strophe" goes at the
// caret and the caret after its line feed. None for any other edit.
std::optional<SongTextEdit> newBlockOnDoubleEnter(const QString& previous, const QString& text, int caret);

} // namespace SongText

} // namespace sorel
