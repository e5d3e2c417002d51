// An output's copy of the projected web page: its own muted view on the operator's address, kept in step with
// the operator's page by the page events projection control forwards ("web-event").
//
// `WebMirror` is the stream of those events of one output window's engine; each `WebProjectionMirror` listens
// to its own while its view lives (every output window of the process gets each event once, so a process-wide
// stream would replay it once per window in every mirror). Scroll scripts run one at a time (a burst collapses into one more run with the latest state); after each
// completed load the stored state (inversion, full screen, media, scroll) is replayed, and the scroll again 500,
// 1000 and 1500 ms later while the page settles. Everything runs on the UI thread of the output's process.
#pragma once

#include "core/controllers/web/web_view.h"
#include "core/json/json.h"
#include "core/models/web/projected_web.h"
#include "core/services/support/delayed_call.h"

#include <QObject>
#include <QPointF>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// The page events of one engine, as its output window receives them.
class WebMirror : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The stream of windows without an engine of their own (tests, benchmarks).
    static WebMirror& instance();
    // The stream of `engine` (the output window's), made on the first ask and gone with the engine; the
    // process's stream for none.
    static WebMirror& of(QObject* engine);
    // Hands a page event to every mirror listening; an event that is not a checked page message is dropped.
    void add(const Json& message);
signals:
    void event(const sorel::Json& message);
};

class WebProjectionMirror : public QObject {
    Q_OBJECT
public:
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 5.0;
    static constexpr int reapplyMs = 500;
    static constexpr int reapplyTicks = 3;

    explicit WebProjectionMirror(ProjectedWeb page, DelayedCallFactory makeTimer = makeTimerDelayedCall,
                                 WebMirror& events = WebMirror::instance(), QObject* parent = nullptr);
    ~WebProjectionMirror() override;

    // Takes the view made for this output: mutes it, adds the projection page script, applies the zoom and loads
    // the page's address.
    void attach(std::unique_ptr<WebView> view);
    WebView* view() const { return view_.get(); }
    // A new projected page for the same output.
    void setPage(const ProjectedWeb& page);
    const ProjectedWeb& page() const { return page_; }
    // One page event (see WebMirror).
    void handle(const Json& message);
    // The width the view is laid out at, in logical pixels.
    void setViewWidth(double width);

    // The zoom the view should have: the view width over the operator's when fitting the width, else the page's,
    // within 0.25…5.
    double wantedZoom() const;
    double appliedZoom() const { return appliedZoom_; }
    // The page did not load: the layer shows black until the next load starts.
    bool failed() const { return failed_; }
    // Where the operator's pointer dot is drawn in a view of this height; none when the page shows no pointer or
    // none is known.
    std::optional<QPointF> pointerAt(double viewHeight) const;

signals:
    // The failed flag or the pointer changed.
    void changed();

private:
    bool exact() const;
    void applyZoom();
    void applyScroll();
    void pageLoaded();
    void reapplyTick(int tick);
    void run(const QString& script);

    ProjectedWeb page_;
    std::unique_ptr<WebView> view_;
    std::unique_ptr<DelayedCall> reapply_;
    std::optional<Json> scroll_;
    std::optional<Json> pointer_;
    std::optional<Json> fullScreen_;
    // By element path, or by position ("#<i>") when the path is empty.
    std::map<std::string, Json> media_;
    double viewWidth_ = 0;
    double appliedZoom_ = 0;
    bool failed_ = false;
    bool scrollRunning_ = false;
    bool scrollPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace sorel
