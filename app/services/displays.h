// The monitors as the window system reports them, and placing an output window over one of them.
//
// Rectangles are in physical pixels of the virtual desktop. Screen names on Linux ("HDMI-1", "DP-1") repeat
// their digits, so monitors are numbered 1, 2, ... from the sorted order rather than from their names.
#pragma once

#include "core/services/projection/output_windows.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <vector>

class QWindow;

namespace sorel::app {

struct DisplayInfo {
    QString id;
    QRectF rect;  // physical pixels
    bool primary = false;
    int number = 0;  // 1-based place in the sorted list

    // The decimal digits at the very end of `id`; 0 when it does not end in a digit.
    static int trailingNumber(const QString& id);
};

class Displays {
public:
    // The monitors: the primary first, then by the digits ending their names, then by name; numbered in order.
    static QList<DisplayInfo> all();
    // Sorts and numbers `displays` as `all` does.
    static QList<DisplayInfo> sorted(QList<DisplayInfo> displays);

    // A rectangle rounded to whole pixels, halves away from zero, as the window is placed.
    static QRect rounded(const QRectF& rect);
    // Turns `window` into a visible borderless topmost window covering `rect` (physical pixels).
    static void fill(QWindow* window, const QRectF& rect);
    // `fill` one pixel shorter, which makes some compositors repaint a window that went stale.
    static void nudge(QWindow* window, const QRectF& rect);
    static void hide(QWindow* window);
};

// The displays as the output synchronisation sees them, in the same order.
std::vector<OutputDisplay> outputDisplays(const QList<DisplayInfo>& displays);

} // namespace sorel::app
