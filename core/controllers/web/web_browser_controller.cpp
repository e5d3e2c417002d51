/*
 * Runs the tabs of the embedded browser and mirrors one of them to the projection. A tab has two
 * halves joined by its id: the published WebTabInfo and a private Tab with the view and its
 * timers. attach() reads the file, restores the session and wakes the active tab; wake() leads
 * through create() to onViewCreated(), which loads the address. View signals then come back
 * through patch() or message(). Releasing a view raises the tab's generation, so late answers are
 * dropped. Changes in what is shown or playing must end in updateIdle(), which drives visibility,
 * suspension and sleep.
 */
#include "core/controllers/web/web_browser_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/models/web/browser_file.h"
#include "core/models/web/page_scripts.h"
#include "core/models/web/projected_web.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/projection/projection_store.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/web/load_errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace sorel {

namespace {

// The text is itself the key given to translate() and compared in engineText(), so rewording it
// here also changes the key looked up for other languages.
const QString engineMissingKey = QStringLiteral(
    "Le moteur web de Windows (WebView2) est absent. Installez « Microsoft Edge WebView2 Runtime » (gratuit, déjà "
    "intégré à Windows 11).");
const QString engineStartKey = QStringLiteral(
    "Le navigateur intégré n'a pas pu démarrer. Fermez La Sorel puis rouvrez-la ; si le problème continue, "
    "redémarrez l'ordinateur ou réinstallez « Microsoft Edge WebView2 Runtime » (gratuit).");
const QString viewOpenKey = QStringLiteral(
    "Le navigateur intégré n'a pas pu s'ouvrir. Réessayez dans un instant ; si le problème continue, redémarrez La "
    "Sorel.");

// The engine's texts keep the keys they have on the system they were first written for; here they speak of this
// system's engine, in French as in the built-in English.
QString engineText(const QString& key, const QString& language)
{
    if (language != QLatin1String("fr"))
        return translate(key, language);
    if (key == engineMissingKey)
        return QStringLiteral("Le moteur web (Qt WebEngine) est absent. Installez le paquet « qml6-module-qtwebengine ».");
    if (key == engineStartKey)
        return QStringLiteral("Le navigateur intégré n'a pas pu démarrer. Fermez La Sorel puis rouvrez-la ; si le "
                              "problème continue, redémarrez l'ordinateur ou réinstallez le paquet "
                              "« qml6-module-qtwebengine ».");
    return key;
}

// Empty until setWebEngine() fills it. The provider copies the pointer when it builds the
// controller, so an engine installed after that does not reach a controller already built.
std::shared_ptr<WebEngine>& installedEngine()
{
    static std::shared_ptr<WebEngine> engine;
    return engine;
}

// The file's bytes on a worker; none when it does not exist.
struct FileBytes {
    bool exists = false;
    std::optional<BrowserFileRead> read;
};

FileBytes readFileAt(const QString& path)
{
    FileBytes result;
    if (!QFileInfo::exists(path))
        return result;
    result.exists = true;
    QFile file(path);
    // A file that exists but cannot be opened is answered as a failed read, not as a missing file,
    // so applyFile() tries to keep it aside before anything is written over it.
    if (!file.open(QIODevice::ReadOnly)) {
        BrowserFileRead failed;
        failed.failure = file.errorString();
        result.read = std::move(failed);
        return result;
    }
    result.read = readBrowserFile(file.readAll());
    return result;
}

} // namespace

// A timer that runs its action every period until stopped, over a one-shot delayed call.
class WebBrowserController::PeriodicTimer {
public:
    explicit PeriodicTimer(std::unique_ptr<DelayedCall> call)
        : call_(std::move(call))
    {
    }
    void start(int ms, std::function<void()> tick)
    {
        periodMs_ = ms;
        tick_ = std::move(tick);
        arm();
    }
    void stop()
    {
        call_->cancel();
        tick_ = nullptr;
    }
    bool active() const { return bool(tick_); }

private:
    void arm()
    {
        call_->start(periodMs_, [this] {
            // The action may call stop(), which empties tick_ while it runs, so a copy is run.
            // Arming comes before the action for the same reason: stop() can then cancel the next
            // round, whereas arming afterwards would revive a timer just stopped.
            const std::function<void()> tick = tick_;
            arm();
            if (tick)
                tick();
        });
    }
    std::unique_ptr<DelayedCall> call_;
    std::function<void()> tick_;
    int periodMs_ = 0;
};

// The private half of a tab, kept after its view is released so that a sleeping tab can be woken.
// Once released, a record holds little more than its id, its counters and savedScroll.
struct WebBrowserController::Tab {
    int id = 0;
    std::unique_ptr<WebView> view;
    bool creating = false;
    // Raised at every release of the view: a creation or a query that finds another value gives up.
    int generation = 0;
    std::vector<QMetaObject::Connection> subscriptions;
    // Reading of deps_.now() in milliseconds when the tab was first seen hidden and silent; empty
    // without a view or while busy.
    std::optional<qint64> idleSince;
    // Taken by sleep() just before the view goes and handed back once by the next completed load.
    // releaseWeb() must leave it in place, or a woken page would lose its position.
    std::optional<Json> savedScroll;
    bool visible = true;
    int fpsLimit = 0;
    bool scrollQuery = false;
    std::unique_ptr<DelayedCall> suspendTimer;
    std::unique_ptr<DelayedCall> scrollQueryTimer;
    std::unique_ptr<PeriodicTimer> retryTimer;
    // Raised at each load start. Together with the generation it names one load, so a slow failure
    // lookup cannot mark a newer page as failed.
    int loadCount = 0;
    // The address whose load failed last: the engine shows the previous page's url again, yet a retry asks for this.
    QString failedUrl;
};

