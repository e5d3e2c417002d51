/*
 * Keeps the reading state of one Bible category: which Bible, book, chapter and verses are open,
 * plus search hits, notes and messages. The commands that change it go through run() or edit(),
 * which take a turn of queue_, so each change starts from the state the one before it left. The
 * loading steps, such as open(), stepIn() and searchIn(), take a state by value and answer the
 * next one; publishing and saving it is left to run(). build() fills the first state from the
 * stored position or the first listed Bible. Downloads and file reads run outside the queue
 * between beginJob() and finishJob(), and jobs_ counts them for the busy flag.
 */
#include "core/controllers/bibles/bible_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/models/bibles/bible_references.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/importers/bible_import.h"
#include "core/services/importers/video_psalm_file.h"
#include "core/services/interface_state/state_store.h"
#include "core/controllers/library/category_controller.h"
#include "core/services/songbooks/songbook_store.h"

#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <limits>

namespace sorel {

namespace {

// A number of the stored position, none when absent or null; another type fails the read.
std::optional<int> storedNumber(const json::ObjectReader& record, const char* key)
{
    if (!record.has(key))
        return std::nullopt;
    // The bounds handed to the reader are those of int, which the cast to int relies on.
    return int(record.integer(key, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Reads a list of verse numbers; one element that is not an integer fails the whole read. An empty
// list is harmless, since open() takes it as no subset.
QList<int> storedNumbers(const json::ObjectReader& record, const char* key)
{
    QList<int> numbers;
    for (const Json& each : record.array(key)) {
        if (!each.is_number_integer())
            record.fail(key, "une liste d'entiers");
        numbers << int(each.get<std::int64_t>());
    }
    return numbers;
}

Json numberOrNull(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }

bool isListed(const QList<BibleInfo>& bibles, const QString& code)
{
    return std::any_of(bibles.begin(), bibles.end(), [&](const BibleInfo& b) { return b.code == code; });
}

// A chosen file as the bytes of a VideoPsalm Bible, with the imported Bible's own name when it was converted.
struct LocalBible {
    QByteArray bytes;
    std::optional<QString> name;
    // The books outside the 66 the file held, and their verses, left out of the import.
    int leftOutBooks = 0;
    int leftOutVerses = 0;
};

// Chooses by the lower-cased extension: a "json" or "vpc" file is passed on as the bytes it
// yields, with no name of its own, and any other file goes through the importer and is converted.
QFuture<LocalBible> readLocalBible(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"json" || suffix == u"vpc")
        return readVideoPsalmFile(path).then([](QByteArray bytes) { return LocalBible{std::move(bytes), std::nullopt}; });
    // Parsing and converting run on a thread pool thread, to keep the calling thread free. The
    // path is captured by value because this function returns before the work is done.
    return QtConcurrent::run([path] {
        const ImportedBible bible = readBibleFile(path);
        return LocalBible{bible.toVideoPsalmBytes(), bible.name, bible.leftOutBookCount(),
                          bible.leftOutVerseCount()};
    });
}

// "local-" and the file name without its extension, normalised, within the length of a safe file name.
QString localBibleCode(const QString& path)
{
    // The prefix has 6 characters and the rest at most 58, so a code never exceeds 64. The same
    // file name gives the same code each time, so importing a file again addresses the same Bible.
    return QStringLiteral("local-") + songbookCodeFromName(QFileInfo(path).fileName()).left(58);
}

} // namespace

// The shared pointer must exist before build() starts, because build() calls shared_from_this(),
// which throws while no shared pointer owns the object. The controller may be handed out before it
// has a state; settled() lets a caller wait.
std::shared_ptr<BibleController> BibleController::create(QString category, BibleSources sources)
{
    std::shared_ptr<BibleController> controller(new BibleController(std::move(category), std::move(sources)));
    runDetached(controller->build());
    return controller;
}

BibleController::BibleController(QString category, BibleSources sources)
    : category_(std::move(category))
    , sources_(std::move(sources))
{
}

QString BibleController::stateKey() const { return QStringLiteral("bible:") + category_; }

// Gives an empty state when there is no value, before build() has finished or after it failed.
// Code that must tell the two apart tests state().value itself.
BibleState BibleController::current() const { return state().value.value_or(BibleState{}); }

// Takes a turn and gives it back at once, so the caller resumes after the work that held the queue
// before it.
QCoro::Task<void> BibleController::settled()
{
    const auto self = shared_from_this();
    const ApiTurnQueue::Turn turn = co_await queue_.enter();
}

// The busy flag is derived from jobs_ here, whatever `next` carries. With two downloads running,
// the end of the first leaves jobs_ at 1 and the state stays busy. The error part of the state is
// cleared.
void BibleController::publish(BibleState next)
{
    next.busy = jobs_ > 0;
    setState({std::move(next), {}});
}

// Saves the position under the category's key. A state without a Bible writes nothing, so the
// record keeps its last position; build() ignores that one if its Bible is no longer listed.
void BibleController::remember(const BibleState& s)
{
    if (!s.code || !sources_.readingState)
        return;
    Json only = nullptr;
    if (s.only) {
        only = Json::array();
        for (int verse : *s.only)
            only.push_back(verse);
    }
    // Unset values are passed as null rather than left out, so that the merge covers them too and
    // an earlier verse or subset is not simply left standing.
    sources_.readingState->merge(stateKey(), Json{{"code", s.code->toStdString()},
                                                  {"book", numberOrNull(s.book)},
                                                  {"chapter", s.chapter},
                                                  {"verse", numberOrNull(s.selectedVerse)},
                                                  {"only", only},
                                                  {"testament", numberOrNull(s.testament)}});
}

// Lists the Bibles whose category is among the accepted codes and whose language matches the
// sources' language. Without a category controller, category_ is the one accepted code.
QCoro::Task<QList<BibleInfo>> BibleController::installed()
{
    QStringList codes{category_};
    if (sources_.categories) {
        const CategoryTree tree = co_await sources_.categories->tree();
        codes = tree.subtree(category_);
    }
    const QList<BibleInfo> all = co_await sources_.repository->installed();
    QList<BibleInfo> listed;
    for (const BibleInfo& bible : all)
        if (codes.contains(bible.category) && AppLanguages::matches(bible.language, sources_.language))
            listed << bible;
    co_return listed;
}

QCoro::Task<std::optional<Json>> BibleController::storedPosition()
{
    const std::shared_ptr<StateStore> store = sources_.readingState;
    if (!store)
        co_return std::nullopt;
    // The test comes first because a signal emitted before the wait began would never resume it.
    // The local shared pointer keeps the store alive meanwhile.
    if (!store->isLoaded())
        co_await qCoro(store.get(), &StateStore::loaded);
    co_return store->read(stateKey());
}

// Holds its turn from start to end, so commands issued right after create() wait for the first
// state. With no listed Bible it publishes an empty state, which still counts as a value for later
// commands such as an import.
QCoro::Task<void> BibleController::build()
{
    const auto self = shared_from_this();
    const ApiTurnQueue::Turn turn = co_await queue_.enter();
    try {
        const QList<BibleInfo> listed = co_await installed();
        if (listed.isEmpty()) {
            publish({});
            co_return;
        }
        const std::optional<Json> stored = co_await storedPosition();
        BibleState base;
        base.bibles = listed;
        std::optional<BibleState> restored;
        if (stored) {
            const json::ObjectReader record(*stored, QStringLiteral("position de la Bible"));
            // The testament is read in a try of its own, so a bad value there does not cost the
            // position, and a bad position does not cost the testament filter.
            try {
                base.testament = storedNumber(record, "testament");
            } catch (const JsonReadError&) {
            }
            try {
                const std::optional<QString> storedCode = record.optionalText("code");
                if (storedCode && isListed(listed, *storedCode)) {
                    // A record without a chapter opens at chapter 1. Any field of the wrong type
                    // throws here and leads to the first listed Bible below.
                    const Place place{storedNumber(record, "book"), storedNumber(record, "chapter").value_or(1),
                                      storedNumber(record, "verse"), storedNumbers(record, "only")};
                    BibleState reopened = co_await open(base, *storedCode, place);
                    restored = std::move(reopened);
                }
            } catch (const std::exception&) {
                // A position that cannot be restored is ignored.
            }
        }
        // Reached when nothing was stored, the stored Bible is not listed, or reading or opening
        // it failed. The testament already read into `base` is kept, as open() copies it.
        if (!restored) {
            const Place first;
            BibleState opened = co_await open(base, listed.front().code, first);
            restored = std::move(opened);
        }
        publish(std::move(*restored));
    } catch (...) {
        // The state then has a message and no value, and run() and edit() return without changing
        // it.
        setState({std::nullopt, boundedText(describeError(std::current_exception()))});
    }
}

// Awaits `transform` on the current state within a turn, then publishes the result and, if asked,
// saves it. A failure leaves the state as it was apart from the message, and is not saved.
QCoro::Task<void> BibleController::run(Transform transform, ChangeKind options)
{
    const auto self = shared_from_this();
    const ApiTurnQueue::Turn turn = co_await queue_.enter();
    // Counted down before the early returns, so a finished job is taken off the count even when
    // there is no state to change.
    if (options.endsJob)
        --jobs_;
    // Compares the ticket a search drew with the latest one. If searches 1 and 2 are both waiting,
    // searches_ is 2 when the first gets its turn, and it returns without querying. The test is
    // repeated after the transform, as a newer search or closeSearch() may have come during it.
    const auto superseded = [&] { return options.search && *options.search != searches_; };
    if (!state().value || superseded())
        co_return;
    std::optional<BibleState> next;
    std::exception_ptr failure;
    try {
        // A copy, because beginJob() can publish while the transform is suspended. That
        // publication changes nothing but the busy flag, which publish() works out again, so the
        // later result loses nothing.
        const BibleState before = *state().value;
        BibleState changed = co_await transform(before);
        next = std::move(changed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publish(current().withMessage(boundedText(describeError(failure))));
        co_return;
    }
    if (superseded())
        co_return;
    publish(*next);
    if (options.remember)
        remember(*next);
}

// The counterpart of run() for changes that need no loading: `change` is applied at once within
// the turn, and `keep` decides whether the position is saved. Exceptions are not turned into a
// message here.
QCoro::Task<void> BibleController::edit(std::function<BibleState(BibleState)> change, bool keep)
{
    const auto self = shared_from_this();
    const ApiTurnQueue::Turn turn = co_await queue_.enter();
    if (!state().value)
        co_return;
    const BibleState next = change(*state().value);
    publish(next);
    if (keep)
        remember(next);
}

// Loads the Bible, book and chapter named by `place` and builds the state that shows them. It
// publishes nothing, so a failure in any of the repository calls leaves the shown state whole.
QCoro::Task<BibleState> BibleController::open(BibleState state, QString code, Place place)
{
    BibleRepository& repository = *sources_.repository;
    const QList<BibleBook> books = co_await repository.books(code);
    std::optional<int> book = place.book;
    if (!book && !books.isEmpty())
        book = books.front().number;
    // A Bible without books, opened with no book asked for, has nothing more to load; it is shown
    // with no verses.
    if (!book) {
        state.code = code;
        state.books = books;
        state.verses = {};
        co_return state;
    }
    const QList<int> chapters = co_await repository.chapters(code, *book);
    const bool found = chapters.contains(place.chapter);
    // A chapter the book lacks gives way to its first one: asked for 25 in a book with chapters 1
    // to 21, this opens 1. A book without chapters gives 1.
    const int chapter = found ? place.chapter : chapters.isEmpty() ? 1 : chapters.front();
    // Starts from an empty state, so what is not copied below, such as search hits or a message,
    // returns to its default. Opening a passage therefore closes the hit list while the query text
    // stays.
    BibleState next;
    next.bibles = state.bibles;
    next.code = code;
    next.books = books;
    next.book = book;
    next.chapters = chapters;
    next.chapter = chapter;
    const QList<BibleVerse> verses = co_await repository.chapter(code, *book, chapter);
    next.verses = verses;
    next.selectedVerse = place.verse;
    // The subset was meant for the asked chapter, so it is dropped when another chapter is opened
    // in its place; an empty subset would show nothing and counts as none.
    next.only = place.only && !place.only->isEmpty() && found ? place.only : std::nullopt;
    next.query = state.query;
    next.testament = state.testament;
    next.flash = state.flash;
    const QMap<int, QString> notes = co_await repository.notes(code, *book);
    next.notes = notes;
    co_return next;
}

// Opens `place` in the Bible `code`, or in the one already open when `code` is none or not listed.
// With no Bible open either, the state comes back unchanged.
QCoro::Task<BibleState> BibleController::openIn(BibleState state, std::optional<QString> code, Place place, bool flash)
{
    const std::optional<QString> target = code && isListed(state.bibles, *code) ? code : state.code;
    if (!target)
        co_return state;
    // Read before `state` is moved from. It is a counter rather than a flag, so opening the same
    // verse twice still gives a new value each time.
    const int raised = state.flash + (flash ? 1 : 0);
    const QString opened = *target;
    BibleState next = co_await open(std::move(state), opened, std::move(place));
    next.flash = raised;
    co_return next;
}

// Moves by `delta` chapters, crossing into a neighbouring book at the ends. No verse is selected
// afterwards and no subset is shown.
QCoro::Task<BibleState> BibleController::stepIn(BibleState state, int delta)
{
    if (!state.code || !state.book)
        co_return state;
    // With chapters 1 to 21, chapter 21 and a delta of 1, the index is 20 + 1 = 21, equal to the
    // size, so the step leaves the book. From chapter 1 with -1 it is -1, which leaves it the
    // other way.
    const qsizetype at = state.chapters.indexOf(state.chapter) + delta;
    if (at >= 0 && at < state.chapters.size()) {
        const Place next{state.book, state.chapters[at], {}, {}};
        BibleState opened = co_await open(state, *state.code, next);
        co_return opened;
    }
    // `delta` now counts books. Going back lands on the last chapter of the book before, going on
    // lands on the first chapter of the next. Past the first or last book the state is returned as
    // it was.
    const qsizetype bookAt =
        std::find_if(state.books.begin(), state.books.end(), [&](const BibleBook& b) { return b.number == *state.book; })
        - state.books.begin() + delta;
    if (bookAt < 0 || bookAt >= state.books.size())
        co_return state;
    const int book = state.books[bookAt].number;
    const QList<int> chapters = co_await sources_.repository->chapters(*state.code, book);
    // A book without chapters opens empty, at chapter 1.
    const int chapter = chapters.isEmpty() ? 1 : delta <= 0 ? chapters.back() : chapters.front();
    const Place next{book, chapter, {}, {}};
    BibleState opened = co_await open(state, *state.code, next);
    co_return opened;
}

QCoro::Task<BibleState> BibleController::testamentIn(BibleState state, std::optional<int> testament)
{
    BibleState next = state.withTestament(testament);
    // The hits on screen were found under the old filter, so the search is repeated with the new
    // one. The open chapter is untouched, and without a hit list nothing is searched.
    if (state.hits && !state.query.trimmed().isEmpty() && state.code) {
        const QList<BibleHit> hits = co_await sources_.repository->search(*state.code, state.query, testament);
        next.hits = hits;
    }
    co_return next;
}

// Blank text clears the query and closes the hit list; text that parses as a reference opens that
// passage; anything else is searched for as words within the chosen testament.
QCoro::Task<BibleState> BibleController::searchIn(BibleState state, QString text)
{
    if (!state.code || text.trimmed().isEmpty())
        co_return state.withQuery({}).withHits(std::nullopt);
    if (const auto reference = BibleReferences::parseReference(text, state.books)) {
        // A reference opens only what the Bible has: a chapter or verses it lacks find no verse, and a range is cut
        // to the verses of the chapter.
        const QList<BibleHit> none;
        const QList<int> chapters = co_await sources_.repository->chapters(*state.code, reference->book);
        // An empty hit list, unlike no list at all, says that a search took place and found
        // nothing. The chapter being read stays open.
        if (!chapters.contains(reference->chapter))
            co_return state.withQuery(text).withHits(none);
        std::optional<int> verse = reference->verse;
        std::optional<QList<int>> only = reference->verses;
        if (verse) {
            const QList<BibleVerse> verses =
                co_await sources_.repository->chapter(*state.code, reference->book, reference->chapter);
            QSet<int> present;
            for (const BibleVerse& v : verses)
                present.insert(v.verse);
            QList<int> kept;
            // Keeps the asked verses the chapter has, in the order asked. Verses 16 to 18 in a
            // chapter ending at 17 leave 16 and 17: 16 is selected and both form the subset. If 16
            // alone is left, it is selected and the whole chapter is shown.
            for (int asked : only ? *only : QList<int>{*verse})
                if (present.contains(asked))
                    kept.append(asked);
            if (kept.isEmpty())
                co_return state.withQuery(text).withHits(none);
            verse = kept.front();
            only = kept.size() >= 2 ? std::optional(kept) : std::nullopt;
        }
        const int flash = state.flash + (verse ? 1 : 0);
        const Place place{reference->book, reference->chapter, verse, only};
        BibleState next = co_await open(state, *state.code, place);
        // open() carried over the previous query, so the text just searched is set afterwards.
        next.query = text;
        next.flash = flash;
        co_return next;
    }
    const QList<BibleHit> hits = co_await sources_.repository->search(*state.code, text, state.testament);
    co_return state.withQuery(text).withHits(hits);
}

// Stores the downloaded bytes and lists the Bibles again. A Bible filed outside this category's
// list leaves the open passage alone and is reported by a message.
QCoro::Task<BibleState> BibleController::installIn(BibleState state, QByteArray bytes, RemoteLibraryFile file)
{
    const QString category = file.category.isEmpty() ? category_ : file.category;
    const std::optional<QString> name = file.name;
    const BibleInfo stored =
        co_await sources_.repository->importBytes(std::move(bytes), file.code, category, name, int(file.version));
    const QList<BibleInfo> listed = co_await installed();
    if (!isListed(listed, stored.code))
        co_return state.withMessage(sorel::tr(QStringLiteral("{nom} installée (dans une autre catégorie)."), {{"nom", file.name}}));
    // The open Bible stays open; the new one is opened when there was none. Opening again also
    // rereads the text, which matters when the file installed is the Bible being read.
    const QString code = state.code.value_or(stored.code);
    // The state of this moment: what was opened while the download ran stays open.
    const Place place{state.book, state.chapter, state.selectedVerse, state.only};
    const BibleState relisted = state.withBibles(listed);
    BibleState next = co_await open(relisted, code, place);
    co_return next.withMessage(
        sorel::tr(QStringLiteral("{nom} v{version} installée."), {{"nom", file.name}, {"version", file.version}}));
}

// Unlike installIn(), goes straight to the imported Bible, at its first book. The message mentions
// left-out books and their verses when there were any.
QCoro::Task<BibleState> BibleController::importIn(BibleState state, QByteArray bytes, QString code,
                                                  std::optional<QString> name, int leftOutBooks, int leftOutVerses)
{
    const BibleInfo stored = co_await sources_.repository->importBytes(std::move(bytes), code, category_, name);
    const QList<BibleInfo> listed = co_await installed();
    const BibleState relisted = state.withBibles(listed);
    const Place first;
    BibleState next = co_await open(relisted, stored.code, first);
    if (leftOutBooks == 0)
        co_return next.withMessage(sorel::tr(QStringLiteral("{nom} importée."), {{"nom", stored.name}}));
    co_return next.withMessage(sorel::tr(QStringLiteral("{nom} importée. Livres hors des 66 laissés de côté : {livres} "
                                                        "({versets} versets)."),
                                         {{"nom", stored.name}, {"livres", leftOutBooks}, {"versets", leftOutVerses}}));
}

QCoro::Task<BibleState> BibleController::removeIn(BibleState state, QString code)
{
    co_await sources_.repository->remove(code);
    const QList<BibleInfo> listed = co_await installed();
    const QString removed = sorel::tr(QStringLiteral("Bible supprimée."));
    if (listed.isEmpty())
        co_return BibleState{}.withMessage(removed);
    // Stays with the open Bible if it is still listed, else takes the first one. The state is
    // rebuilt from the list alone, so reading starts again at the first book and the query and
    // testament are reset.
    const QString open = state.code && isListed(listed, *state.code) ? *state.code : listed.front().code;
    BibleState base;
    base.bibles = listed;
    const Place first;
    // The local `open` hides the method of that name, hence `this->`.
    BibleState next = co_await this->open(base, open, first);
    co_return next.withMessage(removed);
}

QCoro::Task<BibleState> BibleController::rethrow(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    // Never reached, but it makes this function a coroutine, so the exception is held in the task
    // and thrown where run() awaits it.
    co_return BibleState{};
}

// Keeps the book and chapter, so the same passage can be compared between Bibles, and drops the
// verse and subset.
QCoro::Task<void> BibleController::selectBible(QString code)
{
    return run([this, code](BibleState s) {
        const Place place{s.book, s.chapter, {}, {}};
        return open(std::move(s), code, place);
    }, {});
}

QCoro::Task<void> BibleController::selectBook(int book)
{
    return run([this, book](BibleState s) { return openIn(std::move(s), std::nullopt, {book, 1, {}, {}}, false); }, {});
}

QCoro::Task<void> BibleController::selectChapter(int chapter)
{
    return run([this, chapter](BibleState s) {
        const Place place{s.book, chapter, {}, {}};
        return openIn(std::move(s), std::nullopt, place, false);
    }, {});
}

QCoro::Task<void> BibleController::selectVerse(int verse)
{
    return edit([verse](BibleState s) { return s.withSelectedVerse(verse); }, true);
}

QCoro::Task<void> BibleController::step(int delta)
{
    return run([this, delta](BibleState s) { return stepIn(std::move(s), delta); }, {});
}

QCoro::Task<void> BibleController::setTestament(std::optional<int> testament)
{
    return run([this, testament](BibleState s) { return testamentIn(std::move(s), testament); }, {});
}

QCoro::Task<void> BibleController::search(QString text)
{
    // The ticket is drawn at the call, not in the turn, so that a search still waiting or running
    // is outdated at once.
    const int ticket = ++searches_;
    return run([this, text](BibleState s) { return searchIn(std::move(s), text); }, {ticket, false, true});
}

// Reads a copy of the state without entering the queue, so typing is not held up by a change in
// progress, and it publishes nothing. When the text parses as a reference, the passages are the
// whole answer and no words are searched.
QCoro::Task<BibleSuggestions> BibleController::suggest(QString text)
{
    const auto self = shared_from_this();
    const BibleState s = current();
    if (!state().value || !s.code || text.trimmed().isEmpty())
        co_return BibleSuggestions{};
    BibleSuggestions suggestions;
    suggestions.passages = BibleReferences::referenceSuggestions(text, s.books, s.testament);
    if (BibleReferences::parseReference(text, s.books))
        co_return suggestions;
    const QList<BibleHit> verses = co_await sources_.repository->search(*s.code, text, s.testament, 6, true);
    suggestions.verses = verses;
    co_return suggestions;
}

// The raised counter discards a search that is waiting or running, which would otherwise bring the
// hit list back after it was closed. The position did not change, so nothing is saved.
QCoro::Task<void> BibleController::closeSearch()
{
    ++searches_;
    return edit([](BibleState s) { return s.withQuery({}).withHits(std::nullopt); }, false);
}

QCoro::Task<void> BibleController::openHit(BibleHit hit)
{
    return run([this, hit](BibleState s) {
        return openIn(std::move(s), std::nullopt, {hit.verse.book, hit.verse.chapter, hit.verse.verse, {}}, true);
    }, {});
}

QCoro::Task<void> BibleController::openAt(QString code, int book, int chapter, std::optional<int> verse)
{
    return run([this, code, book, chapter, verse](BibleState s) {
        return openIn(std::move(s), code, {book, chapter, verse, {}}, false);
    }, {});
}

// Does the same as openAt(), except that it raises the flash counter. An unlisted `code` falls
// back to the open Bible.
QCoro::Task<void> BibleController::openPassage(int book, int chapter, std::optional<int> verse,
                                               std::optional<QString> code)
{
    return run([this, code, book, chapter, verse](BibleState s) {
        return openIn(std::move(s), code, {book, chapter, verse, {}}, true);
    }, {});
}

QCoro::Task<void> BibleController::showWholeChapter()
{
    return edit([](BibleState s) { return s.withOnly(std::nullopt); }, true);
}

// Runs outside the queue, so the busy flag shows at once even while another change holds the turn.
// Before the first state exists only the count is raised, and the publish() in build() picks it
// up.
void BibleController::beginJob()
{
    ++jobs_;
    if (state().value)
        publish(current().withBusy(true));
}

// To be called once for each beginJob(), as its run() takes the job off the count. A failure is
// wrapped in a transform that throws, so it reaches the message through the same path as other
// failures and the position is not saved.
QCoro::Task<void> BibleController::finishJob(std::exception_ptr failure, Transform apply)
{
    const Transform chosen = failure ? Transform([failure](BibleState) { return rethrow(failure); }) : std::move(apply);
    const ChangeKind options{std::nullopt, true, !failure};
    return run(chosen, options);
}

// The download takes no turn, so reading can go on meanwhile; installIn() then works on the state
// of the moment it gets its turn. Errors are caught and handed on, so finishJob() is reached
// either way.
QCoro::Task<void> BibleController::install(RemoteLibraryFile file)
{
    // Needed here as well as in run(), because the download is awaited before run() takes its own
    // reference.
    const auto self = shared_from_this();
    beginJob();
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        if (!sources_.api)
            throw ApiException(sorel::tr(QStringLiteral("Le serveur n'est pas joignable.")));
        bytes = co_await sources_.api->downloadBytes(file.downloadUrl);
    } catch (...) {
        failure = std::current_exception();
    }
    // The transform is named: GCC 12 mishandles temporaries inside an awaited expression.
    const Transform apply([this, bytes, file](BibleState s) { return installIn(std::move(s), bytes, file); });
    co_await finishJob(failure, apply);
}

// Follows the same course as install(), with the file read in place of the download. The code
// comes from the path alone, so it can be computed even after a failed read.
QCoro::Task<void> BibleController::importFile(QString path)
{
    const auto self = shared_from_this();
    beginJob();
    std::exception_ptr failure;
    LocalBible local;
    try {
        QFuture<LocalBible> read = readLocalBible(path);
        local = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString code = localBibleCode(path);
    const Transform apply([this, local, code](BibleState s) {
        return importIn(std::move(s), local.bytes, code, local.name, local.leftOutBooks, local.leftOutVerses);
    });
    co_await finishJob(failure, apply);
}

QCoro::Task<void> BibleController::remove(QString code)
{
    return run([this, code](BibleState s) { return removeIn(std::move(s), code); }, {});
}

} // namespace sorel
