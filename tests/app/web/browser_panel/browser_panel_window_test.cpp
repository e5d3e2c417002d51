// The media page's browser in the real main window on the real web engine: pages come from a test server on
// 127.0.0.1. The active tab's view moves into the panel and back to the main window's host, and the projection
// buttons, the tab chips and the sidebar row follow the projected tab.
#include "app/app/la_sorel_app.h"
#include "app/controllers/web/browser_panel_model.h"
#include "app/controllers/media/media_page_model.h"
#include "app/services/web/web_view_host.h"
#include "core/app/router.h"
#include "core/controllers/web/web_browser_controller.h"
#include "tests/support/api_test_server.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sorel::test {
namespace {

constexpr int pageTimeoutMs = 30'000;

ScriptedResponse html(const QByteArray& body)
{
    return {200, {{"Content-Type", "text/html; charset=utf-8"}}, body, 0, false, false, false};
}

class BrowserPanelWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        server_.route("GET", "/a", [](const LoggedRequest&) {
            return html("<html><head><title>Page A</title></head><body>A</body></html>");
        });
        server_.route("GET", "/b", [](const LoggedRequest&) {
            return html("<html><head><title>Page B</title></head><body>B</body></html>");
        });
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        browser_ = scope()->read(webBrowserProvider());
        QFuture<void> loading = browser_->ensureLoaded();
        ASSERT_TRUE(processEventsUntil([&loading] { return loading.isFinished(); }));
        const QString home = server_.origin() + QStringLiteral("/a");
        browser_->setOptions([home](WebBrowserOptions options) {
            options.home = home;
            options.muted = true;
            return options;
        });
        router()->go(QStringLiteral("/mediatheque"));
        ASSERT_TRUE(processEventsUntil([&] { return page() != nullptr; }, 10000));
        page()->showBrowser();
        ASSERT_TRUE(waitForPage());
    }
    void TearDown() override
    {
        browser_.reset();
        MainWindowTest::TearDown();
    }

    app::MediaPageModel* page() const
    {
        QQuickItem* view = item(QStringLiteral("mediaView"));
        return view ? qobject_cast<app::MediaPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    app::BrowserPanelModel* panel() const
    {
        QQuickItem* found = item(QStringLiteral("browserPanel"));
        return found ? qobject_cast<app::BrowserPanelModel*>(found->property("model").value<QObject*>()) : nullptr;
    }
    // The active tab loaded its page and shows it in the panel.
    bool waitForPage()
    {
        return processEventsUntil(
            [&] {
                const WebBrowserState& state = browser_->state();
                QQuickItem* slot = item(QStringLiteral("browserPage"));
                return state.ready() && !state.loading() && state.title() == u"Page A" && slot
                       && slot->property("showing").toBool();
            },
            pageTimeoutMs);
    }
    QQuickItem* activeView() const
    {
        const WebTabInfo* tab = browser_->state().active();
        return tab && tab->textureId ? app::WebViewHost::main()->view(*tab->textureId) : nullptr;
    }
    QString textOf(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    bool visible(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString markOf(int tab) const
    {
        QQuickItem* chip = item(QStringLiteral("browserTab:%1").arg(tab));
        QQuickItem* mark = chip ? findItem(chip, QStringLiteral("tabMark")) : nullptr;
        return mark ? mark->property("mark").toString() : QString();
    }

    ApiTestServer server_;
    std::shared_ptr<WebBrowserController> browser_;
};

TEST_F(BrowserPanelWindow, TheActiveTabsViewMovesIntoThePanelAndBackToTheHostWhenThePanelGoes)
{
    QQuickItem* view = activeView();
    ASSERT_TRUE(view);
    QQuickItem* slot = item(QStringLiteral("browserPage"));
    EXPECT_EQ(view->parentItem(), slot);
    EXPECT_EQ(view->size(), slot->size());
    ASSERT_TRUE(processEventsUntil([&] { return browser_->state().viewSize == slot->size(); }))
        << "the page's size is the browser's view size";

    page()->showKind(QStringLiteral("image"));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("browserPanel")) == nullptr; }));
    QQuickItem* host = item(QStringLiteral("webViewHost"));
    ASSERT_TRUE(processEventsUntil([&] { return view->parentItem() == host; })) << "the tab lives on without its panel";
    EXPECT_EQ(view->size(), host->size());

    page()->showBrowser();
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(activeView(), view) << "the same view, not a new one";
    EXPECT_EQ(view->parentItem(), item(QStringLiteral("browserPage")));
}