WebBrowserController::WebBrowserController(Dependencies dependencies, QObject* parent)
    : StateNotifier(WebBrowserState{}, parent)
    , deps_(std::move(dependencies))
{
    if (!deps_.makeTimer)
        deps_.makeTimer = makeTimerDelayedCall;
    if (!deps_.now) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        deps_.now = [clock] { return clock->elapsed(); };
    }
    if (!deps_.write)
        deps_.write = &FileWriteChain::write;
    if (!deps_.resolver)
        deps_.resolver = std::make_shared<SystemHostResolver>();
    idleTimer_ = std::make_unique<PeriodicTimer>(deps_.makeTimer());
    warmDrop_ = deps_.makeTimer();
    if (deps_.projection) {
        projectionLive_ = deps_.projection->state().live;
        projectionWeb_ = deps_.projection->state().web;
        connect(deps_.projection, &StateNotifierBase::stateChanged, this, &WebBrowserController::projectionChanged);
    }
}

WebBrowserController::~WebBrowserController()
{
    idleTimer_->stop();
    dropWarm();
    for (auto& [id, tab] : tabs_)
        releaseWeb(*tab, true, false);
    tabs_.clear();
}

QString WebBrowserController::filePath() const
{
    return QDir(deps_.folder).filePath(QStringLiteral("navigateur.json"));
}

QString WebBrowserController::language() const
{
    return deps_.language ? deps_.language() : QStringLiteral("fr");
}

QString WebBrowserController::translated(const QString& french) const
{
    return engineText(french, language());
}

// Null for an unknown id. Callers pass 0 when there is no active tab, so 0 must stay unused as a
// tab id.
WebBrowserController::Tab* WebBrowserController::record(int id) const
{
    const auto found = tabs_.find(id);
    return found == tabs_.end() ? nullptr : found->second.get();
}

// Publishes a copy of the state with one tab changed; an id no longer listed changes nothing,
// which is how late signals of a closed tab end. setState() replaces the tabs, so a WebTabInfo
// pointer taken before a patch must not be used after it.
void WebBrowserController::patch(int id, const std::function<void(WebTabInfo&)>& change)
{
    WebBrowserState next = state();
    for (WebTabInfo& tab : next.tabs)
        if (tab.id == id) {
            change(tab);
            setState(std::move(next));
            return;
        }
}

void WebBrowserController::publishTabs(QList<WebTabInfo> tabs, std::optional<int> activeId)
{
    WebBrowserState next = state();
    next.tabs = std::move(tabs);
    next.activeId = activeId;
    setState(std::move(next));
}

// Panels and the file.

void WebBrowserController::attach()
{
    attached_ = std::min(attached_ + 1, maxAttached);
    ensureLoaded().then(this, [this] {
        // The last panel may have gone while the file was read; no view is then created for
        // nobody.
        if (attached_ == 0)
            return;
        if (state().tabs.isEmpty())
            openSession();
        if (Tab* tab = record(state().activeId.value_or(0)))
            wake(*tab);
        updateIdle();
    });
}

void WebBrowserController::detach()
{
    // Releases no view: the active tab becomes hidden, and updateIdle() starts its suspension and
    // sleep delays unless it is projected or playing.
    attached_ = std::clamp(attached_ - 1, 0, maxAttached);
    updateIdle();
}

QFuture<void> WebBrowserController::ensureLoaded()
{
    if (loaded_)
        return loading_;
    // Set before the read starts, so a second call shares the same future and the file is read
    // once. The stored future is that of the continuation: whoever waits on it finds the state
    // already applied.
    loaded_ = true;
    const QString path = filePath();
    loading_ = QtConcurrent::run([path] { return readFileAt(path); }).then(this, [this](FileBytes bytes) {
        if (bytes.read)
            applyFile(*bytes.read);
        else
            applyFile(BrowserFileRead{});
    });
    return loading_;
}

void WebBrowserController::applyFile(const BrowserFileRead& read)
{
    readDone_ = true;
    savedTabs_ = read.file.tabs;
    savedActive_ = read.file.active;
    WebBrowserOptions options = read.file.options;
    // Options changed while the file was read apply over the stored ones.
    for (const auto& change : std::exchange(optionsDuringRead_, {}))
        options = change(options);
    WebBrowserState next = state();
    next.options = options;
    next.favorites = read.file.favorites;
    setState(std::move(next));
    if (read.failure) {
        // An empty answer means no copy could be made. keepFile_ then blocks writeFile(), which
        // would otherwise replace the unreadable file with nothing kept of it.
        const QString copy = keepUnreadableAside(filePath());
        keepFile_ = copy.isEmpty();
        qWarning().noquote() << QStringLiteral("État du navigateur illisible (%1) : %2 ; copie gardée : %3")
                                    .arg(filePath(), *read.failure,
                                         copy.isEmpty() ? QStringLiteral("aucune") : copy);
        // Replaced at once by what was read: the next start reads it instead of keeping one more copy aside.
        saveWaiting_ = saveWaiting_ || !keepFile_;
    }
    if (std::exchange(saveWaiting_, false))
        writeFile();
}

void WebBrowserController::save()
{
    // Before the read has begun the state is empty, and writing it would wipe the stored session.
    // During the read one flag gathers the requests, and applyFile() writes once.
    if (!loaded_)
        return;
    if (!readDone_) {
        saveWaiting_ = true;
        return;
    }
    writeFile();
}

