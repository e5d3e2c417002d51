// The search page's state: the query, the paragraphs found in the messages of the content language (optionally
// within one library category), word suggestions for the word being typed, and the search history kept in the
// user database.
//
// One generation counter orders everything the controller starts: a search, a suggestion or a reset makes every
// suggestion still running stale, and a search or a reset makes every search still running stale, so only the
// latest search publishes, none after a reset, and a late suggestion never shows after Enter. A failure to write
// or read the history is logged and keeps the hits found.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/services/reader/content_repository.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace sorel {

class AnnotationRepository;
class CategoryController;

struct SearchState {
    QString query;
    QList<SearchHit> hits; // best first: the pages fetched so far
    qint64 total = 0;      // every paragraph the search matched
    QStringList suggestions;
    QStringList history; // most recent first
    bool loading = false;
    bool searched = false; // a search has finished, with or without hits
    std::optional<QString> error;
    std::optional<QString> category; // none: every library

    // The number of distinct messages among the hits.
    int messageCount() const;
    bool operator==(const SearchState&) const = default;
};

struct SearchSources {
    std::shared_ptr<ContentRepository> repository;
    std::shared_ptr<AnnotationRepository> annotations;
    std::shared_ptr<CategoryController> categories; // may be null: no category restriction is possible
    QString language = QStringLiteral("fr");
};

class SearchController : public StateNotifier<SearchState> {
    Q_OBJECT
public:
    // Starts loading the history at once, without waiting for it.
    explicit SearchController(SearchSources sources, QObject* parent = nullptr);
    ~SearchController() override;

    // Searches `query` (kept as typed); ends when it has published, or was made stale by a later command.
    QCoro::Task<void> search(QString query);
    // Appends the next page of hits of the search shown, when it has more; a later search or reset drops it.
    QCoro::Task<void> loadMore();
    // Suggestions for the last word of the field's text (empty when the text ends with a blank).
    QCoro::Task<void> suggest(QString text);
    // Searches the current query again when its trimmed form is not empty.
    QCoro::Task<void> setCategory(std::optional<QString> category);
    // Back to idle: query, hits and suggestions empty, nothing searched, no error; category and history stay.
    void reset();
    QCoro::Task<void> clearHistory();
    // Ends when the history asked for at construction has been read (or failed).
    QCoro::Task<void> historyLoaded();

Q_SIGNALS:
    void historyRead();

private:
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> reloadHistory();

    std::optional<QStringList> categoryCodes_; // of the search shown
    SearchSources sources_;
    std::uint64_t generation_ = 0;       // search, suggest and reset
    std::uint64_t searchGeneration_ = 0; // search and reset
    bool historyRead_ = false;
};

// The field's text with its last word (the text split at runs of blanks, the last piece dropped) replaced by
// `word`, the pieces joined by single blanks.
QString withLastWord(const QString& text, const QString& word);

// The search page's controller of the opened profile, rebuilt with the initial state when the content language
// setting changes and at each content revision.
const Provider<SearchController>& searchControllerProvider();

} // namespace sorel
