/*
 * Runs the search page's work as coroutines that each publish by copying the current state,
 * changing some members and handing the copy to setState. A command takes its generation number
 * before it suspends and compares it afterwards, so an answer overtaken by a newer command is
 * thrown away. A search resolves the category to codes, queries the content repository, publishes
 * the hits, then waits for the history write and rereads the history. Paging reuses the codes
 * stored with the hits shown. The controller can be destroyed while a coroutine is suspended,
 * hence the QPointer checks before members are touched again.
 */
#include "core/controllers/search/search_controller.h"

#include "core/app/signal_wait.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/category_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <climits>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

// The last piece of the text split at runs of blanks: empty when the text ends with a blank.
QString lastWord(const QString& text)
{
    // split() gives at least one piece, even for an empty text, so constLast() has an element to
    // return. "au commen" gives "commen", and "au " gives the empty piece after the blank.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks).constLast();
}

} // namespace

// The dropped piece is the word being typed, or the empty one after a final blank: "au  commen"
// with "commencement" becomes "au commencement", and "au " with "début" becomes "au début".
QString withLastWord(const QString& text, const QString& word)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList pieces = text.split(blanks);
    pieces.removeLast();
    // A leading blank leaves an empty first piece, which would come back as a blank at the start
    // of the joined text.
    pieces.removeAll(QString());
    pieces << word;
    return pieces.join(u' ');
}

// One message can give several paragraphs, so the ids go through a set: hits in messages A, A and
// B count as 2. Only the pages fetched so far are counted, not the whole total.
int SearchState::messageCount() const
{
    QSet<QString> ids;
    for (const SearchHit& hit : hits)
        ids.insert(hit.messageId);
    return int(ids.size());
}

SearchController::SearchController(SearchSources sources, QObject* parent)
    : StateNotifier<SearchState>({}, parent)
    , sources_(std::move(sources))
{
    runDetached(loadHistory());
}

SearchController::~SearchController() = default;

// Started by the constructor. A failed read is logged and leaves the history as it was, but still
// ends in historyRead, so that a caller waiting in historyLoaded() is released in both cases.
QCoro::Task<void> SearchController::loadHistory()
{
    QPointer<SearchController> self(this);
    std::optional<QStringList> history;
    try {
        QFuture<QStringList> reading = sources_.annotations->searchHistory();
        history = co_await reading;
    } catch (...) {
        qWarning().noquote() << "Historique de recherche illisible :" << describeError(std::current_exception());
    }
    if (!self)
        co_return;
    if (history) {
        SearchState next = state();
        next.history = std::move(*history);
        setState(std::move(next));
    }
    // The flag is set before the signal: historyLoaded() tests it first and waits for an emission
    // only while it is false, and there is no second emission to wait for.
    historyRead_ = true;
    emit historyRead();
}

QCoro::Task<void> SearchController::historyLoaded()
{
    if (historyRead_)
        co_return;
    co_await nextEmission(this, &SearchController::historyRead);
}

// Same read as loadHistory(), without the flag and the signal, which concern the first read alone.
// Called once a search has been recorded.
QCoro::Task<void> SearchController::reloadHistory()
{
    QPointer<SearchController> self(this);
    try {
        QFuture<QStringList> reading = sources_.annotations->searchHistory();
        QStringList history = co_await reading;
        if (!self)
            co_return;
        SearchState next = state();
        next.history = std::move(history);
        setState(std::move(next));
    } catch (...) {
        // The hits stay on screen: only the history chips are out of date.
        qWarning().noquote() << "Historique de recherche illisible :" << describeError(std::current_exception());
    }
}

QCoro::Task<void> SearchController::search(QString query)
{
    // Raising both counters makes running suggestions and running searches stale; suggest() raises
    // only the first, so typing does not cancel a search.
    ++generation_;
    const std::uint64_t generation = ++searchGeneration_;
    QPointer<SearchController> self(this);
    // The self test comes first because the counter is a member and cannot be read once the
    // controller is gone.
    const auto current = [&] { return self && self->searchGeneration_ == generation; };
    {
        SearchState next = state();
        next.query = query;
        next.loading = true;
        next.suggestions.clear();
        next.error.reset();
        setState(std::move(next));
    }
    // Everything needed after a suspension is copied into the coroutine, so the services stay
    // alive and the search keeps one language and one category even if the controller goes or its
    // state changes.
    const std::shared_ptr<ContentRepository> repository = sources_.repository;
    const std::shared_ptr<AnnotationRepository> annotations = sources_.annotations;
    const std::shared_ptr<CategoryController> categories = sources_.categories;
    const QString language = sources_.language;
    const std::optional<QString> category = state().category;

    SearchPage page;
    std::optional<QString> error;
    std::optional<QStringList> codes;
    try {
        // The codes stay unset without a category controller or a chosen category, and the query
        // is then unrestricted. Otherwise they are what subtree() gives for the chosen category.
        if (categories) {
            QCoro::Task<CategoryTree> loading = categories->tree();
            const CategoryTree tree = co_await loading;
            if (category)
                codes = tree.subtree(*category);
        }
        if (!current())
            co_return;
        QFuture<SearchPage> searching = repository->search(language, query, codes);
        page = co_await searching;
    } catch (...) {
        // The failure is kept in a local and published below like a result, after the staleness
        // check: the page then shows the message with no hits and a total of zero.
        error = sorel::tr(QStringLiteral("Recherche impossible : {erreur}"),
                   {{QStringLiteral("erreur"), describeError(std::current_exception())}});
        page = SearchPage();
    }
    if (!current())
        co_return;
    // Only a search with hits changes the history. The write is queued before the hits are published, so the
    // user database runs it before any later read, but the hits do not wait for its commit.
    const bool recorded = !error && !page.hits.isEmpty();
    QFuture<void> recording;
    // The total is 64-bit and is capped before the cast to int: 3000000000 is recorded as
    // 2147483647 instead of wrapping.
    if (recorded)
        recording = annotations->addSearchHistory(query, int(std::min<qint64>(page.total, INT_MAX)));
    // Stored together with the hits it filtered, after the staleness check, so that loadMore()
    // continues with the restriction of the search shown.
    categoryCodes_ = std::move(codes);
    // The state is read again after the waits, which keeps a history that arrived in the meantime.
    SearchState next = state();
    next.hits = std::move(page.hits);
    next.total = page.total;
    next.loading = false;
    next.searched = true;
    next.error = std::move(error);
    setState(std::move(next));
    if (!recorded)
        co_return;
    try {
        co_await recording;
    } catch (...) {
        qWarning().noquote() << "Recherche non enregistrée dans l'historique :"
                             << describeError(std::current_exception());
    }
    // The generation is not compared here: the query has been recorded even if a newer search has
    // started, so the history is worth rereading.
    if (!self)
        co_return;
    QCoro::Task<void> reloading = reloadHistory();
    co_await reloading;
}

