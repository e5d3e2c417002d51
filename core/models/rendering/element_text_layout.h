// A template's text element laid out in its box and painted: the element's font and colours, the fitted size
// (through the window's cache of fitted sizes), the typed reveal that keeps the layout of the hidden part, the
// eight-shadow outline of filled text or the stroke of hollow text, a drop shadow, the two-colour text gradient,
// and the line-fill bands behind every laid-out line.
#pragma once

#include "core/models/rendering/element_text.h"

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace sorel {

// Paints line-fill bands as `element` asks: its fill or gradient (one gradient across `wrapper`), outline, blur,
// shadow and line opacity; a translucent fill is painted as one picture over `area`, so overlaps do not add up.
// Glass and liquid are drawn by the views, not here.
void paintLineBands(QPainter& painter, const std::vector<QRectF>& bands, const TemplateElement& element,
    double scale, const QRectF& wrapper, const QRectF& area);

struct ElementTextInputs {
    TemplateElement element;
    QString text; // as the element shows it: resolved, cut, its case applied
    double scale = 1; // output pixels per canvas unit
    double typed = 1;
    TypeMode typeMode = TypeMode::typewriter;
    QSizeF box; // the element's box in output pixels
    // The text of a scrolling ticker: laid out at the nominal size without padding, on one line across when it
    // scrolls sideways (its line breaks become blanks), wrapped at the box's width when it scrolls up or down.
    bool scrolling = false;
};

class ElementTextLayout {
public:
    // `fits` is the window's cache of fitted sizes, or null to fit without one.
    ElementTextLayout(ElementTextInputs inputs, ElementTextFits* fits);
    ~ElementTextLayout();

    double fontSize() const { return size_; }
    // The laid-out text's size; a scrolling text travels its width sideways or its height up and down.
    QSizeF textSize() const;
    // The laid-out lines of each paragraph and the line-fill bands, in box coordinates.
    const std::vector<std::vector<QRectF>>& lines() const { return lines_; }
    const std::vector<QRectF>& bands() const { return bands_; }
    // Paints the text at the box's origin, clipped to the box unless it scrolls (the ticker clips its copies).
    void paint(QPainter& painter) const;

    // The element's font at a pixel size: family, fallbacks, weight, italic, letter spacing and decorations.
    static QFont fontOf(const TemplateElement& element, double scale, double size);

private:
    struct Paragraphs;
    std::unique_ptr<Paragraphs> layOut(
        double size, double width, QTextOption::WrapMode wrap = QTextOption::WordWrap) const;
    void layOutScrolling();
    // The lines of every paragraph, the bands behind them and the typed spans, once the text is laid out.
    void findLines();
    bool fitsAt(double size, QSizeF available) const;
    void paintText(QPainter& painter) const;
    void paintGlyphs(QPainter& painter) const;

    ElementTextInputs in_;
    bool hollow_ = false;
    double pad_ = 0;
    QSizeF available_;
    double size_ = 0;
    std::unique_ptr<Paragraphs> laid_;
    QPointF origin_; // where the text view sits in the box
    std::vector<std::vector<QRectF>> lines_;
    std::vector<QRectF> bands_;
    std::vector<TypedSpan> spans_;
};

} // namespace sorel
