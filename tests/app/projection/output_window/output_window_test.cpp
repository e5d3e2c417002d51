/*
 * Drives output windows as the main window does and checks their replies, placement and reports.
 * The fixture adopts a main window; create() opens an output that is given the main window's id,
 * call() sends it one method and waits for the answer, and received collects what travels the
 * other way. Windows keep their state between calls (payload, known scores, visibility), so the
 * order of calls matters within a test. Placement and reports arrive through the event loop, so
 * the tests wait for them, and they also wait before concluding that nothing came.
 */
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "core/services/ndi/ndi_runtime.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

// The main window's side: an adopted window that records what the outputs tell it.
class OutputWindowTest : public testing::Test {
protected:
    // The main side must be open before create() is used, because its id goes into each output's
    // arguments.
    void SetUp() override
    {
        MultiWindow::instance().setEntryPoint({});
        ASSERT_TRUE(mainSide_.open());
        main = mainSide_.controller;
        // Records the calls in order of arrival and answers each with a null value. It never
        // suspends, so the captured fixture is only used while the call is being delivered.
        main->setMethodHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            received.append({method, arguments});
            co_return QVariant();
        });
    }
    void TearDown() override
    {
        mainSide_.close();
    }

    // The type goes into the JSON text as it is, so it must not contain quotes or backslashes.
    WindowController* create(const QString& type)
    {
        const QString argument = QStringLiteral(R"({"type":"%1","main":"%2"})").arg(type, main->id());
        WindowController* output = MultiWindow::instance().createWindow(argument);
        EXPECT_TRUE(output->window());
        return output;
    }
    // Turns the asynchronous call into a blocking one: the reply is returned, and a call that
    // fails on the channel throws ChannelError out of here.
    QVariant call(WindowController* output, const QString& method, const QVariant& arguments = {})
    {
        return test::await(main->invokeMethod(output->id(), method, arguments));
    }
    // The app object is searched for below the window's QML engine; the result is null if there is
    // none, hence the ASSERT in the tests that use it.
    static ProjectorApp* appOf(WindowController* output) { return output->engine()->findChild<ProjectorApp*>(); }
    // Both conditions are needed, as a hidden window can already have the right geometry.
    static bool placedAt(QQuickWindow* window, const QRect& rect)
    {
        return window->isVisible() && window->geometry() == rect;
    }

    test::AdoptedMainWindow mainSide_;
    // Points to the controller held by mainSide_ and is set in SetUp, so it must not be used once
    // TearDown has closed that side.
    WindowController* main = nullptr;
    // Pairs of method name and arguments, sent by the outputs to the main window.
    QList<std::pair<QString, QVariant>> received;
};

// Left, top, width and height, the form the "bounds" argument takes on the channel.
const QVariantList someBounds{40, 30, 320, 180};

// Checks two results that fall back separately: the kind becomes projection for anything unknown
// or unreadable, while the main window's id is kept only if the type is "projection", null or
// absent.
TEST(OutputWindowArguments, KindAndMainWindow)
{
    struct Case {
        const char* argument;
        OutputWindowKind kind;
        std::optional<QString> main;
    };
    const Case cases[] = {
        {R"({"type":"projection","main":"0"})", OutputWindowKind::projection, QStringLiteral("0")},
        {R"({"main":"3"})", OutputWindowKind::projection, QStringLiteral("3")},
        {R"({"type":null,"main":"3"})", OutputWindowKind::projection, QStringLiteral("3")},
        {R"({"type":"ndi","main":"0"})", OutputWindowKind::ndi, std::nullopt},
        {R"({"type":"identify","main":"0"})", OutputWindowKind::identify, std::nullopt},
        // Another type is a projection window that reports to no one.
        {R"({"type":"scène","main":"0"})", OutputWindowKind::projection, std::nullopt},
        {"pas du JSON", OutputWindowKind::projection, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto parsed = OutputWindowArguments::parse(QString::fromUtf8(c.argument));
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.mainWindowId, c.main);
    }
}

