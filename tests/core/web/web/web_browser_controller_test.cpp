// The browser controller over a fake engine on virtual time, with its real file in a temporary folder.
#include "core/controllers/web/web_browser_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/models/web/page_scripts.h"

#include "tests/core/web/web/web_fakes.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel {
namespace {

using test::FakeWebView;

// Runs the controller over a fake engine, a fake resolver and virtual time, while its state file
// stays real. Tests therefore wait in two ways: time_.advance fires delayed calls in due order,
// and processEventsUntil turns the event loop for file work and lookups. A requested view exists
// once engine_->complete has answered; tests then play the page through the fake view's signals
// and read the outcome from state() or from the file. Engine, clock and folder outlive a single
// controller, so a test can drop browser_ and start again on the same file.
class WebBrowserTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        browser_.reset();
        // A write queued by the controller can outlast it. Waiting here keeps it from running
        // while folder_ deletes the directory.
        FileWriteChain::pending(filePath()).waitForFinished();
    }
    std::unique_ptr<WebBrowserController> make()
    {
        WebBrowserController::Dependencies dependencies;
        dependencies.engine = engine_;
        dependencies.folder = folder_.path();
        dependencies.resolver = resolver_;
        dependencies.connectivityHost = [this] { return resolver_->connectivityHost; };
        dependencies.makeTimer = time_.factory();
        dependencies.now = time_.clock();
        return std::make_unique<WebBrowserController>(std::move(dependencies));
    }
    // Created at first use, so a test can write the state file or change the engine beforehand.
    // Helpers that go through browser_ directly need this to have run.
    WebBrowserController& browser()
    {
        if (!browser_)
            browser_ = make();
        return *browser_;
    }
    QString filePath() const { return QDir(folder_.path()).filePath(QStringLiteral("navigateur.json")); }
    void writeState(const char* text) { test::writeFile(filePath(), QByteArray(text)); }
    // Waits for the writes pending on this path before reading, so the result is what reached the
    // disk. The wait uses EXPECT because a fatal ASSERT needs a function that returns void.
    Json storedState()
    {
        EXPECT_TRUE(test::processEventsUntil([this] { return FileWriteChain::pending(filePath()).isFinished(); }));
        return json::parse(test::readFile(filePath()));
    }
    void load()
    {
        QFuture<void> loading = browser().ensureLoaded();
        // A failing ASSERT leaves just this helper; the calling test carries on.
        ASSERT_TRUE(test::processEventsUntil([&loading] { return loading.isFinished(); }));
    }
    // A panel is shown and every view asked for is made.
    void attach()
    {
        browser().attach();
        load();
        // The tabs must exist before complete runs, because it answers the creations that are
        // waiting at that moment.
        ASSERT_TRUE(test::processEventsUntil([this] { return browser_->state().open(); }));
        engine_->complete();
    }
    // Positions shift when a tab closes, while selectTab and closeTab take ids; hence the
    // tab(n).id in the tests.
    const WebTabInfo& tab(int position) const { return browser_->state().tabs.at(position); }
    QStringList urls() const
    {
        QStringList list;
        for (const WebTabInfo& entry : browser_->state().tabs)
            list.append(entry.url);
        return list;
    }
    // Opens pages on `urls` in new tabs, each loaded in its view.
    void open(const QStringList& pages)
    {
        for (const QString& page : pages) {
            browser().newTab();
            // Must come before last(), which would otherwise still return the previous tab's view
            // and send the page there.
            engine_->complete();
            engine_->last()->navigate(page);
        }
    }

    QTemporaryDir folder_;
    test::VirtualTime time_;
    std::shared_ptr<test::FakeWebEngine> engine_ = std::make_shared<test::FakeWebEngine>();
    std::shared_ptr<test::FakeResolver> resolver_ = std::make_shared<test::FakeResolver>();
    // Declared last so that it is destroyed first: its delayed calls remove themselves from time_
    // on destruction, and its views count down engine_->alive.
    std::unique_ptr<WebBrowserController> browser_;
};

// What one state file must turn into. active is a position in urls, the tabs that remain, and not
// in the file's own list; keptAside tells whether a copy of the file must appear.
struct FileCase {
    const char* name;
    const char* file;
    QStringList urls;
    int active;
    int sleepMinutes;
    bool keptAside;
};

