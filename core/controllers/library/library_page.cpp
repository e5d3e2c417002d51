/*
 * Decides which message the library page opens and tells the router where to go. Without a message
 * at construction, `openLastRead` searches the reading history while `openingLastRead_` holds back
 * `libraryChanged`; if it finds nothing, the first listed message is taken, at once or when a list
 * arrives. The shared `documentOpened` flag then keeps later lists from opening another, until
 * `chooseLanguage` clears it. Moves go out through `sources_.go`, and after construction `id_`
 * changes only through `setId`.
 */
#include "core/controllers/library/library_page.h"

#include "core/app/router.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/category_controller.h"
#include "core/controllers/library/library_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/search/search_controller.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/library/library_list.h"
#include "core/services/reader/content_repository.h"
#include "core/services/settings/settings_controller.h"
#include "core/app/signal_wait.h"

#include <QSet>

#include <QCoro/QCoroFuture>

namespace sorel {

LibraryPage::LibraryPage(LibraryPageSources sources, std::optional<QString> id, std::optional<QString> category,
                         QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
    , id_(std::move(id))
    , category_(std::move(category))
{
    // Done before connecting: otherwise a library change set off by this selection could open the
    // first listed message before the last read one is looked up.
    if (category_)
        sources_.nav->selectCategory(*category_);
    connect(sources_.library.get(), &LibraryController::stateChanged, this, &LibraryPage::libraryChanged);
    if (id_) {
        sources_.documentOpened->setState(true);
    } else {
        // Set before the coroutine starts, because it runs at once up to its first wait and clears
        // the flag itself at its end.
        openingLastRead_ = true;
        runDetached(openLastRead());
    }
}

LibraryPage::~LibraryPage() = default;

// The queued call tests the flag and `id_` again when it runs, so it opens nothing if another
// message was opened by then.
void LibraryPage::setId(const std::optional<QString>& id)
{
    id_ = id;
    // Back on "/" after a language without the open message: a list that came meanwhile opens its first message
    // now, rather than waiting for a next list that may never come. On any other way back the run's flag is set.
    // The move is asked for once the way home has been taken in: one asked for while the router still tells of
    // the last would never reach the page that shows the location.
    if (!id_ && sources_.library->state().status == LibraryLoad::Status::loaded)
        QMetaObject::invokeMethod(this, &LibraryPage::libraryChanged, Qt::QueuedConnection);
}

QString LibraryPage::language() const
{
    return sources_.settings ? sources_.settings->state().language : QStringLiteral("fr");
}

// Reads whatever library is held, even while a new one loads or after a failure, and takes the
// first message that passes the words and filters.
std::optional<QString> LibraryPage::firstListed() const
{
    const LibraryLoad& load = sources_.library->state();
    if (!load.library || load.library->messages.isEmpty())
        return std::nullopt;
    return load.library->messages.front().id;
}

void LibraryPage::open(const QString& messageId)
{
    // Raised before the move, so that a list change arriving during it does not open a second
    // message.
    sources_.documentOpened->setState(true);
    sources_.go(Routes::reader(messageId));
}

void LibraryPage::libraryChanged()
{
    // Nothing opens by itself once this run has opened a message, while the history is still being
    // searched, or when the route already shows a message.
    if (sources_.documentOpened->state() || openingLastRead_ || id_)
        return;
    if (const std::optional<QString> first = firstListed())
        open(*first);
}

QCoro::Task<void> LibraryPage::lastReadSettled()
{
    // The signal comes once, at the end of `openLastRead`, so waiting for it after that would
    // never end.
    if (!openingLastRead_)
        co_return;
    co_await nextEmission(this, &LibraryPage::openingLastReadChanged);
}

QCoro::Task<void> LibraryPage::openLastRead()
{
    QPointer<LibraryPage> self(this);
    // Category and language are fixed before the first wait, so a choice made meanwhile does not
    // change this search.
    const std::optional<QString> category = category_ ? category_ : sources_.nav->state().category;
    const QString language = this->language();
    // Local copies keep the services alive during the waits; the page itself is not touched again
    // until `self` has been checked.
    const std::shared_ptr<CategoryController> categories = sources_.categories;
    const std::shared_ptr<AnnotationRepository> annotations = sources_.annotations;
    const std::shared_ptr<ContentRepository> repository = sources_.repository;
    std::optional<QString> found;
    try {
        // Stays none without a category; otherwise it holds the codes of the category's subtree,
        // so a message filed deeper down can match as well.
        std::optional<QSet<QString>> codes;
        if (category && categories) {
            QCoro::Task<CategoryTree> loading = categories->tree();
            const CategoryTree tree = co_await loading;
            const QStringList subtree = tree.subtree(*category);
            codes = QSet<QString>(subtree.cbegin(), subtree.cend());
        }
        QFuture<std::vector<std::pair<QString, QDateTime>>> reading = annotations->readingHistory();
        const std::vector<std::pair<QString, QDateTime>> history = co_await reading;
        // Keeps the order of the history, which the hash of summaries does not have.
        QStringList ids;
        for (const auto& [id, when] : history)
            ids << id;
        QFuture<QHash<QString, MessageSummary>> summarising = repository->summaries(ids);
        const QHash<QString, MessageSummary> summaries = co_await summarising;
        found = lastReadIn(ids, summaries, codes, language);
    } catch (...) {
        // Any failure falls back to the first message of the list.
        found.reset();
    }
    if (!self)
        co_return;
    // Lowered before anything is opened or signalled, so that listeners see the search as ended.
    self->openingLastRead_ = false;
    // A last read message opens whatever the shared flag says; only the fallback to the first
    // listed message depends on it.
    if (found) {
        self->open(*found);
    } else if (!self->sources_.documentOpened->state() && !self->id_) {
        // A list that arrived during the search was ignored by `libraryChanged` and may not be
        // announced again, so it is looked at here. Without one, the next library change opens the
        // message.
        if (const std::optional<QString> first = self->firstListed())
            self->open(*first);
    }
    emit self->openingLastReadChanged();
}

QCoro::Task<void> LibraryPage::chooseLanguage(QString code)
{
    QPointer<LibraryPage> self(this);
    const std::shared_ptr<ContentRepository> repository = sources_.repository;
    if (sources_.settings) {
        QFuture<void> saving = sources_.settings->setLanguage(code);
        // The move below waits for the save to end, so the new language is stored before another
        // message opens.
        co_await saving;
    }
    if (!self)
        co_return;
    // `LibrarySidebar::open` reads this to open further messages in the same language.
    sources_.readingLanguage->set(code);
    if (!id_)
        co_return;
    // "fr:abc" has its colon at 2, so the identifier is "abc"; an id without a colon is used
    // whole. With the code "en" the target becomes "en:abc".
    const qsizetype colon = id_->indexOf(u':');
    const QString identifier = colon < 0 ? *id_ : id_->mid(colon + 1);
    QFuture<QList<MessageLanguage>> asking = repository->languagesOf(identifier);
    const QList<MessageLanguage> languages = co_await asking;
    if (!self)
        co_return;
    const bool exists = std::any_of(languages.cbegin(), languages.cend(),
                                    [&](const MessageLanguage& language) { return language.code == code; });
    if (exists) {
        sources_.go(Routes::reader(code + u':' + identifier));
    } else {
        // Cleared before the move, because the return to "/" comes back through `setId`, whose
        // queued `libraryChanged` opens nothing while the flag is up.
        sources_.documentOpened->setState(false);
        sources_.go(QStringLiteral("/"));
    }
}

void LibraryPage::submitSearch(const QString& text)
{
    // Trimming serves only this test; the search receives the text as typed. Without a search
    // controller the page does not move either.
    if (text.trimmed().isEmpty() || !sources_.search)
        return;
    QCoro::Task<void> searching = sources_.search->search(text);
    runDetached(std::move(searching));
    sources_.go(QStringLiteral("/recherche"));
}

const Provider<StateNotifier<bool>>& libraryDocumentOpenedProvider()
{
    // Follows nothing, so it lives in the root scope: once per run, whatever profile is open.
    static const Provider<StateNotifier<bool>> provider(QStringLiteral("libraryDocumentOpened"),
                                                        [](Ref&) { return std::make_shared<StateNotifier<bool>>(false); });
    return provider;
}

} // namespace sorel