void WebBrowserController::writeFile()
{
    const QString path = filePath();
    if (keepFile_) {
        qWarning().noquote() << QStringLiteral("État du navigateur non enregistré : %1 est illisible et n'a pas pu "
                                               "être mis de côté ; il n'est pas remplacé.")
                                    .arg(path);
        return;
    }
    BrowserFile file;
    file.options = state().options;
    file.favorites = state().favorites;
    // No open tab can mean that no panel has opened the session yet, for example after a mere
    // option change: the tabs read from the file go back into it. closeBrowser() empties
    // savedTabs_ first, so a closed browser is stored without tabs.
    if (state().tabs.isEmpty()) {
        file.tabs = savedTabs_;
        file.active = savedActive_;
    } else {
        file.active = -1;
        for (const WebTabInfo& tab : state().tabs) {
            // The position is the number of tabs written so far: with ids 4, 7 and 9 and 7 active,
            // it becomes 1. It stays -1 when no tab is active.
            if (state().activeId == tab.id)
                file.active = int(file.tabs.size());
            file.tabs.append(WebFavorite{tab.title, tab.url});
        }
    }
    lastWrite_ = deps_.write(path, file.encode()).onFailed([](const SorelError& error) {
        qWarning().noquote() << QStringLiteral("État du navigateur non enregistré : ") + error.message();
    });
}

int WebBrowserController::addRecord()
{
    // Ids count upwards and are not reused, so a late callback for a closed tab finds no record
    // instead of a newer tab. The caller still has to publish the matching WebTabInfo.
    const int id = nextId_++;
    auto tab = std::make_unique<Tab>();
    tab->id = id;
    tab->suspendTimer = deps_.makeTimer();
    tab->scrollQueryTimer = deps_.makeTimer();
    tab->retryTimer = std::make_unique<PeriodicTimer>(deps_.makeTimer());
    tabs_.emplace(id, std::move(tab));
    return id;
}

void WebBrowserController::openSession()
{
    // Taken out of savedTabs_ so the session cannot be opened twice. Tabs come back asleep,
    // without a view; attach() wakes the active one, and the others wait until selected.
    const QList<WebFavorite> saved = std::exchange(savedTabs_, {});
    QList<WebTabInfo> tabs;
    for (const WebFavorite& entry : saved) {
        if (entry.url.isEmpty())
            continue;
        const int id = addRecord();
        WebTabInfo info;
        info.id = id;
        info.url = entry.url;
        info.title = entry.title;
        info.sleeping = true;
        tabs.append(std::move(info));
    }
    if (tabs.isEmpty()) {
        newTab();
        return;
    }
    // The stored position may lie outside the list: with three tabs, -1 gives the first and 5 the
    // last.
    const int position = std::clamp(savedActive_, 0, int(tabs.size()) - 1);
    const int active = tabs.at(position).id;
    publishTabs(std::move(tabs), active);
}

// Tabs.

void WebBrowserController::newTab()
{
    const int id = addRecord();
    WebBrowserState next = state();
    WebTabInfo info;
    info.id = id;
    info.url = next.options.home;
    next.tabs.append(std::move(info));
    next.activeId = id;
    next.error.reset();
    setState(std::move(next));
    if (Tab* created = record(id))
        wake(*created);
    updateIdle();
    save();
}

void WebBrowserController::selectTab(int id)
{
    Tab* tab = record(id);
    if (!tab)
        return;
    if (state().activeId != id) {
        WebBrowserState next = state();
        next.activeId = id;
        setState(std::move(next));
    }
    wake(*tab);
    updateIdle();
    save();
}

void WebBrowserController::cycleTab(int step)
{
    const QList<WebTabInfo>& tabs = state().tabs;
    const int count = int(tabs.size());
    if (count < 2)
        return;
    int position = -1;
    for (int i = 0; i < count; ++i)
        if (state().activeId == tabs.at(i).id)
            position = i;
    // The second modulo keeps the result positive, as C++ gives -1 % 3 = -1: from position 0 of 3,
    // a step of -1 gives (-1 + 3) % 3 = 2, the last tab. With no active tab, position -1 and a
    // step of 1 give the first.
    const int target = ((position + step) % count + count) % count;
    selectTab(tabs.at(target).id);
}

void WebBrowserController::closeTab(int id)
{
    const auto found = tabs_.find(id);
    if (found == tabs_.end())
        return;
    // Out of the map first: what stopProjection() and the listeners trigger below then finds no
    // record for the closing tab, while the local owner keeps it until its view is released.
    std::unique_ptr<Tab> tab = std::move(found->second);
    tabs_.erase(found);
    if (state().projectedId == id)
        stopProjection();
    QList<WebTabInfo> tabs = state().tabs;
    qsizetype position = 0;
    while (position < tabs.size() && tabs.at(position).id != id)
        ++position;
    if (position < tabs.size())
        tabs.removeAt(position);
    releaseWeb(*tab, true, false);
    if (tabs.isEmpty()) {
        closeBrowser();
        return;
    }
    std::optional<int> active = state().activeId;
    // The right-hand neighbour takes over, or else the new last tab: closing position 1 of 3
    // activates the former position 2, and closing position 2 gives min(2, 1) = 1.
    if (active == id)
        active = tabs.at(std::min(position, tabs.size() - 1)).id;
    publishTabs(std::move(tabs), active);
    if (attached_ > 0)
        if (Tab* next = record(active.value_or(0)))
            wake(*next);
    updateIdle();
    save();
}

void WebBrowserController::closeBrowser()
{
    stopProjection();
    for (auto& [id, tab] : tabs_)
        releaseWeb(*tab, true, false);
    tabs_.clear();
    // Otherwise save() below could write the tabs read at the start back into the file.
    savedTabs_.clear();
    idleTimer_->stop();
    WebBrowserState next = state();
    next.tabs.clear();
    next.activeId.reset();
    next.error.reset();
    setState(std::move(next));
    save();
}

// Views.

void WebBrowserController::wake(Tab& tab)
{
    if (tab.view || tab.creating)
        return;
    create(tab);
}

