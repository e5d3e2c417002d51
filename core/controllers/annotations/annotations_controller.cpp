/*
 * Builds the list of highlights and notes with the text and place each one refers to, and rebuilds
 * it after every edit. Message ids decide the path: a Bible chapter id is resolved through the
 * Bible repository, any other through the content repository. Edits go to the annotation
 * repository first, then the build reads everything again, so the published state comes from
 * storage and is not patched in place.
 */
#include "core/controllers/annotations/annotations_controller.h"

#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/error.h"
#include "core/models/markup/markup.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/reader/content_repository.h"

#include <QCoro/QCoroFuture>

#include <QHash>
#include <QLocale>
#include <QMap>

#include <algorithm>

namespace sorel {

namespace {

// What a Bible annotation shows.
struct BiblePlace {
    QString reference;
    std::optional<PassageTarget> target;
    QString text;
};

// The Bible records read for one build: the installed Bibles once, each book list and chapter once.
class BibleShelf {
public:
    explicit BibleShelf(std::shared_ptr<BibleRepository> bibles) : bibles_(std::move(bibles)) { }

    // None when the id is not a chapter id; the chapter id alone when its Bible cannot be read.
    QCoro::Task<std::optional<BiblePlace>> place(QString messageId, std::vector<std::int64_t> verses)
    {
        const std::optional<BibleChapterRef> ref = parseBibleChapterId(messageId);
        if (!ref)
            co_return std::nullopt;
        // Ascending order lets the first number serve as the verse to open: 5, 3, 4 becomes 3, 4,
        // 5 and the target is verse 3.
        std::sort(verses.begin(), verses.end());
        // Shown when the Bible is not installed or a read fails: the raw id stands as the
        // reference, with no target and no text.
        const BiblePlace unresolved{messageId, std::nullopt, QString()};
        try {
            const std::optional<BibleInfo> bible = co_await installed(ref->code);
            if (!bible)
                co_return unresolved;
            const QList<BibleBook> books = co_await booksOf(ref->code);
            const auto book = std::find_if(books.begin(), books.end(),
                                           [&](const BibleBook& b) { return b.number == ref->book; });
            const QList<BibleVerse> chapter = co_await chapterOf(*ref);
            QStringList texts;
            QList<int> numbers;
            for (const std::int64_t verse : verses)
                numbers << int(verse);
            // Walking the chapter, not the numbers, gives the texts in chapter order; a number the
            // chapter lacks adds nothing.
            for (const BibleVerse& verse : chapter)
                if (numbers.contains(verse.verse))
                    texts << stripMarkup(verse.text);
            // With a book named Jean, chapter 3, no verses and the abbreviation LSG, this ends as
            // "Jean 3 (LSG)". An unknown book leaves a leading space, which the trim below
            // removes.
            QString reference = (book != books.end() ? book->name : QString()) + u' ' + QString::number(ref->chapter);
            if (!numbers.isEmpty())
                reference += u':' + formatVerses(numbers);
            reference += QStringLiteral(" (") + (bible->abbreviation.isEmpty() ? bible->name : bible->abbreviation) +
                         u')';
            // An annotation without verses, such as a note on a whole chapter, leads to verse 1.
            BiblePlace place{reference.trimmed(),
                             PassageTarget{ref->book, bible->category, ref->chapter, ref->code,
                                           numbers.isEmpty() ? 1 : numbers.first()},
                             texts.join(u' ')};
            co_return place;
        } catch (const SorelError&) {
            co_return unresolved;
        }
    }

private:
    QCoro::Task<std::optional<BibleInfo>> installed(QString code)
    {
        // Without a repository no Bible is found, so `place` stops there; booksOf and chapterOf
        // rely on this and use `bibles_` untested.
        if (!bibles_)
            co_return std::nullopt;
        if (!installed_) {
            // Stored only once the read has succeeded: after a failure the next annotation tries
            // again.
            QList<BibleInfo> all = co_await bibles_->installed();
            installed_ = all;
        }
        for (const BibleInfo& bible : *installed_)
            if (bible.code == code)
                co_return bible;
        co_return std::nullopt;
    }
    QCoro::Task<QList<BibleBook>> booksOf(QString code)
    {
        // Tests for the key, not for content, so an empty list is remembered too and not read
        // again.
        if (!books_.contains(code)) {
            QList<BibleBook> books = co_await bibles_->books(code);
            books_.insert(code, books);
        }
        co_return books_.value(code);
    }
    QCoro::Task<QList<BibleVerse>> chapterOf(BibleChapterRef ref)
    {
        const QString key = bibleChapterId(ref.code, ref.book, ref.chapter);
        if (!chapters_.contains(key)) {
            QList<BibleVerse> verses = co_await bibles_->chapter(ref.code, ref.book, ref.chapter);
            chapters_.insert(key, verses);
        }
        co_return chapters_.value(key);
    }

