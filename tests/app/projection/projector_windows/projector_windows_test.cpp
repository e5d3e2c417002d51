/*
 * Checks how ProjectorWindows creates, pings, feeds, hides and hands over output windows, mostly
 * with small scripted QML windows in place of the real ones. The entry point of MultiWindow builds
 * each of them through scriptedWindow, which takes the next Behaviour off a shared queue and
 * installs answer as the method handler. That handler records each method under the window's id,
 * and the tests read this record for order and counts. A behaviour must be queued before the call
 * that creates its window. The last test clears the entry point and drives the output window
 * application through a ProjectionController and an OutputSynchronizer.
 */
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/services/projection/projector_windows.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/projection/output_synchronizer.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <QCoro/QCoroTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

using namespace sorel;
using namespace sorel::app;
using namespace std::chrono_literals;

namespace {

// How the next test window answers.
struct Behaviour {
    // A window that must stay unready needs at least as many entries here as it gets pings,
    // because a list that has run out makes it ready.
    std::vector<QVariant> pings; // answered in order, then 7
    bool hangOnHide = false;
    // Posted when the window first answers 7, that is before whatever waited for the window goes on.
    std::function<void()> whenReady;
};

// Taken from the front, one for each window created. An empty queue gives a default window, ready
// at its first ping.
std::deque<Behaviour> nextBehaviours;
// Reading an unknown id with operator[] adds an empty list, and last() needs a list that is not
// empty, so ask for it only once the window has received something.
std::map<QString, QStringList> received; // window id -> methods, in order

// The parameters are taken by value so that they live in the coroutine's frame: a suspended hide
// still has its id and behaviour after the handler has returned.
QCoro::Task<QVariant> answer(QString id, std::shared_ptr<Behaviour> behaviour, QString method)
{
    // Recorded before anything can suspend, so a call that hangs still counts as received.
    received[id].append(method);
    if (method == QLatin1String("ping")) {
        // With three nulls scripted, pings one to three take them off the list and the fourth
        // finds it empty and answers 7.
        if (!behaviour->pings.empty()) {
            const QVariant next = behaviour->pings.front();
            behaviour->pings.erase(behaviour->pings.begin());
            co_return next;
        }
        // The exchange empties the callback as it is posted, so later pings do not post it again.
        // Queued, it runs on a later turn of the event loop and not inside this answer.
        if (behaviour->whenReady)
            QMetaObject::invokeMethod(qApp, std::exchange(behaviour->whenReady, nullptr), Qt::QueuedConnection);
        co_return 7;
    }
    // An hour is far beyond the 800 ms given to hideAll, so a caller that waited for this answer
    // would visibly stall.
    if (method == QLatin1String("hide") && behaviour->hangOnHide)
        co_await QCoro::sleepFor(1h);
    // Any other method succeeds; show and send pass this on as Json(true), which the tests compare
    // with.
    co_return true;
}

// A window of our own in its own engine, answering the protocol as its behaviour says.
QQuickWindow* scriptedWindow(const EngineHost& host)
{
    QQmlComponent component(host.engine);
    component.setData("import QtQuick\nWindow { width: 100; height: 50 }", QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window)
        return nullptr;
    // With C++ ownership the QML engine's garbage collector leaves the window alone, and its end
    // is up to the C++ side.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // Shared with the handler, which outlives this function and uses up the scripted pings from
    // one call to the next.
    auto behaviour = std::make_shared<Behaviour>();
    if (!nextBehaviours.empty()) {
        *behaviour = nextBehaviours.front();
        nextBehaviours.pop_front();
    }
    const QString id = host.windowController->id();
    // Installed before the window is handed back, so the first ping already finds a handler.
    host.windowController->setMethodHandler(
        [id, behaviour](QString method, QVariant) { return answer(id, behaviour, std::move(method)); });
    return window;
}

// Gives each test a main window, an empty behaviour queue and an empty record. The entry point
// belongs to the MultiWindow singleton and would outlast the test, so TearDown clears it again.
class ProjectorWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        MultiWindow::instance().setEntryPoint(scriptedWindow);
        nextBehaviours.clear();
        received.clear();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // the controller without checking it.
        ASSERT_TRUE(mainSide_.open());
        main = mainSide_.controller;
    }
    void TearDown() override
    {
        mainSide_.close();
        MultiWindow::instance().setEntryPoint({});
    }

    // Windows other than the main one.
    static int outputWindowCount() { return int(MultiWindow::instance().windows().size()) - 1; }
    // The scripted handler ignores the arguments of a call, so an empty frame is enough here.
    static Json payload() { return Json{{"bounds", {0, 0, 320, 180}}, {"frame", Json::object()}}; }

    test::AdoptedMainWindow mainSide_;
    WindowController* main = nullptr;
};

