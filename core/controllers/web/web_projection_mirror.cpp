/*
 * Turns the state of a projected page into loads, zoom and scripts on one view. Page messages
 * enter through WebMirror::add, are checked there and reach handle by signal, while setPage brings
 * a new page description. Both store what they get before touching the view, so state may arrive
 * before attach or during a load, and pageLoaded replays it once the document is there. The
 * changed signal reports what affects drawing: failure, pointer and zoom.
 */
#include "core/controllers/web/web_projection_mirror.h"

#include "core/json/number_cast.h"
#include "core/models/web/page_scripts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sorel {

WebMirror& WebMirror::instance()
{
    static WebMirror mirror;
    return mirror;
}

WebMirror& WebMirror::of(QObject* engine)
{
    if (!engine)
        return instance();
    // Only direct children count. A new mirror gets the engine as its parent, which both owns it
    // and lets the next call find it here.
    if (auto* own = engine->findChild<WebMirror*>(QString(), Qt::FindDirectChildrenOnly))
        return *own;
    return *new WebMirror(engine);
}

void WebMirror::add(const Json& message)
{
    // Messages of kind "audible" pass the check but are not forwarded to the mirrors.
    if (std::optional<Json> checked = checkPageMessage(message); checked && checked->value("t", "") != "audible")
        emit event(*checked);
}

// Members are built in declaration order, so page_ is filled before scroll_ copies from it; the
// parameter itself is already moved from. An empty factory falls back to the default timer.
WebProjectionMirror::WebProjectionMirror(ProjectedWeb page, DelayedCallFactory makeTimer, WebMirror& events,
                                         QObject* parent)
    : QObject(parent)
    , page_(std::move(page))
    , reapply_((makeTimer ? makeTimer : makeTimerDelayedCall)())
    , scroll_(page_.scroll)
{
    connect(&events, &WebMirror::event, this, &WebProjectionMirror::handle);
}

WebProjectionMirror::~WebProjectionMirror()
{
    *alive_ = false;
    reapply_->cancel();
}

void WebProjectionMirror::attach(std::unique_ptr<WebView> view)
{
    view_ = std::move(view);
    if (!view_)
        return;
    connect(view_.get(), &WebView::loadingChanged, this, [this](WebLoading loading) {
        if (loading == WebLoading::started && failed_) {
            failed_ = false;
            emit changed();
        }
        if (loading == WebLoading::completed)
            pageLoaded();
    });
    connect(view_.get(), &WebView::loadFailed, this, [this](WebErrorStatus status) {
        // A cancelled load does not count as a failure, and a repeated failure emits nothing new.
        if (status == WebErrorStatus::operationCanceled || failed_)
            return;
        failed_ = true;
        emit changed();
    });
    view_->setMuted(true);
    // Has to come before load, because the script only runs in documents created later.
    view_->addDocumentScript(projectionPageScript());
    applyZoom();
    view_->load(page_.url);
}

void WebProjectionMirror::setPage(const ProjectedWeb& page)
{
    const ProjectedWeb old = std::exchange(page_, page);
    if (page.url != old.url) {
        // What was stored for the old address must not be replayed by pageLoaded on the new one.
        scroll_ = page.scroll;
        fullScreen_.reset();
        media_.clear();
        if (view_)
            view_->load(page.url);
    } else if (page.rev != old.rev && view_) {
        // The stored scroll, media and full screen are kept here, and pageLoaded replays them
        // after the reload.
        view_->reload();
    }
    const bool scrolled = page.url == old.url && page.scroll && page.scroll != old.scroll;
    if (scrolled)
        // A scroll that came with a new operator width comes inside the page, not as an event.
        scroll_ = page.scroll;
    if (page.invert != old.invert)
        run(invertScript(page.invert));
    if (scrolled || page.fitWidth != old.fitWidth || page.zoom != old.zoom || page.w != old.w) {
        applyZoom();
        applyScroll();
    }
    if (page.pointer != old.pointer)
        emit changed();
}

