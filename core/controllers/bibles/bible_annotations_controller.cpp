/*
 * Builds and reads chapter ids, and holds one chapter's annotations together with the selected
 * verses. Writes go to the repository first; the controller then reads categories, colours and
 * notes again and publishes them as one new value, so the state is not patched by hand after a
 * write. Selection changes touch no storage: they copy the current value, replace its selection
 * and publish the copy. A range selection depends on the anchor left by an earlier plain toggle.
 */
#include "core/controllers/bibles/bible_annotations_controller.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {

QString bibleChapterId(const QString& bibleCode, int book, int chapter)
{
    return QStringLiteral("bible:%1:%2:%3").arg(bibleCode).arg(book).arg(chapter);
}

std::optional<BibleChapterRef> parseBibleChapterId(const QString& id)
{
    if (!id.startsWith(QStringLiteral("bible:")))
        return std::nullopt;
    // A code containing ":" yields more than four parts and is refused: "bible:LSG:43:3" gives
    // LSG, 43 and 3, while "bible:a:b:43:3" has five parts.
    const QStringList parts = id.split(QLatin1Char(':'));
    if (parts.size() != 4)
        return std::nullopt;
    bool bookOk = false;
    bool chapterOk = false;
    const int book = parts[2].toInt(&bookOk);
    const int chapter = parts[3].toInt(&chapterOk);
    if (!bookOk || !chapterOk)
        return std::nullopt;
    return BibleChapterRef{parts[1], book, chapter};
}

// Notes without a verse are skipped; a verse with several notes appears once, where its first note
// stands.
std::vector<std::int64_t> BibleAnnotations::versesWithNotes() const
{
    std::vector<std::int64_t> verses;
    for (const Note& note : notes)
        if (note.sentenceId && std::find(verses.begin(), verses.end(), *note.sentenceId) == verses.end())
            verses.push_back(*note.sentenceId);
    return verses;
}

// Keeps the first occurrence of a repeated verse, so 5, 3, 5 becomes 5, 3.
BibleAnnotations BibleAnnotations::withSelection(std::vector<std::int64_t> verses) const
{
    BibleAnnotations next = *this;
    next.selection.clear();
    for (std::int64_t verse : verses)
        if (std::find(next.selection.begin(), next.selection.end(), verse) == next.selection.end())
            next.selection.push_back(verse);
    return next;
}

BibleAnnotationsController::BibleAnnotationsController(std::shared_ptr<AnnotationRepository> repository,
                                                       QString chapterId, QObject* parent)
    : StateNotifier({}, parent)
    , repository_(std::move(repository))
    , chapterId_(std::move(chapterId))
{
}

BibleAnnotations BibleAnnotationsController::current() const { return state().value.value_or(BibleAnnotations{}); }

void BibleAnnotationsController::publish(BibleAnnotations value) { setState({std::move(value), {}}); }

// Publishes nothing itself, so if one of the three reads throws, the previous value stays whole.
QCoro::Task<BibleAnnotations> BibleAnnotationsController::load(std::vector<std::int64_t> selection)
{
    BibleAnnotations loaded;
    loaded.categories = co_await repository_->categories();
    loaded.colors = co_await repository_->highlightColorsFor(chapterId_);
    loaded.notes = co_await repository_->notesFor(chapterId_);
    co_return loaded.withSelection(std::move(selection));
}

QCoro::Task<void> BibleAnnotationsController::reload(std::vector<std::int64_t> selection)
{
    publish(co_await load(std::move(selection)));
}

QCoro::Task<void> BibleAnnotationsController::build()
{
    try {
        publish(co_await load({}));
    } catch (const SorelError& error) {
        setState({std::nullopt, error.message()});
    } catch (const std::exception& error) {
        setState({std::nullopt, QString::fromUtf8(error.what())});
    }
}

void BibleAnnotationsController::toggleVerse(std::int64_t verse, const std::vector<std::int64_t>& shownVerses,
                                             bool extend)
{
    const BibleAnnotations now = current();
    if (extend && anchor_) {
        const auto from = std::find(shownVerses.begin(), shownVerses.end(), *anchor_);
        const auto to = std::find(shownVerses.begin(), shownVerses.end(), verse);
        if (from != shownVerses.end() && to != shownVerses.end()) {
            // The range may run upwards from the anchor, hence the ordering; high + 1 makes it
            // inclusive. With 10 to 13 shown, anchor 12 and verse 10 select 10, 11, 12, replacing
            // the earlier selection.
            const auto [low, high] = std::minmax(from, to);
            publish(now.withSelection(std::vector<std::int64_t>(low, high + 1)));
            return;
        }
    }
    std::vector<std::int64_t> selection = now.selection;
    if (const auto found = std::find(selection.begin(), selection.end(), verse); found != selection.end())
        selection.erase(found);
    else
        selection.push_back(verse);
    // Set even when the toggle removed the verse, so the next extended selection starts from the
    // last verse toggled.
    anchor_ = verse;
    publish(now.withSelection(std::move(selection)));
}

void BibleAnnotationsController::clearSelection()
{
    anchor_.reset();
    publish(current().withSelection({}));
}

void BibleAnnotationsController::restoreSelection(const std::vector<std::int64_t>& verses)
{
    publish(current().withSelection(verses));
}

QCoro::Task<void> BibleAnnotationsController::highlightSelection(QString categoryGuid, QString text)
{
    std::vector<std::int64_t> verses = current().selection;
    if (verses.empty())
        co_return;
    // The selection is in click order; the repository receives ascending verses.
    std::sort(verses.begin(), verses.end());
    co_await repository_->addHighlight(chapterId_, verses, categoryGuid, text);
    co_await reload({});
}

QCoro::Task<void> BibleAnnotationsController::removeHighlightOnSelection()
{
    const std::vector<std::int64_t> verses = current().selection;
    if (verses.empty())
        co_return;
    co_await repository_->removeHighlightOn(chapterId_, verses);
    co_await reload({});
}

QCoro::Task<void> BibleAnnotationsController::saveNote(std::optional<QString> guid, QString text, std::int64_t verse)
{
    co_await repository_->saveNote(std::move(guid), chapterId_, verse, text);
    // The selection is read after the write, so verses toggled while it ran are kept.
    co_await reload(current().selection);
}

QCoro::Task<void> BibleAnnotationsController::deleteNote(Note note)
{
    co_await repository_->deleteNote(note);
    co_await reload(current().selection);
}

} // namespace sorel
