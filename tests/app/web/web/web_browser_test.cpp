// The browser on the real web engine under Xvfb: pages come from a test server on 127.0.0.1 and the connectivity
// host is "localhost"; only the controller's timers run on virtual time.
#include "app/services/web/qt_web_engine.h"
#include "app/services/web/web_view_host.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/models/web/page_scripts.h"
#include "core/models/web/projected_web.h"
#include "core/services/web/load_errors.h"

#include "tests/core/projection/projection_control/projection_fixture.h"
#include "tests/core/web/web/web_fakes.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace sorel {
namespace {

// Runs the browser controller on a live engine: a local server serves small pages, and the tests
// compare the controller's state, values read by script inside the page and what a recording
// projection receives. SetUp builds the engine and controller, attaches them and waits for Page A,
// so a test starts on a loaded page. Page loads and script answers arrive through the event loop,
// so a step acts, then pumps events until the expected state shows. The QML scene with its view
// host outlives a test, while the controller, server, folder and projection are new each time.
constexpr int pageTimeoutMs = 60'000;

test::ScriptedResponse html(const QByteArray& body)
{
    return {200, {{"Content-Type", "text/html; charset=utf-8"}}, body, 0, false, false, false};
}

class WebBrowserEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The routes must stand before attach(), because the first tab asks for /a at once.
        server_.route("GET", "/a", [](const test::LoggedRequest&) {
            return html("<html><head><title>Page A</title></head><body>A</body></html>");
        });
        server_.route("GET", "/b", [](const test::LoggedRequest&) {
            return html("<html><head><title>Page B</title></head><body>B</body></html>");
        });
        // A body 6000 pixels high in a view of 600 leaves about 5400 to scroll, enough for the
        // offsets 1234 and 900 used below.
        server_.route("GET", "/long", [](const test::LoggedRequest&) {
            return html("<html><head><title>Longue</title></head><body style='height:6000px'>haut</body></html>");
        });
        server_.route("GET", "/tone.wav", [](const test::LoggedRequest&) {
            return test::ScriptedResponse{200, {{"Content-Type", "audio/wav"}}, test::toneWav(440, 1), 0, false, false, false};
        });
        // The loop keeps the tone from ending by itself, so playing turns false only when a test
        // pauses it.
        server_.route("GET", "/son", [](const test::LoggedRequest&) {
            return html("<html><head><title>Son</title></head><body><audio src='/tone.wav' loop></audio></body></html>");
        });
        // Document order matters: the video comes first and the audio second, so their media
        // positions are 0 and 1. The video sits inside the box so that both an element and its
        // container can be marked.
        server_.route("GET", "/lecteur", [](const test::LoggedRequest&) {
            return html("<html><head><title>Lecteur</title></head><body><p>texte</p><div id='boite'><p>x</p>"
                        "<video id='film' width='320' height='180'></video></div><audio src='/tone.wav' loop>"
                        "</audio></body></html>");
        });
        // Set in the head, so the cookie exists once the page has loaded. With path=/ it is also
        // visible from /b, where the clearing test looks for it.
        server_.route("GET", "/cookie", [](const test::LoggedRequest&) {
            return html("<html><head><title>Cookie</title><script>document.cookie = 'jeton=42; max-age=3600; path=/';"
                        "</script></head><body>C</body></html>");
        });
        // One host for the whole run, as the main window has.
        if (!scene().view)
            scene() = test::renderQml("import LaSorel\nWebViewHost { }", QSize(800, 600));
        // Borrowed from the scene, which owns it, so the pointer is good only as long as the scene
        // is.
        host_ = qobject_cast<app::WebViewHost*>(scene().root());
        ASSERT_TRUE(host_);
        WebBrowserController::Dependencies dependencies;
        // The profile is the process's one: its folder lasts as long as the process.
        static QTemporaryDir profileFolder;
        dependencies.engine = std::make_shared<app::QtWebEngine>(profileFolder.path(), host_);
        dependencies.projection = &projection_;
        // Set here because outputs_ is built before projection_, which takes it by reference in
        // its own initialiser.
        outputs_.projection = &projection_;
        dependencies.folder = folder_.path();
        dependencies.connectivityHost = [] { return QStringLiteral("localhost"); };
        // Timers and clock come from the same virtual time, so advance() moves both together.
        dependencies.makeTimer = time_.factory();
        dependencies.now = time_.clock();
        browser_ = std::make_unique<WebBrowserController>(std::move(dependencies));
        // Every new tab opens the test server's first page.
        const QString home = page("/a");
        // Must come before attach(): the first tab opens the home address, and it should already
        // be muted.
        browser_->setOptions([home](WebBrowserOptions options) {
            options.home = home;
            options.muted = true;
            return options;
        });
        browser_->attach();
        ASSERT_TRUE(test::processEventsUntil([this] { return browser_->state().ready(); }, pageTimeoutMs))
            << browser_->state().error.value_or(QString()).toStdString();
        ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Page A")); }));
    }
    void TearDown() override
    {
        // The browser goes first, then the deletions it posted are carried out at once. No event
        // loop runs between tests, so they would otherwise wait into the next one.
        browser_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Drops the window after the last test; the static scene would otherwise last until the
    // process exits.
    static void TearDownTestSuite() { scene() = {}; }
    // Hands out a reference so that callers can replace the scene. Once emptied, it is rendered
    // again by the next SetUp.
    static test::RenderedScene& scene()
    {
        static test::RenderedScene shown;
        return shown;
    }

    // The active tab shows the page of this title, fully loaded.
    bool loaded(const QString& title) const
    {
        // The title alone is not enough, since it can be known while the page is still loading.
        return browser_->state().title() == title && !browser_->state().loading() && browser_->state().ready();
    }
    QString page(const char* path) const { return server_.origin() + QString::fromLatin1(path); }
    QString page() const { return browser_->state().url(); }
    // Empty when no web page is projected or its JSON does not read as one, so it never equals a
    // real page's address.
    QString projectedUrl() const
    {
        const std::optional<ProjectedWeb> shown =
            projection_.webPage() ? ProjectedWeb::fromJson(*projection_.webPage()) : std::nullopt;
        return shown ? shown->url : QString();
    }
    // Pumps events until the condition holds and returns false once the time limit has passed.
    bool waitFor(const std::function<bool()>& done) { return test::processEventsUntil(done, pageTimeoutMs); }
    // The active page's script value, once it answers.
    std::optional<Json> evaluate(const QString& script)
    {
        std::optional<Json> value;
        bool answered = false;
        // A sleeping tab has no view, so callers wait for the page to be loaded first. Nothing
        // comes back from this call: the answer arrives in the callback, while the wait below
        // pumps events.
        browser_->view()->runScript(script, [&](std::optional<Json> result) {
            value = std::move(result);
            answered = true;
        });
        EXPECT_TRUE(waitFor([&] { return answered; }));
        return value;
    }

    // A projection over outputs that record what they are sent, live once a tab is projected.
    struct Outputs : test::RecordingSync {
        // Keeps the page as it stands at each sync, because asking the projection later would give
        // only the latest one.
        void sync(const ProjectionState& state) override
        {
            RecordingSync::sync(state);
            pages.push_back(projection ? projection->webPage() : std::nullopt);
        }
        const ProjectionController* projection = nullptr;
        // One entry for each sync, empty when no web page was projected at that moment.
        std::vector<std::optional<Json>> pages;
    };
    // A forwarded event or a pushed page carried a scroll to this offset.
    bool scrolledTo(int y) const
    {
        // A scroll without y reads as -1, which matches neither 0 nor 900; a default of 0 would
        // make scrolledTo(0) true by mistake.
        const auto at = [y](const Json& scroll) { return scroll.value("y", -1.0) == y; };
        // A scroll may reach the outputs as an event of its own or inside a pushed page, so both
        // records are searched, from their start.
        for (const Json& event : outputs_.webEvents)
            if (event.value("t", std::string()) == "scroll" && at(event))
                return true;
        for (const std::optional<Json>& shown : outputs_.pages)
            if (shown && shown->contains("scroll") && at((*shown)["scroll"]))
                return true;
        return false;
    }
    // Matches on the expected keys alone and ignores others: {t: media, i: 0, p: true} also finds
    // an event that carries a time or a rate.
    bool eventSent(const Json& expected) const
    {
        for (const Json& event : outputs_.webEvents) {
            bool all = true;
            for (const auto& [key, value] : expected.items())
                all = all && event.contains(key) && event[key] == value;
            if (all)
                return true;
        }
        return false;
    }

    // The order of these members counts: projection_ refers to outputs_ and screens_, so they come
    // before it, and browser_ comes last so that it is destroyed before all it uses.
    Outputs outputs_;
    ScreensController screens_{nullptr, QStringLiteral("auto")};
    ProjectionController projection_{ProjectionSettings{}, outputs_, [] { return true; }, &screens_};
    test::ApiTestServer server_;
    QTemporaryDir folder_;
    test::VirtualTime time_;
    app::WebViewHost* host_ = nullptr;
    std::unique_ptr<WebBrowserController> browser_;
};

