// The country and city pickers' search: the countries a query finds and their order, one city request after a
// pause in typing (counted in the real server's log), the free locality always first, and answers overtaken by a
// newer search or arriving after the dialog closed dropped.
#include "core/controllers/account/search_dialog_model.h"
#include "core/models/api/country.h"
#include "core/models/search/fold_text.h"
#include "core/services/api/api_client.h"

#include "tests/support/server_process.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Keeps the order of the rows, so a position in this list is also a position in the results.
QStringList codes(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& row : rows)
        out << row.toMap().value(u"code"_s).toString();
    return out;
}

// Awaits the search itself rather than going through setQuery, so the results read next belong to
// this query.
QVariantList searchNow(SearchDialogModel& dialog, const QString& query)
{
    test::await(dialog.search(query));
    return dialog.results();
}

TEST(CountryPicker, findsACountryByDiallingCodeOrIsoCodeAndListsAllSortedByTheShownName)
{
    SearchDialogModel dialog(countrySearch(u"fr"_s, u"CD"_s), false, countryOrder());
    dialog.open();
    // The list opened with an empty query arrives through the event loop, so the results can't be
    // read straight after open().
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog.answered(); }));
    const QVariantList all = dialog.results();
    EXPECT_EQ(all.size(), countryTable().size());
    // Names are compared folded because QString's own order goes by code units and would put an
    // initial "É" after "Z". Equal neighbours are allowed.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LE(foldText(all[i - 1].toMap().value(u"name"_s).toString()), foldText(all[i].toMap().value(u"name"_s).toString()));
    // Checked on every row, so that the current country is marked and no other one is.
    for (const QVariant& row : all)
        EXPECT_EQ(row.toMap().value(u"selected"_s).toBool(), row.toMap().value(u"code"_s) == u"CD"_s);

    for (const QString& query : {u"243"_s, u"+243"_s})
        EXPECT_EQ(codes(searchNow(dialog, query)), QStringList{u"CD"_s}) << query.toStdString();
    // A code in either case finds its country; names holding the two letters answer too ("McDonald").
    for (const QString& query : {u"cd"_s, u"CD"_s}) {
        const QStringList found = codes(searchNow(dialog, query));
        EXPECT_TRUE(found.contains(u"CD"_s)) << query.toStdString();
        // An exact code earns no better rank: HM, found through its name, still comes before CD.
        EXPECT_EQ(found, (QStringList{u"HM"_s, u"CD"_s})) << query.toStdString();
    }
    // QList::value gives an invalid QVariant when the list is empty, so a search that finds
    // nothing fails the comparisons below instead of reading out of range.
    const QVariantMap congo = searchNow(dialog, u"243"_s).value(0).toMap();
    EXPECT_EQ(congo.value(u"dial"_s), u"+243"_s);
    EXPECT_EQ(congo.value(u"flag"_s), countryByCode(u"CD"_s)->flag());
    EXPECT_TRUE(searchNow(dialog, u"antarct"_s).value(0).toMap().value(u"dial"_s).toString().isEmpty());
    EXPECT_TRUE(searchNow(dialog, u"zzzz"_s).isEmpty());

    // English names, sorted as shown: "Germany" comes after "France", unlike "Allemagne".
    SearchDialogModel english(countrySearch(u"en"_s, QString()), false, countryOrder());
    english.open();
    ASSERT_TRUE(test::processEventsUntil([&] { return english.answered(); }));
    const QStringList order = codes(english.results());
    EXPECT_LT(order.indexOf(u"FR"_s), order.indexOf(u"DE"_s));
    EXPECT_EQ(english.results().value(order.indexOf(u"DE"_s)).toMap().value(u"name"_s), u"Germany"_s);
    EXPECT_FALSE(countryByCode(QString()));
}