void WebProjectionMirror::handle(const Json& message)
{
    const std::string kind = message.value("t", std::string());
    if (kind == "scroll") {
        scroll_ = message;
        applyScroll();
    } else if (kind == "pointer") {
        if (message.value("out", false))
            pointer_.reset();
        else
            pointer_ = message;
        emit changed();
    } else if (kind == "media") {
        const double index = message.value("i", -1.0);
        const std::string path = message.value("s", std::string());
        if (index < 0 && path.empty())
            return;
        // Without a path, index 2 is stored under "#2". A later message with the same key replaces
        // the earlier one, so only the latest is replayed.
        media_[path.empty() ? "#" + std::to_string(json::saturatingInteger<std::int64_t>(index)) : path] = message;
        run(mediaScript(message));
    } else if (kind == "fs") {
        // Without an "on" field the index decides: 0 or more turns full screen on, -1 or no index
        // turns it off.
        const bool on = message.contains("on") ? message.value("on", false)
                                               : message.contains("i") && message.value("i", -1.0) >= 0;
        fullScreen_ = on ? std::optional<Json>(message) : std::nullopt;
        run(fullscreenScript(fullScreen_));
    }
}

void WebProjectionMirror::setViewWidth(double width)
{
    if (width == viewWidth_)
        return;
    viewWidth_ = width;
    // Right after the layout that changed it, while still shown.
    QMetaObject::invokeMethod(
        this,
        [this] {
            applyZoom();
            applyScroll();
        },
        Qt::QueuedConnection);
}

double WebProjectionMirror::wantedZoom() const
{
    // A view 960 wide on a page 1280 wide gives 0.75; 300 over 1920 gives about 0.16, which is
    // raised to 0.25.
    const double zoom = page_.fitWidth && page_.w > 0 && viewWidth_ > 0 ? viewWidth_ / page_.w : page_.zoom;
    // std::clamp would let NaN through, so a zoom that is not finite becomes 1 first.
    return std::clamp(std::isfinite(zoom) ? zoom : 1.0, minZoom, maxZoom);
}

std::optional<QPointF> WebProjectionMirror::pointerAt(double viewHeight) const
{
    if (!page_.pointer || !pointer_)
        return std::nullopt;
    const auto number = [this](const char* key) { return pointer_->value(key, 0.0); };
    // At zoom 0.75 an x of 200 is drawn at 150. Otherwise the position is relative: fx 0.5 in a
    // view 960 wide gives 480.
    if (exact() && appliedZoom_ > 0)
        return QPointF(number("x") * appliedZoom_, number("y") * appliedZoom_);
    return QPointF(number("fx") * viewWidth_, number("fy") * viewHeight);
}

bool WebProjectionMirror::exact() const
{
    return page_.fitWidth && page_.w > 0;
}

void WebProjectionMirror::applyZoom()
{
    const double zoom = wantedZoom();
    // appliedZoom_ starts at 0 and the wanted zoom is at least 0.25, so the first call with a view
    // gets past this test.
    if (!view_ || std::abs(zoom - appliedZoom_) < 0.001)
        return;
    appliedZoom_ = zoom;
    view_->setZoom(zoom);
    emit changed();
}

void WebProjectionMirror::applyScroll()
{
    if (!scroll_ || !view_)
        return;
    if (scrollRunning_) {
        scrollPending_ = true;
        return;
    }
    scrollRunning_ = true;
    // The mirror holds the only strong reference, so an answer that comes after its end finds this
    // one expired and touches no member.
    std::weak_ptr<bool> alive = alive_;
    view_->runScript(scrollScript(*scroll_, exact()), [this, alive](const std::optional<Json>&) {
        if (alive.expired())
            return;
        scrollRunning_ = false;
        // However many scrolls came meanwhile, one more run reads the latest scroll_.
        if (std::exchange(scrollPending_, false))
            applyScroll();
    });
}

void WebProjectionMirror::pageLoaded()
{
    if (page_.invert)
        run(invertScript(true));
    if (fullScreen_)
        run(fullscreenScript(fullScreen_));
    for (const auto& [key, message] : media_)
        run(mediaScript(message));
    applyScroll();
    // Ends the series begun by an earlier load, so that two never overlap.
    reapply_->cancel();
    reapplyTick(1);
}

void WebProjectionMirror::reapplyTick(int tick)
{
    reapply_->start(reapplyMs, [this, tick] {
        applyScroll();
        if (tick < reapplyTicks)
            reapplyTick(tick + 1);
    });
}

void WebProjectionMirror::run(const QString& script)
{
    if (view_)
        view_->runScript(script, {});
}

} // namespace sorel

