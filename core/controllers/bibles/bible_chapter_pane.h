// What the chapter pane of a Bible page decides on its own, apart from drawing: where a verse step lands, which
// verse the recall bar names, the heading and the hit-list summary, the pane's part of the reading-state record
// (scroll offset and annotation selection of one chapter), the verses the verse menu acts on and the texts it
// copies, and the navigation bar's bounds and chapter picker labels.
#pragma once

#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/controllers/bibles/bible_projection.h"
#include "core/json/json_fwd.h"
#include "core/models/bibles/bible_state.h"
#include "core/models/projection/projection_settings.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

class BibleController;
class ProjectionController;
class StateStore;

// Where a previous (-1) or next (+1) verse step goes.
struct BibleVerseStep {
    enum class Kind { none, verse, chapter };
    Kind kind = Kind::none;
    int verse = 0;    // `verse`: the shown verse to select and project
    int chapters = 0; // `chapter`: the chapters to move by, across books

    bool operator==(const BibleVerseStep&) const = default;
};

// Steps by verse groups of the shown verses. With no selected verse among them, the first shown verse is the
// target whatever the direction. Past the ends of the whole chapter the step moves one chapter; past the ends of
// a verse subset it does nothing.
BibleVerseStep bibleVerseStep(const BibleChapterView& view, std::optional<int> selectedVerse, int direction,
                              const ProjectionSettings& settings);
// The verse selected once a chapter step moved to `view`: its last shown verse going back, its first going on;
// none when the chapter has no verses.
std::optional<int> bibleStepLanding(const BibleChapterView& view, int direction);

// "Jean 3", or "Jean 3:3,7-8" while a subset is shown.
QString bibleChapterHeading(const BibleChapterView& view);

// The verse the recall bar names: the first shown verse whose row's bottom lies more than 44 pixels below the
// top of the reading area (`rowBottoms`: verse number and bottom edge relative to that top, in reading order);
// when none does, the first shown verse, or 1 without verses. The text is "Jean 3:16".
QString bibleCurrentReference(const BibleChapterView& view, const QList<std::pair<int, double>>& rowBottoms);

// "{n} verset dans {partie}" / "{n} versets dans {partie}", n followed by "+" when the search's limit was hit.
QString bibleHitCountLabel(qsizetype hits, const QString& part);
// The number of hits at which a word search stops.
inline constexpr qsizetype bibleHitLimit = 300;

// The pane's part of the reading-state record: it restores only what was saved for the same chapter.
struct BiblePaneMemory {
    std::optional<double> offset;
    std::optional<std::vector<std::int64_t>> selection;

    bool operator==(const BiblePaneMemory&) const = default;
};
// What `record` holds for `chapterId`; a record of another chapter, or fields of the wrong type, give nothing.
BiblePaneMemory biblePaneMemory(const std::optional<Json>& record, const QString& chapterId);
// The members merged into the record: the chapter id with the scroll offset, or with the ascending selection.
Json biblePaneOffsetMembers(const QString& chapterId, double offset);
Json biblePaneSelectionMembers(const QString& chapterId, std::vector<std::int64_t> selection);

// The verses the verse menu acts on: the whole selection, ascending, when projection is not live, the clicked
// verse is selected and more than one verse is; otherwise the clicked verse alone.
QList<int> bibleMenuVerses(int clicked, const std::vector<std::int64_t>& selection, bool live);
// "Jean 3:16-17 (LSG)", then one line per verse of the chapter among `verses`: its number, a space and its text
// without markup or note markers.
QString bibleMenuCopyText(const BibleChapterView& view, const QList<int>& verses);
// The selection bar's "Copier": the selected verses' texts without markup joined by a space, then a line
// "— Jean 3:16-17 (LSG)" with the Bible's short name (abbreviation, else name, else nothing).
QString bibleSelectionCopyText(const BibleChapterView& view, const std::vector<std::int64_t>& selection);
// The user's note on the lowest selected verse, which the selection bar's note action opens.
std::optional<Note> bibleSelectionNote(const BibleAnnotations& annotations);

// What the note dialog closed with, and what to do with it.
struct BibleNoteEdit {
    enum class Kind { keep, save, remove };
    Kind kind = Kind::keep;
    QString text; // `save`: trimmed

    bool operator==(const BibleNoteEdit&) const = default;
};
// `deleted`: the "Supprimer" button of an existing note; `text` none: cancelled. A blank text keeps the note.
BibleNoteEdit bibleNoteEdit(bool hasNote, bool deleted, const std::optional<QString>& text);

// The navigation bar's ends: the first chapter of the first book, the last chapter of the last book.
struct BibleNavBounds {
    bool atFirst = false;
    bool atLast = false;

    bool operator==(const BibleNavBounds&) const = default;
};
BibleNavBounds bibleNavBounds(const BibleState& state);
// The chapter picker's button: book name (abbreviation when compact) and chapter, trimmed.
QString bibleChapterPickerLabel(const BibleState& state, bool compact);
// The picker's header: "Jean · 21 chapitres" ("1 chapitre" for at most one).
QString bibleChapterPickerHeader(const BibleState& state);
// The picker turns compact below this width of the bar.
inline constexpr double bibleNavCompactWidth = 420;

// The chapter pane's actions on the controllers of its page: projecting and selecting verses, stepping through
// them, and keeping its scroll offset and annotation selection of the open chapter in the reading state. Nothing
// is saved before the pane has restored what was kept.
class BibleChapterPane {
public:
    struct Sources {
        std::shared_ptr<BibleController> bible;
        // The annotations of a chapter, by chapter id.
        std::function<std::shared_ptr<BibleAnnotationsController>(const QString&)> annotations;
        ProjectionController* projection = nullptr; // none: nothing is projected
        std::shared_ptr<StateStore> readingState;   // none: nothing is restored or saved
    };
    explicit BibleChapterPane(Sources sources);

    BibleChapterView view() const;
    QString chapterId() const;
    std::shared_ptr<BibleAnnotationsController> annotations() const;

    // A click on a verse, or a press on it while projection is live (`pressed`): shows its group, selects it and,
    // unless pressed, toggles it in the annotation selection (`extend`: the run from the last toggled verse).
    QCoro::Task<void> tapVerse(int verse, bool pressed, bool extend);
    // The previous (-1) or next (+1) verse group, shown; past the chapter's ends the neighbouring chapter's
    // nearest verse.
    QCoro::Task<void> stepVerse(int direction);
    // Once the pane shows the chapter: hands the kept selection of this chapter to the annotations, stages the
    // selected verse's group and answers the kept scroll offset of this chapter, if any.
    std::optional<double> restore();
    bool restored() const { return restored_; }
    void saveOffset(double offset);
    void saveSelection();
    // Stages the selected verse's group, as after every change of chapter or verse.
    void stageSelected();
    // Shows the content of a settled text selection; without one (the selection was cleared or held no verse
    // text) the selected verse's group takes the place of a selection still on the layer.
    void showSelection(const std::optional<ProjectedContent>& content);

private:
    void project(std::optional<int> verse, bool display);

    Sources sources_;
    bool restored_ = false;
};

} // namespace sorel
