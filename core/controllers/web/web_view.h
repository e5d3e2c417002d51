// What the web browser controller needs of the web engine: views that render a page into the main window, and
// the engine that makes them. The application implements both on Qt WebEngine; tests use a fake.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/web/web_error_status.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

enum class WebLoading { started, completed, stopped };

// One page view. Operations never throw: a view that cannot do one ignores it. The controller owns its views
// and destroys one to dispose of it.
class WebView : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Names the view among the views of the main window (where the panel and the return preview find it).
    virtual int textureId() const = 0;
    virtual void load(const QString& url) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    // Runs `script` in the page; `done` hears its value, or none when it failed. It is never called after the
    // view is gone.
    virtual void runScript(const QString& script, std::function<void(std::optional<Json>)> done = {}) = 0;
    // Runs `script` at the creation of every later document, frames included.
    virtual void addDocumentScript(const QString& script) = 0;
    virtual void setZoom(double factor) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void setVisible(bool visible) = 0;
    // 0: no limit.
    virtual void setFrameRateLimit(int framesPerSecond) = 0;
    // Freezes the hidden page until it is shown again.
    virtual void suspend() = 0;
    // Tells the page the mouse left it.
    virtual void mouseLeave() = 0;

signals:
    void urlChanged(const QString& url);
    void titleChanged(const QString& title);
    void loadingChanged(sorel::WebLoading loading);
    void historyChanged(bool canBack, bool canForward);
    // A checked page message (see readPageMessage).
    void message(const sorel::Json& message);
    // A load of `url` failed: the address asked for, which the view's own url no longer shows.
    void loadFailed(sorel::WebErrorStatus status, const QString& url);
    // The page no longer shows an element in full screen.
    void fullScreenLeft();
};

// Why no view could be made.
enum class WebViewFailure { engineStart, viewOpen };

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // Whether the engine is installed; once true it stays true.
    virtual bool available() = 0;
    // Makes a hidden view, its engine started once before; `done` gets the view, or none with the reason. It is
    // called later, from the event loop, never from inside this call.
    virtual void createView(std::function<void(std::unique_ptr<WebView> view, WebViewFailure failure)> done) = 0;
    // Clears the cookies and site data and/or the cache of the one data folder every view shares; `done` hears
    // whether it was done, later, from the event loop.
    virtual void clearData(bool cookies, bool cache, std::function<void(bool done)> done) = 0;
};

} // namespace sorel
