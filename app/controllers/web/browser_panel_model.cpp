/*
 * Keeps a snapshot of the web browser's state and derives from it what the view reads, while
 * commands go straight to the controller. A command changes nothing here directly: the controller
 * announces its new state, stateMoved compares it with the snapshot, and only a visible difference
 * replaces the snapshot and emits `changed`. Getters read the snapshot and not the controller, so
 * between two signals they agree with each other. Attaching in the constructor is paired with
 * detaching in the destructor.
 */
#include "app/controllers/web/browser_panel_model.h"

#include "core/app/translations.h"
#include "core/controllers/web/browser_panel.h"
#include "core/controllers/web/browser_settings.h"
#include "core/controllers/web/web_browser_controller.h"

namespace sorel::app {

namespace {

// These strings are what the view compares against, so they must stay as the header lists them.
// There is no default case: a mark without a case of its own ends as the empty string, like
// `none`.
QString markName(WebTabMark mark)
{
    switch (mark) {
    case WebTabMark::projected:
        return QStringLiteral("projected");
    case WebTabMark::playing:
        return QStringLiteral("playing");
    case WebTabMark::sleeping:
        return QStringLiteral("sleeping");
    case WebTabMark::loading:
        return QStringLiteral("loading");
    case WebTabMark::none:
        break;
    }
    return {};
}

// What the page shows, the view size aside.
bool sameBar(const WebBrowserState& a, const WebBrowserState& b)
{
    // Each field a getter reads has to be compared here; one left out could change without the
    // view being told. Zoom, the switches and the home page are all covered by `options`.
    return a.tabs == b.tabs && a.activeId == b.activeId && a.projectedId == b.projectedId && a.held == b.held
           && a.mouseLocked == b.mouseLocked && a.options == b.options && a.favorites == b.favorites
           && a.error == b.error;
}

} // namespace

BrowserPanelModel::BrowserPanelModel(std::shared_ptr<WebBrowserController> browser, QObject* parent)
    : QObject(parent)
    , browser_(std::move(browser))
{
    if (!browser_)
        return;
    // The snapshot and the connection come before attach(), so whatever attaching changes arrives
    // through stateMoved and is measured against the state before it.
    state_ = browser_->state();
    connect(browser_.get(), &StateNotifierBase::stateChanged, this, &BrowserPanelModel::stateMoved);
    browser_->attach();
}

BrowserPanelModel::~BrowserPanelModel()
{
    if (browser_)
        browser_->detach();
}

void BrowserPanelModel::stateMoved()
{
    const WebBrowserState& now = browser_->state();
    // When only the view size moved, the snapshot is left as it was, so the size held in state_
    // can lag behind the controller's and shouldn't be read from here.
    if (sameBar(now, state_))
        return;
    state_ = now;
    emit changed();
}

QVariantList BrowserPanelModel::tabs() const
{
    QVariantList list;
    for (const WebTabInfo& tab : state_.tabs) {
        // projectedId is an optional: while it is empty it equals no tab id, so no tab is marked
        // as projected. The same holds for activeId below.
        const bool projected = state_.projectedId == tab.id;
        list.append(QVariantMap{{QStringLiteral("id"), tab.id},
                                {QStringLiteral("label"), tab.label()},
                                {QStringLiteral("url"), tab.url},
                                {QStringLiteral("active"), state_.activeId == tab.id},
                                {QStringLiteral("projected"), projected},
                                {QStringLiteral("mark"), markName(webTabMark(tab, projected))},
                                {QStringLiteral("tooltip"), webTabTooltip(tab, projected)},
                                {QStringLiteral("sleeping"), tab.sleeping}});
    }
    return list;
}

QVariantList BrowserPanelModel::favorites() const
{
    QVariantList list;
    for (const WebFavorite& favorite : state_.favorites)
        list.append(QVariantMap{{QStringLiteral("title"), favorite.title},
                                {QStringLiteral("url"), favorite.url},
                                {QStringLiteral("tooltip"),
                                 favorite.url + u'\n' + sorel::tr(QStringLiteral("Clic droit : retirer"))}});
    return list;
}

QVariantMap BrowserPanelModel::switches() const
{
    const WebBrowserOptions& options = state_.options;
    return {{QStringLiteral("hideCursor"), options.hideCursor}, {QStringLiteral("fitWidth"), options.fitWidth},
            {QStringLiteral("followScroll"), options.followScroll}, {QStringLiteral("syncMedia"), options.syncMedia},
            {QStringLiteral("muted"), options.muted},           {QStringLiteral("invert"), options.invert}};
}

QVariantList BrowserPanelModel::projectionZooms() const
{
    QVariantList list;
    // An empty list lets the menu drop these entries, as a fixed zoom has no use while the page is
    // fitted to the width.
    if (state_.options.fitWidth)
        return list;
    // The factor is shown as a rounded percentage: 1.25 gives "125 %". The tick uses exact
    // equality, which works because these five values are exact in binary and setProjectionZoom
    // stores the chosen one unchanged; a stored 1.1 would tick none.
    for (const double zoom : {0.75, 1.0, 1.25, 1.5, 2.0})
        list.append(QVariantMap{
            {QStringLiteral("value"), zoom},
            {QStringLiteral("label"),
             QStringLiteral("    ")
                 + sorel::tr(QStringLiteral("Zoom de la projection : {n} %"), {{QStringLiteral("n"), qRound(zoom * 100)}})},
            {QStringLiteral("ticked"), state_.options.projectionZoom == zoom}});
    return list;
}

QString BrowserPanelModel::zoomLabel() const
{
    // The qualification is needed: inside the class the plain name finds this method, which hides
    // the free function.
    return sorel::zoomLabel(state_.options.zoom);
}

int BrowserPanelModel::activeView() const
{
    const WebTabInfo* tab = state_.active();
    // The view is given out only once the tab is both ready and has a texture id, so the page area
    // never gets the id of a tab still being prepared.
    return tab && tab->ready && tab->textureId ? *tab->textureId : 0;
}

QVariantMap BrowserPanelModel::loadError() const
{
    // This is the error of loading a page, separate from `error`, which concerns the browser
    // itself.
    const std::optional<WebLoadError> error = state_.loadError();
    if (!error)
        return {};
    return {{QStringLiteral("title"), error->title},
            {QStringLiteral("text"), error->text},
            {QStringLiteral("retry"), error->retry}};
}

void BrowserPanelModel::newTab() { browser_->newTab(); }
void BrowserPanelModel::selectTab(int id) { browser_->selectTab(id); }
void BrowserPanelModel::cycleTab(int step) { browser_->cycleTab(step); }
void BrowserPanelModel::closeTab(int id) { browser_->closeTab(id); }
void BrowserPanelModel::closeBrowser() { browser_->closeBrowser(); }
void BrowserPanelModel::go(const QString& typed) { browser_->go(typed); }
void BrowserPanelModel::home() { browser_->home(); }
void BrowserPanelModel::back() { browser_->back(); }
void BrowserPanelModel::forward() { browser_->forward(); }
void BrowserPanelModel::reload() { browser_->reload(); }
void BrowserPanelModel::stopLoading() { browser_->stopLoading(); }
void BrowserPanelModel::retry() { browser_->retry(); }
void BrowserPanelModel::toggleFavorite() { browser_->toggleFavorite(); }
void BrowserPanelModel::removeFavorite(int index) { browser_->removeFavorite(index); }
void BrowserPanelModel::setHome() { browser_->setHome(); }
void BrowserPanelModel::startProjection() { browser_->startProjection(); }
void BrowserPanelModel::stopProjection() { browser_->stopProjection(); }
void BrowserPanelModel::toggleHeld() { browser_->toggleHeld(); }
void BrowserPanelModel::toggleMouseLock() { browser_->toggleMouseLock(); }

void BrowserPanelModel::closeActive()
{
    // The id comes from the snapshot, so the tab closed is the one the view was last told is
    // active.
    if (state_.activeId)
        browser_->closeTab(*state_.activeId);
}

void BrowserPanelModel::setZoom(double zoom)
{
    // setOptions takes a function from the old options to the new ones; starting from a copy keeps
    // every option but the zoom.
    browser_->setOptions([zoom](const WebBrowserOptions& options) {
        WebBrowserOptions next = options;
        next.zoom = zoom;
        return next;
    });
}

void BrowserPanelModel::zoomOut() { setZoom(previousZoomStep(state_.options.zoom)); }
void BrowserPanelModel::zoomIn() { setZoom(nextZoomStep(state_.options.zoom)); }
void BrowserPanelModel::zoomReset() { setZoom(1.0); }

void BrowserPanelModel::toggle(const QString& option)
{
    // The name is resolved to a pointer to the matching bool member, so one lambda serves all the
    // switches; an unknown name gives null and is ignored.
    bool WebBrowserOptions::*member = webOptionSwitch(option);
    if (!member)
        return;
    browser_->setOptions([member](const WebBrowserOptions& options) {
        WebBrowserOptions next = options;
        // The inversion uses the options handed in by the controller and not the snapshot.
        next.*member = !(options.*member);
        return next;
    });
}

void BrowserPanelModel::setProjectionZoom(double zoom)
{
    browser_->setOptions([zoom](const WebBrowserOptions& options) {
        WebBrowserOptions next = options;
        next.projectionZoom = zoom;
        return next;
    });
}

void BrowserPanelModel::setViewSize(double width, double height)
{
    // The resulting state change stops at sameBar, so resizing the page area doesn't make the view
    // read everything again.
    browser_->setViewSize(QSizeF(width, height));
}

} // namespace sorel::app

#include "moc_browser_panel_model.cpp"
