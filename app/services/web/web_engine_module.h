// The browser's engine (Qt WebEngine and the Chromium under it) is a library of its own, libsorel_web.so beside
// the application's library, loaded the first time a web view, the browser's availability or its data is asked
// for: a run that never browses never maps it. Before the application object only the OpenGL context sharing the
// engine needs is set, which takes no part of it.
#pragma once

#include "core/controllers/web/web_view.h"

#include <QPointer>
#include <QString>

#include <memory>

class QQuickItem;

namespace sorel::app {

class WebViewHost;

// What the engine's library gives, found by name (`sorelWebEngineModule`) once loaded.
struct WebEngineModule {
    // The browser's engine keeping its data in `folder`, its views made in `host` (null: the main window's).
    std::shared_ptr<WebEngine> (*engine)(const QString& folder, WebViewHost* host);
    // A hidden tab view made in `parent`'s engine over the process's profile in `folder`; null when that engine
    // has no web view. `popups` false refuses the page's new windows.
    QQuickItem* (*tabViewItem)(QQuickItem* parent, const QString& folder, bool popups);
    // A view drawn where `item` (a tab view) already stands: an output's copy of a projected page.
    std::unique_ptr<WebView> (*viewOver)(QQuickItem* item);
};

// Before the application object: draws windows through OpenGL, as the engine needs, and as root only (the sandbox
// refuses root) starts the engine without its sandbox.
void prepareWebEngine();

// After the application object: makes the OpenGL context that every window's and the engine's share (what the
// application object makes when told to before it is built), on a thread of its own while the window is built:
// on software OpenGL loading the driver with it takes a tenth of a second. A window drawn before
// `waitForSharedOpenGlContext` shares nothing with the engine's pages.
void startSharedOpenGlContext();
// Waits until the context started above is made and makes it the one every later context shares; at once when it
// was made already or never started.
void waitForSharedOpenGlContext();

// The engine's library, loaded on the first call and kept for the run; null, after one journal line, when it
// cannot be loaded.
const WebEngineModule* webEngineModule();

// The folder the application's engine keeps its data in, empty before an engine exists: the outputs' views share
// it. The first folder remembered stays.
QString webDataFolder();
void rememberWebDataFolder(const QString& folder);

// The application's web engine: the library's, made the first time it is asked for anything.
class DeferredWebEngine : public WebEngine {
public:
    // `host` null: the main window's host at each creation. `folder`: where the profile keeps its data.
    explicit DeferredWebEngine(QString folder, WebViewHost* host = nullptr);

    bool available() override;
    void createView(std::function<void(std::unique_ptr<WebView> view, WebViewFailure failure)> done) override;
    void clearData(bool cookies, bool cache, std::function<void(bool done)> done) override;

private:
    // The library's engine, made on first call; null when the library cannot be loaded.
    WebEngine* engine();

    QString folder_;
    QPointer<WebViewHost> host_;
    std::shared_ptr<WebEngine> engine_;
};

} // namespace sorel::app
