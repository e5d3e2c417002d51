// What the reader decides when it projects a message: the unit a sentence or a step leads to, the settings that
// call for a refresh, what each trigger sends to the projection controller, and the quotation of a text selected
// with the mouse (its paragraphs taken from the selection's own rows, its labels and references).
//
// `ReaderProjectionRun` numbers the projections and the source loads of one screen, so that a later projection
// wins over an earlier one still waiting for its sources and only the newest load is kept.
#pragma once

#include "core/controllers/reader/reader_page.h"
#include "core/controllers/reader/sermon_projection.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorel {

// With chunks on, a unit without chunk becomes chunk 0; with chunks off, the chunk goes.
SermonUnit adaptUnit(SermonUnit unit, int sentencesPerUnit);

// The unit a click on that sentence projects: a sentence without visible text belongs to the chunk of the visible
// sentences before it (the first chunk when there are none). None when the sentence is not in the message.
std::optional<SermonUnit> readerUnitOfSentence(const Message& message, std::int64_t sentenceId, int sentencesPerUnit);

// The neighbouring unit of the current one (delta −1 or +1), clamped to the message's first and last unit; the
// first unit when there is no current one or it is not in the message. None for a message without paragraphs.
std::optional<SermonUnit> steppedUnit(const Message& message, const std::optional<SermonUnit>& current, int delta,
                                      int sentencesPerUnit);

// The projection settings the reader's quotations depend on, as one text: languages, chunk size, highlights.
QString readerProjectionSignature(const ProjectionSettings& settings);

// How a trigger reaches the projection controller.
enum class ProjectionCall { none, stage, show, refresh };

enum class ReaderTrigger {
    restore,           // the screen opened on a sentence or a saved paragraph
    sentenceClick,     // a click on a sentence, without Shift
    shiftClick,        // Shift-click: only the selection grows
    step,              // previous or next
    audioSentence,     // the player reached another sentence of this message
    guidedLive,        // live and guided reading became both true
    settingsChange,    // languages, chunk size or highlights switched
    colourChange,      // the highlights or notes were read again
    paragraphMenu,     // "Projeter ce paragraphe"
    selectionCleared,  // the projected text selection was emptied
};
ProjectionCall projectionCallFor(ReaderTrigger trigger, bool live, bool guidedReading);

// The content key of a projected text selection of that message.
QString readerSelectionKey(const QString& messageId);

// One paragraph's share of a text selection.
struct ReaderSelectionPart {
    int paragraph = 0;
    QString text;
    bool operator==(const ReaderSelectionPart&) const = default;
};

// The selection model's ranges: a row of the text map and [start, end) in its text.
struct ReaderSelectionRange {
    int row = 0;
    int start = 0;
    int end = 0;
};

// The trimmed non-empty body of each selected row, the number and blanks before the text left out; ranges on
// rows that do not exist are passed over.
QList<ReaderSelectionPart> readerSelectionParts(const ReaderTextMap& map, const QList<ReaderSelectionRange>& ranges);

// "" for no paragraph, "§3" for one, "§3-4" for several (first and last).
QString readerParagraphLabel(const QList<int>& paragraphs);

// The quotation of a selection: its parts on one line each, or the trimmed selected text itself when no part is
// known (a selection starting in the header), then without paragraph label.
ProjectedContent readerSelectionContent(const Message& message, const QList<ReaderSelectionPart>& parts,
                                        const QString& selectedText);

// The first selected sentence in reading order (not in the order of the clicks); none when nothing is selected.
std::optional<std::int64_t> firstSelectedSentence(const Message& message, const std::vector<std::int64_t>& selection);
// The first note on that sentence.
std::optional<Note> noteOfSentence(const std::vector<Note>& notes, std::int64_t sentenceId);

// The paragraphs the paragraph menu acts on: while not live, when the pressed paragraph holds a selected sentence,
// every paragraph holding one, ascending; otherwise the pressed paragraph alone.
QList<int> readerMenuParagraphs(const Message& message, int pressed, const std::vector<std::int64_t>& selection,
                                bool live);
// The menu's copy: each paragraph's number, a blank and its stored sentences (markup kept) joined by blanks, the
// paragraphs apart by an empty line, then an empty line and the reference.
QString readerParagraphsCopyText(const Message& message, const QList<int>& paragraphs, const QString& reference);

// The numbering of one screen's projections and source loads.
class ReaderProjectionRun {
public:
    // A projection starts: its number. Any earlier projection that is still waiting gives way.
    std::uint64_t begin() { return ++projection_; }
    bool current(std::uint64_t projection) const { return projection == projection_; }

    // A source load starts: its number; its result is kept only when no later load started meanwhile.
    std::uint64_t beginLoad() { return ++load_; }
    bool newestLoad(std::uint64_t load) const { return load == load_; }
    // The cached sources are dropped: a load in progress is no longer kept either.
    void dropLoads() { ++load_; }

private:
    std::uint64_t projection_ = 0;
    std::uint64_t load_ = 0;
};

} // namespace sorel