// Asks for the page that starts at the number of hits shown: with 50 hits of 120 the offset is 50.
// A failure is logged and the hits shown stay as they are.
QCoro::Task<void> SearchController::loadMore()
{
    const SearchState& shown = state();
    if (shown.loading || !shown.searched || shown.error || shown.hits.size() >= shown.total)
        co_return;
    const std::uint64_t generation = searchGeneration_;
    QPointer<SearchController> self(this);
    const std::shared_ptr<ContentRepository> repository = sources_.repository;
    const qint64 offset = shown.hits.size();
    SearchPage page;
    try {
        QFuture<SearchPage> searching = repository->search(sources_.language, shown.query, categoryCodes_, offset);
        page = co_await searching;
    } catch (...) {
        qWarning().noquote() << "Suite de la recherche illisible :" << describeError(std::current_exception());
        co_return;
    }
    // The size test settles two calls made from the same offset: once the first has grown the list
    // from 50 to 100, the second, fetched at 50, is dropped instead of adding the same paragraphs
    // twice.
    if (!self || searchGeneration_ != generation || state().hits.size() != offset)
        co_return;
    SearchState next = state();
    next.hits.append(page.hits);
    next.total = page.total;
    setState(std::move(next));
}

QCoro::Task<void> SearchController::suggest(QString text)
{
    // Each call outdates the one before it, so answers that arrive out of order cannot replace the
    // suggestions for the latest text.
    const std::uint64_t generation = ++generation_;
    QPointer<SearchController> self(this);
    QStringList words;
    try {
        QFuture<QStringList> asking = sources_.repository->suggestions(lastWord(text));
        words = co_await asking;
    } catch (...) {
        if (self)
            qWarning().noquote() << "Suggestions impossibles :" << describeError(std::current_exception());
        co_return;
    }
    // A later keystroke, search or reset has happened: this answer is stale.
    if (!self || self->generation_ != generation)
        co_return;
    SearchState next = state();
    next.suggestions = std::move(words);
    setState(std::move(next));
}

// The category is published before the search starts, because search() reads it from the state.
// With a blank query the choice is just kept for the next search.
QCoro::Task<void> SearchController::setCategory(std::optional<QString> category)
{
    SearchState next = state();
    next.category = std::move(category);
    setState(next);
    if (next.query.trimmed().isEmpty())
        co_return;
    QCoro::Task<void> searching = search(next.query);
    co_await searching;
}

void SearchController::reset()
{
    ++generation_;
    // A search still running is dropped, so its loading ends here.
    ++searchGeneration_;
    SearchState next = state();
    next.query.clear();
    next.hits.clear();
    next.total = 0;
    next.suggestions.clear();
    next.searched = false;
    next.loading = false;
    next.error.reset();
    setState(std::move(next));
}

// The history shown is emptied after the repository has finished clearing. If that fails, the
// exception goes to the caller and the state keeps its entries.
QCoro::Task<void> SearchController::clearHistory()
{
    QPointer<SearchController> self(this);
    QFuture<void> clearing = sources_.annotations->clearSearchHistory();
    co_await clearing;
    if (!self)
        co_return;
    SearchState next = state();
    next.history.clear();
    setState(std::move(next));
}

const Provider<SearchController>& searchControllerProvider()
{
    // Built on the first call and shared by later ones. The list at the end names the providers
    // that the builder reads, so a new dependency belongs in both places.
    static const Provider<SearchController> provider(
        QStringLiteral("searchController"),
        [](Ref& ref) {
            ref.watch(contentRevisionProvider());
            SearchSources sources;
            sources.repository = ref.watch(contentRepositoryProvider());
            sources.annotations = ref.watch(annotationRepositoryProvider());
            sources.categories = optionalRead(ref, categoriesProvider());
            sources.language = ref.watch(interfaceLanguageProvider())->state();
            return std::make_shared<SearchController>(std::move(sources));
        },
        {contentRevisionProvider(), contentRepositoryProvider(), annotationRepositoryProvider(),
         categoriesProvider(), interfaceLanguageProvider()});
    return provider;
}

} // namespace sorel