void WebBrowserController::create(Tab& tab)
{
    if (!deps_.engine || !deps_.engine->available()) {
        WebBrowserState next = state();
        next.error = translated(engineMissingKey);
        setState(std::move(next));
        return;
    }
    tab.creating = true;
    const int id = tab.id;
    // The view may come long after the call. The id and the generation let onViewCreated() tell
    // whether the tab still waits for this one, and the QPointer covers a controller destroyed
    // meanwhile.
    const int generation = tab.generation;
    QPointer<WebBrowserController> self(this);
    takeOrCreateView([self, id, generation](std::unique_ptr<WebView> view, WebViewFailure failure, bool failed) {
        if (self)
            self->onViewCreated(id, generation, std::move(view), failure, failed);
    });
}

// Uses the view started by prewarm() if there is one, at once when it is ready or through its
// taker while it is still pending; otherwise asks the engine for one. warm_ is emptied first, so
// two tabs cannot claim the same view.
void WebBrowserController::takeOrCreateView(
    std::function<void(std::unique_ptr<WebView>, WebViewFailure, bool failed)> done)
{
    std::shared_ptr<WebEngine> engine = deps_.engine;
    const auto createFresh = [engine, done] {
        engine->createView(
            [done](std::unique_ptr<WebView> view, WebViewFailure failure) { done(std::move(view), failure, !view); });
    };
    if (std::shared_ptr<Warm> warm = std::exchange(warm_, nullptr)) {
        warmDrop_->cancel();
        if (warm->pending) {
            // The view started ahead serves when it comes; a start that gave nothing is followed by a fresh one.
            warm->taker = [done, createFresh](std::unique_ptr<WebView> view, WebViewFailure failure, bool failed) {
                if (view && !failed)
                    done(std::move(view), failure, false);
                else
                    createFresh();
            };
            return;
        }
        if (warm->view) {
            done(std::move(warm->view), WebViewFailure::viewOpen, false);
            return;
        }
    }
    createFresh();
}

void WebBrowserController::onViewCreated(int id, int generation, std::unique_ptr<WebView> view,
                                         WebViewFailure failure, bool failed)
{
    Tab* tab = record(id);
    if (!tab || tab->generation != generation)
        return; // closed or released meanwhile: the view goes with this call
    tab->creating = false;
    if (failed || !view) {
        const QString text = translated(failure == WebViewFailure::engineStart ? engineStartKey : viewOpenKey);
        qDebug().noquote() << QStringLiteral("Navigateur indisponible : ") + text;
        WebBrowserState next = state();
        next.error = text;
        setState(std::move(next));
        releaseWeb(*tab, false, false);
        return;
    }
    tab->view = std::move(view);
    WebView& created = *tab->view;
    // Signals are connected, and the script, zoom and mute set, before the load at the end: the
    // first page must find them in place and its first events must be heard.
    subscribe(*tab);
    tab->visible = shown(id);
    const WebBrowserOptions& options = state().options;
    created.addDocumentScript(operatorPageScript());
    created.setZoom(options.zoom);
    if (options.muted)
        created.setMuted(true);
    created.setVisible(tab->visible);
    const int texture = created.textureId();
    patch(id, [texture](WebTabInfo& info) {
        info.ready = true;
        info.sleeping = false;
        info.textureId = texture;
    });
    if (state().error) {
        WebBrowserState next = state();
        next.error.reset();
        setState(std::move(next));
    }
    updateIdle();
    // Read from the state now and not when the creation began: go() may have changed the address
    // meanwhile. The record is looked up again too, because listeners of the states published
    // above can close the tab.
    const WebTabInfo* info = state().tab(id);
    const QString url = info && !info->url.isEmpty() ? info->url : state().options.home;
    if (Tab* current = record(id); current && current->view)
        current->view->load(url);
}

void WebBrowserController::subscribe(Tab& tab)
{
    // The handlers capture the id and not the Tab, so they find the tab afresh at each signal. The
    // connections are kept for releaseWeb(), which cuts them before it silences the page.
    WebView* view = tab.view.get();
    const int id = tab.id;
    tab.subscriptions = {
        connect(view, &WebView::urlChanged, this, [this, id](const QString& url) { urlChanged(id, url); }),
        connect(view, &WebView::titleChanged, this,
                [this, id](const QString& title) { patch(id, [&title](WebTabInfo& info) { info.title = title; }); }),
        connect(view, &WebView::loadingChanged, this, [this, id](WebLoading loading) { loadingChanged(id, loading); }),
        connect(view, &WebView::historyChanged, this,
                [this, id](bool canBack, bool canForward) {
                    patch(id, [=](WebTabInfo& info) {
                        info.canBack = canBack;
                        info.canForward = canForward;
                    });
                }),
        connect(view, &WebView::message, this, [this, id](const Json& value) { message(id, value); }),
        connect(view, &WebView::loadFailed, this,
                [this, id](WebErrorStatus status, const QString& url) { loadFailed(id, status, url); }),
        // A page that leaves full screen without telling: the outputs leave it too.
        connect(view, &WebView::fullScreenLeft, this,
                [this, id] { message(id, Json{{"t", "fs"}, {"on", false}, {"i", -1}}); }),
    };
}

// Gives up the view of a tab and returns its record to rest. `silent` publishes nothing, for tabs
// that are leaving the list; `sleep` marks the tab as one to wake. The view is moved out at once,
// so the code called below already sees a tab without one, and it is destroyed when this function
// ends.
void WebBrowserController::releaseWeb(Tab& tab, bool silent, bool sleep)
{
    std::unique_ptr<WebView> view = std::move(tab.view);
    tab.creating = false;
    ++tab.generation;
    tab.idleSince.reset();
    tab.scrollQuery = false;
    tab.suspendTimer->cancel();
    tab.scrollQueryTimer->cancel();
    tab.retryTimer->stop();
    tab.failedUrl.clear();
    tab.visible = true;
    tab.fpsLimit = 0;
    // Cut before the page is silenced, or its last messages could still change the published tab.
    for (const QMetaObject::Connection& connection : std::exchange(tab.subscriptions, {}))
        disconnect(connection);
    if (!silent) {
        patch(tab.id, [sleep](WebTabInfo& info) {
            info.ready = false;
            info.textureId.reset();
            info.loading = false;
            info.playing = false;
            info.sleeping = sleep;
            info.loadError.reset();
        });
        updateIdle();
    }
    if (view) {
        view->setMuted(true);
        view->setVisible(false);
        view->runScript(silenceMediaScript());
    }
}