TEST_F(WebBrowserEngineTest, ATabReportsItsUrlTitleAndHistory)
{
    // Held by reference, so the waits below see the controller's later values.
    const WebBrowserState& state = browser_->state();
    EXPECT_EQ(state.url(), page("/a"));
    EXPECT_FALSE(state.canBack());
    ASSERT_TRUE(state.active()->textureId);
    // The texture id in the state is the key under which the host keeps the tab's view.
    EXPECT_TRUE(host_->view(*state.active()->textureId));

    browser_->go(page("/b"));
    // Title and history can change at different moments, so the wait asks for both before the
    // checks.
    ASSERT_TRUE(waitFor([&] { return loaded(QStringLiteral("Page B")) && state.canBack(); }));
    EXPECT_EQ(state.url(), page("/b"));
    EXPECT_FALSE(state.loading());

    browser_->back();
    ASSERT_TRUE(waitFor([&] { return state.url() == page("/a") && state.canForward(); }));
    // The tabs are written to disk in the background. Waiting for this path's pending writes keeps
    // the read from meeting an older file, and the saved address must be the one reached by going
    // back.
    FileWriteChain::pending(browser_->filePath()).waitForFinished();
    EXPECT_EQ(json::parse(test::readFile(browser_->filePath()))["tabs"][0]["url"], json::utf8(page("/a")));
}

