// The browser's web engine on Qt WebEngine, compiled into the engine's library of its own (web_engine_module.h):
// one persistent profile for the process (every window, the outputs' views too) keeping cookies, cache and history
// in "navigateur" of the data folder, and tab views made in the main window's WebViewHost. A view's page messages
// come through a web channel that exists only in the world of our own scripts: the page's scripts cannot reach it.
#pragma once

#include "core/controllers/web/web_view.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <map>
class QQuickWebEngineProfile;
class QWebEngineLoadingInfo;

namespace sorel::app {

class WebViewHost;

// The process's profile over `folder` (created on first use; later calls give the same profile). An empty folder
// keeps nothing on disk.
QQuickWebEngineProfile* webProfile(const QString& folder);
// A tab view (WebTabView.qml) made in `parent`'s engine and drawn in it, over the process's profile, hidden; null when the engine
// has no web view. `popups` false refuses the page's new windows.
QQuickItem* createTabViewItem(QQuickItem* parent, const QString& folder, bool popups);

// The one bridge object a page's scripts see: one call that takes one message, one signal.
class WebPageBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void post(const QString& text);
signals:
    void received(const sorel::Json& message);
};

class QtWebView : public WebView {
    Q_OBJECT
public:
    QtWebView(QQuickItem* item, WebViewHost* host);
    // A view drawn where `item` already stands (an output's copy of the projected page): no host, no texture id.
    explicit QtWebView(QQuickItem* item);
    ~QtWebView() override;

    int textureId() const override { return texture_; }
    void load(const QString& url) override;
    void reload() override;
    void stop() override;
    void back() override;
    void forward() override;
    void runScript(const QString& script, std::function<void(std::optional<Json>)> done) override;
    void addDocumentScript(const QString& script) override;
    void setZoom(double factor) override;
    void setMuted(bool muted) override;
    void setVisible(bool visible) override;
    void setFrameRateLimit(int framesPerSecond) override;
    void suspend() override;
    void mouseLeave() override;

    QQuickItem* item() const { return item_; }

private slots:
    void onUrlChanged();
    void onTitleChanged();
    void onHistoryChanged();
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onAuthenticationRefused(bool proxy);
    void onScriptDone(int token, const QVariant& result);

private:
    QPointer<QQuickItem> item_;
    QPointer<WebViewHost> host_;
    int texture_ = 0;
    int nextToken_ = 1;
    // Kept only: Qt WebEngine 6.4 has no frame-rate limit.
    int frameRateLimit_ = 0;
    // The address of the load under way, for a refused identification, whose event names none.
    QString requested_;
    std::map<int, std::function<void(std::optional<Json>)>> waiting_;
};

class QtWebEngine : public WebEngine {
public:
    // `host` null: the main window's host at each creation. `folder`: where the profile keeps its data.
    QtWebEngine(QString folder, WebViewHost* host = nullptr);

    bool available() override;
    void createView(std::function<void(std::unique_ptr<WebView> view, WebViewFailure failure)> done) override;
    // Qt WebEngine 6.4 clears no history nor permissions: cookies (all site data in the cookie store) and the
    // HTTP cache of the shared profile only.
    void clearData(bool cookies, bool cache, std::function<void(bool done)> done) override;

private:
    QString folder_;
    QPointer<WebViewHost> host_;
    bool available_ = false;
};

} // namespace sorel::app
