// NDI output windows with the stand-in runtime: the session's lifecycle through the protocol, and a verse
// projected from the projection controller reaching the frames the NDI source received.
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/services/projection/projector_windows.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/projection/output_synchronizer.h"
#include "tests/support/ndi_outputs.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

// Builds the "ndi" argument of an "ndi-start" call, by default 320 × 180 at 30/1 frames a second.
// Height and rate denominator are fixed; varying the width and the numerator is enough for the
// restart and the invalid formats tested below.
QVariantMap ndiFormat(const QString& name, QVariant width = 320, QVariant rateN = 30)
{
    return {{"name", name}, {"width", width}, {"height", 180}, {"rateN", rateN}, {"rateD", 1}};
}

class NdiWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::setNdiRuntimeFolders(test::ndiStandInFolder("v6").toUtf8().constData());
        ASSERT_TRUE(standIn.loaded());
        // The MultiWindow instance is shared by the whole process, so the test starts from no
        // custom entry point, whatever was set before.
        MultiWindow::instance().setEntryPoint({});
        ASSERT_TRUE(mainSide_.open());
        main = mainSide_.controller;
    }
    void TearDown() override
    {
        mainSide_.close();
        test::setNdiRuntimeFolders(nullptr);
    }

    WindowController* create()
    {
        WindowController* output = MultiWindow::instance().createWindow(QStringLiteral(R"({"type":"ndi"})"));
        // Not an ASSERT, which needs a function returning void: on failure the test goes on with a
        // controller that has no window.
        EXPECT_TRUE(output->window());
        return output;
    }
    // Sends the call from the main window and waits for the reply. "ndi-start" answers null on
    // success and a message for the user on failure, so a refused start comes back as a value, not
    // as an exception.
    QVariant call(WindowController* output, const QString& method, const QVariantMap& arguments = {})
    {
        return test::await(main->invokeMethod(output->id(), method, arguments));
    }
    static NdiApp* appOf(WindowController* output) { return output->engine()->findChild<NdiApp*>(); }

    test::NdiStandIn standIn;
    test::AdoptedMainWindow mainSide_;
    // Borrowed from mainSide_, which has to stay open while this is used.
    WindowController* main = nullptr;
};

} // namespace

TEST_F(NdiWindowTest, StartKeepsRestartsAndStopsTheSession)
{
    WindowController* output = create();
    NdiApp* app = appOf(output);
    ASSERT_TRUE(app);
    const QString name = QStringLiteral("Salle (fenêtre)");

    EXPECT_TRUE(call(output, "ndi-start", {{"ndi", ndiFormat(name)}, {"test", true}}).isNull());
    // Kept to compare addresses later: the same pointer after a second start means the session was
    // not rebuilt.
    NdiOutputSession* first = app->session();
    ASSERT_TRUE(first);
    EXPECT_TRUE(standIn.published(name));
    EXPECT_TRUE(app->payload().test);

    // The same format keeps the session and applies the payload; another rate makes a new source.
    EXPECT_TRUE(call(output, "ndi-start", {{"ndi", ndiFormat(name)}, {"test", false}}).isNull());
    EXPECT_EQ(app->session(), first);
    EXPECT_FALSE(app->payload().test);
    const int destroyed = standIn.destroyed();
    EXPECT_TRUE(call(output, "ndi-start", {{"ndi", ndiFormat(name, 320, 25)}}).isNull());
    EXPECT_EQ(standIn.destroyed(), destroyed + 1);
    ASSERT_TRUE(app->session());
    // The new rate is in force: 25/1 frames a second gives 1,000,000 / 25 = 40,000 microseconds
    // between ticks, where 30/1 would give 33,333.
    EXPECT_EQ(app->session()->interval().count(), 40000);

    // A second window cannot publish the same name.
    WindowController* other = create();
    // The first window still publishes this name, so the second start is refused with a message
    // and leaves its window without a session.
    EXPECT_EQ(call(other, "ndi-start", {{"ndi", ndiFormat(name)}}).toString(),
        QStringLiteral("NDI : impossible de créer la source « Salle (fenêtre) » : ce nom est peut-être déjà utilisé "
                       "(une autre fenêtre de La Sorel ouverte ?). Fermez-la ou changez le nom du flux."));
    EXPECT_FALSE(appOf(other)->session());

    // A broken format ends the running session and is answered without a new one.
    for (const QVariantMap& bad : {ndiFormat(name, 320, 0), ndiFormat(name, 0), ndiFormat(name, 100000)}) {
        const QString reply = call(output, "ndi-start", {{"ndi", bad}}).toString();
        EXPECT_TRUE(reply.startsWith(QStringLiteral("NDI : format invalide"))) << reply.toStdString();
        // Only the first pass, with a zero rate, finds a session to end; the zero and the
        // oversized width then start from none and must not create one.
        EXPECT_FALSE(app->session());
        EXPECT_FALSE(standIn.published(name));
    }

    // A valid format is accepted again after the refusals, which also gives "ndi-stop" a running
    // session to end.
    EXPECT_TRUE(call(output, "ndi-start", {{"ndi", ndiFormat(name)}}).isNull());
    EXPECT_TRUE(call(output, "ndi-stop").toBool());
    EXPECT_FALSE(app->session());
    EXPECT_TRUE(app->sessionKey().isEmpty());
    EXPECT_FALSE(standIn.published(name));
}

TEST_F(NdiWindowTest, VerseProjectedFromTheControllerReachesTheReceivedFrames)
{
    auto windows = std::make_shared<ProjectorWindows>(main);
    ScreensController screens(nullptr, QString());
    const OutputScreen ndiOutput = test::addNdiOutput(screens, QStringLiteral("Salle (verset)"), 640, 360);
    // Connected before anything is projected, because a session captures no frames while its
    // source has no receiver.
    standIn.setConnections(ndiOutput.ndiName, 1);

    OutputSynchronizer sync(windows, &screens, {});
    ProjectionSettings settings;
    settings.shadow = false;
    ProjectionController controller(settings, sync, [] { return true; }, &screens);
    // The two need each other: the controller takes the synchronizer when it is built, and the
    // synchronizer learns of the controller only here, so this comes before projecting.
    sync.attach(&controller);
    // A dark blue (32, 48, 128), well apart from the bright text that the checks look for.
    const QRgb background = qRgb(0x20, 0x30, 0x80);
    test::projectVerse(controller, background);

    // A received frame with the verse: bright text over the background colour.
    const QImage received = standIn.waitForPicture(ndiOutput.ndiName,
        [&](const QImage& picture) { return picture.width() == 640 && test::showsVerse(picture, background); });
    // A null image means that no frame of the right width showing the verse arrived; the
    // controller's own error is printed to help find out why.
    ASSERT_FALSE(received.isNull()) << controller.state().error.value_or(QString()).toStdString();
    received.save(QStringLiteral(SOREL_BINARY_DIR "/ndi_output_verse.png"));
    EXPECT_EQ(standIn.lastFrame(ndiOutput.ndiName)->record.fourCC, ndi::fourCCRgbx);
    // The text lies in the middle band of the picture, not in its margins.
    EXPECT_GT(test::brightShare(received, QRect(32, 60, 576, 240)), 0.01);
    // The band above leaves 32 pixels at each side and 60 above and below in the 640 × 360
    // picture. Here the top 12 rows must hold nothing bright at all, so text that spills upwards
    // fails.
    EXPECT_EQ(test::brightShare(received, QRect(0, 0, 640, 12)), 0);

    // Stopped while the synchronizer, screens and windows still exist; as locals they are
    // destroyed in reverse order, after the controller.
    controller.stop();
}