// Runs one table of calls against three windows, one per kind. Methods that mean nothing to a kind
// still answer true, as "identify" does in an NDI window and even the unknown "inconnue" in a
// projection window.
TEST_F(OutputWindowTest, EveryMethodAnswersInEveryWindowKind)
{
    enum class Reply { version, yes, null, scoreMissing, error, ndiError, runtimeMissing };
    // A score is known by its id and revision together: after revision 3 was received with its
    // document, a beat for revision 4 is missing again.
    const QVariantMap score{{"id", "partition"}, {"rev", 3}};
    QVariantMap scoreWithDoc = score;
    scoreWithDoc.insert("doc", QVariantMap{{"title", "Gloire"}});
    const QVariantMap ndiFormat{{"name", "Salle"}, {"width", 1920}, {"height", 1080}, {"rateN", 30}, {"rateD", 1}};
    // Copies the valid format and replaces one key, so each refused row has a single wrong value;
    // withNdi("width", 0) still has a height of 1080 and a rate of 30/1.
    const auto withNdi = [&](const char* key, const QVariant& value) {
        QVariantMap format = ndiFormat;
        format[key] = value;
        return QVariantMap{{"ndi", format}};
    };
    struct Case {
        const char* kind;
        const char* method;
        QVariant arguments;
        Reply reply;
    };
    // The rows run from top to bottom and depend on one another. The same score update is first
    // refused, then accepted once the row with the document has run. What one window learned does
    // not help another: the identify and NDI windows still answer score-missing after the
    // projection window has the document.
    const QList<Case> cases = {
        {"projection", "ping", {}, Reply::version},
        {"projection", "show", QVariantMap{{"test", true}}, Reply::error},
        {"projection", "show", QVariantMap{{"bounds", QVariantList{0, 0, 320}}}, Reply::error},
        {"projection", "show", QVariantMap{{"bounds", someBounds}}, Reply::yes},
        {"projection", "ping", {}, Reply::version},
        {"projection", "update", QVariantMap{{"test", "oui"}}, Reply::error},
        // A score without its document is missing until the window received that document once.
        {"projection", "update", QVariantMap{{"frame", QVariantMap{{"score", score}}}}, Reply::scoreMissing},
        {"projection", "score-beat", QVariantMap{{"id", "partition"}, {"rev", 3}}, Reply::scoreMissing},
        {"projection", "update", QVariantMap{{"frame", QVariantMap{{"score", scoreWithDoc}}}}, Reply::yes},
        {"projection", "update", QVariantMap{{"frame", QVariantMap{{"score", score}}}}, Reply::yes},
        {"projection", "score-beat", QVariantMap{{"id", "partition"}, {"rev", 3}, {"beat", QVariantList{0, 1, 2}}}, Reply::yes},
        {"projection", "score-beat", QVariantMap{{"id", "partition"}, {"rev", 4}, {"beat", QVariantList{0, 1, 2}}}, Reply::scoreMissing},
        {"projection", "audio-clock", QVariantMap{{"audio", QVariantMap{{"path", "a.mp3"}}}}, Reply::yes},
        {"projection", "web-event", QVariantMap{{"type", "scroll"}}, Reply::yes},
        {"projection", "preload", QVariantMap{{"test", true}}, Reply::yes},
        {"projection", "ndi-start", QVariantMap{{"ndi", ndiFormat}}, Reply::yes},
        {"projection", "ndi-stop", {}, Reply::yes},
        {"projection", "identify", QVariantMap{{"bounds", someBounds}, {"number", 2}}, Reply::yes},
        {"projection", "hide", {}, Reply::yes},
        {"projection", "inconnue", {}, Reply::yes},
        {"identify", "ping", {}, Reply::version},
        {"identify", "identify", QVariantMap{{"number", 2}}, Reply::error},
        {"identify", "identify", QVariantMap{{"bounds", someBounds}, {"number", "deux"}}, Reply::error},
        {"identify", "identify", QVariantMap{{"bounds", someBounds}, {"number", 2}}, Reply::yes},
        {"identify", "score-beat", QVariantMap{{"id", "partition"}, {"rev", 3}}, Reply::scoreMissing},
        {"identify", "hide", {}, Reply::yes},
        {"ndi", "ping", {}, Reply::version},
        {"ndi", "show", QVariantMap{{"bounds", someBounds}}, Reply::yes},
        {"ndi", "identify", {}, Reply::yes},
        {"ndi", "hide", {}, Reply::yes},
        {"ndi", "ndi-start", QVariantMap{{"ndi", ndiFormat}}, Reply::runtimeMissing},
        {"ndi", "ndi-start", withNdi("width", 0), Reply::ndiError},
        {"ndi", "ndi-start", withNdi("height", 100000), Reply::ndiError},
        {"ndi", "ndi-start", withNdi("rateD", 0), Reply::ndiError},
        {"ndi", "ndi-start", withNdi("rateN", 100000), Reply::ndiError},
        {"ndi", "ndi-start", withNdi("rateN", "trente"), Reply::ndiError},
        {"ndi", "ndi-start", withNdi("name", 5), Reply::ndiError},
        {"ndi", "update", QVariantMap{{"test", true}}, Reply::yes},
        {"ndi", "update", QVariantMap{{"frame", QVariantMap{{"score", score}}}}, Reply::scoreMissing},
        {"ndi", "update", QVariantMap{{"frame", QVariantMap{{"score", scoreWithDoc}}}}, Reply::yes},
        {"ndi", "score-beat", QVariantMap{{"id", "partition"}, {"rev", 3}}, Reply::yes},
        {"ndi", "score-beat", QVariantMap{{"id", "autre"}, {"rev", 3}}, Reply::scoreMissing},
        {"ndi", "audio-clock", QVariantMap{{"audio", QVariantMap()}}, Reply::yes},
        {"ndi", "web-event", QVariantMap{{"type", "scroll"}}, Reply::yes},
        {"ndi", "ndi-stop", {}, Reply::yes},
        {"ndi", "ping", {}, Reply::version},
    };
    // The windows are created once and shared by all the rows, which is what lets a later row see
    // the effect of an earlier one.
    std::map<QString, WindowController*> windows;
    for (const char* kind : {"projection", "identify", "ndi"})
        windows[kind] = create(kind);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.method);
        const QVariant answer = call(windows[c.kind], c.method, c.arguments);
        // The text is only looked at for the error replies; a number or a boolean would convert to
        // a string as well.
        const QString text = answer.toString();
        switch (c.reply) {
        case Reply::version:
            // The type is checked apart from the value because QVariant converts: the string "7"
            // would also give 7.
            EXPECT_EQ(answer.typeId(), QMetaType::Int);
            EXPECT_EQ(answer.toInt(), 7);
            break;
        case Reply::yes:
            // Without the type check an error would pass as a yes, since QVariant turns a string
            // such as "error: ..." into true.
            EXPECT_EQ(answer.typeId(), QMetaType::Bool);
            EXPECT_TRUE(answer.toBool());
            break;
        case Reply::null:
            EXPECT_TRUE(answer.isNull());
            break;
        case Reply::scoreMissing:
            // This reply is compared whole, without the "error:" prefix, so a sender can tell it
            // from a real failure.
            EXPECT_EQ(answer, QVariant(QStringLiteral("score-missing")));
            break;
        case Reply::error:
            // The prefix is 6 characters long, so a size above 6 means that a reason follows it.
            EXPECT_TRUE(text.startsWith("error:") && text.size() > 6) << text.toStdString();
            break;
        case Reply::ndiError:
            // The missing runtime text starts with the same prefix, so it has to be excluded by
            // name. This shows that a bad format is reported as such even where no runtime can be
            // loaded.
            EXPECT_TRUE(text.startsWith("NDI : ") && text.size() > 6 && text != NdiApp::runtimeMissingText())
                << text.toStdString();
            break;
        case Reply::runtimeMissing:
            // The row with a valid format gets this far only on a machine where no NDI runtime is
            // found.
            EXPECT_EQ(text, NdiApp::runtimeMissingText());
            EXPECT_EQ(text, QStringLiteral("NDI : ") + ndiRuntimeMissingText());
            break;
        }
    }
    // Arguments that are neither a map nor null fail the call itself, in every kind.
    for (const auto& [kind, window] : windows) {
        SCOPED_TRACE(kind.toStdString());
        // A list cannot be read as named arguments, so the failure comes back as an exception and
        // not as an "error:" reply.
        EXPECT_THROW(call(window, "update", QVariantList{1, 2}), ChannelError);
    }
    // A projection window never reports a hide asked by the main window.
    EXPECT_TRUE(received.isEmpty());
}