const QString a = QStringLiteral("a");

} // namespace

// A null answer is retried, an answer other than 7 ends the tries at once as an outdated window,
// and a window that stays null is replaced once before WindowStateError is thrown. Neither failure
// may leave the output registered.
TEST_F(ProjectorWindowsTest, AWindowIsReadyWhenItAnswersSeven)
{
    struct Case {
        const char* name;
        std::vector<Behaviour> windows;
        bool outdated;
        int created;
        // Counted on the first window alone: three nulls and the 7 make 4, while an answer of 6
        // stops after 1.
        int pingsToFirst;
    };
    const std::vector<Case> cases = {
        {"null three times then 7", {{{QVariant(), QVariant(), QVariant()}}}, false, 1, 4},
        {"another version answers 6 and is not retried", {{{6}}}, true, 1, 1},
        {"a text is another version too", {{{QStringLiteral("7")}}}, true, 1, 1},
        // Never 7 within the tries: one more window is created before the failure is passed on.
        {"never ready",
         {{{QVariant(), QVariant(), QVariant(), QVariant()}}, {{QVariant(), QVariant(), QVariant(), QVariant()}}},
         false, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextBehaviours.assign(c.windows.begin(), c.windows.end());
        received.clear();
        // The checks below use the difference from this count. The main window holds index 0 of
        // the list, so with no output window before, the first one created is at index 1.
        const int before = outputWindowCount();
        ProjectorWindows windows(main, {4, 1ms, 100ms});
        bool outdated = false;
        std::optional<Json> shown;
        try {
            shown = test::await(windows.show(a, payload()));
        } catch (const OutdatedWindowError&) {
            outdated = true;
        } catch (const WindowStateError& error) {
            EXPECT_EQ(error.message(), "la fenêtre de sortie ne répond pas");
        }
        EXPECT_EQ(outdated, c.outdated);
        EXPECT_EQ(outputWindowCount() - before, c.created);
        const QString first = MultiWindow::instance().windows().at(before + 1).id;
        EXPECT_EQ(received[first].count("ping"), c.pingsToFirst);
        // Either exception leaves this empty, and the checks then require that the window was
        // never shown.
        if (shown) {
            EXPECT_EQ(*shown, Json(true));
            EXPECT_EQ(received[first].last(), "show");
            EXPECT_EQ(windows.windowOf(OutputWindowType::projection, a), first);
        } else {
            EXPECT_FALSE(received[first].contains("show"));
            EXPECT_FALSE(windows.windowOf(OutputWindowType::projection, a));
        }
        // Left over, these windows would be taken up by the next case.
        for (const WindowInfo& info : MultiWindow::instance().windows())
            if (info.id != main->id())
                MultiWindow::instance().window(info.id)->close();
    }
}

// The windows are closed through MultiWindow, behind the back of ProjectorWindows, which has to
// notice the loss at its next call: send answers false and forgets the window, show makes another.
TEST_F(ProjectorWindowsTest, AWindowDestroyedElsewhereIsRecreatedByTheNextShow)
{
    ProjectorWindows windows(main);
    // Sending never creates a window.
    EXPECT_EQ(test::await(windows.send(OutputWindowType::projection, a, QStringLiteral("update"), Json::object())),
              Json(false));
    EXPECT_EQ(outputWindowCount(), 0);

    EXPECT_EQ(test::await(windows.show(a, payload())), Json(true));
    const QString first = *windows.windowOf(OutputWindowType::projection, a);
    EXPECT_EQ(test::await(windows.send(OutputWindowType::projection, a, QStringLiteral("update"), Json::object())),
              Json(true));

    MultiWindow::instance().window(first)->close();
    EXPECT_EQ(test::await(windows.send(OutputWindowType::projection, a, QStringLiteral("update"), Json::object())),
              Json(false));
    EXPECT_FALSE(windows.windowOf(OutputWindowType::projection, a));

    EXPECT_EQ(test::await(windows.show(a, payload())), Json(true));
    const QString second = *windows.windowOf(OutputWindowType::projection, a);
    EXPECT_NE(second, first);
    // A new window is pinged before its show, even though the output had been shown before.
    EXPECT_EQ(received[second], QStringList({"ping", "show"}));

    // A window lost between two shows is replaced within the same show.
    MultiWindow::instance().window(second)->close();
    // No send came in between to discover the loss, so show has to find it by itself.
    EXPECT_EQ(test::await(windows.show(a, payload())), Json(true));
    EXPECT_NE(*windows.windowOf(OutputWindowType::projection, a), second);
}

TEST_F(ProjectorWindowsTest, CallsReachTheWindowInTheOrderTheyWereMadeThoughItBecameReadyBetweenThem)
{
    ProjectorWindows windows(main);
    // The operator's next slide comes the moment the new window is ready, before the show that waited for it went
    // on: the window must still take the show first, or it would end on the show's older frame.
    std::optional<QCoro::Task<Json>> updating;
    // The order of events: show creates the window and pings it, the answer posts whenReady and
    // returns 7, and the send made by whenReady then has to queue behind the waiting show.
    Behaviour window;
    window.whenReady = [&] {
        // QCoro tasks start at once, so emplace already makes the call; the task is kept in order
        // to await its result after the show.
        updating.emplace(windows.send(OutputWindowType::projection, a, QStringLiteral("update"), Json::object()));
    };
    nextBehaviours = {window};
    EXPECT_EQ(test::await(windows.show(a, payload())), Json(true));
    ASSERT_TRUE(updating);
    EXPECT_EQ(test::await(std::move(*updating)), Json(true));
    EXPECT_EQ(received[*windows.windowOf(OutputWindowType::projection, a)], QStringList({"ping", "show", "update"}));
}

TEST_F(ProjectorWindowsTest, HideAllDoesNotWaitForAWindowThatHangs)
{
    // The shows run one after the other, so the first output gets the default window and the
    // second the one that hangs. The NDI window finds the queue empty and is a default one too.
    nextBehaviours = {Behaviour{}, Behaviour{{}, true}};
    ProjectorWindows windows(main);
    test::await(windows.show(QStringLiteral("a"), payload()));
    test::await(windows.show(QStringLiteral("b"), payload()));
    EXPECT_EQ(test::await(windows.startNdi(QStringLiteral("n"), Json{{"name", "Salle"}}, Json::object())),
              Json(true));
    const QString hanging = *windows.windowOf(OutputWindowType::projection, QStringLiteral("b"));

    test::await(windows.hideAll(800ms));
    EXPECT_EQ(received[*windows.windowOf(OutputWindowType::projection, a)].last(), "hide");
    EXPECT_EQ(received[hanging].last(), "hide");
    EXPECT_EQ(received[*windows.windowOf(OutputWindowType::ndi, QStringLiteral("n"))].last(), "ndi-stop");
}

TEST_F(ProjectorWindowsTest, HideAllReachesEveryWindowWhenOneIsGone)
{
    ProjectorWindows windows(main);
    QStringList ids;
    for (const QString& output : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        test::await(windows.show(output, payload()));
        // Kept now, because the id of a closed window can no longer be asked for once it is
        // forgotten.
        ids.append(*windows.windowOf(OutputWindowType::projection, output));
    }
    MultiWindow::instance().window(ids[0])->close();

    test::await(windows.hideAll(800ms));
    EXPECT_EQ(received[ids[1]].last(), "hide");
    EXPECT_EQ(received[ids[2]].last(), "hide");
    EXPECT_FALSE(windows.windowOf(OutputWindowType::projection, a)) << "the gone window is forgotten";
}

TEST_F(ProjectorWindowsTest, OnlyAProjectionWindowClosedByTheUserIsReported)
{
    ProjectorWindows windows(main);
    QStringList closed;
    windows.setOnClosed([&closed](const QString& outputId) { closed.append(outputId); });
    test::await(windows.show(a, payload()));
    test::await(windows.startNdi(QStringLiteral("n"), Json{{"name", "Salle"}}, Json::object()));
    const QString projection = *windows.windowOf(OutputWindowType::projection, a);
    const QString ndi = *windows.windowOf(OutputWindowType::ndi, QStringLiteral("n"));

    // Each report comes from the projection window and is answered true; only the window named in
    // the arguments decides whether the callback runs.
    const auto report = [&](const QVariant& arguments) {
        WindowController* from = MultiWindow::instance().window(projection);
        EXPECT_EQ(test::await(from->invokeMethod(main->id(), QStringLiteral("output-closed"), arguments)),
                  QVariant(true));
        // The condition never holds, so this simply runs the event loop until the limit of 50,
        // giving a late callback time to arrive.
        test::processEventsUntil([] { return false; }, 50);
    };
    report(QVariantMap{{"window", ndi}});
    report(QVariant());
    EXPECT_TRUE(closed.isEmpty());
    report(QVariantMap{{"window", projection}});
    EXPECT_EQ(closed, QStringList({"a"}));
}

TEST_F(ProjectorWindowsTest, IdentificationWindowsAreMadeOncePerDisplay)
{
    ProjectorWindows windows(main);
    const std::vector<OutputDisplay> displays{{QStringLiteral("DP-0"), QRectF(0, 0, 1920, 1080), true, 1},
                                              {QStringLiteral("HDMI-1"), QRectF(1920, 0, 1280, 720), false, 2}};
    windows.identify(displays);
    // The call to identify is not awaited, so the test watches the record, adding up the calls
    // over all windows.
    ASSERT_TRUE(test::processEventsUntil([] {
        int identified = 0;
        for (const auto& [id, methods] : received)
            identified += int(methods.count("identify"));
        return identified == 2;
    }));
    EXPECT_EQ(outputWindowCount(), 2);
    windows.identify(displays);
    ASSERT_TRUE(test::processEventsUntil([] {
        int identified = 0;
        for (const auto& [id, methods] : received)
            identified += int(methods.count("identify"));
        // The record still holds the first round: two calls then and two now make 4, while the
        // window count stays at 2.
        return identified == 4;
    }));
    EXPECT_EQ(outputWindowCount(), 2);
}

// A profile switch replaces the object while its windows live on: the new one takes them up, and what the
// former profile showed leaves the screens.
TEST_F(ProjectorWindowsTest, ANewObjectTakesUpTheWindowsOfTheFormerOne)
{
    QString projection;
    QString ndi;
    {
        ProjectorWindows former(main);
        test::await(former.show(a, payload()));
        test::await(former.startNdi(QStringLiteral("n"), Json{{"name", "Salle"}}, Json::object()));
        projection = *former.windowOf(OutputWindowType::projection, a);
        ndi = *former.windowOf(OutputWindowType::ndi, QStringLiteral("n"));
    }
    // The end of the scope destroyed the former object, and its farewell calls arrive through the
    // event loop with no task left to await.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return received[projection].last() == "hide" && received[ndi].last() == "ndi-stop";
    }));
    EXPECT_EQ(outputWindowCount(), 2);

    ProjectorWindows next(main);
    test::await(next.show(QStringLiteral("b"), payload()));
    test::await(next.startNdi(QStringLiteral("m"), Json{{"name", "Salle"}}, Json::object()));
    // The output ids differ from the former ones, yet the windows are the same: a free window is
    // taken up by its type.
    EXPECT_EQ(next.windowOf(OutputWindowType::projection, QStringLiteral("b")), projection);
    EXPECT_EQ(next.windowOf(OutputWindowType::ndi, QStringLiteral("m")), ndi);
    EXPECT_EQ(outputWindowCount(), 2);
    // A second output needs a window of its own.
    test::await(next.show(QStringLiteral("c"), payload()));
    EXPECT_EQ(outputWindowCount(), 3);
}

