/*
 * Checks how wide a section's sidebar is shown, how dragging its edge changes and saves that
 * width, and how it slides shut. The width rule is tested first as a plain function, then through
 * a QML layout driven by a SidebarWidthController. That controller works over a StateStore on a
 * temporary SQLite database, where a trigger counts the rows written, so the tests can tell a
 * width that is only shown from one that is saved. The closing test steps a manual clock instead
 * of waiting for real time.
 */
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// The test clock drives animations only in the GUI thread's render loop, chosen when the first window renders.
const bool sectionRenderLoop = [] {
    // Runs while the program's static objects are set up, before any test can open a window.
    qputenv("QSG_RENDER_LOOP", "basic");
    return true;
}();

// A real user database whose key/value rows count their writes, and the profile's state store over it.
class Profile {
public:
    // The order matters: the trigger first, then the stored width, then the counter emptied, and
    // only then the store, which must find the row when it loads. Without a stored width no row is
    // written and the controller falls back on its default.
    explicit Profile(std::optional<double> storedWidth)
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        db_ = opened.result();
        exec(u"CREATE TABLE writes (n INTEGER)"_s);
        exec(u"CREATE TRIGGER counted AFTER INSERT ON kv BEGIN INSERT INTO writes VALUES (1); END"_s);
        if (storedWidth)
            exec(u"INSERT INTO kv VALUES ('etat:interface', '{\"sidebarWidth\":%1}')"_s.arg(*storedWidth));
        // Inserting the stored width fired the trigger too, so its row is removed and the count
        // starts at 0.
        exec(u"DELETE FROM writes"_s);
        store_ = std::make_unique<StateStore>(db_);
        width_ = std::make_unique<SidebarWidthController>(store_.get());
        EXPECT_TRUE(test::processEventsUntil([&] { return store_->isLoaded(); }));
        // One more round of events, so that work queued by the loading has run before a test reads
        // the width.
        QCoreApplication::processEvents();
    }
    SidebarWidthController* width() const { return width_.get(); }
    StateStore* store() const { return store_.get(); }
    int writes()
    {
        // Flushes first, so that a save still pending is counted as well. The store is passed as a
        // parameter because a coroutine keeps its parameters in its own frame, while a capture
        // would be lost with the temporary lambda.
        test::await([](StateStore* store) -> QCoro::Task<void> { co_await store->flush(); }(store_.get()));
        auto rows = db_->query(u"SELECT count(*) FROM writes"_s);
        rows.waitForFinished();
        return int(std::get<qint64>(rows.result().rows[0][0]));
    }

private:
    void exec(const QString& sql) { db_->exec(sql).waitForFinished(); }
    // Members are destroyed from last to first: the controller, the store, the connection, and
    // then the folder with the database file. Keep this order, since each one uses those declared
    // above it.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> db_;
    std::unique_ptr<StateStore> store_;
    std::unique_ptr<SidebarWidthController> width_;
};

const QByteArray kSection = R"(
import QtQuick
import QtQuick.Controls
import LaSorel.Ui
Item {
    id: page
    property var widthController
    property bool open: true
    SectionLayout {
        objectName: "layout"
        anchors.fill: parent
        open: page.open
        widthController: page.widthController
        sidebar: TextField { objectName: "sidebarField"; width: 150 }
        Rectangle { anchors.fill: parent; color: "gray" }
    }
}
)";

double paneWidth(const test::RenderedScene& scene)
{
    return test::findItem(scene.root(), u"sidebarPane"_s)->width();
}

} // namespace

TEST(SectionLayout, ShownWidthKeepsRoomForTheContent)
{
    struct Case {
        double stored, available, shown;
    };
    // The stored width is held between 220 and 520, then cut to leave 240 for the content, but
    // never below 160. So 520 in 700 gives 700 - 240 = 460, 300 in 420 gives 180, and 300 in 300
    // would give 60 and is raised to 160.
    const Case cases[] = {
        {300, 1200, 300}, {100, 1200, 220}, {520, 700, 460}, {500, 700, 460},
        {300, 460, 220},  {300, 420, 180},  {300, 300, 160}, {520, 2000, 520},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownSidebarWidth(c.stored, c.available), c.shown) << c.stored << " in " << c.available;
}

