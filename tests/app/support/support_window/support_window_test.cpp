// The real main window after a run that was killed: the next start opens the crash dialog by itself; then the
// help menu's feedback and what's-new dialogs. With SOREL_SHOTS set, a picture of each dialog is saved there.
//
// A family of its own: the support centre is one per process, and it must begin on this test's data folder.
#include "app/app/la_sorel_app.h"
#include "app/controllers/support/support_dialogs.h"
#include "core/services/support/session_marker.h"
#include "core/services/support/support_center.h"

#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

class SupportWindowTest : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        qputenv("LASOREL_DATA", data_.path().toUtf8());
        killRunAfterItsMarker();
        start();
    }

    // A run that wrote its session marker and was killed (SIGKILL) before its end.
    void killRunAfterItsMarker()
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SessionMarker marker(QDir(data_.path()).filePath(u"journal"_s), SessionSources::system());
            marker.start(u"1.7.0"_s);
            const char done = 1;
            [[maybe_unused]] const auto written = ::write(ready[1], &done, 1);
            for (;;)
                ::pause();
        }
        char done = 0;
        ASSERT_EQ(::read(ready[0], &done, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ::close(ready[0]);
        ::close(ready[1]);
    }

    // A pop-up is no item: it hangs as an object below one of the window's items.
    QObject* popup(const QString& name, QQuickItem* from = nullptr) const
    {
        from = from ? from : window_->contentItem();
        if (QObject* found = from->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
            return found;
        for (QQuickItem* child : from->childItems())
            if (QObject* found = popup(name, child))
                return found;
        return nullptr;
    }
    // The dialog of that name, once it is fully open.
    QObject* shown(const char* name)
    {
        const auto open = [&] {
            QObject* found = popup(QString::fromUtf8(name));
            return found && found->property("opened").toBool();
        };
        return test::processEventsUntil(open, 20000) ? popup(QString::fromUtf8(name)) : nullptr;
    }
    bool closed(const char* name)
    {
        return test::processEventsUntil([&] {
            QObject* found = popup(QString::fromUtf8(name));
            return found && !found->property("visible").toBool();
        });
    }
    // Waits for the next frame, so that the picture shows what changed.
    void frame()
    {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        test::processEventsUntil([&] { return frames.count() > 0; });
        test::processEventsUntil([] { return false; }, 300);
    }
};

TEST_F(SupportWindowTest, crashDialogAfterAKilledRunThenFeedbackAndWhatsNew)
{
    app::SupportDialogs* support = app()->support();
    ASSERT_TRUE(support);
    ASSERT_TRUE(SupportCenter::instance());
    ASSERT_TRUE(test::processEventsUntil([&] { return support->feedbackDialog() != nullptr; }, 20000));
    EXPECT_EQ(support->feedbackDialog()->title(), u"Rapport de plantage"_s);
    EXPECT_EQ(support->feedbackDialog()->draft().crashSummary, u"Fermeture inattendue de La Sorel 1.7.0"_s);
    ASSERT_TRUE(shown("feedbackDialog"));
    frame();
    shoot(window_, "crash_dialog.png");
    support->feedbackDialog()->cancel();
    ASSERT_TRUE(closed("feedbackDialog"));

    app()->actions()->run(u"reportProblem"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return support->feedbackDialog() && support->feedbackDialog()->title() == u"Signaler un problème"_s;
    }));
    EXPECT_TRUE(support->feedbackDialog()->hasScreenshot());
    EXPECT_EQ(support->feedbackDialog()->attachments().size(), 2);
    ASSERT_TRUE(shown("feedbackDialog"));
    frame();
    shoot(window_, "feedback_dialog.png");
    support->feedbackDialog()->cancel();
    ASSERT_TRUE(closed("feedbackDialog"));

    app()->actions()->run(u"whatsNew"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return support->whatsNewDialog() != nullptr; }, 20000));
    EXPECT_EQ(support->whatsNewDialog()->pageCount(), 4);
    ASSERT_TRUE(shown("whatsNewDialog"));
    frame();
    shoot(window_, "whats_new_dialog.png");
    support->whatsNewDialog()->next();
    support->whatsNewDialog()->goTo(3);
    frame();
    shoot(window_, "whats_new_summary.png");
    support->whatsNewDialog()->proceed();
    EXPECT_TRUE(closed("whatsNewDialog"));
}

} // namespace
