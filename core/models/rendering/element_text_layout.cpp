#include "core/models/rendering/element_text_layout.h"

#include "core/models/rendering/glyph_pictures.h"
#include "core/models/rendering/reduced_blur.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRawFont>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorel {

namespace {

QColor fadedColor(json::Argb argb, double factor)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(float(std::clamp(c.alphaF() * factor, 0.0, 1.0)));
    return c;
}

// The element's two fill colours across `box`: radial from the centre, or linear along the gradient angle between
// the box points (-cos a, -sin a) and (cos a, sin a) given as fractions of the half sizes.
QBrush elementGradient(const TemplateElement& e, const QRectF& box)
{
    QGradientStops stops{{0, QColor::fromRgba(e.fill)}, {1, QColor::fromRgba(e.fill2)}};
    if (e.radial) {
        QRadialGradient g(box.center(), std::min(box.width(), box.height()) / 2);
        g.setStops(stops);
        return g;
    }
    const double a = e.gradientAngle * std::numbers::pi / 180;
    const QPointF half(std::cos(a) * box.width() / 2, std::sin(a) * box.height() / 2);
    QLinearGradient g(box.center() - half, box.center() + half);
    g.setStops(stops);
    return g;
}

QPainterPath bandsPath(const std::vector<QRectF>& bands, double radius, QPointF offset = {})
{
    QPainterPath path;
    for (const QRectF& band : bands)
        path.addRoundedRect(band.translated(offset), radius, radius);
    return path;
}

} // namespace

struct ElementTextLayout::Paragraphs {
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<int> starts; // each paragraph's offset into the whole text
    double height = 0;
};

ElementTextLayout::ElementTextLayout(ElementTextInputs inputs, ElementTextFits* fits)
    : in_(std::move(inputs))
{
    const TemplateElement& e = in_.element;
    hollow_ = !isVisible(e.color) && e.textStrokeWidth > 0;
    if (in_.scrolling) {
        layOutScrolling();
        return;
    }
    pad_ = e.padding * in_.scale;
    available_ = QSizeF(std::max(in_.box.width() - 2 * pad_, 1.0), std::max(in_.box.height() - 2 * pad_, 1.0));
    const double nominal = e.size * in_.scale;
    const QString key = fittedSizeKey(e, in_.text, in_.scale, available_);
    const std::optional<double> known = e.fit != TextFit::none && !in_.text.isEmpty() && fits ? fits->find(key)
                                                                                              : std::nullopt;
    if (known) {
        size_ = *known;
    } else {
        size_ = fittedTextSize(e.fit, in_.text, nominal, available_, in_.scale,
            [this](double size) { return fitsAt(size, available_); });
        if (e.fit != TextFit::none && !in_.text.isEmpty() && fits)
            fits->store(key, size_);
    }
    laid_ = layOut(size_, available_.width());
    const double v = std::clamp(e.vAlign, -1.0, 1.0);
    origin_ = QPointF(pad_, pad_ + (available_.height() - laid_->height) * (v + 1) / 2);
    findLines();
}

void ElementTextLayout::layOutScrolling()
{
    const TemplateElement& e = in_.element;
    in_.text = scrollingText(e, in_.text);
    size_ = e.size * in_.scale;
    if (scrollsVertically(e)) {
        available_.setWidth(std::max(in_.box.width(), 1.0));
        laid_ = layOut(size_, available_.width());
    } else {
        // One line from the start, as long as the text: the ticker places it.
        in_.element.align = TextAlign::left;
        laid_ = layOut(size_, 1e7, QTextOption::NoWrap);
        double width = 0;
        for (const auto& layout : laid_->layouts)
            for (int i = 0; i < layout->lineCount(); ++i)
                width = std::max(width, layout->lineAt(i).naturalTextWidth());
        available_.setWidth(width);
    }
    available_.setHeight(laid_->height);
    findLines();
}

void ElementTextLayout::findLines()
{
    const TemplateElement& e = in_.element;
    for (const auto& layout : laid_->layouts) {
        std::vector<QRectF> boxes;
        for (int i = 0; i < layout->lineCount(); ++i)
            boxes.push_back(layout->lineAt(i).naturalTextRect().translated(layout->position()));
        if (std::vector<QRectF> lines = mergedLines(boxes); !lines.empty())
            lines_.push_back(std::move(lines));
    }
    if (drawsLineFill(e))
        bands_ = lineBands(lines_, e, in_.scale, available_.width());
    for (auto& group : lines_)
        for (QRectF& line : group)
            line.translate(origin_);
    for (QRectF& band : bands_)
        band.translate(origin_);
    if (in_.typed < 1 && !in_.scrolling)
        spans_ = typedSpans(in_.text, in_.typed, in_.typeMode);
    else
        spans_.push_back({0, int(in_.text.size()), 1});
}

