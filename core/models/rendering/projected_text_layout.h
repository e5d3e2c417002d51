// The text of one projected content laid out in a text zone: an optional title line, then one block per
// language band (labelled with the language code when there are several, separated by thin bars), at a font
// size chosen to fit the zone or fixed by the settings, with inline markup and highlights.
//
// Uses the font system, so it needs a GUI application (an off-screen one is enough); no window.
#pragma once

#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/rendering/projected_text_fit.h"
#include "core/models/templates/slide_template.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace sorel {

// The glyph style a template's text zone takes from its element, lengths in design units: lines through or under
// the text, an outline (drawn around filled glyphs, or alone when the text colour is transparent) and a drop shadow.
struct ZoneGlyphStyle {
    bool underline = false;
    bool strike = false;
    json::Argb outlineColor = 0;
    double outlineWidth = 0;
    struct Shadow {
        json::Argb color = 0;
        double dx = 0, dy = 0, blur = 0;
        friend bool operator==(const Shadow&, const Shadow&) = default;
    };
    std::optional<Shadow> shadow;
    friend bool operator==(const ZoneGlyphStyle&, const ZoneGlyphStyle&) = default;

    static ZoneGlyphStyle of(const TemplateElement& element);
};

struct ProjectedTextInputs {
    ProjectionSettings settings;
    ProjectedContent content;
    // Design units to pixels: the zone's output width / 1920.
    double scale = 1;
    // The largest size the automatic sizing may choose, in pixels.
    std::optional<double> maxSize;
    // The element's case transform and letter spacing (design units).
    TextCase textCase = TextCase::none;
    double letterSpacing = 0;
    ZoneGlyphStyle glyphs;
    // The zone element whose line fill goes behind every line of the text; none when it draws no line fill.
    std::optional<TemplateElement> lineFill;
    QSizeF size;
    friend bool operator==(const ProjectedTextInputs&, const ProjectedTextInputs&) = default;
};

class ProjectedTextLayout {
public:
    // Chooses the font size (consulting and filling `sizes`) and lays every line out.
    explicit ProjectedTextLayout(ProjectedTextInputs inputs, FittedSizes& sizes = FittedSizes::shared());
    ~ProjectedTextLayout();
    ProjectedTextLayout(const ProjectedTextLayout&) = delete;
    ProjectedTextLayout& operator=(const ProjectedTextLayout&) = delete;

    double fontSize() const { return m_fontSize; }
    // The bounds of the automatic search.
    double minimumSize() const { return m_minimum; }
    double maximumSize() const;
    // Whether every band fits the zone at size z.
    bool fits(double z) const;
    // Whether the size comes from the song fit: a song slide keeping its lines at one size through the song.
    bool keepsSongLines() const { return m_songLines; }
    // The cache key of the size choice.
    const QString& textKey() const { return m_key; }

    // Where each band's text and the title were placed, in item pixels.
    const std::vector<QRectF>& bandRects() const { return m_bandRects; }
    std::optional<QRectF> titleRect() const { return m_titleRect; }

    void paint(QPainter& painter) const;
    // The part of the zone paint() may touch: the text and bars, their shadows and outline; the whole zone under
    // a line fill. Empty when nothing is drawn.
    QRectF paintedArea() const;

    struct Measure {
        double height = 0;
        // The widest line: wider than the box when a word (or, with fixed lines, a line) does not fit.
        double widestLine = 0;
    };
    // One band measured at size z in a box `width` wide.
    Measure measureBand(int band, double z, double width) const;
    // The text of every laid-out line in drawing order (the bands' lines, then the title).
    QStringList lineTexts() const;

private:
    struct Block;
    // One blurred copy of the text under it: its offset, its blur as the factor the text's shape is reduced by,
    // and its colour.
    struct Shade {
        QPointF offset;
        int factor = 1;
        QColor color;
    };
    std::vector<Shade> shades() const;
    // The area a shade's picture covers before its offset.
    QRectF shadeArea(const Shade& shade) const;
    std::unique_ptr<QTextLayout> bandLayout(const ProjectedBand& band, double z) const;
    QFont baseFont(double z) const;
    QString transformed(const QString& text) const;
    // The text as laid out: a one-letter word joined to the next, and French typography when the settings ask.
    QString typeset(const QString& text) const;
    QString bandText(const ProjectedBand& band) const;
    double layOut(QTextLayout& layout, double width, double z, bool wrap) const;
    Measure measure(const ProjectedBand& band, double z, double width, bool wrap) const;
    // Whether the bands fit the zone at size z, wrapping their lines or (`wrap` off) keeping each line whole
    // within the usable width.
    bool bandsFit(const QVector<ProjectedBand>& bands, double z, bool wrap) const;
    // The size of one song slide that keeps its lines: the largest at which no line wraps, when that is at least
    // the readable floor; else the floor, where the too wide line wraps.
    double keptLinesSize(const QVector<ProjectedBand>& bands) const;
    // The smallest kept-lines size of the slides of the content's scene, cached under the scene and the zone.
    double songSize(FittedSizes& sizes) const;
    void chooseSize(FittedSizes& sizes);
    void build();
    void addInk(const QTextLayout& layout, QPointF origin, double size);
    // Outline-only text: the glyphs' colour is transparent and an outline is drawn.
    bool hollow() const;

    ProjectedTextInputs m_in;
    double m_width = 0, m_height = 0;
    double m_usableWidth = 0, m_usableHeight = 0;
    double m_titleHeight = 0, m_labelHeight = 0;
    double m_minimum = 0;
    bool m_fixedLines = false, m_reflows = false, m_labels = false, m_title = false, m_songLines = false;
    QString m_key;
    double m_fontSize = 0;
    std::vector<QRectF> m_bandRects;
    std::optional<QRectF> m_titleRect;
    std::unique_ptr<Block> m_block;
};

} // namespace sorel