    std::shared_ptr<BibleRepository> bibles_;
    // Unset means not read yet, which differs from an empty list, read and holding no Bible.
    std::optional<QList<BibleInfo>> installed_;
    QHash<QString, QList<BibleBook>> books_;
    QHash<QString, QList<BibleVerse>> chapters_;
};

} // namespace

QString annotationDateLabel(const QDateTime& updatedAt)
{
    // Always French and in local time, whatever the system language; hours and minutes take two
    // digits, as in "09:05".
    return QLocale(QStringLiteral("fr")).toString(updatedAt.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

AnnotationsController::AnnotationsController(std::shared_ptr<AnnotationRepository> annotations,
                                             std::shared_ptr<ContentRepository> content,
                                             std::shared_ptr<BibleRepository> bibles, QObject* parent)
    : StateNotifier<AnnotationsControllerState>({}, parent)
    , annotations_(std::move(annotations))
    , content_(std::move(content))
    , bibles_(std::move(bibles))
{
}

QCoro::Task<std::shared_ptr<const AnnotationsState>> AnnotationsController::compute(std::optional<QString> filter)
{
    // Held locally so the repositories outlast the waits below even if the controller is gone.
    std::shared_ptr<AnnotationRepository> annotations = annotations_;
    std::shared_ptr<ContentRepository> content = content_;
    auto state = std::make_shared<AnnotationsState>();
    state->categoryFilter = filter;
    state->categories = co_await annotations->categories();
    QHash<QString, Category> byGuid;
    for (const Category& category : state->categories)
        byGuid.insert(category.guid, category);
    const std::vector<Highlight> highlights = co_await annotations->allHighlights(filter);
    // The filter applies to highlights only; notes are listed in full whatever category is chosen.
    const std::vector<Note> notes = co_await annotations->allNotes();

    // Gathered first so that one request covers the summaries of highlights and notes together.
    // Bible chapter ids are left out, as they name no message of the library.
    QStringList libraryIds;
    for (const Highlight& highlight : highlights)
        if (!parseBibleChapterId(highlight.messageId))
            libraryIds << highlight.messageId;
    for (const Note& note : notes)
        if (!parseBibleChapterId(note.messageId))
            libraryIds << note.messageId;
    QHash<QString, MessageSummary> summaries;
    if (content && !libraryIds.isEmpty())
        summaries = co_await content->summaries(libraryIds);

    BibleShelf shelf(bibles_);
    for (const Highlight& highlight : highlights) {
        HighlightItem item;
        item.highlight = highlight;
        // A highlight whose category is no longer listed is kept, with its category unset.
        if (byGuid.contains(highlight.categoryGuid))
            item.category = byGuid.value(highlight.categoryGuid);
        // For a Bible chapter the sentence ids are verse numbers, which is why they can be passed
        // as verses.
        const std::optional<BiblePlace> place = co_await shelf.place(highlight.messageId, highlight.sentenceIds);
        // Also true for a Bible that cannot be read: the item then carries the chapter id as its
        // reference, and the library is not asked.
        if (place) {
            item.text = place->text;
            item.reference = place->reference;
            item.target = place->target;
        } else {
            if (summaries.contains(highlight.messageId))
                item.message = summaries.value(highlight.messageId);
            if (content)
                item.text = co_await content->sentencesText(highlight.messageId, highlight.sentenceIds);
        }
        state->highlights << item;
    }
    for (const Note& note : notes) {
        NoteItem item;
        item.note = note;
        std::vector<std::int64_t> sentences;
        // A note without a sentence leaves the list empty: in a Bible it refers to the chapter, in
        // a message it gets no text.
        if (note.sentenceId)
            sentences.push_back(*note.sentenceId);
        const std::optional<BiblePlace> place = co_await shelf.place(note.messageId, sentences);
        if (place) {
            item.text = place->text;
            item.reference = place->reference;
            item.target = place->target;
        } else {
            if (summaries.contains(note.messageId))
                item.message = summaries.value(note.messageId);
            if (content && note.sentenceId)
                item.text = co_await content->sentencesText(note.messageId, sentences);
        }
        state->notes << item;
    }
    co_return state;
}

QCoro::Task<void> AnnotationsController::build()
{
    // Becomes null if the controller is destroyed during the reads, in which case the result is
    // dropped.
    QPointer<AnnotationsController> self = this;
    const std::optional<QString> filter = filter_;
    try {
        std::shared_ptr<const AnnotationsState> value = co_await compute(filter);
        if (self)
            setState({value, QString()});
    } catch (const SorelError& failure) {
        // A failed refresh leaves the list already shown in place; the error is published only
        // when there is no list yet.
        if (self && !state().value)
            setState({nullptr, failure.message()});
    }
}

QCoro::Task<void> AnnotationsController::filterByCategory(std::optional<QString> guid)
{
    // Remembered in the controller, so the rebuild after a later edit keeps the same filter.
    filter_ = guid;
    co_await build();
}

QCoro::Task<void> AnnotationsController::deleteHighlight(Highlight highlight)
{
    std::shared_ptr<AnnotationRepository> annotations = annotations_;
    // A failure here reaches the caller and skips the rebuild, unlike a failed read inside
    // `build`.
    co_await annotations->removeHighlightOn(highlight.messageId, highlight.sentenceIds);
    co_await build();
}

QCoro::Task<void> AnnotationsController::deleteNote(Note note)
{
    std::shared_ptr<AnnotationRepository> annotations = annotations_;
    co_await annotations->deleteNote(note);
    co_await build();
}

QCoro::Task<void> AnnotationsController::saveCategory(json::Argb color, std::optional<QString> guid, QString name)
{
    std::shared_ptr<AnnotationRepository> annotations = annotations_;
    const std::vector<Category> categories = co_await annotations->categories();
    // A new category goes to the end: with 3 present, numbered from 0, it gets 3. An existing one
    // keeps its own place, so changing its name or colour does not move it.
    std::int64_t sortOrder = std::int64_t(categories.size());
    for (const Category& category : categories)
        if (guid && category.guid == *guid)
            sortOrder = category.sortOrder;
    co_await annotations->saveCategory(color, name, sortOrder, guid);
    co_await build();
}

QCoro::Task<void> AnnotationsController::deleteCategory(QString guid)
{
    std::shared_ptr<AnnotationRepository> annotations = annotations_;
    co_await annotations->deleteCategory(guid);
    // Without this the rebuild would go on filtering by a category that no longer exists; a filter
    // on another category stays.
    if (filter_ == guid)
        filter_ = std::nullopt;
    co_await build();
}

} // namespace sorel