// Follows one window through a failed show, a late preload, an update and a hide, looking at the
// app's payload after each.
TEST_F(OutputWindowTest, PayloadErrorsKeepWhatWasApplied)
{
    WindowController* output = create("projection");
    ProjectorApp* app = appOf(output);
    ASSERT_TRUE(app);
    const int before = app->revision();
    const QVariantMap screen{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "color"}};
    // There are no bounds, so placement fails, but the payload is applied first and the revision
    // goes up by exactly one.
    const QString reply = call(output, "show", QVariantMap{{"test", true}, {"screen", screen}}).toString();
    EXPECT_TRUE(reply.startsWith("error:")) << reply.toStdString();
    EXPECT_TRUE(app->payload().test);
    EXPECT_EQ(app->payload().screen.name, "Salle");
    EXPECT_EQ(app->revision(), before + 1);
    EXPECT_FALSE(output->window()->isVisible()) << "a failed placement leaves the window where it was";

    // "preload" only counts before the first successful show.
    EXPECT_TRUE(call(output, "preload", QVariantMap{{"identify", true}}).toBool());
    // The show that answered an error already ends the preload phase. The reply is true all the
    // same, so only the payload reveals that the preload was ignored.
    EXPECT_FALSE(app->payload().identify) << "a \"show\" was already received";

    // "hide" releases the web page and the received feed.
    EXPECT_TRUE(call(output, "update", QVariantMap{{"web", QVariantMap{{"url", "https://exemple.fr"}}}, {"remote", true}}).toBool());
    auto* loader = output->window()->findChild<QObject*>("outputLoader");
    ASSERT_TRUE(loader);
    // The view is active although the window was never placed, so the change to false below can
    // only come from the hide.
    EXPECT_TRUE(loader->property("active").toBool());
    EXPECT_TRUE(call(output, "hide").toBool());
    EXPECT_TRUE(app->isHidden());
    EXPECT_FALSE(loader->property("active").toBool()) << "a hidden output releases its view";
    EXPECT_FALSE(app->payload().web);
    EXPECT_FALSE(app->payload().remote);
}

