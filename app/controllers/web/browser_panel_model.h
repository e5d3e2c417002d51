// The browser page of the media screen as its view sees it: the tabs and their chips, the navigation bar, the
// favourites, the options menu and the page area. It attaches to the web browser while it exists (the active
// tab then counts as shown) and publishes only when something the bar shows changed: a new view size alone does
// not rebuild the page. Every control goes through the web browser controller.
#pragma once

#include "core/models/web/web_browser_state.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace sorel {
class WebBrowserController;
}

namespace sorel::app {

class BrowserPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ open NOTIFY changed)
    // The browser's own error (no web engine); empty without.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // {id, label, url, active, projected, mark, tooltip, sleeping}; `mark`: "projected", "playing", "sleeping",
    // "loading" or "".
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(int activeId READ activeId NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(bool canBack READ canBack NOTIFY changed)
    Q_PROPERTY(bool canForward READ canForward NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool secure READ secure NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    // The active tab is the projected one / some tab is projected.
    Q_PROPERTY(bool activeProjected READ activeProjected NOTIFY changed)
    Q_PROPERTY(bool anyProjected READ anyProjected NOTIFY changed)
    Q_PROPERTY(bool held READ held NOTIFY changed)
    Q_PROPERTY(bool mouseLocked READ mouseLocked NOTIFY changed)
    // {title, url, tooltip}
    Q_PROPERTY(QVariantList favorites READ favorites NOTIFY changed)
    // {hideCursor, fitWidth, followScroll, syncMedia, muted, invert}
    Q_PROPERTY(QVariantMap switches READ switches NOTIFY changed)
    // {value, label, ticked}: the projection zoom entries, none while the projection is fitted to the width.
    Q_PROPERTY(QVariantList projectionZooms READ projectionZooms NOTIFY changed)
    Q_PROPERTY(QString zoomLabel READ zoomLabel NOTIFY changed)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY changed)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY changed)
    // The active tab's view in the main window's host; 0 while it has none or is not ready.
    Q_PROPERTY(int activeView READ activeView NOTIFY changed)
    // The active tab's load error {title, text, retry}; empty without.
    Q_PROPERTY(QVariantMap loadError READ loadError NOTIFY changed)
public:
    // Attaches to `browser` (which opens the saved tabs the first time).
    explicit BrowserPanelModel(std::shared_ptr<WebBrowserController> browser, QObject* parent = nullptr);
    // Detaches.
    ~BrowserPanelModel() override;

    bool open() const { return state_.open(); }
    QString error() const { return state_.error.value_or(QString()); }
    QVariantList tabs() const;
    int activeId() const { return state_.activeId.value_or(0); }
    QString url() const { return state_.url(); }
    bool canBack() const { return state_.canBack(); }
    bool canForward() const { return state_.canForward(); }
    bool loading() const { return state_.loading(); }
    bool ready() const { return state_.ready(); }
    bool secure() const { return url().startsWith(QLatin1String("https://")); }
    bool favorite() const { return state_.isFavorite(); }
    bool activeProjected() const { return state_.projectedId && state_.projectedId == state_.activeId; }
    bool anyProjected() const { return state_.projectedId.has_value(); }
    bool held() const { return state_.held; }
    bool mouseLocked() const { return state_.mouseLocked; }
    QVariantList favorites() const;
    QVariantMap switches() const;
    QVariantList projectionZooms() const;
    QString zoomLabel() const;
    bool canZoomOut() const { return state_.options.zoom > 0.5; }
    bool canZoomIn() const { return state_.options.zoom < 3.0; }
    int activeView() const;
    QVariantMap loadError() const;

    Q_INVOKABLE void newTab();
    Q_INVOKABLE void selectTab(int id);
    Q_INVOKABLE void cycleTab(int step);
    Q_INVOKABLE void closeTab(int id);
    // Ctrl+W: the active tab, when there is one.
    Q_INVOKABLE void closeActive();
    Q_INVOKABLE void closeBrowser();
    Q_INVOKABLE void go(const QString& typed);
    Q_INVOKABLE void home();
    Q_INVOKABLE void back();
    Q_INVOKABLE void forward();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void stopLoading();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void removeFavorite(int index);
    Q_INVOKABLE void setHome();
    Q_INVOKABLE void startProjection();
    Q_INVOKABLE void stopProjection();
    Q_INVOKABLE void toggleHeld();
    Q_INVOKABLE void toggleMouseLock();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomReset();
    // One of the six switches (see `switches`).
    Q_INVOKABLE void toggle(const QString& option);
    Q_INVOKABLE void setProjectionZoom(double zoom);
    Q_INVOKABLE void setViewSize(double width, double height);

Q_SIGNALS:
    void changed();

private:
    void stateMoved();
    void setZoom(double zoom);

    std::shared_ptr<WebBrowserController> browser_;
    WebBrowserState state_;
};

} // namespace sorel::app