TEST(SectionLayout, StoredWidthIsClampedAndShownWithinTheSection)
{
    struct Case {
        std::optional<double> stored;
        int windowWidth;
        double value, shown;
    };
    const Case cases[] = {
        {600, 1400, 520, 520}, // clamped on load
        {520, 700, 520, 460},  // W - 240, the stored value untouched
        {500, 700, 500, 460},
        {std::nullopt, 1000, 300, 300},
    };
    for (const auto& c : cases) {
        Profile profile(c.stored);
        EXPECT_EQ(profile.width()->value(), c.value);
        auto scene = test::renderQml(kSection, {c.windowWidth, 400}, {{"widthController", QVariant::fromValue<QObject*>(profile.width())}});
        ASSERT_TRUE(scene.root());
        QQuickItem* layout = test::findItem(scene.root(), u"layout"_s);
        // The pane's width depends on the layout's, so the layout must have taken the window's
        // size before the pane is measured.
        ASSERT_TRUE(test::processEventsUntil([&] { return layout->width() == c.windowWidth; }));
        EXPECT_EQ(paneWidth(scene), c.shown) << c.windowWidth;
        EXPECT_EQ(profile.writes(), 0) << "showing stores nothing";
    }
}

TEST(SectionLayout, DraggingTheEdgeStaysWithinLimitsAndSavesOnce)
{
    Profile profile(300);
    auto scene = test::renderQml(kSection, {1400, 400}, {{"widthController", QVariant::fromValue<QObject*>(profile.width())}});
    ASSERT_TRUE(scene.root());
    QQuickItem* handle = test::findItem(scene.root(), u"sidebarHandle"_s);
    ASSERT_TRUE(handle);
    // Takes hold 3 pixels inside the handle, halfway down the 400-pixel window.
    QPoint at = handle->mapToScene(QPointF(3, 200)).toPoint();
    QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, at);
    // 30 steps of 20 move the pointer 600 to the right, which would make 900 from 300. The window
    // leaves room for 1160, so it is the upper limit of 520 that stops it.
    for (int step = 0; step < 30; ++step) {
        at += QPoint(20, 0);
        QTest::mouseMove(scene.view.get(), at);
    }
    EXPECT_EQ(profile.width()->value(), 520) << "stops at 520";
    EXPECT_EQ(paneWidth(scene), 520);
    // writes() flushes before counting, so 0 means that no save was even waiting.
    EXPECT_EQ(profile.writes(), 0) << "nothing saved while dragging";
    // 800 back to the left puts the pointer 200 left of where it started. That would make 100, so
    // the lower limit of 220 holds.
    for (int step = 0; step < 40; ++step) {
        at -= QPoint(20, 0);
        QTest::mouseMove(scene.view.get(), at);
    }
    EXPECT_EQ(profile.width()->value(), 220) << "stops at 220";
    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, at);
    EXPECT_EQ(profile.writes(), 1) << "one write for the whole drag";
    const auto stored = profile.store()->read(kInterfaceStateKey);
    ASSERT_TRUE(stored);
    // Reads the value back from the store, to show that the single write holds the final width and
    // not one passed on the way.
    EXPECT_EQ((*stored)["sidebarWidth"].get<double>(), 220);
}

TEST(SectionLayout, ClosingSlidesTheSidebarOutAndTakesItsFocus)
{
    ASSERT_TRUE(sectionRenderLoop);
    test::ManualClock clock;
    // Installed before the scene is created, so that its animations run on this clock from the
    // start.
    clock.install();
    Profile profile(300);
    auto scene = test::renderQml(kSection, {1000, 400}, {{"widthController", QVariant::fromValue<QObject*>(profile.width())}});
    ASSERT_TRUE(scene.root());
    QQuickItem* field = test::findItem(scene.root(), u"sidebarField"_s);
    ASSERT_TRUE(field);
    QQuickItem* layout = test::findItem(scene.root(), u"layout"_s);
    // The layout must have its size before it is closed, so that the slide starts from the full
    // 300.
    ASSERT_TRUE(test::processEventsUntil([&] { return layout->property("sized").toBool(); }));
    scene.root()->setProperty("open", false);
    clock.step(110);
    const double halfway = paneWidth(scene);
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 300);
    // 110 and 120 make 230 in all, by which time the pane must be fully closed. Reopening below is
    // given the same 230 in one step.
    clock.step(120);
    EXPECT_EQ(paneWidth(scene), 0);
    // Asks for focus outright: the request itself must be refused while the sidebar is closed, and
    // the same call must succeed once it is open again.
    field->forceActiveFocus();
    EXPECT_FALSE(field->hasActiveFocus()) << "a closed sidebar takes no focus";
    scene.root()->setProperty("open", true);
    clock.step(230);
    EXPECT_EQ(paneWidth(scene), 300);
    field->forceActiveFocus();
    EXPECT_TRUE(field->hasActiveFocus());
    clock.uninstall();
}
