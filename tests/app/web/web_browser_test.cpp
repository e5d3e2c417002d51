// The browser on the real web engine under Xvfb: pages come from a test server on 127.0.0.1 and the connectivity
// host is "localhost"; only the controller's timers run on virtual time.
#include "app/services/web/qt_web_engine.h"
#include "app/services/web/web_view_host.h"
#include "core/controllers/web_browser_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/web/load_errors.h"

#include "tests/core/web/web_fakes.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDataStream>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

namespace sorel {
namespace {

// Real milliseconds, because pages load in the engine's own time and not on the virtual clock. It
// is an upper bound: a wait ends as soon as its condition holds.
constexpr int pageTimeoutMs = 60'000;

// One second of a 440 Hz tone, 16-bit mono PCM at 8 kHz, as a WAV file.
QByteArray toneWav()
{
    const int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate; ++i) {
        // The amplitude of 8000 stays well inside the 16-bit range of ±32767. One second holds
        // exactly 440 periods, so a looped player joins the end to the start without a jump.
        const qint16 value = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        samples.append(reinterpret_cast<const char*>(&value), 2);
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while the sizes and format fields of a RIFF file
    // are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw writes keep the four-letter tags bare; streaming a string with << would put a length in
    // front of it.
    out.writeRawData("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of
    // data header make 36. With 8000 samples of 2 bytes the value is 16036, for a file of 16044
    // bytes.
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    // In order: format chunk length, PCM, one channel, sample rate, bytes per second (16000),
    // bytes per sample frame, bits per sample. A change of sample width or channel count must
    // change the last three together.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), int(samples.size()));
    return wav;
}

test::ScriptedResponse html(const QByteArray& body)
{
    return {200, {{"Content-Type", "text/html; charset=utf-8"}}, body, 0, false, false, false};
}

// Each test gets its own server, folder, clock and controller, but the rendered scene is static
// and passes from one test to the next. The controller works on views inside that scene, so
// TearDown drops the controller and leaves the scene standing.
class WebBrowserEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Routes are set before the controller attaches, since its first tab requests /a at once.
        server_.route("GET", "/a", [](const test::LoggedRequest&) {
            return html("<html><head><title>Page A</title></head><body>A</body></html>");
        });
        server_.route("GET", "/b", [](const test::LoggedRequest&) {
            return html("<html><head><title>Page B</title></head><body>B</body></html>");
        });
        server_.route("GET", "/long", [](const test::LoggedRequest&) {
            return html("<html><head><title>Longue</title></head><body style='height:6000px'>haut</body></html>");
        });
        server_.route("GET", "/tone.wav", [](const test::LoggedRequest&) {
            return test::ScriptedResponse{200, {{"Content-Type", "audio/wav"}}, toneWav(), 0, false, false, false};
        });
        server_.route("GET", "/son", [](const test::LoggedRequest&) {
            return html("<html><head><title>Son</title></head><body><audio src='/tone.wav' loop></audio></body></html>");
        });
        // One host for the whole run, as the main window has.
        if (!scene().view)
            scene() = test::renderQml("import LaSorel\nWebViewHost { }", QSize(800, 600));
        // Borrowed from the scene, which owns it; the pointer is valid only until the scene is
        // replaced.
        host_ = qobject_cast<app::WebViewHost*>(scene().root());
        ASSERT_TRUE(host_);
        WebBrowserController::Dependencies dependencies;
        // The profile is the process's one: its folder lasts as long as the process.
        static QTemporaryDir profileFolder;
        dependencies.engine = std::make_shared<app::QtWebEngine>(profileFolder.path(), host_);
        dependencies.folder = folder_.path();
        dependencies.connectivityHost = [] { return QStringLiteral("localhost"); };
        // Controller delays elapse only when a test advances time_, so minutes of waiting cost no
        // real time.
        dependencies.makeTimer = time_.factory();
        dependencies.now = time_.clock();
        browser_ = std::make_unique<WebBrowserController>(std::move(dependencies));
        // Every new tab opens the test server's first page.
        const QString home = page("/a");
        // Set before attach(), so that the first tab already opens on the test page and is muted.
        browser_->setOptions([home](WebBrowserOptions options) {
            options.home = home;
            options.muted = true;
            return options;
        });
        browser_->attach();
        ASSERT_TRUE(test::processEventsUntil([this] { return browser_->state().ready(); }, pageTimeoutMs))
            << browser_->state().error.value_or(QString()).toStdString();
        // Being ready does not prove that the home page has finished loading; tests start from
        // Page A with its title known.
        ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Page A")); }));
    }
    void TearDown() override
    {
        browser_.reset();
        // Deferred deletions wait for an event loop, and none runs between tests. Sending them
        // here finishes those already queued before the next SetUp.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Destroys the window at the end of the suite instead of leaving it to static destruction at
    // process exit.
    static void TearDownTestSuite() { scene() = {}; }
    static test::RenderedScene& scene()
    {
        static test::RenderedScene shown;
        return shown;
    }

    // The active tab shows the page of this title, fully loaded.
    bool loaded(const QString& title) const
    {
        // The title tells the new page from the one before it, and the loading flag rules out a
        // title that arrives before the load ends.
        return browser_->state().title() == title && !browser_->state().loading() && browser_->state().ready();
    }
    QString page(const char* path) const { return server_.origin() + QString::fromLatin1(path); }
    bool waitFor(const std::function<bool()>& done) { return test::processEventsUntil(done, pageTimeoutMs); }
    // The active page's script value, once it answers.
    std::optional<Json> evaluate(const QString& script)
    {
        std::optional<Json> value;
        // Kept apart from the value, because an answer may itself be empty.
        bool answered = false;
        browser_->view()->runScript(script, [&](std::optional<Json> result) {
            value = std::move(result);
            answered = true;
        });
        EXPECT_TRUE(waitFor([&] { return answered; }));
        return value;
    }

    test::ApiTestServer server_;
    QTemporaryDir folder_;
    test::VirtualTime time_;
    app::WebViewHost* host_ = nullptr;
    std::unique_ptr<WebBrowserController> browser_;
};

TEST_F(WebBrowserEngineTest, ATabReportsItsUrlTitleAndHistory)
{
    const WebBrowserState& state = browser_->state();
    EXPECT_EQ(state.url(), page("/a"));
    EXPECT_FALSE(state.canBack());
    ASSERT_TRUE(state.active()->textureId);
    EXPECT_TRUE(host_->view(*state.active()->textureId));

    browser_->go(page("/b"));
    // The history is part of the condition, as it may be updated separately from the title and the
    // load.
    ASSERT_TRUE(waitFor([&] { return loaded(QStringLiteral("Page B")) && state.canBack(); }));
    EXPECT_EQ(state.url(), page("/b"));
    EXPECT_FALSE(state.loading());

    browser_->back();
    ASSERT_TRUE(waitFor([&] { return state.url() == page("/a") && state.canForward(); }));
    // The tabs are saved asynchronously, so the pending write must finish before the file is read.
    // After going back, the saved address is /a again, not /b.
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
    // The body is 6000 pixels high in a view of at most 600, so 1234 is within the scroll range
    // and is not clamped.
    evaluate(QStringLiteral("window.scrollTo(0, 1234); true"));
    ASSERT_TRUE(waitFor([this] { return evaluate(QStringLiteral("window.scrollY")) == Json(1234); }));

    browser_->detach();
    // Eleven virtual minutes without an attached page are enough for the tab to sleep, which also
    // removes its view.
    time_.advance(11 * 60'000);
    ASSERT_TRUE(waitFor([this] { return browser_->state().active()->sleeping; }));
    EXPECT_FALSE(browser_->view());

    browser_->attach();
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Longue")); }));
    // Polled rather than read once, since the offset may be restored after the page counts as
    // loaded.
    EXPECT_TRUE(waitFor([this] { return evaluate(QStringLiteral("window.scrollY")) == Json(1234); }));
}

TEST_F(WebBrowserEngineTest, ARefusedPortSaysTheSiteDoesNotAnswer)
{
    QTcpServer probe;
    // Listening without a port number takes a free one. Once the probe is closed nothing listens
    // there, so the connection is refused at once instead of timing out.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    browser_->go(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    ASSERT_TRUE(waitFor([this] { return browser_->state().loadError().has_value(); }));
    EXPECT_EQ(browser_->state().loadError()->title, QStringLiteral("Le site ne répond pas"));
    EXPECT_FALSE(browser_->state().loadError()->retry);

    browser_->go(page("/b"));
    ASSERT_TRUE(waitFor([this] { return loaded(QStringLiteral("Page B")); }));
    EXPECT_FALSE(browser_->state().loadError());
}

TEST_F(WebBrowserEngineTest, AClosedWindowTakesItsViewsWithItWhileTheBrowserKeepsItsTabs)
{
    // At quit the window and its engine go before the profile's browser: a view left behind would still get
    // script answers for an engine that is gone.
    const std::optional<int> texture = browser_->state().active()->textureId;
    ASSERT_TRUE(texture);
    // A QPointer turns null when its item is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QQuickItem> view = host_->view(*texture);
    ASSERT_TRUE(view);
    // Replacing the scene destroys the window immediately; the next check runs no events, so the
    // view must be gone by then.
    scene() = {};
    EXPECT_TRUE(view.isNull());
    // The controller still has its tabs but no view, and both a reload and its own destruction
    // must cope with that. TearDown's later reset then finds an empty pointer.
    browser_->reload();
    browser_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace sorel