void WebBrowserController::prewarm()
{
    if (warm_ || !deps_.engine)
        return;
    for (const auto& [id, tab] : tabs_)
        if (tab->view || tab->creating)
            return;
    if (!deps_.engine->available())
        return;
    auto warm = std::make_shared<Warm>();
    // Stored before the engine is asked, as the answer is matched against warm_. A start dropped
    // while pending fails that match, and its view goes with the answer; a taker set by
    // takeOrCreateView() is served first.
    warm_ = warm;
    QPointer<WebBrowserController> self(this);
    deps_.engine->createView([self, warm](std::unique_ptr<WebView> view, WebViewFailure failure) {
        warm->pending = false;
        if (warm->taker) {
            const auto taker = std::move(warm->taker);
            if (self)
                taker(std::move(view), failure, !view);
            return;
        }
        if (self && self->warm_ == warm)
            warm->view = std::move(view);
    });
    warmDrop_->start(prewarmDropMs, [this] { dropWarm(); });
}

void WebBrowserController::dropWarm()
{
    warmDrop_->cancel();
    warm_.reset();
}

WebView* WebBrowserController::view() const
{
    const Tab* tab = record(state().activeId.value_or(0));
    return tab ? tab->view.get() : nullptr;
}

// Events of a view.

void WebBrowserController::urlChanged(int id, const QString& url)
{
    patch(id, [&url](WebTabInfo& info) { info.url = url; });
    save();
    // The outputs follow the operator's tab unless it is held; during a hold projectedUrl_ keeps
    // the old address and toggleHeld() catches up. The scroll offsets belong to the page left
    // behind, so they go.
    if (state().projectedId == id && !state().held && url != projectedUrl_) {
        projectedUrl_ = url;
        lastScroll_.reset();
        pushWeb();
    }
}

void WebBrowserController::loadingChanged(int id, WebLoading loading)
{
    Tab* tab = record(id);
    if (!tab)
        return;
    if (loading == WebLoading::started) {
        ++tab->loadCount;
        tab->failedUrl.clear();
        tab->retryTimer->stop();
        patch(id, [](WebTabInfo& info) {
            info.loading = true;
            info.playing = false;
            info.loadError.reset();
        });
        updateIdle();
        return;
    }
    patch(id, [](WebTabInfo& info) { info.loading = false; });
    if (loading != WebLoading::completed || !tab->view)
        return;
    // A new document starts without our style and flags, and a woken tab goes back where it was.
    if (state().options.invert)
        tab->view->runScript(invertScript(true));
    runFlags(id);
    // Taken out as it is used, so a later navigation in the same tab does not jump to the offsets
    // of the page that slept.
    if (std::optional<Json> scroll = std::exchange(tab->savedScroll, std::nullopt))
        tab->view->runScript(scrollScript(*scroll, true));
}

void WebBrowserController::message(int id, const Json& value)
{
    const std::optional<Json> checked = checkPageMessage(value);
    if (!checked)
        return;
    const std::string kind = checked->value("t", std::string());
    // Sound is reported by hidden tabs too, since it keeps them from sleeping; the kinds further
    // down count for the projected tab while it is not held.
    if (kind == "audible") {
        const bool on = checked->value("p", false);
        const WebTabInfo* tab = state().tab(id);
        if (!tab || tab->playing == on)
            return;
        patch(id, [on](WebTabInfo& info) { info.playing = on; });
        updateIdle();
        return;
    }
    if (state().projectedId != id || state().held)
        return;
    const WebBrowserOptions& options = state().options;
    if (kind == "scroll") {
        if (!options.followScroll)
            return;
        lastScroll_ = *checked;
        const double width = checked->value("w", 0.0);
        // With pageWidth_ at 1024, a first scroll at width 1280 pushes the whole page, offsets
        // included, and sends no event. The next one at 1280 goes out as an event, and
        // pushWeb(false) hands over the updated description with push off.
        if (width > 0 && width != pageWidth_) {
            // The outputs fit the page to this width: they need the whole page description again.
            pageWidth_ = width;
            pushWeb();
            return;
        }
        sendEvent(*checked);
        pushWeb(false);
        return;
    }
    if (kind == "pointer") {
        if (!options.hideCursor && !state().mouseLocked)
            sendEvent(*checked);
        return;
    }
    if ((kind == "media" || kind == "fs") && options.syncMedia)
        sendEvent(*checked);
}

void WebBrowserController::sendEvent(const Json& event)
{
    if (deps_.projection)
        deps_.projection->webEvent(event);
}

// Load errors.

void WebBrowserController::loadFailed(int id, WebErrorStatus status, const QString& url)
{
    patch(id, [](WebTabInfo& info) { info.loading = false; });
    const WebTabInfo* info = state().tab(id);
    const QString failed = !url.isEmpty() ? url : info ? info->url : QString();
    if (Tab* tab = record(id); tab && status != WebErrorStatus::operationCanceled)
        tab->failedUrl = failed;
    runDetached(describeFailure(id, status, failed));
}

