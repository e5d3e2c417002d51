/*
 * Turns the screens Qt reports into numbered rectangles in physical pixels, and lays windows over
 * such rectangles. Qt works in logical pixels, so `all` multiplies by the screen's ratio and
 * `fill` divides by it again just before setting the geometry.
 */
#include "app/services/displays.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace sorel::app {

// Walks back from the end over the digits: "DP-12" gives 12 and "eDP" gives 0. The limit of 128
// keeps to ASCII, since `isDigit` also accepts the digits of other scripts. A number too large for
// an int gives 0 as well.
int DisplayInfo::trailingNumber(const QString& id)
{
    qsizetype start = id.size();
    while (start > 0 && id.at(start - 1).isDigit() && id.at(start - 1).unicode() < 128)
        --start;
    if (start == id.size())
        return 0;
    bool ok = false;
    const int value = id.mid(start).toInt(&ok);
    return ok ? value : 0;
}

QList<DisplayInfo> Displays::sorted(QList<DisplayInfo> displays)
{
    std::stable_sort(displays.begin(), displays.end(), [](const DisplayInfo& a, const DisplayInfo& b) {
        if (a.primary != b.primary)
            return a.primary;
        // Comparing numbers puts "HDMI-2" before "HDMI-10", which plain text order would reverse.
        // Names with equal numbers, such as "DP-1" and "HDMI-1", fall through to the text
        // comparison.
        const int na = DisplayInfo::trailingNumber(a.id), nb = DisplayInfo::trailingNumber(b.id);
        if (na != nb)
            return na < nb;
        return a.id < b.id;
    });
    // Overwrites whatever number came in, so the 0 that `all` fills in is only a placeholder.
    for (qsizetype i = 0; i < displays.size(); ++i)
        displays[i].number = int(i + 1);
    return displays;
}

QList<DisplayInfo> Displays::all()
{
    QList<DisplayInfo> displays;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        displays.append({screen->name(), QRectF(g.x() * ratio, g.y() * ratio, g.width() * ratio, g.height() * ratio),
                         screen == primary, 0});
    }
    return sorted(displays);
}

QRect Displays::rounded(const QRectF& rect)
{
    // The width and height are rounded by themselves, not derived from rounded edges: left 0.5 and
    // width 10.5 give 1 and 11.
    const auto r = [](qreal v) { return int(std::lround(v)); };
    return QRect(r(rect.left()), r(rect.top()), r(rect.width()), r(rect.height()));
}

void Displays::fill(QWindow* window, const QRectF& rect)
{
    if (!window)
        return;
    const QRect physical = rounded(rect);
    const qreal ratio = window->screen() ? window->screen()->devicePixelRatio() : 1.0;
    // The operator keeps typing in the main window: the window manager is told neither to focus the window when it
    // maps (a zero user time) nor to give it the keyboard later (no input hint).
    window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    window->setProperty("_q_showWithoutActivating", true);
    // `setGeometry` takes logical pixels: at a ratio of 1.5, a physical width of 1920 becomes
    // 1280.
    window->setGeometry(QRect(QPoint(int(std::lround(physical.x() / ratio)), int(std::lround(physical.y() / ratio))),
                              QSize(int(std::lround(physical.width() / ratio)),
                                    int(std::lround(physical.height() / ratio)))));
    window->show();
}

void Displays::nudge(QWindow* window, const QRectF& rect)
{
    fill(window, QRectF(rect.left(), rect.top(), rect.width(), rect.height() - 1));
}

void Displays::hide(QWindow* window)
{
    if (window)
        window->hide();
}

std::vector<OutputDisplay> outputDisplays(const QList<DisplayInfo>& displays)
{
    std::vector<OutputDisplay> out;
    out.reserve(std::size_t(displays.size()));
    for (const DisplayInfo& info : displays)
        out.push_back(OutputDisplay{info.id, info.rect, info.primary, info.number});
    return out;
}

} // namespace sorel::app