ElementTextLayout::~ElementTextLayout() = default;

QSizeF ElementTextLayout::textSize() const
{
    return QSizeF(available_.width(), laid_->height);
}

QFont ElementTextLayout::fontOf(const TemplateElement& e, double scale, double size)
{
    QFont font;
    font.setFamilies({e.font, QStringLiteral("Georgia"), QStringLiteral("serif")});
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(e.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(e.italic);
    font.setUnderline(e.underline);
    font.setStrikeOut(e.strike);
    if (e.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, e.letterSpacing * scale);
    return font;
}

std::unique_ptr<ElementTextLayout::Paragraphs> ElementTextLayout::layOut(
    double size, double width, QTextOption::WrapMode wrap) const
{
    auto laid = std::make_unique<Paragraphs>();
    const QFont font = fontOf(in_.element, in_.scale, size);
    QTextOption option(alignmentOf(in_.element.align));
    option.setWrapMode(wrap);
    option.setTextDirection(Qt::LeftToRight);
    const double step = in_.element.lineHeight * size;
    // One layout per paragraph, keeping its offset into the whole text so the typed spans map onto it.
    qsizetype start = 0;
    for (const QString& paragraph : in_.text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, laid->height + (step - line.height()) / 2));
            laid->height += step;
        }
        layout->endLayout();
        laid->starts.push_back(int(start));
        start += paragraph.size() + 1;
        laid->layouts.push_back(std::move(layout));
    }
    return laid;
}

bool ElementTextLayout::fitsAt(double size, QSizeF available) const
{
    const QFontMetricsF metrics(fontOf(in_.element, in_.scale, size));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    double widest = 0;
    for (const QString& run : in_.text.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(run));
    if (widest > available.width() + 0.5)
        return false;
    return layOut(size, available.width())->height <= available.height() + 0.5;
}

void ElementTextLayout::paint(QPainter& painter) const
{
    const TemplateElement& e = in_.element;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!in_.scrolling)
        painter.setClipRect(QRectF(QPointF(0, 0), in_.box));
    const bool glassy = e.glass > 0 || e.liquid > 0;
    const double d = std::clamp(e.opacity, 0.0, 1.0);
    if (glassy && !bands_.empty() && d <= 0) {
        painter.restore();
        return;
    }
    if (glassy && !bands_.empty() && d < 1)
        painter.setOpacity(d);
    const double s = in_.scale;
    paintLineBands(painter, bands_, e, s, QRectF(origin_, QSizeF(available_.width(), laid_->height)),
        QRectF(QPointF(0, 0), in_.box).adjusted(-200 * s, -200 * s, 200 * s, 200 * s));
    paintText(painter);
    painter.restore();
}

