// Projection of a browser tab: what the real projection controller receives from the browser (pages pushed to
// the outputs, page events forwarded to them) while the fake views post page messages.
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/models/web/page_scripts.h"
#include "core/models/web/projected_web.h"

#include "tests/core/projection/projection_control/projection_fixture.h"
#include "tests/core/web/web/web_fakes.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel {
namespace {

using test::FakeWebView;

// Outputs that also keep the page description each synchronisation carried.
class WebOutputs : public test::RecordingSync {
public:
    // Reads the page at the moment of the synchronisation, since the controller may change it
    // later. An entry is added even when there is no page, so pages.back() always belongs to the
    // latest call and never to an older one.
    void sync(const ProjectionState& state) override
    {
        RecordingSync::sync(state);
        pages.push_back(projection ? projection->webPage() : std::nullopt);
    }
    // Null until the fixture's constructor body runs, because the outputs must exist before the
    // controller that takes them. A synchronisation during that time is recorded as having no
    // page.
    const ProjectionController* projection = nullptr;
    std::vector<std::optional<Json>> pages;
};

// The real projection and browser controllers run here between two fakes: the web engine, whose
// views post messages, and the outputs, which record what arrives. A test acts through browser_ or
// a view, then checks outputs_ for one of two results: a synchronisation carrying the whole page,
// or a single web event.
class WebProjectionTest : public ::testing::Test {
protected:
    WebProjectionTest()
        : screens_(nullptr, QStringLiteral("auto"))
        , projection_(ProjectionSettings{}, outputs_, [] { return true; }, &screens_)
    {
        outputs_.projection = &projection_;
        browser_ = std::make_unique<WebBrowserController>(
            test::browserDependencies(engine_, &projection_, folder_.path(), time_));
    }
    ~WebProjectionTest() override
    {
        // The order matters: the browser controller goes first, so that a write it may still start
        // is included in the wait. Waiting for the chain of navigateur.json then keeps the
        // temporary folder from being removed under a running write.
        browser_.reset();
        FileWriteChain::pending(QDir(folder_.path()).filePath(QStringLiteral("navigateur.json"))).waitForFinished();
    }
    // The panel is shown with one tab on `url`, then one more tab per entry of `more`, the last one active.
    void open(const QString& url, const QStringList& more = {})
    {
        // The engine goes on adding to its list of views, and a test may call open() several
        // times. Remembering the count beforehand lets view(0) mean the first tab of this call.
        // The function returns void because the ASSERT macros require it.
        firstView_ = engine_->views.size();
        browser_->attach();
        QFuture<void> loading = browser_->ensureLoaded();
        ASSERT_TRUE(test::processEventsUntil([&loading] { return loading.isFinished(); }));
        ASSERT_TRUE(test::processEventsUntil([this] { return browser_->state().open(); }));
        engine_->complete();
        engine_->last()->navigate(url);
        for (const QString& page : more) {
            // Each tab needs these three steps in this order: last() gives the new tab's view only
            // once the engine has completed it, and navigating earlier would move the previous
            // tab.
            browser_->newTab();
            engine_->complete();
            engine_->last()->navigate(page);
        }
    }
    // The views of the last open(), in the order of its tabs.
    FakeWebView* view(int position) const { return engine_->views.at(firstView_ + std::size_t(position)); }
    int tabId(int position) const { return browser_->state().tabs.at(position).id; }
    // What the controller holds now. It can be newer than pushed(), because a scroll forwarded as
    // an event updates the stored page without a synchronisation.
    std::optional<ProjectedWeb> page() const
    {
        return projection_.webPage() ? ProjectedWeb::fromJson(*projection_.webPage()) : std::nullopt;
    }
    // The page description of the last synchronisation of the outputs.
    std::optional<ProjectedWeb> pushed() const
    {
        // Gives nullopt both when nothing was synchronised yet and when the last synchronisation
        // had no page, so tests assert pushed() before reading through it.
        if (outputs_.pages.empty() || !outputs_.pages.back())
            return std::nullopt;
        return ProjectedWeb::fromJson(*outputs_.pages.back());
    }
    std::size_t pushes() const { return outputs_.synced.size(); }
    void setOptions(const std::function<void(WebBrowserOptions&)>& change)
    {
        // The controller takes a function from the old options to the new ones. Working on a copy
        // lets a test change one field and keep the others as earlier steps left them.
        browser_->setOptions([&change](const WebBrowserOptions& old) {
            WebBrowserOptions next = old;
            change(next);
            return next;
        });
    }
    // `w` is the operator's page width, which decides whether a scroll is sent as an event or with
    // the whole page. The vertical fraction is y / 1000, so 300 gives 0.3.
    static Json scroll(double y, double w)
    {
        return Json{{"t", "scroll"}, {"s", ""}, {"x", 0}, {"y", y}, {"fx", 0}, {"fy", y / 1000}, {"w", w}, {"h", 720}};
    }