// Unlike a show, a preload fills the payload without raising the revision, which stays at 0.
TEST_F(OutputWindowTest, PreloadBeforeTheFirstShow)
{
    WindowController* output = create("projection");
    ProjectorApp* app = appOf(output);
    ASSERT_TRUE(app);
    EXPECT_TRUE(call(output, "preload", QVariantMap{{"test", true}}).toBool());
    EXPECT_TRUE(app->payload().test);
    EXPECT_EQ(app->revision(), 0);
}

// Placement goes on after the reply, so a hide or a second show can arrive while steps of the
// first are pending; the last call must win.
TEST_F(OutputWindowTest, HideThenShowElsewhereEndsAtTheSecondRectangle)
{
    WindowController* output = create("projection");
    QQuickWindow* window = output->window();
    // The colour needs qint64 because 0xFF2040C0 does not fit in a signed 32-bit int. Its last
    // three bytes are the 20, 40, C0 expected from the grabbed pixel.
    const QVariantMap screen{{"id", "salle"}, {"name", "Salle"}, {"backdrop", "color"}, {"screenColor", qint64(0xFF2040C0)}};

    EXPECT_TRUE(call(output, "show", QVariantMap{{"bounds", QVariantList{100, 50, 640, 360}}, {"screen", screen}}).toBool());
    EXPECT_TRUE(test::processEventsUntil([&] { return placedAt(window, QRect(100, 50, 640, 360)); }))
        << window->isVisible() << " " << window->geometry().x() << "," << window->geometry().y() << " "
        << window->geometry().width() << "x" << window->geometry().height();
    // The window has to be exposed before the grab, so that there is a drawn frame to compare.
    EXPECT_TRUE(test::processEventsUntil([&] { return window->isExposed(); }));
    const QImage shown = window->grabWindow();
    EXPECT_EQ(QColor(shown.pixel(20, 20)).rgb(), qRgb(0x20, 0x40, 0xC0)) << "the output view draws the payload";

    // No step of the first placement may show the window again after the hide.
    EXPECT_TRUE(call(output, "show", QVariantMap{{"bounds", QVariantList{0, 0, 320, 180}}, {"screen", screen}}).toBool());
    EXPECT_TRUE(call(output, "hide").toBool());
    // Here running out of time is the success: the wait returns false only if the window stayed
    // hidden for the whole period.
    EXPECT_FALSE(test::processEventsUntil([&] { return window->isVisible(); }, 1200));

    EXPECT_TRUE(call(output, "show", QVariantMap{{"bounds", QVariantList{200, 100, 800, 450}}, {"screen", screen}}).toBool());
    EXPECT_TRUE(test::processEventsUntil([&] { return placedAt(window, QRect(200, 100, 800, 450)); }));
    // Once every re-check has run it is still there.
    test::processEventsUntil([] { return false; }, 1200);
    EXPECT_TRUE(placedAt(window, QRect(200, 100, 800, 450))) << window->geometry().x() << "," << window->geometry().width();
    // A show also clears the hidden mark left by the earlier hide.
    EXPECT_FALSE(appOf(output)->isHidden());
    EXPECT_TRUE(received.isEmpty());
}

