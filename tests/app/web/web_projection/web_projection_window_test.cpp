// A page projected from the media page's browser, all real: the main window and its output window on the virtual
// display, both on Qt WebEngine, the page served on 127.0.0.1. The output opens its own muted copy of the page and
// follows the operator's scrolling, playback, colour inversion and full screen; the return preview shows the tab.
#include "app/app/la_sorel_app.h"
#include "app/controllers/media/media_page_model.h"
#include "app/services/web/web_projection_frame.h"
#include "app/services/web/web_view_host.h"
#include "core/app/providers.h"
#include "core/app/router.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/controllers/web/web_projection_mirror.h"
#include "tests/support/api_test_server.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace sorel::test {
namespace {

constexpr int pageTimeoutMs = 30'000;
constexpr QRgb pageColour = qRgb(0x20, 0xA0, 0x40);

// A tall green page with a button at the top left that puts the box holding the video in full screen (a
// request the page may make only on a click), and a video element playing a tone.
const QByteArray page = R"html(<!doctype html>
<html><head><title>Projetée</title><style>
  html, body { margin: 0; background: #20a040; }
  #full { position: fixed; left: 0; top: 0; width: 120px; height: 60px; z-index: 10; }
  #box { margin-top: 100px; width: 400px; height: 240px; background: #102030; }
  #filler { height: 6000px; }
</style></head><body>
  <button id="full" onclick="document.getElementById('box').requestFullscreen()">Plein écran</button>
  <div id="box"><video id="v" src="/tone.wav" width="320" height="180" loop></video></div>
  <div id="filler"></div>
</body></html>)html";

ScriptedResponse answer(const QByteArray& type, QByteArray body)
{
    return {200, {{"Content-Type", type}}, std::move(body), 0, false, false, false};
}

// The value `script` gives in a tab view of ours (WebTabView.qml), waited for; invalid when it failed.
QVariant evaluate(QQuickItem* view, const QString& script)
{
    static int nextToken = 1'000'000;
    const int token = ++nextToken;
    QSignalSpy done(view, SIGNAL(scriptDone(int, QVariant)));
    QMetaObject::invokeMethod(view, "run", Q_ARG(QVariant, script), Q_ARG(QVariant, token));
    QVariant value;
    const bool answered = processEventsUntil(
        [&] {
            for (const QList<QVariant>& call : done)
                if (call.at(0).toInt() == token) {
                    value = call.at(1);
                    return true;
                }
            return false;
        },
        10'000);
    if (!answered)
        return {};
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

// Waits until `script` gives `expected` in `view`, asking again while it does not.
bool becomes(QQuickItem* view, const QString& script, const QVariant& expected, int timeoutMs = pageTimeoutMs)
{
    QVariant last;
    const bool reached = processEventsUntil(
        [&] {
            last = evaluate(view, script);
            return last == expected;
        },
        timeoutMs);
    if (!reached)
        ADD_FAILURE() << script.toStdString() << " gives " << last.toString().toStdString();
    return reached;
}

// The share of the pixels of `rect` within a few steps of `colour`.
double shareOf(const QImage& image, const QRect& rect, QRgb colour)
{
    int near = 0;
    int all = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 4)
        for (int x = rect.left(); x <= rect.right(); x += 4) {
            ++all;
            if (sameColour(image.pixel(x, y), colour, 24))
                ++near;
        }
    return all ? double(near) / all : 0;
}

class WebProjectionWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        server_.route("GET", "/page", [](const LoggedRequest&) { return answer("text/html; charset=utf-8", page); });
        server_.route("GET", "/tone.wav", [](const LoggedRequest&) { return answer("audio/wav", toneWav(440, 30)); });
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window_->resize(1400, 900);
        audienceToTheFirstDisplay(*scope());
        browser_ = scope()->read(webBrowserProvider());
        QFuture<void> loading = browser_->ensureLoaded();
        ASSERT_TRUE(processEventsUntil([&loading] { return loading.isFinished(); }));
        const QString home = server_.origin() + QStringLiteral("/page");
        browser_->setOptions([home](WebBrowserOptions options) {
            options.home = home;
            options.muted = true;
            return options;
        });
        router()->go(QStringLiteral("/mediatheque"));
        ASSERT_TRUE(processEventsUntil([&] { return media() != nullptr; }, 10000));
        media()->showBrowser();
        ASSERT_TRUE(processEventsUntil(
            [&] {
                const WebBrowserState& state = browser_->state();
                QQuickItem* slot = item(QStringLiteral("browserPage"));
                return state.ready() && !state.loading() && state.title() == u"Projetée" && slot
                       && slot->property("showing").toBool();
            },
            pageTimeoutMs));
    }
    void TearDown() override
    {
        browser_.reset();
        MainWindowTest::TearDown();
    }