QCoro::Task<void> WebBrowserController::describeFailure(int id, WebErrorStatus status, QString url)
{
    const Tab* tab = record(id);
    if (!tab || !tab->view)
        co_return;
    // Noted before the wait: the tab may reload, sleep or close while the failure is looked up.
    // The resolver is held by the coroutine's own pointer, and after the wait `self` is tested
    // before a member is touched.
    const int generation = tab->generation;
    const int loadCount = tab->loadCount;
    QPointer<WebBrowserController> self(this);
    std::shared_ptr<HostResolver> resolver = deps_.resolver;
    const QString host = deps_.connectivityHost ? deps_.connectivityHost() : QString();
    const std::optional<WebLoadError> error = co_await describeLoadError(status, url, language(), *resolver, host);
    if (!self || !error)
        co_return;
    Tab* current = record(id);
    // A newer load, a sleep or a close overtook the failure.
    if (!current || current->generation != generation || current->loadCount != loadCount || !current->view)
        co_return;
    patch(id, [&error](WebTabInfo& changed) { changed.loadError = error; });
    current->retryTimer->stop();
    if (error->retry)
        current->retryTimer->start(retryMs, [this, id, generation, loadCount] {
            runDetached(retryTick(id, generation, loadCount));
        });
}

QCoro::Task<void> WebBrowserController::retryTick(int id, int generation, int loadCount)
{
    const auto same = [this, id, generation, loadCount] {
        const Tab* tab = record(id);
        return tab && tab->generation == generation && tab->loadCount == loadCount;
    };
    if (!same()) {
        if (Tab* tab = record(id))
            tab->retryTimer->stop();
        co_return;
    }
    QPointer<WebBrowserController> self(this);
    std::shared_ptr<HostResolver> resolver = deps_.resolver;
    const bool reachable = co_await resolver->resolves(deps_.connectivityHost ? deps_.connectivityHost() : QString());
    if (!self || !reachable || !same())
        co_return;
    Tab* tab = record(id);
    // A lookup can outlast the timer's period, so two ticks may overlap. One of them, or retry(),
    // may have stopped the timer meanwhile; without this test the page would be loaded twice.
    if (!tab->retryTimer->active())
        co_return;
    tab->retryTimer->stop();
    retry(id);
}

void WebBrowserController::retry(std::optional<int> id)
{
    const int target = id.value_or(state().activeId.value_or(0));
    Tab* tab = record(target);
    if (!tab)
        return;
    tab->retryTimer->stop();
    patch(target, [](WebTabInfo& info) {
        info.loadError.reset();
        info.loading = true;
    });
    if (!tab->view)
        return;
    const WebTabInfo* info = state().tab(target);
    const QString url = !tab->failedUrl.isEmpty() ? tab->failedUrl
        : info && !info->url.isEmpty()            ? info->url
                                                  : state().options.home;
    tab->view->load(url);
}

// Navigation.

void WebBrowserController::go(const QString& typed)
{
    const QString address = webAddress(typed, state().options.search);
    const int id = state().activeId.value_or(0);
    Tab* tab = record(id);
    if (address.isEmpty() || !tab)
        return;
    // Published before the load: a tab whose view is still being created picks the address up in
    // onViewCreated(), as wake() below then does nothing.
    patch(id, [&address](WebTabInfo& info) { info.url = address; });
    if (tab->view) {
        tab->view->load(address);
        return;
    }
    tab->savedScroll.reset();
    wake(*tab);
}

void WebBrowserController::home()
{
    go(state().options.home);
}

void WebBrowserController::back()
{
    if (WebView* active = view())
        active->back();
}

void WebBrowserController::forward()
{
    if (WebView* active = view())
        active->forward();
}

void WebBrowserController::stopLoading()
{
    if (WebView* active = view())
        active->stop();
}

void WebBrowserController::reload()
{
    if (WebView* active = view())
        active->reload();
    if (state().activeId && state().activeId == state().projectedId && !state().held) {
        // The address is unchanged, so the raised rev_ is what sets this description apart from
        // the last one pushed.
        ++rev_;
        pushWeb();
    }
}

// Favourites and options.

void WebBrowserController::toggleFavorite()
{
    const QString url = state().url();
    if (url.isEmpty())
        return;
    WebBrowserState next = state();
    if (next.isFavorite()) {
        next.favorites.removeIf([&url](const WebFavorite& favorite) { return favorite.url == url; });
    } else {
        const QString title = state().title();
        next.favorites.append(WebFavorite{title.isEmpty() ? url : title, url});
    }
    setState(std::move(next));
    save();
}

void WebBrowserController::removeFavorite(int index)
{
    if (index < 0 || index >= state().favorites.size())
        return;
    WebBrowserState next = state();
    next.favorites.removeAt(index);
    setState(std::move(next));
    save();
}

void WebBrowserController::setOptions(const std::function<WebBrowserOptions(const WebBrowserOptions&)>& change)
{
    // Kept for applyFile(), which runs it again on the stored options. `change` may thus be called
    // twice, on different inputs: it must alter just the fields it is about and own what it
    // captures.
    if (!readDone_)
        optionsDuringRead_.push_back(change);
    const WebBrowserOptions old = state().options;
    WebBrowserState next = state();
    next.options = change(old);
    const WebBrowserOptions options = next.options;
    setState(std::move(next));
    save();
    for (const auto& [id, tab] : tabs_) {
        const WebTabInfo* info = state().tab(id);
        // Tabs without a ready view need nothing now: onViewCreated() gives zoom and mute to a new
        // view, and loadingChanged() the inversion and the flags.
        if (!tab->view || !info || !info->ready)
            continue;
        if (options.zoom != old.zoom)
            tab->view->setZoom(options.zoom);
        if (options.muted != old.muted)
            tab->view->setMuted(options.muted);
        if (options.invert != old.invert)
            tab->view->runScript(invertScript(options.invert));
        if (options.hideCursor != old.hideCursor)
            runFlags(id);
    }
    if (options.sleepMinutes != old.sleepMinutes)
        updateIdle();
    // These four are part of the page description. followScroll and syncMedia are not: message()
    // reads them as events come in.
    if (state().projectedId
        && (options.fitWidth != old.fitWidth || options.projectionZoom != old.projectionZoom
            || options.invert != old.invert || options.hideCursor != old.hideCursor))
        pushWeb();
}