// A profile switch while a window is still being made: the window shows nothing of the former profile and is
// free for the next object.
TEST_F(ProjectorWindowsTest, AWindowStillBeingMadeWhenItsObjectGoesIsLeftFree)
{
    // Two nulls keep the window in its pings while its object is destroyed.
    nextBehaviours.push_back({{QVariant(), QVariant()}});
    auto former = std::make_unique<ProjectorWindows>(main);
    QCoro::Task<Json> showing = former->show(a, payload());
    // The task outlives the object it was started on, and has to end with an error instead of
    // going on to the show.
    former.reset();
    EXPECT_THROW(test::await(std::move(showing)), WindowStateError);
    ASSERT_EQ(outputWindowCount(), 1);
    const QString made = MultiWindow::instance().windows().at(1).id;
    EXPECT_FALSE(received[made].contains("show"));

    ProjectorWindows next(main);
    test::await(next.show(QStringLiteral("b"), payload()));
    EXPECT_EQ(next.windowOf(OutputWindowType::projection, QStringLiteral("b")), made);
    EXPECT_EQ(outputWindowCount(), 1);
}

TEST_F(ProjectorWindowsTest, OrphanNdiWindowsAreStoppedBeforeANewNdiOutputStarts)
{
    // This object stays alive, unlike in a profile switch, so its window is stopped but not taken
    // over by the second one.
    auto other = std::make_unique<ProjectorWindows>(main);
    test::await(other->startNdi(QStringLiteral("n"), Json{{"name", "Salle"}}, Json::object()));
    const QString orphan = *other->windowOf(OutputWindowType::ndi, QStringLiteral("n"));

    ProjectorWindows windows(main);
    test::await(windows.startNdi(QStringLiteral("m"), Json{{"name", "Salle"}}, Json::object()));
    EXPECT_EQ(received[orphan].last(), "ndi-stop");
    const QString mine = *windows.windowOf(OutputWindowType::ndi, QStringLiteral("m"));
    EXPECT_NE(mine, orphan);

    // Known NDI window: no search for orphans.
    received[orphan].clear();
    test::await(windows.startNdi(QStringLiteral("m"), Json{{"name", "Salle"}}, Json::object()));
    EXPECT_TRUE(received[orphan].isEmpty());
    EXPECT_EQ(received[mine].last(), "ndi-start");
}