    app::MediaPageModel* media() const
    {
        QQuickItem* view = item(QStringLiteral("mediaView"));
        return view ? qobject_cast<app::MediaPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    QQuickItem* operatorView() const
    {
        const WebTabInfo* tab = browser_->state().active();
        return tab && tab->textureId ? app::WebViewHost::main()->view(*tab->textureId) : nullptr;
    }
    // The output's copy of the page, once it is made and shown.
    app::WebProjectionFrame* outputFrame() const
    {
        QQuickWindow* output = shownOutputWindow();
        auto* frame = output ? qobject_cast<app::WebProjectionFrame*>(
                                   findItem(output->contentItem(), QStringLiteral("webProjectionFrame")))
                             : nullptr;
        return frame && frame->showing() && frame->viewItem() ? frame : nullptr;
    }

    ApiTestServer server_;
    std::shared_ptr<WebBrowserController> browser_;
};

TEST_F(WebProjectionWindow, TheOutputShowsItsOwnCopyOfTheProjectedTabAndFollowsTheOperatorsPage)
{
    click(QStringLiteral("browserProject"));
    ASSERT_TRUE(processEventsUntil([&] { return browser_->state().projectedId.has_value(); }));
    ASSERT_TRUE(processEventsUntil([&] { return outputFrame() != nullptr; }, pageTimeoutMs));

    app::WebProjectionFrame* frame = outputFrame();
    QQuickItem* output = frame->viewItem();
    QQuickItem* operatorPage = operatorView();
    ASSERT_TRUE(operatorPage);
    ASSERT_TRUE(becomes(output, QStringLiteral("document.title"), QStringLiteral("Projetée")));
    EXPECT_TRUE(output->property("audioMuted").toBool());
    EXPECT_TRUE(becomes(output, QStringLiteral("!!document.getElementById('__sorel_proj')"), true))
        << "the output's page script hides the scroll bars and the cursor";

    // Laid out at the operator's width: the output's zoom is its width over the operator's.
    ASSERT_TRUE(processEventsUntil([&] { return frame->mirror()->page().w > 0 && frame->mirror()->appliedZoom() > 0; }));
    EXPECT_NEAR(frame->mirror()->appliedZoom(), frame->width() / frame->mirror()->page().w, 0.002);

    // The output draws the page, not black.
    QQuickWindow* outputWindow = shownOutputWindow();
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const QImage shot = outputWindow->grabWindow();
            return shareOf(shot, QRect(shot.width() * 3 / 4, shot.height() / 4, shot.width() / 5, shot.height() / 2),
                           pageColour)
                   > 0.9;
        },
        pageTimeoutMs))
        << "the output shows the green page";

    // The return preview shows the projected tab (green), not black.
    ASSERT_TRUE(processEventsUntil([&] { return shown(QStringLiteral("webReturnPicture")); }, 10000));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            QQuickItem* picture = item(QStringLiteral("webReturnPicture"));
            const QRectF box = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
            const QImage shot = window_->grabWindow();
            const qreal ratio = window_->devicePixelRatio();
            const QRect right(int((box.left() + box.width() * 0.6) * ratio), int((box.top() + 4) * ratio),
                              int(box.width() * 0.3 * ratio), int(std::min(box.height(), 30.0) * ratio));
            return shareOf(shot, right.intersected(shot.rect()), pageColour) > 0.8;
        },
        pageTimeoutMs))
        << "the return preview samples the operator's view";
    shoot(window_, "web_projection_operator.png");

    // Scrolling the operator's page scrolls the output's to the same offset.
    // (The output's device pixels round the offset at its zoom.)
    evaluate(operatorPage, QStringLiteral("window.scrollTo(0, 1500)"));
    EXPECT_TRUE(becomes(output, QStringLiteral("Math.abs(window.scrollY - 1500) < 2"), true));
    evaluate(operatorPage, QStringLiteral("window.scrollTo(0, 0)"));
    EXPECT_TRUE(becomes(output, QStringLiteral("window.scrollY < 2"), true));

    // The page's video plays and pauses there too, muted.
    evaluate(operatorPage, QStringLiteral("document.getElementById('v').play().then(() => true)"));
    EXPECT_TRUE(becomes(output, QStringLiteral("!document.getElementById('v').paused"), true));
    EXPECT_TRUE(becomes(output, QStringLiteral("document.getElementById('v').muted"), true));
    evaluate(operatorPage, QStringLiteral("document.getElementById('v').pause()"));
    EXPECT_TRUE(becomes(output, QStringLiteral("document.getElementById('v').paused"), true));

    // Colour inversion on both pages.
    browser_->setOptions([](WebBrowserOptions options) {
        options.invert = true;
        return options;
    });
    EXPECT_TRUE(becomes(operatorPage, QStringLiteral("!!document.getElementById('__sorel_invert')"), true));
    EXPECT_TRUE(becomes(output, QStringLiteral("!!document.getElementById('__sorel_invert')"), true));
    browser_->setOptions([](WebBrowserOptions options) {
        options.invert = false;
        return options;
    });
    EXPECT_TRUE(becomes(output, QStringLiteral("!!document.getElementById('__sorel_invert')"), false));

    // Full screen of the box on a click: the output marks the video inside it, and clears the marks after.
    const QPointF button = operatorPage->mapToScene(QPointF(40, 20));
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, button.toPoint());
    ASSERT_TRUE(becomes(operatorPage, QStringLiteral("document.fullscreenElement ? document.fullscreenElement.id : ''"),
                        QStringLiteral("box")));
    EXPECT_TRUE(becomes(output, QStringLiteral("(document.querySelector('[data-sorel-fs]') || {}).id || ''"),
                        QStringLiteral("v")));
    EXPECT_TRUE(becomes(output, QStringLiteral("document.documentElement.hasAttribute('data-sorel-fsmode')"), true));
    EXPECT_TRUE(becomes(output, QStringLiteral("document.getElementById('box').hasAttribute('data-sorel-fs-up')"), true));
    evaluate(operatorPage, QStringLiteral("document.exitFullscreen()"));
    EXPECT_TRUE(becomes(output, QStringLiteral("document.documentElement.hasAttribute('data-sorel-fsmode')"), false));

    // Taken off the screen: the output lets its copy go.
    click(QStringLiteral("browserProject"));
    ASSERT_TRUE(processEventsUntil([&] { return !browser_->state().projectedId; }));
    EXPECT_TRUE(processEventsUntil([&] {
        QQuickWindow* window = shownOutputWindow();
        auto* left = window ? qobject_cast<app::WebProjectionFrame*>(
                                  findItem(window->contentItem(), QStringLiteral("webProjectionFrame")))
                            : nullptr;
        return !window || !left || !left->mirror();
    }));
}

} // namespace
} // namespace sorel::test