TEST_F(WebBrowserEngineTest, APagePlayingAToneIsPlaying)
{
    browser_->go(page("/son"));
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Son")); }));
    EXPECT_FALSE(browser_->state().active()->playing);
    // Started and paused as a page's own button would; the page messages come from our script's world.
    evaluate(QStringLiteral("document.querySelector('audio').play(); true"));
    ASSERT_TRUE(waitFor([this] { return browser_->state().active()->playing; }));
    evaluate(QStringLiteral("document.querySelector('audio').pause(); true"));
    ASSERT_TRUE(waitFor([this] { return !browser_->state().active()->playing; }));
}

TEST_F(WebBrowserEngineTest, SleepThenWakeRestoresTheScroll)
{
    browser_->go(page("/long"));
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Longue")); }));
    evaluate(QStringLiteral("window.scrollTo(0, 1234); true"));
    // The page must really be at 1234 before it is put away, or the restored offset would prove
    // nothing.
    ASSERT_TRUE(waitFor([this] { return evaluate(QStringLiteral("window.scrollY")) == Json(1234); }));

    browser_->detach();
    // 11 × 60,000 is 660,000 ms of virtual time, just past the ten minutes the settings page shows
    // by default. Only a detached browser is left to fall asleep here.
    time_.advance(11 * 60'000);
    ASSERT_TRUE(waitFor([this] { return browser_->state().active()->sleeping; }));
    // Sleep gives up the view, so the scroll cannot come from a page that was merely hidden.
    EXPECT_FALSE(browser_->view());

    browser_->attach();
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Longue")); }));
    // Waits instead of reading once, because the offset may be put back after the page counts as
    // loaded.
    EXPECT_TRUE(waitFor([this] { return evaluate(QStringLiteral("window.scrollY")) == Json(1234); }));
}

TEST_F(WebBrowserEngineTest, ARefusedPortSaysTheSiteDoesNotAnswer)
{
    // Listening without a port number lets the system pick a free one. Closed again, nobody
    // answers on it and the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    browser_->go(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    ASSERT_TRUE(waitFor([this] { return browser_->state().loadError().has_value(); }));
    EXPECT_EQ(browser_->state().loadError()->title, QStringLiteral("Le site ne répond pas"));
    EXPECT_FALSE(browser_->state().loadError()->retry);

    // A page that loads afterwards must take the error away.
    browser_->go(page("/b"));
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Page B")); }));
    EXPECT_FALSE(browser_->state().loadError());
}

TEST_F(WebBrowserEngineTest, ARefusedAddressAfterAGoodPageIsNamedAndRetried)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // The same refusal, by host name this time, because the message quotes the name.
    const QString refused = QStringLiteral("http://localhost:%1/").arg(port);
    browser_->go(refused);
    ASSERT_TRUE(waitFor([this] { return browser_->state().loadError().has_value(); }));
    EXPECT_TRUE(browser_->state().loadError()->text.startsWith(QStringLiteral("Le site « localhost »")))
        << browser_->state().loadError()->text.toStdString();

    // The retry asks for the refused address again, not the page before it: once served, it loads.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, port));
    bool asked = false;
    // The probe sends no reply, so the page itself never arrives. A connection is proof enough:
    // Page A comes from another port, so only the refused address leads here.
    QObject::connect(&probe, &QTcpServer::newConnection, [&asked] { asked = true; });
    browser_->retry();
    EXPECT_TRUE(waitFor([&asked] { return asked; }));
}