TEST_F(ProjectorWindowsTest, RoundTripWithTheOutputWindowApplication)
{
    // Without an entry point of its own, MultiWindow opens the output window application instead
    // of a scripted window.
    MultiWindow::instance().setEntryPoint({});
    auto windows = std::make_shared<ProjectorWindows>(main);
    ScreensController screens(nullptr, QStringLiteral("auto"));
    OutputSynchronizer::Sources sources;
    sources.displays = [] {
        return std::vector<OutputDisplay>{{QStringLiteral("DP-0"), QRectF(0, 0, 1920, 1080), true, 1},
                                          {QStringLiteral("HDMI-1"), QRectF(40, 30, 320, 180), false, 2}};
    };
    OutputSynchronizer sync(windows, &screens, sources);
    ProjectionController controller(ProjectionSettings{}, sync, [] { return true; }, &screens);
    // The controller is built with the synchronizer and the synchronizer needs the controller, so
    // the circle can only be closed once both exist.
    sync.attach(&controller);

    ProjectedContent content;
    content.layer = ProjectionLayer::cantiques;
    content.key = QStringLiteral("c1");
    content.title = QStringLiteral("Cantique 1");
    content.bands = {ProjectedBand{QStringLiteral("fr"), QStringLiteral("Grâce infinie"), false, {}, false}};
    controller.show(content);
    controller.start();

    ProjectorApp* app = nullptr;
    // The window, its controller and the application in its engine appear on different turns, so
    // each is checked before the next is reached. The pointer found last stays in app for the
    // checks below.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto id = windows->windowOf(OutputWindowType::projection, QStringLiteral("ecran-1"));
        WindowController* window = id ? MultiWindow::instance().window(*id) : nullptr;
        app = window ? window->engine()->findChild<ProjectorApp*>() : nullptr;
        return app && app->isShown() && app->payload().frame.content;
    }, 10000));
    EXPECT_EQ(app->payload().frame.content->key, "c1");
    EXPECT_FALSE(app->payload().templates.empty());
    EXPECT_FALSE(controller.state().error);

    content.key = QStringLiteral("c2");
    controller.show(content);
    // Still the application found above: the second slide has to reach the window already open.
    ASSERT_TRUE(test::processEventsUntil([&] { return app->payload().frame.content->key == "c2"; }));

    controller.stop();
    ASSERT_TRUE(test::processEventsUntil([&] { return app->isHidden(); }));
    EXPECT_FALSE(controller.state().error);
}
