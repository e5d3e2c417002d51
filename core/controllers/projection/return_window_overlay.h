// The return preview window's gestures over the page panel: a drag or resize works on a live geometry that only
// the window's placement follows, and its end commits the place and size to the `ReturnWindowController`. While
// docked, the window reports the area it covers so that flowing reading text can run around it; a floating
// window reserves nothing.
#pragma once

#include "core/app/delay_timer.h"
#include "core/models/projection/return_window_geometry.h"

#include <QObject>

#include <memory>
#include <optional>

namespace sorel {

class ReturnWindowController;

class ReturnWindowOverlay : public QObject {
    Q_OBJECT
public:
    // `reportTimer` spaces the area reports of a docked resize (80 ms).
    ReturnWindowOverlay(ReturnWindowController& window, std::unique_ptr<DelayTimer> reportTimer, QObject* parent = nullptr);
    // Clears the reported area.
    ~ReturnWindowOverlay() override;

    // The size of the panel the overlay covers.
    void setArea(QSizeF area);
    bool pinned() const;
    // The live geometry during a gesture, else the resting one.
    ReturnWindowGeometry geometry() const;
    // The width the page leaves free at its right for the window (`returnWindowRoom`).
    double room() const;

    void begin();
    void move(QPointF delta);
    void resize(ReturnWindowEdge edge, QPointF delta);
    void end();
    void togglePin();

    // After a frame: the window's box in main-window coordinates while it is drawn and laid out, else none.
    void report(const std::optional<QRectF>& box);
    const std::optional<QRectF>& exclusion() const { return exclusion_; }

signals:
    void geometryChanged();
    // The view should report its box after the next frame.
    void reportWanted();
    void exclusionChanged();

private:
    void setLive(const std::optional<ReturnWindowGeometry>& live);
    void setExclusion(const std::optional<QRectF>& area);

    ReturnWindowController& window_;
    std::unique_ptr<DelayTimer> reportTimer_;
    QSizeF area_;
    std::optional<ReturnWindowGeometry> live_;
    std::optional<QRectF> exclusion_;
};

} // namespace sorel
