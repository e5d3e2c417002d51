// Snapping on the editing canvas, in template pixels: a moved or resized rectangle is drawn to the nearby lines
// of the 1920 x 1080 canvas, of the other visible elements and of the grid, within 6 screen pixels, and the lines
// that caught it become the guides shown while the drag lasts. Candidates are tried in a fixed order (canvas,
// elements back to front, grid) and the first within reach is kept unless a later one is strictly nearer.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/templates/slide_template.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

// The editor's grid, never stored: each opening starts with it off, a main line every 120 template pixels and
// two fainter ones between, in white at 40 %.
struct EditorGrid {
    static constexpr double minSpacing = 10;
    static constexpr double maxSpacing = 960;
    static constexpr int maxSubdivisions = 12;

    bool on = false;
    json::Argb color = 0x66FFFFFF;
    double spacing = 120;
    int subdivisions = 3;

    // Template pixels between two lines, main or secondary.
    double step() const;
    // Line i lies at i x step, from 0 up to `extent`, which is always a line too: the lines drawn are the lines
    // snapped to, however the step divides the canvas.
    std::vector<double> lines(double extent) const;

    // A value typed in the grid settings (a comma or a full stop as the decimal mark): clamped to its range;
    // text that is not a plain number leaves the grid as it is.
    EditorGrid withTypedSpacing(const QString& typed) const;
    EditorGrid withTypedSubdivisions(const QString& typed) const;

    bool operator==(const EditorGrid&) const = default;
};

// The graduation of a ruler over the canvas extent (1920 or 1080) at a scale: a tick every quarter of the major
// step (100 template pixels when they span 30 screen pixels, else 200), labelled every two major steps.
struct RulerTick {
    double at = 0;
    bool major = false;
    std::optional<int> label;
    bool operator==(const RulerTick&) const = default;
};
double rulerMajorStep(double scale);
std::vector<RulerTick> rulerTicks(double scale, double extent);

struct SnapElement {
    QString id;
    QRectF rect;
    bool hidden = false;
};

struct SnapInput {
    // Snapping to the canvas and to the elements (the status bar's toggle).
    bool snap = true;
    EditorGrid grid;
    std::vector<SnapElement> elements;
    // The selected ids: none of them draws a moved selection.
    QStringList chosen;
    QString dragged;
    // A move of the selection, else a resize of the dragged edges ("l", "t", "r", "b").
    bool move = true;
    QString edges;
    // Screen pixels per template pixel.
    double scale = 1;
};

struct SnapResult {
    QRectF rect;
    std::vector<double> guidesX;
    std::vector<double> guidesY;
};

struct SnapMatch {
    double value = 0;
    std::optional<double> candidate;
};

inline constexpr double snapDistance = 6; // screen pixels

// The first candidate within `threshold` (inclusive) of `value`, or a later one strictly nearer; the value
// itself when none is.
SnapMatch snapTo(double value, const std::vector<double>& candidates, double threshold);

SnapResult snapRect(const SnapInput& input, const QRectF& rect);

} // namespace sorel