TEST_F(WebBrowserEngineTest, AClosedWindowTakesItsViewsWithItWhileTheBrowserKeepsItsTabs)
{
    // At quit the window and its engine go before the profile's browser: a view left behind would still get
    // script answers for an engine that is gone.
    const std::optional<int> texture = browser_->state().active()->textureId;
    ASSERT_TRUE(texture);
    // A QPointer turns null when its item is destroyed, which makes the view's end visible after
    // the scene is gone.
    QPointer<QQuickItem> view = host_->view(*texture);
    ASSERT_TRUE(view);
    // Destroys the window with its host, so host_ must not be used from here on.
    scene() = {};
    EXPECT_TRUE(view.isNull());
    // With its view gone the tab is still there, and a reload must get through without one.
    browser_->reload();
    // Done here so that the browser's end without a window is part of the test; the reset in
    // TearDown then finds nothing to do.
    browser_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WebBrowserEngineTest, TheProjectedPageReportsItsScrollAndPlayback)
{
    browser_->go(page("/long"));
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Longue")); }));
    browser_->startProjection();
    ASSERT_TRUE(projection_.state().live);
    // The page went live and reported its place at once, with the width the outputs fit it to.
    ASSERT_TRUE(waitFor([this] { return scrolledTo(0); }));
    // Read only after the wait, since the width comes with the page's first report.
    const std::optional<ProjectedWeb> first = ProjectedWeb::fromJson(*projection_.webPage());
    ASSERT_TRUE(first);
    EXPECT_GT(first->w, 0);

    evaluate(QStringLiteral("window.scrollTo(0, 900); true"));
    ASSERT_TRUE(waitFor([this] { return scrolledTo(900); }));

    browser_->go(page("/son"));
    // Waits for the projection to follow the tab as well, so that the media events below belong to
    // the new page.
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Son")) && page() == projectedUrl(); }));
    evaluate(QStringLiteral("document.querySelector('audio').play(); true"));
    // The tone is the page's only media element, hence position 0; p is true on play and false on
    // pause.
    ASSERT_TRUE(waitFor([this] { return eventSent(Json{{"t", "media"}, {"i", 0}, {"p", true}}); }));
    evaluate(QStringLiteral("document.querySelector('audio').pause(); true"));
    ASSERT_TRUE(waitFor([this] { return eventSent(Json{{"t", "media"}, {"i", 0}, {"p", false}}); }));

    // Held, the page stays silent.
    browser_->toggleHeld();
    // Cleared after the hold, so that only what is sent while held counts.
    outputs_.webEvents.clear();
    evaluate(QStringLiteral("document.querySelector('audio').play(); true"));
    // The two waits on playing show that the page's messages did reach the controller. Without
    // them an empty list could just mean that nothing had arrived yet.
    ASSERT_TRUE(waitFor([this] { return browser_->state().active()->playing; }));
    evaluate(QStringLiteral("document.querySelector('audio').pause(); true"));
    ASSERT_TRUE(waitFor([this] { return !browser_->state().active()->playing; }));
    EXPECT_TRUE(outputs_.webEvents.empty());
}