void paintLineBands(QPainter& painter, const std::vector<QRectF>& bands, const TemplateElement& e, double s,
    const QRectF& wrapper, const QRectF& area)
{
    if (bands.empty())
        return;
    const double radius = e.radius * s;
    auto draw = [&](QPainter& p) {
        if (e.lineShadow) {
            const QPointF offset(e.lineShadowDx * s, e.lineShadowDy * s);
            const QPainterPath shadow = bandsPath(bands, radius, offset);
            paintBlurred(p, shadow.boundingRect(), std::max(e.lineShadowBlur * s / 2, 0.1),
                [&](QPainter& q) { q.fillPath(shadow, QColor::fromRgba(e.lineShadowColor)); });
        }
        const QPainterPath path = bandsPath(bands, radius);
        if (isVisible(e.fill) || e.hasGradient()) {
            // One gradient across the wrapper: each band shows its own slice of it.
            const QBrush brush = e.hasGradient() ? elementGradient(e, wrapper) : QBrush(QColor::fromRgba(e.fill));
            if (e.lineBlur > 0)
                paintBlurred(p, path.boundingRect(), e.lineBlur * s / 2, [&](QPainter& q) { q.fillPath(path, brush); });
            else
                p.fillPath(path, brush);
        }
        if (e.strokeWidth > 0 && isVisible(e.stroke))
            p.strokePath(path, QPen(QColor::fromRgba(e.stroke), e.strokeWidth * s));
    };
    const double lineOpacity = std::clamp(e.lineOpacity, 0.0, 1.0);
    if (lineOpacity >= 1) {
        draw(painter);
        return;
    }
    // The bands fade as one picture, so overlapping bands and their shadow do not add up.
    QImage layer(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHints(painter.renderHints());
        p.translate(-area.topLeft());
        draw(p);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * lineOpacity);
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

void ElementTextLayout::paintText(QPainter& painter) const
{
    const TemplateElement& e = in_.element;
    if (!isVisible(e.color2)) {
        paintGlyphs(painter);
        return;
    }
    // The text masked by the gradient across its own bounds.
    QRectF bounds;
    for (const auto& group : lines_)
        for (const QRectF& line : group)
            bounds = bounds.united(line);
    if (bounds.isEmpty())
        return;
    const QRect area = bounds.adjusted(-4 * in_.scale - e.textStrokeWidth * in_.scale, -4 * in_.scale,
                                  4 * in_.scale + e.textStrokeWidth * in_.scale, 4 * in_.scale)
                           .toAlignedRect();
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHints(painter.renderHints());
        p.translate(-area.topLeft());
        paintGlyphs(p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const double a = e.gradientAngle * std::numbers::pi / 180;
        const QPointF half(std::cos(a) * bounds.width() / 2, std::sin(a) * bounds.height() / 2);
        QLinearGradient g(bounds.center() - half, bounds.center() + half);
        g.setColorAt(0, QColor::fromRgba(e.color));
        g.setColorAt(1, QColor::fromRgba(e.color2));
        p.fillRect(bounds.adjusted(-area.width(), -area.height(), area.width(), area.height()), g);
    }
    painter.drawImage(area.topLeft(), layer);
}

void ElementTextLayout::paintGlyphs(QPainter& painter) const
{
    const TemplateElement& e = in_.element;
    const double s = in_.scale;
    const double w = e.textStrokeWidth * s;
    // Every span of the text that shows, split by paragraph, with how much of it shows.
    struct Piece {
        QList<QGlyphRun> runs;
        QPointF at;
        double shown;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < laid_->layouts.size(); ++i) {
        const QTextLayout* layout = laid_->layouts[i].get();
        const int start = laid_->starts[i];
        const int end = start + int(layout->text().size());
        for (const TypedSpan& span : spans_) {
            const int from = std::max(span.from, start);
            const int to = std::min(span.from + span.length, end);
            if (to <= from || span.shown <= 0)
                continue;
            pieces.push_back({layout->glyphRuns(from - start, to - from), origin_ + layout->position(), span.shown});
        }
    }
    auto drawRuns = [](QPainter& p, const Piece& piece, QPointF offset, const QColor& color) {
        for (const QGlyphRun& run : piece.runs)
            GlyphPictures::shared().drawRun(p, piece.at + offset, run, color);
    };
    if (hollow_) {
        // Outline only: every glyph's outline stroked with round joins.
        for (const Piece& piece : pieces) {
            QPainterPath path;
            for (const QGlyphRun& run : piece.runs) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size(); ++i)
                    path.addPath(font.pathForGlyph(glyphs[i]).translated(piece.at + positions[i]));
            }
            QPen pen(fadedColor(e.textStroke, piece.shown), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.strokePath(path, pen);
        }
        return;
    }
    // Shadows only under the fully shown text; partly shown text fades in without them.
    if (e.shadow) {
        const QPointF offset(e.shadowDx * s, e.shadowDy * s);
        QRectF area;
        for (const auto& group : lines_)
            for (const QRectF& line : group)
                area = area.united(line.translated(offset));
        paintBlurred(painter, area, e.shadowBlur * s, [&](QPainter& p) {
            for (const Piece& piece : pieces)
                if (piece.shown >= 1)
                    drawRuns(p, piece, offset, QColor::fromRgba(e.shadowColor));
        });
    }
    if (w > 0)
        for (const Piece& piece : pieces)
            if (piece.shown >= 1)
                for (int k = 0; k < 8; ++k)
                    drawRuns(painter, piece,
                        QPointF(std::cos(k * std::numbers::pi / 4) * w, std::sin(k * std::numbers::pi / 4) * w),
                        QColor::fromRgba(e.textStroke));
    for (const Piece& piece : pieces)
        drawRuns(painter, piece, {}, fadedColor(e.color, piece.shown));
}

} // namespace sorel