void WebBrowserController::setHome()
{
    const QString url = state().url();
    if (url.isEmpty())
        return;
    setOptions([url](const WebBrowserOptions& options) {
        WebBrowserOptions next = options;
        next.home = url;
        return next;
    });
}

void WebBrowserController::setViewSize(QSizeF size)
{
    if (size == state().viewSize)
        return;
    WebBrowserState next = state();
    next.viewSize = size;
    setState(std::move(next));
}

// Visibility and sleep.

bool WebBrowserController::shown(int id) const
{
    return state().projectedId == id || (attached_ > 0 && state().activeId == id);
}

bool WebBrowserController::busy(int id) const
{
    const WebTabInfo* info = state().tab(id);
    return shown(id) || (info && info->playing);
}

void WebBrowserController::syncVisibility()
{
    for (auto& [id, tab] : tabs_) {
        if (!tab->view)
            continue;
        const bool visible = shown(id);
        const bool inPanel = attached_ > 0 && state().activeId == id;
        // A page kept visible by the projection alone, with no panel showing it, is held to 10; a
        // tab in the panel gets 0 even when projected.
        const int limit = visible && !inPanel ? 10 : 0;
        if (limit != tab->fpsLimit) {
            tab->fpsLimit = limit;
            tab->view->setFrameRateLimit(limit);
        }
        const WebTabInfo* info = state().tab(id);
        const bool playing = info && info->playing;
        if (!visible && !playing) {
            // Not restarted while pending: updateIdle() comes here after many events, and they
            // would keep pushing the suspension back. Once it has fired, a later pass arms it
            // again, so suspend() can reach a view more than once.
            if (!tab->suspendTimer->isPending()) {
                const int tabId = id;
                const int generation = tab->generation;
                tab->suspendTimer->start(suspendDelayMs, [this, tabId, generation] {
                    Tab* current = record(tabId);
                    if (current && current->view && current->generation == generation && !busy(tabId))
                        current->view->suspend();
                });
            }
        } else {
            tab->suspendTimer->cancel();
        }
        if (visible != tab->visible) {
            tab->visible = visible;
            tab->view->setVisible(visible);
        }
    }
}

void WebBrowserController::updateIdle()
{
    syncVisibility();
    const qint64 now = deps_.now();
    bool idle = false;
    for (auto& [id, tab] : tabs_) {
        if (!tab->view || busy(id)) {
            tab->idleSince.reset();
            continue;
        }
        // Kept when already set, so the delay runs from the moment the tab became idle and not
        // from the latest call.
        if (!tab->idleSince)
            tab->idleSince = now;
        idle = true;
    }
    if (idle && state().options.sleepMinutes > 0) {
        if (!idleTimer_->active())
            idleTimer_->start(idleCheckMs, [this] { checkSleep(); });
    } else {
        idleTimer_->stop();
    }
}

void WebBrowserController::checkSleep()
{
    const int minutes = state().options.sleepMinutes;
    if (minutes < 1) {
        updateIdle();
        return;
    }
    // At 900,000 ms with a delay of 10 minutes the limit is 300,000: a tab idle since 299,999
    // sleeps, one idle since 300,000 waits for the next check.
    const qint64 limit = deps_.now() - qint64(minutes) * 60'000;
    // Ids are gathered first and looked up one by one, because putting a tab to sleep can publish
    // states, and a listener may close tabs during the loop.
    std::vector<int> ids;
    for (const auto& [id, tab] : tabs_)
        ids.push_back(id);
    for (const int id : ids) {
        const Tab* tab = record(id);
        if (tab && tab->idleSince && *tab->idleSince < limit && !busy(id))
            sleep(id);
    }
}

void WebBrowserController::sleep(int id)
{
    Tab* tab = record(id);
    if (!tab || !tab->view || tab->scrollQuery)
        return;
    tab->scrollQuery = true;
    const int generation = tab->generation;
    // The page's scroll offsets are kept when they come within 2 s; the tab sleeps either way, unless it was
    // shown, projected or started playing meanwhile.
    auto finish = [this, id, generation](const std::optional<Json>& scroll) {
        Tab* current = record(id);
        // Called by the timer and by the page, in either order: the first to come clears
        // scrollQuery and the other finds nothing to do. A generation raised meanwhile ends both.
        if (!current || current->generation != generation || !current->scrollQuery)
            return;
        current->scrollQuery = false;
        current->scrollQueryTimer->cancel();
        if (scroll && scroll->is_object())
            current->savedScroll = *scroll;
        if (!busy(id))
            releaseWeb(*current, false, true);
    };
    tab->scrollQueryTimer->start(scrollQueryMs, [finish] { finish(std::nullopt); });
    tab->view->runScript(scrollQueryScript(), finish);
}

// Projection.

void WebBrowserController::startProjection()
{
    const WebTabInfo* active = state().active();
    if (!active || active->url.isEmpty())
        return;
    // `active` points into the state that setState() replaces, so the id and the address are
    // copied first.
    const int id = active->id;
    const std::optional<int> previous = state().projectedId;
    projectedUrl_ = active->url;
    lastScroll_.reset();
    ++rev_;
    WebBrowserState next = state();
    next.projectedId = id;
    next.held = false;
    setState(std::move(next));
    if (previous && *previous != id)
        runFlags(*previous);
    pushWeb();
    runFlags(id);
    updateIdle();
    if (deps_.projection)
        deps_.projection->ensureLive();
}

