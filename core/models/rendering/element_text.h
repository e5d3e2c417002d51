// The choices of a template's text element that need no fonts: the typed reveal of its units, the fitted font
// size and its bounded per-window cache, the scroll positions of a ticker's copies and its edge fades, and the
// bands a line fill draws behind the laid-out lines. The painter measures and draws; these decide.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sorel {

// How a typing animation reveals the text.
enum class TypeMode { typewriter = 0, letters = 1, words = 2 };

// A run of UTF-16 code units and how much of it shows: 1 plainly, 0 hidden (its layout kept), between partly.
struct TypedSpan {
    int from = 0;
    int length = 0;
    double shown = 1;
    bool operator==(const TypedSpan&) const = default;
};

// The spans of `text` at reveal fraction `typed` (clamped to 0..1), in text order, covering the whole text.
std::vector<TypedSpan> typedSpans(const QString& text, double typed, TypeMode mode);

// The font size of an element's text: the nominal size with `none` or an empty text; with `shrink` the nominal
// size when it fits, otherwise, as with `both`, fourteen halvings from [max(8 x scale, 4), hi], hi being the
// nominal size for `shrink` and twice the available height for `both`. `fits` lays the text out at a size.
double fittedTextSize(TextFit fit, const QString& text, double nominal, QSizeF available, double scale,
    const std::function<bool(double)>& fits);

// The key of a fitted size: every input the fitting depends on, joined with "|".
QString fittedSizeKey(const TemplateElement& element, const QString& text, double scale, QSizeF available);

// Fitted sizes of one window's text elements by key, emptied as a whole when an insertion leaves more than
// `limit` entries.
class ElementTextFits {
public:
    static constexpr std::size_t limit = 400;

    std::optional<double> find(const QString& key) const;
    void store(const QString& key, double size);
    std::size_t size() const { return sizes_.size(); }

private:
    std::unordered_map<QString, double> sizes_;
};

// The travel of a scrolling text along its axis, in output pixels, and where its copies are drawn.
struct ScrollTrack {
    bool forward = false; // towards growing x or y
    bool repeat = true;
    double start = 0;
    double period = 1;
    double extent = 0;   // the text's length along the axis
    double viewport = 0; // the box's length along the axis
    double speed = 0;    // pixels per second

    // `resting` is where the text would rest, 0 (start) to 1 (end) of the free space.
    static ScrollTrack of(const TemplateElement& element, double scale, double extent, double viewport,
        double resting);
    double positionAt(double seconds) const;
    // The leading-edge positions of the copies at least partly inside the viewport.
    std::vector<double> copiesAt(double seconds) const;
};

// The resting fraction of a scrolling text: along the box's height from `vAlign` when vertical, else from the
// alignment (1 for right or end, 0.5 for centre, 0 otherwise).
double scrollResting(const TemplateElement& element);

// The edge fades of a scrolling text as fractions of the box (each at most one half), or none without fades.
struct ScrollFades {
    double leading = 0;
    double trailing = 0;
};
std::optional<ScrollFades> scrollFades(const TemplateElement& element);

// A scrolling text laid out on one line: its line breaks become three spaces each. Vertical texts keep them.
QString scrollingText(const TemplateElement& element, const QString& text);
bool scrollsVertically(const TemplateElement& element);

// The line boxes of one paragraph from its text boxes: boxes narrower than 0.5 are skipped; a box joins the first
// line whose vertical centre is less than half the smaller height away, else starts a new line.
std::vector<QRectF> mergedLines(const std::vector<QRectF>& boxes);

// The bands of a line fill, group (paragraph) by group then line by line, in the wrapper's coordinates:
// each line grown by the paddings, `block` sharing one width per group, `full` spanning [0, width], then shifted.
std::vector<QRectF> lineBands(const std::vector<std::vector<QRectF>>& groups, const TemplateElement& element,
    double scale, double width);

// The line fill draws something: it is on and has a fill, gradient, outline, glass, liquid or shadow.
bool drawsLineFill(const TemplateElement& element);

} // namespace sorel
