// Cuts a song into the slides of the song layer and builds the projected content of one slide; also the song
// label of lists and titles, the projected lyrics selection and the plain-text form of a song.
//
// A slide is a run of lines of one block: label lines (a verse number, a heading ending in ":") stay with the
// line they introduce, an end marker (*Fin*, *- FIN -*) with the line before it, blank lines never count. Every
// function is pure; slides are rebuilt whenever the song or the settings change, and their keys stay stable as
// long as the song's Guid, play order and splitting do.
#pragma once

#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/songbooks/songbook.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorel {

// The three forms of a slide's text.
struct SongSlideForms {
    QString fixed;
    QString free;
    QString text;
    bool operator==(const SongSlideForms&) const = default;
};

struct SongSlide {
    int pos = 0;   // position of the block in the play order
    int part = 0;  // index of the slide within its block
    int start = 0; // offsets into the block's text without markup
    int end = 0;
    QString free;  // as typed, trimmed; blank lines inside remain
    QString fixed; // one row per line, inner white space collapsed; empty when slides are whole blocks
    QString text;  // the form shown: `fixed` in fixed-lines mode when there is one, else `free`
    SongSlideForms styled; // the same forms in inline markup, reduced to the styles a slide projects
    bool operator==(const SongSlide&) const = default;
};

// The (start, end) offsets of the lines of a block's plain text that count for splitting.
struct SongLineRange {
    int start = 0;
    int end = 0;
    bool operator==(const SongLineRange&) const = default;
};

inline const QString kUntitledSong = QStringLiteral("(sans titre)");

// The slides of a song with the lines per slide and the fixed-lines mode of the settings.
std::vector<SongSlide> songSlidesOf(const Song& song, const ProjectionSettings& settings);
// `linesPerSlide` 0: one slide per block. Blocks in play order; a song with no blocks has no slides.
std::vector<SongSlide> songSlides(const Song& song, int linesPerSlide, bool fixedLines);
std::vector<SongLineRange> songLinesOf(const QString& plain);

// The content of slide `index` of `slides` (built by `songSlidesOf` for this song); none when there is no such
// slide. `number` is the song's number in its book, `bookCode` the file code of the book.
std::optional<ProjectedContent> songSlide(const Song& song, std::int64_t number, const QString& bookCode,
                                          const std::vector<SongSlide>& slides, qsizetype index, bool fixedLines);
// "<book>:<guid>:<pos>", then ".<part>" from the second slide of a block on.
QString songSlideKey(const QString& bookCode, const Song& song, const SongSlide& slide);

// "12. Titre", or the title alone when it already starts with its number, or the fallback for an empty title
// (by default "(sans titre)" in the interface's language).
QString songLabel(const QString& number, const QString& title, const QString& fallback = {});

// The content projecting a part of the lyrics selected in the song view.
ProjectedContent songSelectionSlide(const Song& song, std::int64_t number, const QString& bookCode,
                                    const QString& text);
QString songSelectionKey(const QString& bookCode, const Song& song);
// The parts of the blocks that a selection in the view (header, then the block texts) covers, one blank line
// between parts of different blocks; text selected in the header is dropped.
QString songSelectionText(const QString& selection, const QString& header, const QStringList& blocks);

// The label, then every block without markup in stored order, separated by blank lines.
QString songPlainText(const Song& song, std::int64_t number);

} // namespace sorel