TEST_F(WebBrowserTest, ReadsTheStateFileAndKeepsAnUnreadableOneAside)
{
    // In the second row the empty url and the bare 3 are skipped, which leaves three tabs, so
    // active 7 becomes 2 and sleepMinutes 2.9 becomes 2. Active -1 becomes 0. In the last two rows
    // an option of the wrong type sends options and favorites back to their defaults, yet the tabs
    // and the active position are kept.
    const FileCase cases[] = {
        {"last", R"({"tabs": [], "last": "https://a.fr/"})", {"https://a.fr/"}, 0, 10, false},
        {"active 7 of three",
         R"({"tabs": [{"url": "https://a.fr/"}, {"url": ""}, {"url": "https://b.fr/"}, {"url": "https://c.fr/", "title": "C"}, 3],
            "active": 7, "options": {"sleepMinutes": 2.9, "zoom": 2}})",
         {"https://a.fr/", "https://b.fr/", "https://c.fr/"}, 2, 2, false},
        {"active -1", R"({"tabs": [{"url": "https://a.fr/"}, {"url": "https://b.fr/"}], "active": -1})",
         {"https://a.fr/", "https://b.fr/"}, 0, 10, false},
        {"sleepMinutes a text",
         R"({"tabs": [{"url": "https://a.fr/"}], "options": {"sleepMinutes": "15"}, "favorites": [{"url": "https://f.fr/"}]})",
         {"https://a.fr/"}, 0, 10, true},
        {"muted a text",
         R"({"tabs": [{"url": "https://a.fr/"}, {"url": "https://b.fr/"}], "active": 1, "options": {"muted": "yes"}})",
         {"https://a.fr/", "https://b.fr/"}, 1, 10, true},
    };
    for (const FileCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Rows share the folder, and a copy set aside by an earlier row would upset the check for
        // this one.
        QDir(folder_.path()).removeRecursively();
        browser_.reset();
        writeState(entry.file);
        attach();
        EXPECT_EQ(urls(), entry.urls);
        ASSERT_TRUE(browser_->state().active());
        EXPECT_EQ(browser_->state().active()->url, entry.urls.at(entry.active));
        EXPECT_EQ(browser_->state().options.sleepMinutes, entry.sleepMinutes);
        EXPECT_EQ(QFile::exists(filePath() + QStringLiteral(".illisible")), entry.keptAside);
        if (entry.keptAside) {
            EXPECT_EQ(browser_->state().options, WebBrowserOptions());
            EXPECT_TRUE(browser_->state().favorites.isEmpty());
            // Replaced at once by what was read: the next start reads the tabs back and keeps no second copy.
            storedState();
            // storedState was called for its wait alone: the replacement must be on disk before
            // the second start reads it.
            browser_.reset();
            attach();
            EXPECT_EQ(urls(), entry.urls);
            EXPECT_FALSE(QFile::exists(filePath() + QStringLiteral(".illisible-2")));
        }
        // Only the active tab woke; the others wait asleep.
        for (const WebTabInfo& info : browser_->state().tabs)
            EXPECT_EQ(info.sleeping, info.id != browser_->state().activeId);
    }
    // The next save writes the restored tabs under "tabs" and leaves the older key out.
    browser().selectTab(tab(0).id);
    // The controller is still that of the last row, so two tabs are stored, and the selection
    // above moved active from 1 to 0.
    const Json stored = storedState();
    EXPECT_FALSE(stored.contains("last"));
    EXPECT_EQ(stored["tabs"].size(), 2u);
    EXPECT_EQ(stored["active"], 0);
}

TEST_F(WebBrowserTest, StateRoundTripsThroughTheFile)
{
    attach();
    engine_->last()->navigate(QStringLiteral("https://premier.fr/"));
    open({QStringLiteral("https://second.fr/")});
    emit engine_->last()->titleChanged(QStringLiteral("Second"));
    // Acts on the active tab, here the second one. Its title was sent first, so the favorite is
    // expected under the name "Second".
    browser().toggleFavorite();
    browser().setOptions([](WebBrowserOptions options) {
        options.sleepMinutes = 30;
        options.invert = true;
        options.zoom = 1.25;
        return options;
    });
    browser().selectTab(tab(0).id);
    const Json first = storedState();
    EXPECT_EQ(first["active"], 0);
    EXPECT_EQ(first["tabs"][1]["title"], "Second");
    EXPECT_EQ(first["favorites"][0]["url"], "https://second.fr/");

    // The new controller reads what the old one saved; storedState has already waited for that
    // write.
    browser_ = make();
    attach();
    EXPECT_EQ(urls(), (QStringList{"https://premier.fr/", "https://second.fr/"}));
    EXPECT_EQ(browser_->state().options.zoom, 1.25);
    // The restored zoom must reach the new view as well as the options.
    EXPECT_EQ(engine_->last()->zoom, 1.25);
    EXPECT_EQ(browser_->state().favorites, (QList<WebFavorite>{{"Second", "https://second.fr/"}}));
    browser().setOptions([](WebBrowserOptions options) { return options; });
    // Comparing whole files catches a value that is lost on reading as well as one that is not
    // written back.
    EXPECT_EQ(storedState(), first);
}