    // Declaration order is also lifetime order. The controllers come after the outputs, clock and
    // folder they use, and so are destroyed before them.
    QTemporaryDir folder_;
    test::VirtualTime time_;
    WebOutputs outputs_;
    ScreensController screens_;
    ProjectionController projection_;
    std::shared_ptr<test::FakeWebEngine> engine_ = std::make_shared<test::FakeWebEngine>();
    std::unique_ptr<WebBrowserController> browser_;
    std::size_t firstView_ = 0;
};

// The revision runs 1, 2, 2, 3, 3 through this test: it rises for a first projection, for another
// tab and for a reload, but not for a new address, which the outputs load anyway. Raising it there
// too would ask for a reload on top of the load.
TEST_F(WebProjectionTest, RevisionGrowsOnlyWhenTheOutputsMustReload)
{
    const QString a = QStringLiteral("https://a.fr/"), b = QStringLiteral("https://b.fr/");
    open(a, {b});
    browser_->selectTab(tabId(0));
    browser_->startProjection();
    ASSERT_TRUE(projection_.state().live) << "projecting a tab makes projection live";
    ASSERT_TRUE(pushed());
    EXPECT_EQ(pushed()->url, a);
    EXPECT_EQ(pushed()->rev, 1);
    // The first flag tells a page whether to report to the outputs. It is true only for the
    // projected tab while it is not held, and each change of projection, hold or stop runs the
    // script again.
    EXPECT_TRUE(view(0)->scripts.contains(operatorFlags(true, false)));

    browser_->selectTab(tabId(1));
    view(0)->scripts.clear();
    browser_->startProjection();
    EXPECT_EQ(pushed()->url, b);
    EXPECT_EQ(pushed()->rev, 2) << "a second tab projected";
    EXPECT_EQ(view(0)->scripts, QStringList{operatorFlags(false, false)}) << "the former page stops reporting";
    EXPECT_TRUE(view(1)->scripts.contains(operatorFlags(true, false)));

    // Held: the operator browses elsewhere; the outputs hear nothing until the page is released.
    browser_->toggleHeld();
    EXPECT_TRUE(browser_->state().held);
    EXPECT_EQ(view(1)->scripts.last(), operatorFlags(false, false));
    // The counter is compared, not the page, because a synchronisation with an unchanged page
    // would also disturb the outputs.
    std::size_t before = pushes();
    view(1)->navigate(QStringLiteral("https://b.fr/suite"));
    browser_->reload();
    EXPECT_EQ(pushes(), before) << "navigating or reloading a held page sends nothing";
    browser_->toggleHeld();
    EXPECT_FALSE(browser_->state().held);
    EXPECT_EQ(pushed()->url, QStringLiteral("https://b.fr/suite"));
    // The reload asked for during the hold is not made up for on release: the revision is still 2,
    // and the new address alone brings the outputs up to date.
    EXPECT_EQ(pushed()->rev, 2) << "the outputs load the new url, no reload";
    EXPECT_EQ(view(1)->scripts.last(), operatorFlags(true, false));

    browser_->reload();
    EXPECT_EQ(pushed()->rev, 3) << "reloading the projected active tab";
    before = pushes();
    // reload() acts on the active tab. With the first tab active and the second projected, it must
    // leave both the outputs and the stored revision alone.
    browser_->selectTab(tabId(0));
    browser_->reload();
    EXPECT_EQ(pushes(), before) << "reloading another tab";
    EXPECT_EQ(page()->rev, 3);

    // Following the projected tab's url while live: the new url, the same revision.
    view(1)->navigate(QStringLiteral("https://b.fr/trois"));
    EXPECT_EQ(pushed()->url, QStringLiteral("https://b.fr/trois"));
    EXPECT_EQ(pushed()->rev, 3);

    browser_->stopProjection();
    EXPECT_FALSE(projection_.webPage());
    EXPECT_EQ(view(1)->scripts.last(), operatorFlags(false, false));
}

TEST_F(WebProjectionTest, EmptyUrlProjectsNothing)
{
    open(QString());
    browser_->startProjection();
    EXPECT_FALSE(browser_->state().projectedId);
    EXPECT_FALSE(projection_.state().live);
    // The hold is tried after the refused projection, to show that it depends on a projected tab
    // and not just on an open panel.
    browser_->toggleHeld();
    EXPECT_FALSE(browser_->state().held) << "nothing projected: nothing to hold";
}

TEST_F(WebProjectionTest, AScrollWithANewWidthPushesTheWholePage)
{
    open(QStringLiteral("https://a.fr/"));
    browser_->startProjection();
    std::size_t before = pushes();
    // The outputs derive their zoom from the operator's width, so a new width and the scroll
    // measured with it travel together in one page. The same scroll is not sent again as an event,
    // which the empty list below confirms.
    view(0)->message(scroll(300, 1280));
    ASSERT_EQ(pushes(), before + 1) << "the first width is always new";
    EXPECT_TRUE(outputs_.webEvents.empty());
    EXPECT_EQ(pushed()->w, 1280);
    ASSERT_TRUE(pushed()->scroll);
    EXPECT_EQ((*pushed()->scroll)["y"], 300);

    // The width is still 1280, so the scroll goes out as a light event and the number of
    // synchronisations does not move.
    view(0)->message(scroll(500, 1280));
    EXPECT_EQ(pushes(), before + 1);
    ASSERT_EQ(outputs_.webEvents.size(), 1u);
    EXPECT_EQ(outputs_.webEvents.back()["y"], 500);
    EXPECT_EQ((*page()->scroll)["y"], 500) << "kept for outputs that start later";

    // A new projection sends no old scroll, and the known width makes later scrolls events again.
    browser_->startProjection();
    EXPECT_FALSE(pushed()->scroll);
    EXPECT_EQ(pushed()->w, 1280) << "the width is never forgotten";
    before = pushes();
    view(0)->message(scroll(20, 1280));
    EXPECT_EQ(pushes(), before);
    EXPECT_EQ(outputs_.webEvents.size(), 2u);
    view(0)->message(scroll(20, 1600));
    EXPECT_EQ(pushes(), before + 1);
    EXPECT_EQ(pushed()->w, 1600);

    setOptions([](WebBrowserOptions& options) { options.followScroll = false; });
    outputs_.webEvents.clear();
    view(0)->message(scroll(40, 1600));
    EXPECT_TRUE(outputs_.webEvents.empty()) << "not following the scroll";
}

struct GateCase {
    const char* name;
    // Runs after the projection has started and before the message is posted. An empty function
    // leaves the default options in place.
    std::function<void()> given;
    Json message;
    bool forwarded;
};

TEST_F(WebProjectionTest, OptionsAndTheMouseBlockGateWhatReachesTheOutputs)
{
    // These messages hold only keys that pass the check, which is why a forwarded one can be
    // compared whole with what was posted.
    const Json pointer{{"t", "pointer"}, {"x", 100}, {"y", 40}, {"fx", 0.1}, {"fy", 0.05}};
    const Json media{{"t", "media"}, {"i", 0}, {"s", "#film"}, {"p", true}, {"c", 12.5}, {"r", 1}};
    const Json fullScreen{{"t", "fs"}, {"on", true}, {"f", "#lecteur"}, {"v", "#film"}, {"i", 0}};
    const auto showPointer = [this] {
        setOptions([](WebBrowserOptions& options) { options.hideCursor = false; });
    };
    const auto noMedia = [this] {
        setOptions([](WebBrowserOptions& options) { options.syncMedia = false; });
    };
    const GateCase cases[] = {
        {"pointer with the default options", {}, pointer, false},
        {"pointer shown", showPointer, pointer, true},
        {"pointer shown, mouse blocked",
         [&] {
             showPointer();
             browser_->toggleMouseLock();
         },
         pointer, false},
        {"media", {}, media, true},
        {"full screen", {}, fullScreen, true},
        {"media without synchronised videos", noMedia, media, false},
        {"full screen without synchronised videos", noMedia, fullScreen, false},
        {"media while held", [this] { browser_->toggleHeld(); }, media, false},
        {"unknown kind", {}, Json{{"t", "click"}, {"x", 1}}, false},
    };
    for (const GateCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        open(QStringLiteral("https://a.fr/"));
        browser_->startProjection();
        // Calling an empty std::function throws, so the cases without a preparation are skipped
        // here.
        if (entry.given)
            entry.given();
        // Cleared after the preparation, not before: blocking the mouse sends a pointer event of
        // its own, which would be counted as the forwarded message.
        outputs_.webEvents.clear();
        view(0)->message(entry.message);
        EXPECT_EQ(outputs_.webEvents.size(), entry.forwarded ? 1u : 0u);
        if (entry.forwarded && !outputs_.webEvents.empty())
            EXPECT_EQ(outputs_.webEvents.front(), entry.message);
        // All cases share one browser controller, so each has to undo its changes. The mouse block
        // is only a toggle and is touched only if set; an unconditional call would block the mouse
        // for the next case.
        browser_->closeBrowser();
        if (browser_->state().mouseLocked)
            browser_->toggleMouseLock();
        setOptions([](WebBrowserOptions& options) { options = WebBrowserOptions(); });
    }
}

TEST_F(WebProjectionTest, BlockingTheMouseTellsThePagesAndHidesThePointer)
{
    open(QStringLiteral("https://a.fr/"), {QStringLiteral("https://b.fr/")});
    browser_->startProjection();
    setOptions([](WebBrowserOptions& options) { options.hideCursor = false; });
    outputs_.webEvents.clear();
    // Every open page is told that the mouse left, the background one included, but the outputs
    // get a single event because they show only the projected page.
    browser_->toggleMouseLock();
    EXPECT_TRUE(browser_->state().mouseLocked);
    EXPECT_EQ(view(0)->mouseLeaves, 1);
    EXPECT_EQ(view(1)->mouseLeaves, 1);
    ASSERT_EQ(outputs_.webEvents.size(), 1u);
    EXPECT_EQ(outputs_.webEvents.front(), (Json{{"t", "pointer"}, {"out", true}}));

    browser_->toggleMouseLock();
    EXPECT_FALSE(browser_->state().mouseLocked);
    EXPECT_EQ(outputs_.webEvents.size(), 1u) << "unblocking sends nothing";
    EXPECT_EQ(view(0)->mouseLeaves, 1);
}

TEST_F(WebProjectionTest, AudibleCountsForEveryTabOtherMessagesOnlyForTheProjectedOne)
{
    open(QStringLiteral("https://a.fr/"), {QStringLiteral("https://b.fr/")});
    browser_->selectTab(tabId(0));
    browser_->startProjection();
    setOptions([](WebBrowserOptions& options) { options.syncMedia = false; });
    outputs_.webEvents.clear();
    view(0)->audible(true);
    view(1)->audible(true);
    EXPECT_TRUE(browser_->state().tabs.at(0).playing) << "syncMedia off still follows the sound";
    EXPECT_TRUE(browser_->state().tabs.at(1).playing);
    // Synchronised media is switched back on so that the only reason left for dropping the next
    // message is that its tab is not projected.
    setOptions([](WebBrowserOptions& options) { options.syncMedia = true; });
    view(1)->message(Json{{"t", "media"}, {"i", 0}, {"p", true}});
    EXPECT_TRUE(outputs_.webEvents.empty()) << "a tab that is not projected";
}

TEST_F(WebProjectionTest, LeavingFullScreenSilentlyStillReachesTheOutputs)
{
    open(QStringLiteral("https://a.fr/"));
    browser_->startProjection();
    outputs_.webEvents.clear();
    // Here the view signals the exit and no page message is posted. The controller builds the
    // message itself, with "on" false and index -1; otherwise the outputs would stay in full
    // screen.
    emit view(0)->fullScreenLeft();
    ASSERT_EQ(outputs_.webEvents.size(), 1u);
    EXPECT_EQ(outputs_.webEvents.front(), (Json{{"t", "fs"}, {"on", false}, {"i", -1}}));
}

TEST_F(WebProjectionTest, ForwardedMessagesCarryOnlyTheirCheckedKeys)
{
    open(QStringLiteral("https://a.fr/"));
    browser_->startProjection();
    outputs_.webEvents.clear();
    // An unknown key is removed and the rest goes through, whereas a bad value in a known key, the
    // NaN index of the next message, discards the whole message. Two messages in, one event out.
    view(0)->message(Json{{"t", "media"}, {"i", 1}, {"p", false}, {"c", 3}, {"code", "alert(1)"}});
    view(0)->message(Json{{"t", "media"}, {"i", std::nan("")}, {"p", false}});
    ASSERT_EQ(outputs_.webEvents.size(), 1u);
    EXPECT_EQ(outputs_.webEvents.front(), (Json{{"t", "media"}, {"i", 1}, {"p", false}, {"c", 3}}));
}

TEST_F(WebProjectionTest, ClearingAsksTheEngineForCookiesAndCacheOnly)
{
    struct ClearCase {
        const char* name;
        QSet<WebDataKind> kinds;
        bool engineWorks;
        bool answer;
        // Each pair is one call to the engine: cookies first, then cache. An empty list means that
        // the engine must not be called at all.
        std::vector<std::pair<bool, bool>> asked;
    };
    // The answer is true only if everything asked for was cleared. History or permissions make it
    // false, yet the cookies and cache requested alongside are still cleared. An empty request
    // succeeds without a call.
    const ClearCase cases[] = {
        {"nothing", {}, true, true, {}},
        {"cookies and cache", {WebDataKind::cookies, WebDataKind::cache}, true, true, {{true, true}}},
        {"cache", {WebDataKind::cache}, true, true, {{false, true}}},
        {"with history", {WebDataKind::cookies, WebDataKind::cache, WebDataKind::history}, true, false,
         {{true, true}}},
        {"permissions only", {WebDataKind::permissions}, true, false, {}},
        {"the engine fails", {WebDataKind::cookies}, false, false, {{true, false}}},
    };
    for (const ClearCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The engine's record grows with each call, so it is emptied to compare one case at a
        // time.
        engine_->cleared.clear();
        engine_->clearWorks = entry.engineWorks;
        QFuture<bool> answer = browser_->clearData(entry.kinds);
        ASSERT_TRUE(test::processEventsUntil([&answer] { return answer.isFinished(); }));
        EXPECT_EQ(answer.result(), entry.answer);
        EXPECT_EQ(engine_->cleared, entry.asked);
    }
    engine_->installed = false;
    QFuture<bool> missing = browser_->clearData({WebDataKind::cookies});
    ASSERT_TRUE(test::processEventsUntil([&missing] { return missing.isFinished(); }));
    EXPECT_FALSE(missing.result()) << "no web engine";
}

} // namespace
} // namespace sorel
