// The web browser of the media page: its tabs, each backed by a view of the web engine while it is awake, the
// favourites and options, and their file "navigateur.json" in the profile's projection folder.
//
// Tabs nobody looks at are hidden, frozen after 30 s and, once idle for `sleepMinutes`, put to sleep: their view
// goes, the tab keeps its url, title and scroll position and loads again when it is opened. A failed page load
// becomes a French message in place of the page; without internet the tab watches the connection and reloads
// itself when it returns. Everything runs on the UI thread; each continuation of a view's creation checks the
// tab's generation, so a view made for a tab closed or put to sleep meanwhile is disposed of.
#pragma once

#include "core/app/providers.h"
#include "core/controllers/web/web_view.h"
#include "core/json/json.h"
#include "core/models/web/web_browser_state.h"
#include "core/services/support/delayed_call.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class HostResolver;
class ProjectionController;
struct BrowserFileRead;

class WebBrowserController : public StateNotifier<WebBrowserState> {
public:
    static constexpr int idleCheckMs = 60'000;
    static constexpr int suspendDelayMs = 30'000;
    static constexpr int retryMs = 3'000;
    static constexpr int scrollQueryMs = 2'000;
    static constexpr int prewarmDropMs = 60'000;
    static constexpr int maxAttached = 1'048'576;

    using WriteFunction = std::function<QFuture<void>(const QString& path, const QByteArray& bytes)>;
    struct Dependencies {
        // Null: no web engine here (every wake says so).
        std::shared_ptr<WebEngine> engine;
        // The projection that shows a projected tab; may be null.
        ProjectionController* projection = nullptr;
        // The profile's projection folder, which holds "navigateur.json".
        QString folder;
        std::shared_ptr<HostResolver> resolver;
        // The host whose name resolves whenever the internet is reachable.
        std::function<QString()> connectivityHost;
        // The profile's interface language (load-error texts); French when not given.
        std::function<QString()> language;
        DelayedCallFactory makeTimer = makeTimerDelayedCall;
        // Milliseconds on a steady clock.
        std::function<qint64()> now;
        // Defaults to FileWriteChain.
        WriteFunction write;
    };

    explicit WebBrowserController(Dependencies dependencies, QObject* parent = nullptr);
    // Disposes of every view without publishing.
    ~WebBrowserController() override;

    QString filePath() const;

    // A browser panel is shown / gone. The first attach opens the saved tabs (or a new tab) and wakes the active
    // one.
    void attach();
    void detach();
    // Reads "navigateur.json" once; later calls give the same future. Saves asked for before the read ends are
    // written once it has.
    QFuture<void> ensureLoaded();
    // Starts a hidden view ahead of the first tab; dropped after 60 s when no tab took it.
    void prewarm();

    void newTab();
    void selectTab(int id);
    void cycleTab(int step);
    void closeTab(int id);
    void closeBrowser();

    void go(const QString& typed);
    void home();
    void back();
    void forward();
    void reload();
    void stopLoading();
    // Reloads the tab (the active one when none) after a load error.
    void retry(std::optional<int> id = std::nullopt);

    void toggleFavorite();
    void removeFavorite(int index);
    void setOptions(const std::function<WebBrowserOptions(const WebBrowserOptions&)>& change);
    void setHome();
    void setViewSize(QSizeF size);

    // Projects the active tab (nothing when its url is empty) and makes projection live.
    void startProjection();
    void stopProjection();
    // Holds the projected page (the outputs keep it while the operator browses) or releases it.
    void toggleHeld();
    // Blocks the mouse on the pages: no pointer reaches the outputs.
    void toggleMouseLock();

    // Clears browsing data of the kinds asked from the one data folder of every view: true when all of it was
    // cleared. History and site permissions cannot be cleared on this engine: asked for, the answer is false.
    QFuture<bool> clearData(QSet<WebDataKind> kinds);

    // The view of the active tab; null when it sleeps or there is none.
    WebView* view() const;

private:
    struct Tab;
    class PeriodicTimer;

    Tab* record(int id) const;
    void patch(int id, const std::function<void(WebTabInfo&)>& change);
    void publishTabs(QList<WebTabInfo> tabs, std::optional<int> activeId);
    QString translated(const QString& french) const;
    QString language() const;

    // A record for a new tab, with the next id.
    int addRecord();
    void openSession();
    void wake(Tab& tab);
    void create(Tab& tab);
    void onViewCreated(int id, int generation, std::unique_ptr<WebView> view, WebViewFailure failure, bool failed);
    void takeOrCreateView(std::function<void(std::unique_ptr<WebView>, WebViewFailure, bool failed)> done);
    void subscribe(Tab& tab);
    void releaseWeb(Tab& tab, bool silent, bool sleep);
    void dropWarm();

    void urlChanged(int id, const QString& url);
    void loadingChanged(int id, WebLoading loading);
    void message(int id, const Json& message);
    void sendEvent(const Json& event);
    void loadFailed(int id, WebErrorStatus status, const QString& url);
    QCoro::Task<void> describeFailure(int id, WebErrorStatus status, QString url);
    QCoro::Task<void> retryTick(int id, int generation, int loadCount);

    bool shown(int id) const;
    bool busy(int id) const;
    void syncVisibility();
    void updateIdle();
    void checkSleep();
    void sleep(int id);

    void pushWeb(bool push = true);
    void runFlags(int id);
    void projectionChanged();

    void applyFile(const BrowserFileRead& read);
    void save();
    void writeFile();

    Dependencies deps_;
    // One record per tab of the state, by id.
    std::map<int, std::unique_ptr<Tab>> tabs_;
    int nextId_ = 1;
    int attached_ = 0;
    bool loaded_ = false;
    bool readDone_ = false;
    bool saveWaiting_ = false;
    std::vector<std::function<WebBrowserOptions(const WebBrowserOptions&)>> optionsDuringRead_;
    QFuture<void> loading_;
    QList<WebFavorite> savedTabs_;
    int savedActive_ = 0;
    std::unique_ptr<PeriodicTimer> idleTimer_;

    // The view started ahead of a tab: pending until the engine answers, then held until taken or dropped.
    struct Warm {
        bool pending = true;
        std::unique_ptr<WebView> view;
        std::function<void(std::unique_ptr<WebView>, WebViewFailure, bool failed)> taker;
    };
    std::shared_ptr<Warm> warm_;
    std::unique_ptr<DelayedCall> warmDrop_;

    QString projectedUrl_;
    qint64 rev_ = 0;
    // The last "scroll" message of the projected tab, cleared whenever a new url goes out.
    std::optional<Json> lastScroll_;
    // The last positive page width a scroll message gave; never reset.
    double pageWidth_ = 0;
    bool projectionLive_ = false;
    bool projectionWeb_ = false;

    QFuture<void> lastWrite_;
    // Set while an unreadable file could not be kept aside: writing would destroy it.
    bool keepFile_ = false;
};

// One per profile scope: over the profile's projection folder, projection control and the web engine the
// application installs (none elsewhere: the browser then says the engine is missing).
const Provider<WebBrowserController>& webBrowserProvider();
// The web engine of this process; set once by the application before a profile opens.
void setWebEngine(std::shared_ptr<WebEngine> engine);

} // namespace sorel
