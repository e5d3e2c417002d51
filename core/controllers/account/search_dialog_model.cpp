/*
 * Runs an injected search for a choice list and keeps its latest outcome, and builds the country
 * and city searches that can feed it. open() and setQuery() both lead to search(), which awaits
 * the injected function, then stores either the rows or an error text and emits changed(). The
 * counter generation_ and the flag open_ decide whether an answer may still be stored.
 */
#include "core/controllers/account/search_dialog_model.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/error.h"
#include "core/models/api/country.h"
#include "core/models/search/fold_text.h"
#include "core/services/api/api_client.h"

#include <QPointer>

#include <algorithm>

namespace sorel {

SearchDialogModel::SearchDialogModel(Search search, bool debounce, Compare compare, std::unique_ptr<DelayTimer> timer,
                                     QObject* parent)
    : QObject(parent)
    , search_(std::move(search))
    , debounce_(debounce)
    , compare_(std::move(compare))
    , timer_(timer ? std::move(timer) : std::make_unique<QtDelayTimer>())
{
}

SearchDialogModel::~SearchDialogModel() = default;

void SearchDialogModel::open()
{
    // Set before the search starts, because search() drops its answer while this is false. Rows
    // and error of an earlier opening stay until the new answer arrives.
    open_ = true;
    emit changed();
    runDetached(search(QString()));
}

void SearchDialogModel::setQuery(const QString& query)
{
    // Each call restarts the pause: with "k" typed and "ki" 100 ms later, the first callback is
    // cancelled and only "ki" is searched, 250 ms after it was typed.
    timer_->stop();
    if (!debounce_) {
        runDetached(search(query));
        return;
    }
    timer_->start(debounceMs, [this, query] { runDetached(search(query)); });
}

void SearchDialogModel::close()
{
    timer_->stop();
    if (!open_)
        return;
    open_ = false;
    emit changed();
}

QCoro::Task<void> SearchDialogModel::search(QString query)
{
    const int generation = ++generation_;
    QPointer<SearchDialogModel> self(this);
    // This copy lives in the coroutine, so the closure and what it captured outlast the await even
    // if the model is destroyed meanwhile.
    Search search = search_;
    QVariantList rows;
    QString failure;
    bool failed = false;
    try {
        QVariantList answer = co_await search(query);
        rows = std::move(answer);
    } catch (const SorelError& error) {
        failed = true;
        failure = error.message();
    } catch (const std::exception& error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    // self is tested first, since the other two tests read members. If searches 2 and 3 are
    // running and 2 answers last, 2 differs from generation_ (3) and its outcome is dropped.
    if (!self || !open_ || generation != generation_)
        co_return; // overtaken, or closed meanwhile
    // A failure leaves results_ and answered_ as they were; a success clears error_.
    if (failed) {
        error_ = failure;
    } else {
        if (compare_)
            std::stable_sort(rows.begin(), rows.end(), compare_);
        results_ = std::move(rows);
        answered_ = true;
        error_.clear();
    }
    emit changed();
}

SearchDialogModel::Search countrySearch(QString language, QString currentCode)
{
    // currentCode is captured when the closure is made, so "selected" marks that country until a
    // new search is built.
    return [language, currentCode](QString query) -> QCoro::Task<QVariantList> {
        QVariantList rows;
        for (const Country& country : countryTable()) {
            if (!country.matches(query))
                continue;
            rows.append(QVariantMap{
                {QStringLiteral("code"), country.code},
                {QStringLiteral("name"), country.name(language)},
                {QStringLiteral("flag"), country.flag()},
                {QStringLiteral("dial"), country.dialCode.isEmpty() ? QString() : QLatin1Char('+') + country.dialCode},
                {QStringLiteral("selected"), country.code == currentCode}});
        }
        co_return rows;
    };
}

SearchDialogModel::Compare countryOrder()
{
    return [](const QVariant& a, const QVariant& b) {
        return foldText(a.toMap().value(QStringLiteral("name")).toString())
               < foldText(b.toMap().value(QStringLiteral("name")).toString());
    };
}

// The rows come in their final order: a Compare by name, such as countryOrder(), would move the
// free locality from its first place.
SearchDialogModel::Search citySearch(std::shared_ptr<ApiClient> client, QString countryCode)
{
    return [client, countryCode](QString query) -> QCoro::Task<QVariantList> {
        // The free locality carries what was typed: a place the list lacks is the one the user was looking for.
        QVariantList rows{QVariantMap{{QStringLiteral("other"), true},
                                      {QStringLiteral("typed"), query.trimmed()},
                                      {QStringLiteral("id"), 0},
                                      {QStringLiteral("name"), sorel::tr(QStringLiteral("Autre contrée"))},
                                      {QStringLiteral("region"),
                                       sorel::tr(QStringLiteral("Village, quartier ou localité absente de la liste"))}}};
        if (!client)
            throw ApiException(sorel::tr(QStringLiteral("Serveur injoignable : mode hors ligne.")));
        const QList<CityOption> cities = co_await client->cities(countryCode, query);
        for (const CityOption& city : cities)
            rows.append(QVariantMap{{QStringLiteral("other"), false},
                                    {QStringLiteral("id"), city.id},
                                    {QStringLiteral("name"), city.name},
                                    {QStringLiteral("region"), city.region}});
        co_return rows;
    };
}

} // namespace sorel
