/*
 * Stands between the search page's views and the search and category controllers. Commands go to
 * the search controller as detached tasks; their results come back through its `stateChanged`,
 * where `refresh` copies the hits, suggestions, history and chips into this object before
 * `changed` is sent. Either controller may be absent, in which case the getters give neutral
 * values and the commands do nothing. Typed text takes a detour through a single-shot timer, which
 * `submit` and `clear` stop.
 */
#include "app/controllers/search/search_page_model.h"

#include "app/app/read_optional.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/category_controller.h"
#include "core/controllers/search/search_controller.h"
#include "core/session/bible_providers.h"

#include <QVariantMap>

namespace sorel::app {

SearchPageModel::SearchPageModel(ProviderScope* scope, Router* router, QObject* parent)
    : QObject(parent)
    , search_(readOptional(scope, searchControllerProvider()))
    , categories_(readOptional(scope, categoriesProvider()))
    , hits_([this](const QString& category) {
        // Read at each call and not captured once, because the tree can arrive or change after the
        // rows exist. Until there is one, the row shows the bare category.
        const std::optional<CategoryTree>& tree = categories_ ? categories_->state().tree : std::nullopt;
        return tree ? tree->path(category) : category;
    })
    , router_(router)
{
    pause_.setSingleShot(true);
    pause_.setInterval(suggestDelayMs);
    connect(&pause_, &QTimer::timeout, this, [this] {
        if (!search_)
            return;
        // Uses the text held when the pause ends, not the one that first started the timer.
        QCoro::Task<void> asking = search_->suggest(typed_);
        runDetached(std::move(asking));
    });
    refresh();
    if (search_)
        connect(search_.get(), &StateNotifierBase::stateChanged, this, [this] {
            // `hitCount` is announced by `changed` but read from the rows, so the rows must be up
            // to date before the signal goes out.
            refresh();
            emit changed();
        });
    if (categories_)
        connect(categories_.get(), &CategoryController::stateChanged, this, [this] {
            // New paths leave the hits themselves equal, so `setHits` inside `refresh` would
            // announce nothing; the path role has to be announced separately.
            hits_.pathsChanged();
            refresh();
            emit changed();
        });
}

void SearchPageModel::refresh()
{
    if (search_)
        hits_.setHits(search_->state().hits);
    const QStringList suggestions = search_ ? search_->state().suggestions : QStringList();
    if (suggestions != suggestions_) {
        suggestions_ = suggestions;
        emit suggestionsChanged();
    }
    // History gives way as soon as there are suggestions or a search has been made, and returns
    // when the state has neither.
    const QStringList history = !search_ || !search_->state().suggestions.isEmpty() || search_->state().searched
                                    ? QStringList()
                                    : search_->state().history;
    if (history != history_) {
        history_ = history;
        emit historyChanged();
    }
    QVariantList chips;
    if (categories_ && categories_->state().tree && search_)
        for (const ContentCategory& root : categories_->state().tree->roots()) {
            // Only roots of these two kinds become chips; the others are left out.
            if (root.kind != CategoryKind::sermons && root.kind != CategoryKind::ouvrages)
                continue;
            chips << QVariantMap{{QStringLiteral("code"), root.code},
                                 {QStringLiteral("name"), root.name},
                                 {QStringLiteral("selected"), search_->state().category == root.code}};
        }
    // `allLibraries` shares this signal but is not part of the chips. Without a category tree the
    // chips stay empty, so a change of category shows up only in the remembered flag.
    if (chips != categoryChips_ || allLibrariesShown_ != allLibraries()) {
        categoryChips_ = chips;
        allLibrariesShown_ = allLibraries();
        emit categoriesChanged();
    }
}

// The timer is a member: closing the page cancels a pending suggestion.
SearchPageModel::~SearchPageModel() = default;

QString SearchPageModel::query() const { return search_ ? search_->state().query : QString(); }
bool SearchPageModel::loading() const { return search_ && search_->state().loading; }
bool SearchPageModel::searched() const { return search_ && search_->state().searched; }
QString SearchPageModel::error() const { return search_ ? search_->state().error.value_or(QString()) : QString(); }

QString SearchPageModel::subtitle() const
{
    if (!search_ || !search_->state().searched || search_->state().error)
        return {};
    return sorel::tr(QStringLiteral("{n} paragraphe(s) dans {m} message(s)"),
              {{QStringLiteral("n"), QString::number(search_->state().hits.size())},
               {QStringLiteral("m"), QString::number(search_->state().messageCount())}});
}

bool SearchPageModel::allLibraries() const { return !search_ || !search_->state().category; }

void SearchPageModel::setHighlight(const QColor& color)
{
    if (color == highlight_)
        return;
    highlight_ = color;
    hits_.setHighlight(color);
    emit changed();
}

void SearchPageModel::typed(const QString& text)
{
    typed_ = text;
    // Starting a running timer restarts it: keys at 0, 100 and 200 ms lead to one request, at 350
    // ms.
    pause_.start();
}

void SearchPageModel::submit(const QString& text)
{
    // Comes before the blank test, so even a submit that searches nothing cancels the pending
    // suggestion.
    pause_.stop();
    if (!search_ || text.trimmed().isEmpty())
        return;
    QCoro::Task<void> searching = search_->search(text);
    runDetached(std::move(searching));
}

void SearchPageModel::loadMore()
{
    if (!search_)
        return;
    QCoro::Task<void> loading = search_->loadMore();
    runDetached(std::move(loading));
}

QString SearchPageModel::chooseSuggestion(const QString& fieldText, const QString& word)
{
    const QString text = withLastWord(fieldText, word);
    submit(text);
    // The text is returned so the caller can put it in the field, whether or not `submit` started
    // a search.
    return text;
}

void SearchPageModel::clear()
{
    pause_.stop();
    if (search_)
        search_->reset();
}

void SearchPageModel::setCategory(const QString& code)
{
    if (!search_)
        return;
    // The state expresses "every library" as no category at all, so an empty code must become
    // `nullopt` and not an empty string.
    QCoro::Task<void> choosing = search_->setCategory(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    runDetached(std::move(choosing));
}

void SearchPageModel::clearHistory()
{
    if (!search_)
        return;
    QCoro::Task<void> clearing = search_->clearHistory();
    runDetached(std::move(clearing));
}

void SearchPageModel::openHit(int index)
{
    // The index is tested against the controller's hits, the list it is then used on. `router_` is
    // a `QPointer` and reads as null once the router is destroyed.
    if (!search_ || index < 0 || index >= search_->state().hits.size() || !router_)
        return;
    const SearchHit& hit = search_->state().hits.at(index);
    router_->go(Routes::reader(hit.messageId, int(hit.firstSentence)));
}

} // namespace sorel::app
