// "Quitter" on the splash after a failed step ends the run as a normal quit does: the closing line is written
// and the marker removed, so the next start reports nothing. The only test of this binary that starts the
// support centre of the run.
#include "app/app/main_application.h"

#include "core/app/open_file_queue.h"
#include "core/services/support/support_center.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

TEST(SplashQuit, EndsTheSessionAndRemovesTheMarker)
{
    QTemporaryDir data;
    qputenv("LASOREL_DATA", data.path().toUtf8());
    test::writeFile(data.filePath("data/user.db"), QByteArray(4096, '\x5a'));
    QQmlEngine engine;
    OpenFileQueue queue;
    auto* application = new MainApplication(EngineHost{&engine, {}, nullptr, nullptr}, &queue);
    QQuickWindow* window = application->start();
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::processEventsUntil([&] { return application->startup()->failed(); }, 30000));
    const QString marker = data.filePath("journal/session.lock");
    ASSERT_TRUE(SupportCenter::instance());
    EXPECT_TRUE(QFile::exists(marker));

    QQuickItem* quit = window->findChild<QQuickItem*>("quitButton");
    ASSERT_TRUE(quit);
    QMetaObject::invokeMethod(quit, "clicked");
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(test::readFile(data.filePath("journal/sorel.log")).endsWith("[INFO] Fermeture de La Sorel\n"));
    delete window;
    delete application;
    qunsetenv("LASOREL_DATA");
}
