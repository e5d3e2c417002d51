// Where the editing canvas draws a template and what the pointer hits on it, in screen pixels: the stage that
// stands for the 1920 x 1080 space, the box each element catches the pointer in (a line gets a band 16 pixels
// high around it), the outlines of further chosen elements and the selection frame with its handles.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace sorel {

struct EditorStage {
    static constexpr double margin = 48;
    static constexpr double rulerBand = 22;
    // Room around the stage for the resize handles.
    static constexpr double inset = 22;
    static constexpr double minWidth = 100;

    double width = 0;
    double height = 0;
    // Screen pixels per template pixel.
    double scale = 0;
    // The whole scrolled content, and the stage's top-left corner in it.
    double contentWidth = 0;
    double contentHeight = 0;
    QPointF origin;
};

// The stage for the area offered, with the rulers' band or without, at a zoom over the fitted size.
EditorStage editorStage(double areaWidth, double areaHeight, bool rulers, double zoom);

// The box an element is drawn in and catches the pointer in, relative to the stage.
QRectF elementBox(const TemplateElement& element, double scale);
// The outline of a chosen element other than the primary one, relative to the stage.
QRectF outlineBox(const TemplateElement& element, double scale);
// The front-most element whose box holds the point (relative to the stage), hidden and locked ones included; -1
// when none does.
int elementAt(const std::vector<TemplateElement>& elements, QPointF point, double scale);

// The selection frame of an element relative to the stage (a line's grows 6 pixels up and down), and the centres
// of its handles: eight, or "l" and "r" for a line; none for a locked element.
struct FrameHandle {
    QString key;
    QPointF centre;
};
QRectF selectionFrame(const TemplateElement& element, double scale);
std::vector<FrameHandle> frameHandles(const TemplateElement& element, double scale);

} // namespace sorel
