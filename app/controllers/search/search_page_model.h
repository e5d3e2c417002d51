// The search page as its views see it: the search controller's state turned into rows and chips, the 150 ms
// pause after typing before suggestions are asked for, and the page's commands (submit, a suggestion or a
// history entry chosen, a category chip, clearing, opening a hit in the reader).
//
// The hits are a list model of their own (`SearchHitRows`), and each row of chips has its own signal, sent only
// when its chips differ: a state change that leaves them alone, such as the history read after a search, builds no
// row and no chip again.
#pragma once

#include "app/controllers/search/search_hit_rows.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <memory>

namespace sorel {
class CategoryController;
class ProviderScope;
class Router;
class SearchController;
} // namespace sorel

namespace sorel::app {

class SearchPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // "{n} paragraphe(s) dans {m} message(s)" after a search without error, else empty.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Rows {title, paragraph, dateCode, path, snippet (rich text)}, best first.
    Q_PROPERTY(QObject* hits READ hits CONSTANT)
    Q_PROPERTY(int hitCount READ hitCount NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)
    // The history chips: shown only while there are no suggestions and nothing has been searched.
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
    // {code, name, selected}: the root categories of sermons and books.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(bool allLibraries READ allLibraries NOTIFY categoriesChanged)
    // The background of the matches in the snippets.
    Q_PROPERTY(QColor highlight READ highlight WRITE setHighlight NOTIFY changed)
public:
    static constexpr int suggestDelayMs = 150;

    SearchPageModel(ProviderScope* scope, Router* router, QObject* parent = nullptr);
    ~SearchPageModel() override;

    bool available() const { return search_ != nullptr; }
    QString query() const;
    bool loading() const;
    bool searched() const;
    QString error() const;
    QString subtitle() const;
    QObject* hits() { return &hits_; }
    int hitCount() const { return hits_.rowCount(); }
    QStringList suggestions() const { return suggestions_; }
    QStringList history() const { return history_; }
    QVariantList categories() const { return categoryChips_; }
    bool allLibraries() const;
    QColor highlight() const { return highlight_; }
    void setHighlight(const QColor& color);

    // The field was edited: suggestions for `text` once typing pauses.
    Q_INVOKABLE void typed(const QString& text);
    // Enter, the search button or a history chip: searches a text that is not blank.
    Q_INVOKABLE void submit(const QString& text);
    // The field's text with the suggestion in place of its last word, submitted; gives that text.
    Q_INVOKABLE QString chooseSuggestion(const QString& fieldText, const QString& word);
    // The clear button: no pending suggestion, and the page back to idle.
    Q_INVOKABLE void clear();
    // Fetches the next page of hits of the search shown, when it has more.
    Q_INVOKABLE void loadMore();
    // Empty: every library.
    Q_INVOKABLE void setCategory(const QString& code);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void openHit(int index);

Q_SIGNALS:
    void changed();
    void suggestionsChanged();
    void historyChanged();
    void categoriesChanged();

private:
    // The hits and the chips brought up to the states; each list that differs announced.
    void refresh();

    std::shared_ptr<SearchController> search_;
    std::shared_ptr<CategoryController> categories_;
    SearchHitRows hits_;
    QPointer<Router> router_;
    QTimer pause_;
    QString typed_;
    QColor highlight_ = QColor(QStringLiteral("#ffe8a3"));
    QStringList suggestions_;
    QStringList history_;
    QVariantList categoryChips_;
    bool allLibrariesShown_ = true;
};

} // namespace sorel::app