// Escape and the close button both hide a projection window and tell the main window once it is
// hidden; an identify window hides without a word.
TEST_F(OutputWindowTest, EscapeAndCloseReportTheProjectionWindowOnly)
{
    WindowController* projection = create("projection");
    EXPECT_TRUE(call(projection, "show", QVariantMap{{"bounds", someBounds}}).toBool());
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->window()->isVisible(); }));
    QTest::keyClick(projection->window(), Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !received.isEmpty(); }));
    EXPECT_FALSE(projection->window()->isVisible());
    EXPECT_EQ(received.first().first, "output-closed");
    // The id lets the main window know which of its outputs was closed.
    EXPECT_EQ(received.first().second.toMap(), (QVariantMap{{"window", projection->id()}}));

    // The close button does the same and leaves the window to be shown again.
    received.clear();
    EXPECT_TRUE(call(projection, "show", QVariantMap{{"bounds", someBounds}}).toBool());
    ASSERT_TRUE(test::processEventsUntil([&] { return projection->window()->isVisible(); }));
    // close() must only hide: the ping further down still gets its answer from the same window.
    projection->window()->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return !received.isEmpty(); }));
    EXPECT_FALSE(projection->window()->isVisible());
    EXPECT_EQ(received.first().second.toMap().value("window"), projection->id());
    EXPECT_EQ(call(projection, "ping").toInt(), 7);

    // An identify window only hides.
    received.clear();
    WindowController* identify = create("identify");
    EXPECT_TRUE(call(identify, "identify", QVariantMap{{"bounds", someBounds}, {"number", 3}}).toBool());
    ASSERT_TRUE(test::processEventsUntil([&] { return placedAt(identify->window(), QRect(40, 30, 320, 180)); }));
    auto* number = identify->window()->findChild<QQuickItem*>("identifyNumber");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->property("text").toString(), "3");
    QTest::keyClick(identify->window(), Qt::Key_Escape);
    // Checked without waiting, as the key is handled before keyClick returns.
    EXPECT_FALSE(identify->window()->isVisible());
    // Gives a wrongly sent report time to arrive; checking the list at once could miss it.
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(received.isEmpty());
}

// No hide is sent here, so the window has to go by its own timer within the wait, again without a
// report to the main window.
TEST_F(OutputWindowTest, IdentifyWindowHidesItselfAfterItsDelay)
{
    WindowController* identify = create("identify");
    EXPECT_TRUE(call(identify, "identify", QVariantMap{{"bounds", someBounds}, {"number", 1}}).toBool());
    ASSERT_TRUE(test::processEventsUntil([&] { return identify->window()->isVisible(); }));
    EXPECT_TRUE(test::processEventsUntil([&] { return !identify->window()->isVisible(); }, 6000));
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
