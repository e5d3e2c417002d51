// Every highlight and note of the profile, on library messages and on Bible chapters alike, with the highlight
// categories: the state of the annotations page, its category filter, and its deletions and category edits.
//
// A Bible annotation shows the text of its verses and the passage reference, and opens where it was made when its
// Bible is installed; one that cannot be resolved shows its chapter id alone and never fails the page. The
// installed Bibles are read once per build, and each chapter once.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/annotations/annotation.h"
#include "core/services/reader/message.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AnnotationRepository;
class BibleRepository;
class ContentRepository;

// Where a Bible annotation opens: a verse of a Bible installed under a library category.
struct PassageTarget {
    int book = 0;
    QString category;
    int chapter = 0;
    QString code;
    int verse = 1;

    bool operator==(const PassageTarget&) const = default;
};

struct HighlightItem {
    Highlight highlight;
    std::optional<Category> category;      // when it is live
    std::optional<MessageSummary> message; // none for a Bible chapter or a message not in the library
    QString text;
    std::optional<QString> reference;      // Bible chapters only
    std::optional<PassageTarget> target;
};

struct NoteItem {
    Note note;
    std::optional<MessageSummary> message;
    QString text; // of the sentence or verses it is on; empty when it has none
    std::optional<QString> reference;
    std::optional<PassageTarget> target;
};

struct AnnotationsState {
    std::vector<Category> categories;
    QList<HighlightItem> highlights; // newest first, of the filter
    QList<NoteItem> notes;           // newest first
    std::optional<QString> categoryFilter;
};

struct AnnotationsControllerState {
    std::shared_ptr<const AnnotationsState> value; // none while the first build runs, or after it failed
    QString error;

    bool operator==(const AnnotationsControllerState&) const = default;
};

// "d MMM yyyy, HH:mm" in French, in local time.
QString annotationDateLabel(const QDateTime& updatedAt);

class AnnotationsController : public StateNotifier<AnnotationsControllerState> {
public:
    AnnotationsController(std::shared_ptr<AnnotationRepository> annotations,
                          std::shared_ptr<ContentRepository> content, std::shared_ptr<BibleRepository> bibles,
                          QObject* parent = nullptr);

    // Computes the state again; the previous one stays on screen meanwhile. A failure replaces only a missing
    // state with the error.
    QCoro::Task<void> build();
    QCoro::Task<void> filterByCategory(std::optional<QString> guid);
    QCoro::Task<void> deleteHighlight(Highlight highlight);
    QCoro::Task<void> deleteNote(Note note);
    // A new category (no guid) takes the number of live categories as its sort order; an edited one keeps its own.
    QCoro::Task<void> saveCategory(json::Argb color, std::optional<QString> guid, QString name);
    QCoro::Task<void> deleteCategory(QString guid);

private:
    QCoro::Task<std::shared_ptr<const AnnotationsState>> compute(std::optional<QString> filter);

    std::shared_ptr<AnnotationRepository> annotations_;
    std::shared_ptr<ContentRepository> content_;
    std::shared_ptr<BibleRepository> bibles_;
    std::optional<QString> filter_;
};

} // namespace sorel
