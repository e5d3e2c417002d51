/*
 * Builds the installer's objects and ties its exits to the event loop. `runInstaller` makes the
 * record, the service and the model, then passes the model to `showInstallerWindow`, which loads
 * the QML and shapes the window. A close request goes to the model, not straight to the window;
 * when the model emits `exitRequested`, its exit code is stored and the event loop ends.
 */
#include "app/installer/run_installer.h"

#include "app/app/app_module.h"
#include "app/installer/install_registry.h"
#include "app/installer/installer_service.h"
#include "app/installer/installer_window_model.h"
#include "app/services/window_manager.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>

namespace sorel::app {

namespace {
// Becomes null by itself when the model is destroyed along with the engine, its parent; the code
// saved in `lastExitCode` then takes over.
QPointer<InstallerWindowModel> modelOfTheRun;
int lastExitCode = 0;
} // namespace

QQuickWindow* showInstallerWindow(QQmlEngine* engine, InstallerWindowModel* model)
{
    ui::registerThemeFonts();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // A child of the model, so it lives as long as the object it exposes. The property is set
    // before `create`, because the bindings read `installer` while the window is being built.
    auto* context = new QQmlContext(engine->rootContext(), model);
    context->setContextProperty(QStringLiteral("installer"), model);
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/LaSorel/views/installer/InstallerWindow.qml")));
    QObject* root = component.create(context);
    auto* window = qobject_cast<QQuickWindow*>(root);
    // Also null when the root object is not a window, hence the delete below, which does nothing
    // on a null root.
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete root;
        return nullptr;
    }
    // Keeps the QML garbage collector from deleting a window that C++ code still points to.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    auto* manager = new WindowManager(window, window);
    manager->setTitleBarHidden(true);
    manager->setSize(QSize(560, 380));
    manager->center();
    manager->setResizable(false);
    manager->setMaximizable(false);
    // Closing the window is one of its exits, with the exit code of what happened.
    manager->setPreventClose(true);
    QObject::connect(manager, &WindowManager::closeRequested, model, &InstallerWindowModel::close);
    manager->show();
    manager->focus();
    return window;
}

QQuickWindow* runInstaller(const EngineHost& host, const InstallerArgs& args)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const UserFolders folders = UserFolders::from(environment);
    auto registry = std::make_shared<InstallRegistry>(folders.installationRecord(), folders);
    const QString runningFolder = QCoreApplication::applicationDirPath();
    auto service = std::make_shared<InstallerService>(registry, environment, QCoreApplication::applicationPid(),
                                                      runningFolder);
    auto* model = new InstallerWindowModel(args, service, runningFolder, host.engine);
    modelOfTheRun = model;
    QObject::connect(model, &InstallerWindowModel::exitRequested, model, [model] {
        lastExitCode = model->exitCode();
        QCoreApplication::exit(lastExitCode);
    });
    return showInstallerWindow(host.engine, model);
}

int installerExitCode()
{
    return modelOfTheRun ? modelOfTheRun->exitCode() : lastExitCode;
}

} // namespace sorel::app
