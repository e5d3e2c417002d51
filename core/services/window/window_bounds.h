// The main window's place, size and maximised state across runs, kept in "fenetre.json" of the data folder.
//
// The start-up reads it to lay the application out and open the window where it was; afterwards every window
// event restarts a 500 ms delay, so a drag or a resize gives one write after it ends. Closing writes at once.
#pragma once

#include "core/services/support/delayed_call.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

enum class WindowEvent { Resize, Resized, Move, Moved, Maximize, Unmaximize, Restore, Close };

// What the window manager tells about the window when the state is written.
struct WindowState {
    bool maximized = false;
    bool minimized = false;
    QRectF bounds;  // logical pixels
};

// Where a restored window goes on a display whose work area is `workArea` (logical pixels), as a window placed by
// its user would be: the saved size cut to the work area, at the saved corner moved inside it, or centred in it
// without a corner (nothing saved, or saved on a display that is gone). Any saved number is accepted.
QRect placeWithin(const QSizeF& size, std::optional<QPointF> corner, const QRect& workArea);

class WindowBounds {
public:
    static constexpr int writeDelayMs = 500;

    explicit WindowBounds(DelayedCallFactory makeTimer = makeTimerDelayedCall);
    ~WindowBounds();

    // Reads "fenetre.json" of `dataFolder`; never fails (anything unreadable gives no rectangle, not maximised).
    void load(const QString& dataFolder);

    std::optional<QRectF> rect() const { return rect_; }
    bool maximized() const { return maximized_; }

    // The saved top-left corner when a point just inside the saved title bar lies on one of `monitors`
    // (physical pixels); `ratio` is the first display's device pixel ratio.
    std::optional<QPointF> position(qreal ratio, const QList<QRectF>& monitors) const;

    // From now on, handled events ask `query` for the window's state when they write.
    void watch(std::function<WindowState()> query);
    void handle(WindowEvent event);
    // Writes now when a delayed write is pending; called before the process ends.
    void flushPending();
    bool isWritePending() const;

    QString filePath() const { return path_; }

private:
    void write();

    std::unique_ptr<DelayedCall> timer_;
    QString path_;
    std::optional<QRectF> rect_;
    bool maximized_ = false;
    std::function<WindowState()> query_;
};

} // namespace sorel