void WebBrowserController::stopProjection()
{
    const std::optional<int> former = state().projectedId;
    if (!former)
        return;
    // Published before setWeb(), whose change of state can lead projectionChanged() back here:
    // projectedId is then empty and the second call returns at once.
    WebBrowserState next = state();
    next.projectedId.reset();
    next.held = false;
    setState(std::move(next));
    if (deps_.projection)
        deps_.projection->setWeb(std::nullopt);
    runFlags(*former);
    updateIdle();
}

void WebBrowserController::toggleHeld()
{
    const std::optional<int> id = state().projectedId;
    const WebTabInfo* projected = state().tab(id);
    if (!projected)
        return;
    const QString url = projected->url;
    WebBrowserState next = state();
    next.held = !next.held;
    const bool released = !next.held;
    setState(std::move(next));
    // Held on page A while the operator moves to B, the outputs get B on release. With the address
    // unchanged nothing is pushed.
    if (released && url != projectedUrl_) {
        projectedUrl_ = url;
        lastScroll_.reset();
        pushWeb();
    }
    runFlags(*id);
}

void WebBrowserController::toggleMouseLock()
{
    WebBrowserState next = state();
    next.mouseLocked = !next.mouseLocked;
    const bool locked = next.mouseLocked;
    setState(std::move(next));
    if (!locked)
        return;
    // While locked, message() drops pointer events, so a last leave is needed: the pages learn
    // that the mouse is gone, and the outputs get one event that takes the pointer away.
    for (const auto& [id, tab] : tabs_) {
        const WebTabInfo* info = state().tab(id);
        if (tab->view && info && info->ready)
            tab->view->mouseLeave();
    }
    if (state().projectedId && !state().held && !state().options.hideCursor)
        sendEvent(Json{{"t", "pointer"}, {"out", true}});
}

void WebBrowserController::pushWeb(bool push)
{
    if (!deps_.projection)
        return;
    const WebBrowserOptions& options = state().options;
    ProjectedWeb page;
    // projectedUrl_ and not the tab's address: during a hold, an option change pushes the page
    // that was held and not the one the operator went to.
    page.url = projectedUrl_;
    page.rev = rev_;
    page.fitWidth = options.fitWidth;
    page.zoom = options.projectionZoom;
    page.invert = options.invert;
    page.pointer = !options.hideCursor;
    page.scroll = lastScroll_;
    page.w = pageWidth_;
    deps_.projection->setWeb(page.toJson(), push);
}

QFuture<bool> WebBrowserController::clearData(QSet<WebDataKind> kinds)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    const auto finish = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    if (kinds.isEmpty()) {
        finish(true);
        return answer;
    }
    if (!deps_.engine || !deps_.engine->available()) {
        finish(false);
        return answer;
    }
    // The engine clears cookies and cache only; the other kinds make the answer partial.
    const bool partial = kinds.contains(WebDataKind::history) || kinds.contains(WebDataKind::permissions);
    const bool cookies = kinds.contains(WebDataKind::cookies), cache = kinds.contains(WebDataKind::cache);
    if (!cookies && !cache) {
        finish(false);
        return answer;
    }
    // Cookies and history together: the engine is asked to clear the cookies, yet the answer is
    // false because the history was not cleared.
    deps_.engine->clearData(cookies, cache, [finish, partial](bool done) { finish(done && !partial); });
    return answer;
}

void WebBrowserController::runFlags(int id)
{
    Tab* tab = record(id);
    if (!tab || !tab->view)
        return;
    // To be run again after a change of projectedId, held or hideCursor, and after a completed
    // load, since a new document starts without the flags. The first flag falls during a hold; the
    // second does not depend on it.
    const bool projected = state().projectedId == id;
    tab->view->runScript(operatorFlags(projected && !state().held, projected && !state().options.hideCursor));
}

void WebBrowserController::projectionChanged()
{
    const bool live = deps_.projection->state().live;
    const bool web = deps_.projection->state().web;
    const bool liveEnded = projectionLive_ && !live;
    const bool webCleared = projectionWeb_ && !web;
    // Stored before the reaction, because stopProjection() changes the projection and can bring
    // this method up again.
    projectionLive_ = live;
    projectionWeb_ = web;
    // A page cleared elsewhere ends the projection of the tab. The end of the live output does so
    // when no panel is open; with one open, the tab stays projected.
    if (webCleared || (liveEnded && attached_ == 0))
        stopProjection();
}

// Providers.

void setWebEngine(std::shared_ptr<WebEngine> engine)
{
    installedEngine() = std::move(engine);
}

const Provider<WebBrowserController>& webBrowserProvider()
{
    static const Provider<WebBrowserController> provider(
        QStringLiteral("webBrowser"),
        [](Ref& ref) {
            std::shared_ptr<ProjectionController> projection = ref.read(projectionControllerProvider());
            std::shared_ptr<SettingsController> settings = ref.read(settingsControllerProvider());
            WebBrowserController::Dependencies dependencies;
            dependencies.engine = installedEngine();
            dependencies.projection = projection.get();
            dependencies.folder = ref.watch(projectionStoreProvider())->directory();
            dependencies.connectivityHost = [settings] {
                return connectivityHostFor(settings->state().effectiveServerAddress());
            };
            dependencies.language = [settings] { return settings->state().language; };
            auto controller = std::make_shared<WebBrowserController>(std::move(dependencies));
            // The controller was given the projection as a bare pointer. The deleter frees nothing
            // itself: its captures hold the controller, the projection and the settings together
            // until the last user lets go.
            return std::shared_ptr<WebBrowserController>(controller.get(),
                                                         [controller, projection, settings](WebBrowserController*) {});
        },
        {projectionStoreProvider(), projectionControllerProvider(), settingsControllerProvider()});
    return provider;
}

} // namespace sorel