TEST_F(WebBrowserTest, SavesBeforeAnyPanelKeepTheSavedTabs)
{
    writeState(R"({"tabs": [{"title": "A", "url": "https://a.fr/"}, {"url": "https://b.fr/"}], "active": 1})");
    // An option changed while the file is being read is kept, and written over the stored tabs, not defaults.
    browser().ensureLoaded();
    browser().setOptions([](WebBrowserOptions options) {
        options.muted = true;
        return options;
    });
    load();
    Json stored = storedState();
    // The second tab had no title in the file; it is written back with an empty one, and order and
    // addresses are unchanged.
    EXPECT_EQ(stored["tabs"], Json::parse(R"([{"title": "A", "url": "https://a.fr/"}, {"title": "", "url": "https://b.fr/"}])"));
    EXPECT_EQ(stored["active"], 1);
    EXPECT_EQ(stored["options"]["muted"], true);
    EXPECT_TRUE(browser().state().options.muted);
    // Loading alone opens no tab. The stored ones are carried through the save although state()
    // does not show them as open.
    EXPECT_FALSE(browser().state().open());
}

TEST_F(WebBrowserTest, ClosingTabsPicksTheNextActiveTab)
{
    struct Case {
        const char* name;
        int active;
        int closed;
        QStringList left;
        QString activeUrl;
    };
    // With a, b and c open, closing the active b activates c, which moves into its position.
    // Closing the active c has no tab to its right, so b follows. Closing an inactive tab leaves
    // the active one alone.
    const Case cases[] = {
        {"active in the middle", 1, 1, {"a", "c"}, "c"},
        {"active last", 2, 2, {"a", "b"}, "b"},
        {"inactive", 0, 2, {"a", "b"}, "a"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        browser_.reset();
        // Without this the new controller would restore the two tabs left by the previous row.
        QFile::remove(filePath());
        attach();
        engine_->last()->navigate(QStringLiteral("a"));
        open({QStringLiteral("b"), QStringLiteral("c")});
        browser().selectTab(tab(entry.active).id);
        // Compared as a difference: closing one tab must destroy exactly one view.
        const int alive = engine_->alive;
        browser().closeTab(tab(entry.closed).id);
        EXPECT_EQ(urls(), entry.left);
        EXPECT_EQ(browser().state().url(), entry.activeUrl);
        EXPECT_EQ(engine_->alive, alive - 1);
        EXPECT_EQ(storedState()["tabs"].size(), 2u);
    }
    // The last row left a and b. After the first close b moves to position 0, so the same call
    // closes it too, and the empty browser is stored as an empty list.
    browser().closeTab(tab(0).id);
    browser().closeTab(tab(0).id);
    EXPECT_FALSE(browser().state().open());
    EXPECT_FALSE(browser().state().activeId);
    EXPECT_EQ(storedState()["tabs"], Json::array());
}

TEST_F(WebBrowserTest, CyclesThroughTabs)
{
    attach();
    // With a single tab the cycle comes back to that tab.
    browser().cycleTab(1);
    EXPECT_EQ(browser().state().activeId, tab(0).id);
    open({QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(browser().state().activeId, tab(2).id);
    browser().cycleTab(1);
    EXPECT_EQ(browser().state().activeId, tab(0).id);
    // Going back from position 0 must wrap to 2. A plain remainder would not do it, since -1 % 3
    // is -1 in C++.
    browser().cycleTab(-1);
    EXPECT_EQ(browser().state().activeId, tab(2).id);
}

TEST_F(WebBrowserTest, IdleTabsSleepAndWakeWhereTheyWere)
{
    attach();
    FakeWebView* first = engine_->last();
    first->navigate(QStringLiteral("https://a.fr/"));
    open({QStringLiteral("https://b.fr/")});
    FakeWebView* second = engine_->last();
    // Opening the second tab hid the first, and its idle time counts from here.
    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(second->visible);

    // Hidden for 30 s: frozen, not released.
    time_.advance(WebBrowserController::suspendDelayMs);
    EXPECT_EQ(first->suspends, 1);
    EXPECT_EQ(second->suspends, 0);

    // Idle since it was hidden: asleep between 10 and 11 minutes later, with its scroll position kept.
    time_.advance(10 * 60'000 - WebBrowserController::suspendDelayMs);
    // The suspend delay was subtracted, so exactly 10 minutes have passed since the tab was
    // hidden, and it is still awake.
    EXPECT_TRUE(tab(0).ready);
    time_.advance(60'000);
    ASSERT_EQ(first->waiting.size(), 1u);
    // The tab sleeps when this answer arrives, which destroys its view: first must not be used
    // afterwards.
    first->answerScript(Json{{"x", 0}, {"y", 640}});
    EXPECT_TRUE(tab(0).sleeping);
    EXPECT_FALSE(tab(0).ready);
    EXPECT_FALSE(tab(0).textureId);
    EXPECT_EQ(engine_->alive, 1);
    EXPECT_TRUE(tab(1).ready) << "the tab shown in the panel never sleeps";

    browser().selectTab(tab(0).id);
    engine_->complete();
    FakeWebView* woken = engine_->last();
    EXPECT_EQ(woken->loads, QStringList{QStringLiteral("https://a.fr/")});
    // The fake's load merely records the address, so the test has to finish the page itself before
    // looking for the scroll script.
    woken->navigate(QStringLiteral("https://a.fr/"));
    EXPECT_TRUE(woken->scripts.contains(scrollScript(Json{{"x", 0}, {"y", 640}}, true)));
    EXPECT_TRUE(tab(0).ready);
}

TEST_F(WebBrowserTest, BusyTabsNeverSleep)
{
    attach();
    engine_->last()->navigate(QStringLiteral("https://projete.fr/"));
    browser().startProjection();
    // Three tabs now play three parts: position 0 is projected, 1 will play sound and 2 is shown
    // in the panel.
    open({QStringLiteral("https://musique.fr/"), QStringLiteral("https://panneau.fr/")});
    FakeWebView* projected = engine_->views.at(0);
    FakeWebView* music = engine_->views.at(1);
    music->audible(true);
    EXPECT_TRUE(tab(1).playing);
    EXPECT_EQ(projected->frameRate, 10) << "projected while another tab is in the panel";
    browser().detach();

    // Nobody answers scroll queries during this hour. Tab 2 can still fall asleep because the
    // query has a time limit of its own.
    time_.advance(60 * 60'000);
    EXPECT_TRUE(tab(0).ready);
    EXPECT_TRUE(tab(1).ready);
    EXPECT_EQ(music->suspends, 0);
    EXPECT_TRUE(tab(2).sleeping) << "the panel is gone: its active tab counts as hidden";

    // Idle from the moment it stops playing.
    music->audible(false);
    // The hour spent playing does not count: the tab is still awake 10 minutes after the sound
    // stops and is asked for its position within the next one.
    time_.advance(10 * 60'000);
    EXPECT_TRUE(tab(1).ready);
    time_.advance(60'000);
    // An empty answer does not prevent sleep; there is just no position to keep.
    music->answerScript(std::nullopt);
    EXPECT_TRUE(tab(1).sleeping);
}

TEST_F(WebBrowserTest, ATabSelectedDuringTheScrollQueryStaysAwake)
{
    attach();
    FakeWebView* first = engine_->last();
    open({QStringLiteral("b")});
    time_.advance(11 * 60'000);
    // The query is out and unanswered, which is the gap in which the tab gets selected.
    ASSERT_EQ(first->waiting.size(), 1u);
    browser().selectTab(tab(0).id);
    // The answer comes too late: the tab is active again, so it must not be put to sleep.
    first->answerScript(Json{{"x", 0}, {"y", 10}});
    EXPECT_TRUE(tab(0).ready);
    EXPECT_FALSE(tab(0).sleeping);

    // A page that never answers sleeps after the 2 s limit, without a position.
    browser().selectTab(tab(1).id);
    // Selecting the other tab hid the first again and restarted its idle time. After 11 minutes
    // the query is waiting, and this time it gets no answer.
    time_.advance(11 * 60'000);
    EXPECT_TRUE(tab(0).ready);
    time_.advance(WebBrowserController::scrollQueryMs);
    EXPECT_TRUE(tab(0).sleeping);
}

TEST_F(WebBrowserTest, SleepMinutesZeroRunsNoTimer)
{
    browser().setOptions([](WebBrowserOptions options) {
        options.sleepMinutes = 0;
        return options;
    });
    attach();
    open({QStringLiteral("b")});
    time_.advance(WebBrowserController::suspendDelayMs);
    // The one-off suspend has fired by now, so a count of zero shows that no repeating idle check
    // is left running.
    EXPECT_EQ(time_.pendingCalls(), 0);
    time_.advance(24 * 60 * 60'000);
    EXPECT_TRUE(tab(0).ready);

    browser().setOptions([](WebBrowserOptions options) {
        options.sleepMinutes = 5;
        return options;
    });
    time_.advance(6 * 60'000);
    // Changing the option must start the idle check again without any tab event. The fake keeps
    // unanswered scripts, so a size of 1 also means the page was asked once.
    EXPECT_EQ(engine_->views.at(0)->waiting.size(), 1u);
}

TEST_F(WebBrowserTest, APrewarmedViewServesTheFirstTabOrIsDroppedAfterAMinute)
{
    browser().prewarm();
    browser().prewarm();
    // complete returns how many creations were waiting: two prewarm calls asked for a single view.
    EXPECT_EQ(engine_->complete(), 1);
    EXPECT_EQ(engine_->alive, 1);
    time_.advance(WebBrowserController::prewarmDropMs);
    EXPECT_EQ(engine_->alive, 0);

    browser().prewarm();
    attach();
    // One living view means the tab took the prewarmed one instead of having a second made.
    EXPECT_EQ(engine_->alive, 1);
    EXPECT_TRUE(tab(0).ready);
    EXPECT_EQ(engine_->last()->loads, QStringList{WebBrowserOptions().home});
    time_.advance(WebBrowserController::prewarmDropMs);
    // The view belongs to a tab now, so the delay that dropped the unused one above must leave it
    // alone.
    EXPECT_EQ(engine_->alive, 1);
    browser().prewarm();
    EXPECT_TRUE(engine_->pending.empty()) << "a tab has a view";
}

TEST_F(WebBrowserTest, ACreationOvertakenByACloseDisposesItsView)
{
    attach();
    browser().newTab();
    // Copied before the close, after which position 1 no longer exists.
    const int closing = tab(1).id;
    browser().closeTab(closing);
    // The creation was still waiting when its tab closed, and its view arrives now. It has to be
    // destroyed, which brings alive back to 1.
    EXPECT_EQ(engine_->complete(), 1);
    EXPECT_EQ(engine_->alive, 1);
    EXPECT_FALSE(browser().state().tab(closing));
}

TEST_F(WebBrowserTest, ABurstOfUrlChangesLeavesAWholeFile)
{
    attach();
    FakeWebView* view = engine_->last();
    // The signals follow one another without a turn of the event loop, so many saves can be asked
    // for before one has finished. The last address, 59, must win.
    for (int hop = 0; hop < 60; ++hop)
        emit view->urlChanged(QStringLiteral("https://redirection.fr/%1").arg(hop));
    const Json stored = storedState();
    EXPECT_EQ(stored["tabs"][0]["url"], "https://redirection.fr/59");
    // The folder must hold the state file alone, with no temporary file left by the burst.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{QStringLiteral("navigateur.json")});
}

TEST_F(WebBrowserTest, EngineFailuresAreShownAndRetriedAtTheNextWake)
{
    engine_->installed = false;
    attach();
    EXPECT_EQ(browser().state().error,
              QStringLiteral("Le moteur web (Qt WebEngine) est absent. Installez le paquet « qml6-module-qtwebengine »."));
    EXPECT_FALSE(tab(0).ready);
    engine_->installed = true;
    // The tab is already active; selecting it again asks for its view once more.
    browser().selectTab(tab(0).id);
    engine_->complete(WebViewFailure::engineStart);
    EXPECT_TRUE(browser().state().error->contains(QStringLiteral("n'a pas pu démarrer")));
    EXPECT_FALSE(tab(0).ready);
    // A tab whose view failed is neither ready nor asleep, so both flags are checked.
    EXPECT_FALSE(tab(0).sleeping);
    browser().selectTab(tab(0).id);
    engine_->complete();
    EXPECT_TRUE(tab(0).ready);
    EXPECT_FALSE(browser().state().error);
}

TEST_F(WebBrowserTest, OfflineTabsReloadThreeSecondsAfterTheInternetReturns)
{
    attach();
    FakeWebView* view = engine_->last();
    resolver_->online = false;
    emit view->loadingChanged(WebLoading::started);
    emit view->loadFailed(WebErrorStatus::cannotConnect, QString());
    // The cause is found through name lookups in a coroutine, so the error appears after some
    // turns of the event loop.
    ASSERT_TRUE(test::processEventsUntil([this] { return tab(0).loadError.has_value(); }));
    EXPECT_EQ(tab(0).loadError->title, QStringLiteral("Pas de connexion à internet"));
    const qsizetype loads = view->loads.size();
    // Three retry delays pass offline without a new load.
    time_.advance(3 * WebBrowserController::retryMs);
    EXPECT_EQ(view->loads.size(), loads);

    resolver_->online = true;
    time_.advance(WebBrowserController::retryMs);
    ASSERT_TRUE(test::processEventsUntil([&] { return view->loads.size() == loads + 1; }));
    // The fake's load sends no signal, so the cleared error and the loading flag come from the
    // controller itself.
    EXPECT_FALSE(tab(0).loadError);
    EXPECT_TRUE(tab(0).loading);
}

TEST_F(WebBrowserTest, AFailedAddressIsNamedAndRetriedInsteadOfThePreviousPage)
{
    attach();
    FakeWebView* view = engine_->last();
    view->navigate(QStringLiteral("http://127.0.0.1:8080/"));
    // The engine goes back to showing the previous page's url; only the failure names the refused one.
    emit view->loadingChanged(WebLoading::started);
    emit view->urlChanged(QStringLiteral("http://127.0.0.1:8080/"));
    emit view->loadFailed(WebErrorStatus::cannotConnect, QStringLiteral("http://localhost:9/"));
    ASSERT_TRUE(test::processEventsUntil([this] { return tab(0).loadError.has_value(); }));
    EXPECT_EQ(tab(0).loadError->title, QStringLiteral("Le site ne répond pas"));
    EXPECT_TRUE(tab(0).loadError->text.contains(QStringLiteral("« localhost »")))
        << tab(0).loadError->text.toStdString();
    // Emptied so that the comparison sees the retry's load and nothing earlier.
    view->loads.clear();
    browser().retry();
    EXPECT_EQ(view->loads, QStringList{QStringLiteral("http://localhost:9/")});

    // Once a load started again, a retry asks for the tab's own page.
    view->navigate(QStringLiteral("http://127.0.0.1:8080/b"));
    view->loads.clear();
    browser().retry();
    EXPECT_EQ(view->loads, QStringList{QStringLiteral("http://127.0.0.1:8080/b")});
}

TEST_F(WebBrowserTest, AFailureReportedAfterSleepIsDropped)
{
    attach();
    FakeWebView* first = engine_->last();
    open({QStringLiteral("b")});
    resolver_->missingHosts = QStringList{QStringLiteral("perdu.fr")};
    first->navigate(QStringLiteral("https://perdu.fr/"));
    // Long enough for the idle tab to be asked for its scroll position; that query is still open
    // when the failure arrives.
    time_.advance(11 * 60'000);
    // The failure is being described when the tab falls asleep.
    resolver_->held = true;
    emit first->loadFailed(WebErrorStatus::cannotConnect, QStringLiteral("https://perdu.fr/"));
    // Puts the tab to sleep and destroys its view while the lookup for the failure is held.
    first->answerScript(std::nullopt);
    EXPECT_TRUE(tab(0).sleeping);
    resolver_->held = false;
    // The gate's timer releases the held lookup. held was lowered first, so a lookup that starts
    // afterwards goes straight through.
    resolver_->gate.start(0);
    // Both lookups answered: the page's host is missing, yet the sleeping tab shows nothing.
    ASSERT_TRUE(test::processEventsUntil([this] { return resolver_->answered == 2; }));
    // Checked after both answers, because earlier there would be no error simply for want of a
    // finished description.
    EXPECT_FALSE(tab(0).loadError);
}

} // namespace
} // namespace sorel