TEST(CityPicker, asksTheServerOnce250msAfterTheLastKeyAndOffersTheFreeLocalityFirst)
{
    // Declared before the server so that it is destroyed after it: the folder must outlive the
    // program using it.
    QTemporaryDir data;
    test::ServerProcess server(data.path());
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    auto client = std::make_shared<ApiClient>(server.origin(), std::make_shared<SessionTokenStore>(),
                                              test::loopbackTimeouts());
    // Only the pause after typing runs on this clock; the requests and their answers take real
    // time, hence the mix of advance() and processEventsUntil below.
    auto clock = std::make_shared<test::VirtualTimer::Clock>();
    SearchDialogModel dialog(citySearch(client, u"CD"_s), true, {}, std::make_unique<test::VirtualTimer>(clock));
    // The log accumulates, so this is a running total: 1 after opening, 2 once "Kin" has been
    // asked for.
    const auto searches = [&] { return server.output().count(u"Recherche de villes : CD"_s); };

    dialog.open(); // the empty query at once
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog.answered(); }, 10'000));
    EXPECT_EQ(searches(), 1);
    const QVariantMap first = dialog.results().value(0).toMap();
    EXPECT_TRUE(first.value(u"other"_s).toBool());
    EXPECT_EQ(first.value(u"name"_s), u"Autre contrée"_s);
    EXPECT_EQ(dialog.results().size(), 1) << "the server knows no place: the free locality alone";

    // Each key restarts the pause. The keys come 200 ms apart, short of 250, so neither "K" nor
    // "Ki" is searched. After the loop 200 ms have passed since "Kin": 49 more make 249 and still
    // nothing, and the last one starts the search.
    for (const QString& typed : {u"K"_s, u"Ki"_s, u"Kin"_s}) {
        dialog.setQuery(typed);
        clock->advance(200);
    }
    // The generation moves when a search starts, so it can be checked at once, without waiting for
    // the server's log.
    EXPECT_EQ(dialog.generation(), 1) << "no search while typing";
    clock->advance(49);
    EXPECT_EQ(dialog.generation(), 1);
    clock->advance(1);
    EXPECT_EQ(dialog.generation(), 2);
    ASSERT_TRUE(test::processEventsUntil([&] { return server.output().contains(u"Recherche de villes : CD « Kin »"_s); }, 10'000));
    // The condition is never true, so this runs for the full 300 ms and gives an unwanted extra
    // request time to show in the log before the count.
    test::processEventsUntil([&] { return false; }, 300); // nothing more comes
    EXPECT_EQ(searches(), 2) << server.output().toStdString();
    // The server logs the request before its answer reaches the dialog, so the row needs a wait of
    // its own.
    ASSERT_TRUE(test::processEventsUntil([&] { return dialog.results().value(0).toMap().value(u"typed"_s) == u"Kin"_s; }))
        << "the free locality carries the typed text";

    // A server out of reach: its failure in place of the list; typing again retries.
    server.stop();
    dialog.setQuery(u"Kins"_s);
    clock->advance(250);
    ASSERT_TRUE(test::processEventsUntil([&] { return !dialog.error().isEmpty(); }, 15'000));
}

TEST(SearchDialog, aSlowAnswerToAnEarlyQueryNeverReplacesALaterOneAndNothingLandsAfterClosing)
{
    // One promise per search, in the order they started: 0 for the empty query of open(), 1 for
    // "ki", 2 for "kin", 3 for "kins". The test finishes them in whatever order it needs.
    QList<std::shared_ptr<QPromise<QVariantList>>> pending;
    auto search = [&pending](QString) -> QCoro::Task<QVariantList> {
        auto promise = std::make_shared<QPromise<QVariantList>>();
        promise->start();
        pending.append(promise);
        // The search stays suspended here until answer() finishes its promise.
        QVariantList rows = co_await promise->future();
        co_return rows;
    };
    const auto answer = [&](int index, const QString& name) {
        pending[index]->addResult(QVariantList{QVariantMap{{u"name"_s, name}}});
        pending[index]->finish();
        // Gives the resumed search 50 ms to reach the dialog. Without it, a check that an answer
        // was dropped could pass merely because the answer had not arrived yet.
        test::processEventsUntil([] { return false; }, 50);
    };
    const auto shown = [](const SearchDialogModel& dialog) {
        return dialog.results().value(0).toMap().value(u"name"_s).toString();
    };
    // With false here setQuery searches at once, so three searches are pending without any clock
    // being advanced.
    SearchDialogModel dialog(search, false);
    dialog.open();
    dialog.setQuery(u"ki"_s);
    dialog.setQuery(u"kin"_s);
    // Must hold before going on, since answer() indexes the list directly.
    ASSERT_EQ(pending.size(), 3);
    answer(2, u"kin"_s);
    EXPECT_EQ(shown(dialog), u"kin"_s);
    // Both older answers arrive after the newest one, and neither may replace its rows.
    answer(1, u"ki"_s);
    answer(0, u"tout"_s);
    EXPECT_EQ(shown(dialog), u"kin"_s);

    dialog.setQuery(u"kins"_s);
    // The search for "kins" is already running when the dialog closes; its late answer is dropped
    // and the rows of "kin" remain.
    dialog.close();
    answer(3, u"kins"_s);
    EXPECT_EQ(shown(dialog), u"kin"_s);
}

} // namespace
} // namespace sorel