TEST_F(WebBrowserEngineTest, OutputScriptsMarkTheFullScreenVideoAndPlayMutedButRunNoPageText)
{
    browser_->go(page("/lecteur"));
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Lecteur")); }));
    // Ends each script with a plain true, so the answer does not hang on what the script itself
    // returns.
    const auto run = [this](const QString& script) { evaluate(script + QStringLiteral(" true")); };

    run(fullscreenScript(Json{{"t", "fs"}, {"on", true}, {"f", "#boite"}, {"v", "#film"}, {"i", 0}}));
    // Expects the mode on the root element, one mark on the video and another on the box around
    // it. The count of 1 shows that no other element was taken for the video.
    EXPECT_EQ(evaluate(QStringLiteral("[document.documentElement.hasAttribute('data-sorel-fsmode'),"
                                      " document.getElementById('film').hasAttribute('data-sorel-fs'),"
                                      " document.getElementById('boite').hasAttribute('data-sorel-fs-up'),"
                                      " document.querySelectorAll('[data-sorel-fs]').length]")),
              Json::array({true, true, true, 1}));
    // Without an event the script takes all three kinds of mark away again.
    run(fullscreenScript(std::nullopt));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('[data-sorel-fs], [data-sorel-fs-up],"
                                      " [data-sorel-fsmode]').length")),
              Json(0));

    // The audio element is the second media element: found by its position, played muted at a rate of 2.
    run(mediaScript(Json{{"t", "media"}, {"i", 1}, {"s", ""}, {"p", true}, {"c", 0.5}, {"r", 2}}));
    ASSERT_TRUE(waitFor([this] {
        return evaluate(QStringLiteral("(function (a) { return !a.paused && a.muted && a.playbackRate === 2; })"
                                       "(document.querySelector('audio'))")) == Json(true);
    }));
    // This event leaves out the selector, time and rate: a position and p are enough to pause.
    run(mediaScript(Json{{"t", "media"}, {"i", 1}, {"p", false}}));
    EXPECT_TRUE(waitFor([this] { return evaluate(QStringLiteral("document.querySelector('audio').paused")) == Json(true); }));

    // Texts from the page stay texts: a selector with quotes and a closing script tag is only a bad selector.
    const std::string hostile = R"(a'); document.title = 'pirate'; //</script><script>document.title = "pirate"</script>\)";
    // The text goes through each of the three script builders. Positions 7 and -1 match neither of
    // the page's two media elements, so a bad selector cannot fall back on a real one.
    run(scrollScript(Json{{"t", "scroll"}, {"s", hostile}, {"y", 5}}, true));
    run(mediaScript(Json{{"t", "media"}, {"s", hostile}, {"i", 7}, {"p", true}}));
    run(fullscreenScript(Json{{"t", "fs"}, {"on", true}, {"f", hostile}, {"v", hostile}, {"i", -1}}));
    // The text tries to rename the page both by closing the quoted string and by closing the
    // script tag; an unchanged title shows that neither ran.
    EXPECT_EQ(evaluate(QStringLiteral("document.title")), Json("Lecteur"));
    run(fullscreenScript(std::nullopt));
}

TEST_F(WebBrowserEngineTest, ClearingCookiesAndCacheRemovesACookieThePageSet)
{
    browser_->go(page("/cookie"));
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Cookie")); }));
    // Checked first, or an empty cookie after the clearing would prove nothing.
    ASSERT_EQ(evaluate(QStringLiteral("document.cookie")), Json("jeton=42"));

    QFuture<bool> cleared = browser_->clearData({WebDataKind::cookies, WebDataKind::cache});
    ASSERT_TRUE(waitFor([&cleared] { return cleared.isFinished(); }));
    EXPECT_TRUE(cleared.result());
    // The engine empties its cache after answering: a load that starts meanwhile can wait on it, and is asked
    // again as a user would.
    bool arrived = false;
    // Up to four tries of 60,000 / 4 = 15,000 ms each. They alternate between /b and /b?encore, so
    // a new try never asks for the address that is still waiting.
    for (int attempt = 0; attempt < 4 && !arrived; ++attempt) {
        browser_->go(page(attempt % 2 == 0 ? "/b" : "/b?encore"));
        arrived = test::processEventsUntil([this] { return loaded(QStringLiteral("Page B")); }, pageTimeoutMs / 4);
    }
    ASSERT_TRUE(arrived);
    // This page has the same host and falls under the cookie's path, so a cookie left behind would
    // show here.
    EXPECT_TRUE(waitFor([this] { return evaluate(QStringLiteral("document.cookie")) == Json(""); }));

    // One kind that cannot be cleared makes the whole answer false, even next to cookies, which
    // can.
    QFuture<bool> partly = browser_->clearData({WebDataKind::cookies, WebDataKind::history});
    ASSERT_TRUE(waitFor([&partly] { return partly.isFinished(); }));
    EXPECT_FALSE(partly.result()) << "history cannot be cleared here";
}

} // namespace
} // namespace sorel