TEST_F(BrowserPanelWindow, ProjectingATabTurnsItsButtonRedMarksItsChipAndTheSidebarRow)
{
    const int first = *browser_->state().activeId;
    EXPECT_EQ(textOf(QStringLiteral("browserProject")), QStringLiteral("Projeter"));
    EXPECT_FALSE(visible(QStringLiteral("browserHold")));
    EXPECT_FALSE(visible(QStringLiteral("browserProjectedMark")));

    click(QStringLiteral("browserProject"));
    ASSERT_TRUE(processEventsUntil([&] { return browser_->state().projectedId == first; }));
    ASSERT_TRUE(processEventsUntil([&] { return textOf(QStringLiteral("browserProject")) == u"Retirer de l'écran"; }));
    EXPECT_TRUE(visible(QStringLiteral("browserHold")));
    EXPECT_EQ(markOf(first), QStringLiteral("projected"));
    ASSERT_TRUE(processEventsUntil([&] { return visible(QStringLiteral("browserProjectedMark")); }));
    shoot(window_, "browser_panel_projected.png");

    click(QStringLiteral("browserZoomIn"));
    EXPECT_DOUBLE_EQ(browser_->state().options.zoom, 1.1);
    ASSERT_TRUE(processEventsUntil([&] { return textOf(QStringLiteral("browserZoomText")) == u"110 %"; }));

    panel()->newTab();
    ASSERT_TRUE(processEventsUntil([&] { return browser_->state().activeId != first; }));
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(textOf(QStringLiteral("browserProject")), QStringLiteral("Projeter cet onglet"));
    EXPECT_FALSE(visible(QStringLiteral("browserHold"))) << "held belongs to the projected tab";
    EXPECT_EQ(markOf(first), QStringLiteral("projected"));

    click(QStringLiteral("browserTab:%1").arg(first));
    ASSERT_TRUE(processEventsUntil([&] { return textOf(QStringLiteral("browserProject")) == u"Retirer de l'écran"; }));
    click(QStringLiteral("browserProject"));
    ASSERT_TRUE(processEventsUntil([&] { return !browser_->state().projectedId; }));
    ASSERT_TRUE(processEventsUntil([&] { return !visible(QStringLiteral("browserProjectedMark")); }));
    EXPECT_EQ(textOf(QStringLiteral("browserProject")), QStringLiteral("Projeter"));

    router()->go(QStringLiteral("/parametres?page=navigateur"));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("browserClear")) != nullptr; }, 10000));
    shoot(window_, "browser_settings.png");
}

// A visible text item under `root` whose text starts with `start`, popups included (they live in the overlay).
QQuickItem* shownText(QQuickItem* root, const QString& start)
{
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits("QQuickText") && child->property("text").toString().startsWith(start))
            return child;
        if (QQuickItem* found = shownText(child, start))
            return found;
    }
    return nullptr;
}

// Titles are the sites' own: a tab's tooltip drew its page's title as markup, and a title naming an image made
// the program fetch that address when the pointer rested on the tab.
TEST_F(BrowserPanelWindow, ATabsTooltipShowsItsPageTitleAsWrittenAndFetchesNothing)
{
    ApiTestServer named;
    const QString title = QStringLiteral("<img src=%1/x.png> Culte").arg(named.origin());
    server_.route("GET", "/titre", [title](const LoggedRequest&) {
        return html("<html><head><title>" + title.toHtmlEscaped().toUtf8() + "</title></head><body>T</body></html>");
    });
    browser_->go(server_.origin() + QStringLiteral("/titre"));
    ASSERT_TRUE(processEventsUntil([&] { return browser_->state().title() == title; }, pageTimeoutMs));
    const int tab = *browser_->state().activeId;
    QQuickItem* chip = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (chip = item(QStringLiteral("browserTab:%1").arg(tab))) != nullptr; }));

    QTest::mouseMove(window_, chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
    QQuickItem* tip = nullptr;
    // The chip's label shows the title too; the tooltip's text goes on with the address.
    const QString tipStart = title + u'\n' + server_.origin();
    ASSERT_TRUE(processEventsUntil([&] { return (tip = shownText(window_->contentItem(), tipStart)) != nullptr; }, 10000))
        << "the tooltip shows the title as written";
    EXPECT_EQ(tip->property("textFormat").toInt(), 0) << "plain text";
    // Drawn at least once: an image named by markup would have been asked for by now.
    QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(processEventsUntil([&] {
        window_->update();
        return frames.size() >= 2;
    }));
    EXPECT_FALSE(processEventsUntil([&] { return !named.log().isEmpty(); }, 1500)) << "a request reached the address";
}

TEST_F(BrowserPanelWindow, AClosedBrowserShowsOnlyItsMessageAndItsButtonOpensATab)
{
    panel()->closeBrowser();
    ASSERT_TRUE(processEventsUntil([&] { return visible(QStringLiteral("browserClosed")); }));
    EXPECT_FALSE(visible(QStringLiteral("browserBar")));
    EXPECT_FALSE(visible(QStringLiteral("browserTabs")));

    QQuickItem* button = findItem(item(QStringLiteral("browserClosed")), QStringLiteral("browserMessageButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Ouvrir le navigateur"));
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(waitForPage());
    EXPECT_FALSE(visible(QStringLiteral("browserClosed")));
    EXPECT_TRUE(visible(QStringLiteral("browserBar")));
}

TEST_F(BrowserPanelWindow, TheAddressFieldKeepsWhatIsTypedUntilSubmittedAndTheViewSizeAloneRebuildsNothing)
{
    QQuickItem* address = item(QStringLiteral("browserAddress"));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->property("text").toString(), browser_->state().url());
    address->forceActiveFocus();
    ASSERT_TRUE(processEventsUntil([&] { return address->hasActiveFocus(); }));
    address->setProperty("text", QStringLiteral("eglise en cours"));

    // The page moves elsewhere by itself while the operator types.
    const QString b = server_.origin() + QStringLiteral("/b");
    browser_->go(b);
    ASSERT_TRUE(processEventsUntil([&] { return browser_->state().url() == b; }, pageTimeoutMs));
    EXPECT_EQ(address->property("text").toString(), QStringLiteral("eglise en cours"));

    address->setProperty("text", server_.origin() + QStringLiteral("/a"));
    QMetaObject::invokeMethod(address, "accepted");
    ASSERT_TRUE(waitForPage());
    EXPECT_FALSE(address->hasActiveFocus()) << "submitting lets the focus go";
    EXPECT_EQ(address->property("text").toString(), server_.origin() + QStringLiteral("/a"));

    QSignalSpy rebuilt(panel(), &app::BrowserPanelModel::changed);
    browser_->setViewSize(QSizeF(640, 360));
    ASSERT_EQ(browser_->state().viewSize, QSizeF(640, 360));
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt.count(), 0);
}

} // namespace
} // namespace sorel::test
