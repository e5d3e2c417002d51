// The searchable choice dialog of the profile form (countries, cities): a list that follows the typed text. Every
// search is numbered; only the answer of the newest one, while the dialog is open, changes what is shown, so a
// slow answer to an early query never replaces a later one. With `debounce` a search waits for a 250 ms pause in
// typing (on an injected timer).
#pragma once

#include "core/app/delay_timer.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {

class ApiClient;

class SearchDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool answered READ answered NOTIFY changed) // a first answer arrived
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
public:
    static constexpr int debounceMs = 250;
    // The rows for a query; a failure's text is shown in place of the list.
    using Search = std::function<QCoro::Task<QVariantList>(QString query)>;
    using Compare = std::function<bool(const QVariant& a, const QVariant& b)>;

    SearchDialogModel(Search search, bool debounce, Compare compare = {}, std::unique_ptr<DelayTimer> timer = {},
                      QObject* parent = nullptr);
    ~SearchDialogModel() override;

    QVariantList results() const { return results_; }
    bool answered() const { return answered_; }
    QString error() const { return error_; }
    bool isOpen() const { return open_; }
    int generation() const { return generation_; }

    // Opening searches the empty query at once.
    Q_INVOKABLE void open();
    Q_INVOKABLE void setQuery(const QString& query);
    // Cancels the pending delayed search; answers still on their way are dropped.
    Q_INVOKABLE void close();

    QCoro::Task<void> search(QString query);

Q_SIGNALS:
    void changed();

private:
    Search search_;
    bool debounce_;
    Compare compare_;
    std::unique_ptr<DelayTimer> timer_;
    QVariantList results_;
    bool answered_ = false;
    QString error_;
    bool open_ = false;
    int generation_ = 0;
};

// The built-in countries matching a query, in table order: rows "code", "name" (in `language`), "flag", "dial"
// ("+243", empty without a code), "selected" (the current country).
SearchDialogModel::Search countrySearch(QString language, QString currentCode);
// Orders country rows by their folded name.
SearchDialogModel::Compare countryOrder();
// The free locality first (row "other" true), then the server's places of the country for the query: rows "id",
// "name", "region", "other" false.
SearchDialogModel::Search citySearch(std::shared_ptr<ApiClient> client, QString countryCode);

} // namespace sorel
