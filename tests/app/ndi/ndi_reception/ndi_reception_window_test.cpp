// The real main window on a new data folder, in projection mode, without the runner's modules (so nothing is
// received and no source is this process's own): the "Réception NDI" section follows the stand-in runtime's
// sources, and the return window's remote switch sends every output onto the received feed and back.
#include "app/app/multi_window.h"
#include "core/app/router.h"
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/services/ndi/ndi_runtime.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/ndi_outputs.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

using namespace Qt::StringLiterals;

const QString studioSource = u"STUDIO (Sortie 1)"_s;

class NdiReceptionWindow : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        test::setNdiRuntimeFolders(test::ndiStandInFolder("v6").toUtf8().constData());
        standIn_.setSources({});
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window_->resize(1280, 800);
        test::audienceToTheFirstDisplay(*scope());
        projection_ = scope()->read(projectionControllerProvider());
        receive_ = scope()->read(ndiReceiveProvider());
        ASSERT_TRUE(projection_ && receive_);
    }
    void TearDown() override
    {
        if (projection_)
            projection_->stop();
        projection_.reset();
        receive_.reset();
        MainWindowTest::TearDown();
        test::setNdiRuntimeFolders(nullptr);
    }
    bool shownIn(QQuickWindow* window, const QString& name) const
    {
        const QQuickItem* found = window ? test::findItem(window->contentItem(), name) : nullptr;
        return found && found->isVisible();
    }
    // The detail line of a source's row.
    QString detail(const QString& source) const
    {
        QQuickItem* row = item(u"ndi-source:"_s + source);
        QQuickItem* line = row ? test::findItem(row, u"detail"_s) : nullptr;
        return line && line->isVisible() ? line->property("text").toString() : QString();
    }
    QColor detailColour(const QString& source) const
    {
        QQuickItem* line = test::findItem(item(u"ndi-source:"_s + source), u"detail"_s);
        return line ? line->property("color").value<QColor>() : QColor();
    }
    void waitForFrame(QQuickWindow* window)
    {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
    }

    test::NdiStandIn standIn_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<NdiReceiveController> receive_;
};

} // namespace

TEST_F(NdiReceptionWindow, TheSectionFollowsTheNetworkAndTheSwitchSendsTheOutputsOntoTheFeed)
{
    ASSERT_TRUE(standIn_.loaded());
    router()->go(Routes::settingsPage(u"projection"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndi-receive-enabled"_s); }));
    EXPECT_FALSE(shown(u"ndiNoSources"_s)) << "reception forbidden: the rest is hidden";

    click(u"ndi-receive-enabled"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndiNoSources"_s); }));
    EXPECT_TRUE(receive_->state().settings.enabled);
    EXPECT_FALSE(shown(u"ndiRuntimeMissing"_s));

    // A source appears on the network; a tap chooses it, a tap on the chosen row clears the choice.
    standIn_.setSources({"STUDIO (Sortie 1)"});
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndi-source:"_s + studioSource); }));
    EXPECT_TRUE(shown(u"ndiClickHint"_s));
    click(u"ndi-source:"_s + studioSource);
    ASSERT_TRUE(test::processEventsUntil([&] { return receive_->state().settings.source == studioSource; }));
    // Without the runner's exports the status stays off.
    EXPECT_TRUE(test::processEventsUntil([&] { return detail(studioSource) == u"Arrêtée"_s; }));
    EXPECT_FALSE(shown(u"ndiClickHint"_s));
    click(u"ndi-source:"_s + studioSource);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndiClickHint"_s); }));
    EXPECT_FALSE(receive_->state().settings.source);
    click(u"ndi-source:"_s + studioSource);
    ASSERT_TRUE(test::processEventsUntil([&] { return receive_->state().settings.source == studioSource; }));

    // The chosen source leaves the network: it stays alone, in red, and the list is not called empty.
    standIn_.setSources({});
    ASSERT_TRUE(test::processEventsUntil([&] { return detail(studioSource) == u"Introuvable sur le réseau"_s; }));
    EXPECT_EQ(detailColour(studioSource), QColor(0xE5, 0x48, 0x4D));
    EXPECT_FALSE(shown(u"ndiNoSources"_s));
    waitForFrame(window_);
    shoot(window_, "reception-ndi.png");

    // Live: the switch stands in the return window's header, on this machine.
    standIn_.setSources({"STUDIO (Sortie 1)"});
    test::projectVerse(*projection_, qRgb(0x20, 0x30, 0x80));
    ASSERT_TRUE(test::processEventsUntil([&] { return shownOutputWindow() && shownOutputWindow()->isExposed(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"remote-switch"_s); }));
    EXPECT_TRUE(shown(u"returnScreen"_s));
    EXPECT_EQ(test::findItem(item(u"remote-switch"_s), u"remoteSource"_s)->property("label").toString(), u"STUDIO"_s);
    EXPECT_FALSE(item(u"remote-switch"_s)->property("checked").toBool());

    // One click: every output and the preview show the received feed instead of the verse.
    click(u"remote-switch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return receive_->state().active(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shownIn(shownOutputWindow(), u"ndiRemoteView"_s); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndiRemoteView"_s) && !shown(u"returnScreen"_s); }));
    EXPECT_TRUE(item(u"remote-switch"_s)->property("checked").toBool());
    waitForFrame(window_);
    shoot(window_, "retour-source-ndi.png");

    // Back to this machine.
    click(u"remote-switch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !receive_->state().active(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return !shownIn(shownOutputWindow(), u"ndiRemoteView"_s); }));
    EXPECT_TRUE(test::processEventsUntil([&] { return shown(u"returnScreen"_s); }));

    // Reception forbidden: no switch at all.
    receive_->setEnabled(false);
    EXPECT_TRUE(test::processEventsUntil([&] { return !shown(u"remote-switch"_s); }));
}

TEST_F(NdiReceptionWindow, WithoutAnNdiRuntimeTheSectionSaysSoInRed)
{
    test::setNdiRuntimeFolders("/nonexistent");
    router()->go(Routes::settingsPage(u"projection"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndi-receive-enabled"_s); }));
    click(u"ndi-receive-enabled"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndiRuntimeMissing"_s); }));
    QQuickItem* missing = item(u"ndiRuntimeMissing"_s);
    EXPECT_EQ(missing->property("color").value<QColor>(), QColor(0xE5, 0x48, 0x4D));
    // The one text of a missing runtime, which sends Linux users to the SDK.
    EXPECT_EQ(missing->property("text").toString(), ndiRuntimeMissingText());
    EXPECT_TRUE(ndiRuntimeMissingText().contains(u"sous Linux, il vient avec le SDK NDI (https://ndi.video/for-developers/ndi-sdk/)"_s));
    EXPECT_FALSE(shown(u"ndiNoSources"_s));
}
