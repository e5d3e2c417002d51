#include "app/services/web/web_engine_module.h"

#include "app/services/web/web_view_host.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <thread>

#include <dlfcn.h>
#include <unistd.h>

QT_BEGIN_NAMESPACE
// Qt's own functions for the context every other shares (the engine's initialisation sets it the same way).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace sorel::app {

namespace {

QString& dataFolder()
{
    static QString folder;
    return folder;
}

// The engine's library lies beside this one, in the build as in the installed bundle.
QString libraryPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&webEngineModule), &info) == 0 || !info.dli_fname)
        return QStringLiteral("libsorel_web.so");
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("libsorel_web.so"));
}

const WebEngineModule* load()
{
    // Kept open for the whole run: its views and profile live until the process ends.
    auto* library = new QLibrary(libraryPath());
    using Entry = const WebEngineModule* (*)();
    const auto entry = reinterpret_cast<Entry>(library->resolve("sorelWebEngineModule"));
    if (!entry) {
        qWarning().noquote() << QStringLiteral("Moteur web absent : ") + library->errorString();
        delete library;
        return nullptr;
    }
    return entry();
}

} // namespace

void prepareWebEngine()
{
    // Chromium's sandbox refuses to run as root; anyone else keeps it.
    if (::geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    // The engine draws its pages through OpenGL; the context they share with the windows is made after the
    // application object (startSharedOpenGlContext), which the engine accepts in place of the attribute.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

namespace {

struct SharedContextStart {
    QOpenGLContext* context = nullptr;
    std::thread maker;
};

SharedContextStart& sharedContextStart()
{
    static SharedContextStart start;
    return start;
}

// A context never waited for (a start that failed before its first window) is joined while the application
// object still stands, so that no exit path leaves its thread running or joinable.
void joinUnwaitedOpenGlContext()
{
    SharedContextStart& start = sharedContextStart();
    if (!start.maker.joinable())
        return;
    start.maker.join();
    delete start.context;
    start.context = nullptr;
}

void deleteSharedOpenGlContext()
{
    QOpenGLContext* context = qt_gl_global_share_context();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

} // namespace

void startSharedOpenGlContext()
{
    SharedContextStart& start = sharedContextStart();
    if (start.context || qt_gl_global_share_context())
        return;
    // Made here, so it belongs to this thread; only its driver's work runs on the other.
    start.context = new QOpenGLContext;
    start.context->setFormat(QSurfaceFormat::defaultFormat());
    start.maker = std::thread([context = start.context, home = QThread::currentThread()] {
        if (context->create())
            context->shareGroup()->moveToThread(home);
    });
    qAddPostRoutine(joinUnwaitedOpenGlContext);
}

void waitForSharedOpenGlContext()
{
    SharedContextStart& start = sharedContextStart();
    if (!start.maker.joinable())
        return;
    start.maker.join();
    qt_gl_set_global_share_context(start.context);
    qAddPostRoutine(deleteSharedOpenGlContext);
}

const WebEngineModule* webEngineModule()
{
    static const WebEngineModule* const module = load();
    return module;
}

QString webDataFolder()
{
    return dataFolder();
}

void rememberWebDataFolder(const QString& folder)
{
    if (dataFolder().isEmpty())
        dataFolder() = folder;
}

DeferredWebEngine::DeferredWebEngine(QString folder, WebViewHost* host)
    : folder_(std::move(folder))
    , host_(host)
{
    rememberWebDataFolder(folder_);
}

WebEngine* DeferredWebEngine::engine()
{
    if (!engine_)
        if (const WebEngineModule* module = webEngineModule())
            engine_ = module->engine(folder_, host_);
    return engine_.get();
}

bool DeferredWebEngine::available()
{
    WebEngine* web = engine();
    return web && web->available();
}

void DeferredWebEngine::createView(std::function<void(std::unique_ptr<WebView> view, WebViewFailure failure)> done)
{
    if (WebEngine* web = engine()) {
        web->createView(std::move(done));
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [done = std::move(done)] { done(nullptr, WebViewFailure::engineStart); });
}

void DeferredWebEngine::clearData(bool cookies, bool cache, std::function<void(bool done)> done)
{
    if (WebEngine* web = engine()) {
        web->clearData(cookies, cache, std::move(done));
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] { done(false); });
}

} // namespace sorel::app
