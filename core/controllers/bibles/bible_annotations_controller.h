// The highlights and notes of one Bible chapter, and the verse selection from which new ones are made.
//
// A chapter's annotations are ordinary annotations whose message id is the chapter id and whose sentence ids are
// verse numbers. The controller's state is the loading value, the loaded chapter or the error of its first load;
// selection changes and reloads replace a loaded value with another, never with a loading one, so the chapter
// keeps its colours while a reload runs. A failure after the first load reaches the caller and leaves the value.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/annotations/annotation.h"
#include "core/services/annotations/annotation_repository.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// "bible:<code>:<book>:<chapter>"; the code must not contain ":" to be read back.
QString bibleChapterId(const QString& bibleCode, int book, int chapter);

struct BibleChapterRef {
    QString code;
    int book = 0;
    int chapter = 0;
    bool operator==(const BibleChapterRef&) const = default;
};

// The parts of a chapter id; none for any other text.
std::optional<BibleChapterRef> parseBibleChapterId(const QString& id);

struct BibleAnnotations {
    std::vector<Category> categories;
    HighlightColors colors; // verse number -> colour
    std::vector<Note> notes;
    std::vector<std::int64_t> selection; // in the order the verses were selected

    bool operator==(const BibleAnnotations&) const = default;
    // The verses that carry a note.
    std::vector<std::int64_t> versesWithNotes() const;
    BibleAnnotations withSelection(std::vector<std::int64_t> verses) const;
};

struct BibleAnnotationsState {
    std::optional<BibleAnnotations> value; // none while the first load runs or after it failed
    QString error;                         // the first load's failure

    bool operator==(const BibleAnnotationsState&) const = default;
};

class BibleAnnotationsController : public StateNotifier<BibleAnnotationsState> {
public:
    BibleAnnotationsController(std::shared_ptr<AnnotationRepository> repository, QString chapterId,
                               QObject* parent = nullptr);

    const QString& chapterId() const { return chapterId_; }
    std::optional<std::int64_t> anchor() const { return anchor_; }
    // The loaded value, or the empty state while there is none.
    BibleAnnotations current() const;

    // Loads the chapter with an empty selection; a failure becomes the state's error.
    QCoro::Task<void> build();
    // A plain toggle adds or removes the verse and makes it the anchor; with `extend` and an anchor, both among
    // the shown verses, the selection becomes the shown verses from the anchor to this one (the anchor stays).
    void toggleVerse(std::int64_t verse, const std::vector<std::int64_t>& shownVerses, bool extend = false);
    void clearSelection();
    void restoreSelection(const std::vector<std::int64_t>& verses);

    // Highlights the selected verses (replacing every highlight they touch), then reloads with no selection.
    QCoro::Task<void> highlightSelection(QString categoryGuid, QString text);
    QCoro::Task<void> removeHighlightOnSelection();
    // Saves or deletes a note on a verse, then reloads keeping the selection.
    QCoro::Task<void> saveNote(std::optional<QString> guid, QString text, std::int64_t verse);
    QCoro::Task<void> deleteNote(Note note);

private:
    QCoro::Task<BibleAnnotations> load(std::vector<std::int64_t> selection);
    QCoro::Task<void> reload(std::vector<std::int64_t> selection);
    void publish(BibleAnnotations value);

    std::shared_ptr<AnnotationRepository> repository_;
    QString chapterId_;
    std::optional<std::int64_t> anchor_;
};

} // namespace sorel
