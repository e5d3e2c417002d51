#include "app/services/web/web_engine_module.h"
#include "tests/support/server_address.h"
#include "tests/support/server_guard.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // As the program does: video is drawn through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    sorel::app::prepareWebEngine();
    QGuiApplication application(argc, argv);
    sorel::app::startSharedOpenGlContext();
    sorel::app::waitForSharedOpenGlContext();
    testing::InitGoogleTest(&argc, argv);
    sorel::test::refuseDefaultServerAddress();
    sorel::test::storeSignInForEveryProfile();
    return RUN_ALL_TESTS();
}
