/*
 * Lays out the text of a projected zone once, at a chosen font size, and can then paint it any
 * number of times. The constructor fixes the zone's measures, takes a size from the settings, the
 * cache or trial layouts, and builds the block of placed lines, separators, labels and title.
 * Trial and final band layouts go through the same two steps, bandLayout for the formatted text
 * and layOut for the line positions, so that measuring and drawing agree. Painting leaves the
 * block unchanged and works from the line fill and shadows at the back to the glyphs in front.
 */
#include "core/models/rendering/projected_text_layout.h"

#include "core/models/french_typography.h"
#include "core/models/rendering/element_text_layout.h"
#include "core/models/rendering/glyph_pictures.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace sorel {

namespace {

// Text is laid out for a device of exactly 254 dots per inch (10,000 per metre), so that fractional pixel sizes
// can be given as point sizes without rounding.
constexpr double deviceDpi = 254;

// One image serves the layouts of this code and lives until the program ends, since a layout holds
// on to the device pointer it is given. Its single pixel does not matter; it is there for its
// resolution.
const QPaintDevice* layoutDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        return image;
    }();
    return &device;
}

// A size of 100 pixels is 100 * 72 / 254 = 28.35 points, and layOut turns points back with the
// inverse. The floor keeps the size above zero, as QFont does not accept less.
double pointsOf(double pixels) { return std::max(pixels, 0.25) * 72.0 / deviceDpi; }

QColor argbColor(json::Argb argb) { return QColor::fromRgba(argb); }

json::Argb withAlpha(json::Argb argb, double alpha)
{
    return (json::Argb(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)) << 24) | (argb & 0xFFFFFFu);
}

// Hard line breaks as the layout engine breaks lines.
QString withLineSeparators(QString text)
{
    // The pair goes first, or its two characters would each become a separator and leave an empty
    // line.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;
    return text;
}

} // namespace

// The finished layout in zone coordinates, filled by build() and only read by the painting
// methods. Line positions inside a QTextLayout are relative to its `origin`, whereas bars, line
// bands and ink are already in place.
struct ProjectedTextLayout::Block {
    struct Placed {
        std::unique_ptr<QTextLayout> layout;
        QPointF origin;
    };
    std::vector<Placed> texts;
    std::vector<QRectF> bars;
    QColor barColor;
    // The line fill behind each text band's lines, and the area its gradient spans.
    std::vector<QRectF> lineBands;
    QRectF lineBandsWrapper;
    // Where anything is drawn: every text's lines and every bar.
    QRectF ink;
};

ZoneGlyphStyle ZoneGlyphStyle::of(const TemplateElement& e)
{
    ZoneGlyphStyle g;
    g.underline = e.underline;
    g.strike = e.strike;
    if (e.textStrokeWidth > 0 && isVisible(e.textStroke)) {
        g.outlineColor = e.textStroke;
        g.outlineWidth = e.textStrokeWidth;
    }
    if (e.shadow && isVisible(e.shadowColor))
        g.shadow = Shadow{e.shadowColor, e.shadowDx, e.shadowDy, std::max(e.shadowBlur, 0.0)};
    return g;
}

// The steps depend on each other in this order: the title's height reduces the usable height, that
// height and the labels limit the font size, and build() needs the size.
ProjectedTextLayout::ProjectedTextLayout(ProjectedTextInputs inputs, FittedSizes& sizes)
    : m_in(std::move(inputs))
{
    const double s = m_in.scale;
    m_width = std::max(0.0, m_in.size.width());
    m_height = std::max(0.0, m_in.size.height());
    m_fixedLines = m_in.content.fields.value(QStringLiteral("lignes")) == u"fixes";
    m_reflows = m_in.content.layer == ProjectionLayer::bible && !m_fixedLines;
    m_songLines = m_in.settings.autoSize && m_in.settings.songKeepLines
        && m_in.content.layer == ProjectionLayer::cantiques && !m_fixedLines;
    m_labels = m_in.content.bands.size() >= 2;
    m_title = m_in.settings.showTitle && !m_in.content.title.isEmpty();
    m_usableWidth = 0.97 * m_width;
    m_minimum = 12 * s;

    if (m_title) {
        const double titleSize = std::max(0.5 * m_in.settings.size, 40.0) * s;
        // Two letters are enough, as the height of a line follows from the font size and not from
        // its glyphs. With a settings size of 60, scale 1 and line height 1.2 the title is max(30,
        // 40) = 40 pixels and takes 48 + 12 = 60.
        QTextLayout probe(QStringLiteral("Ag"), baseFont(titleSize), const_cast<QPaintDevice*>(layoutDevice()));
        m_titleHeight = layOut(probe, m_width, titleSize, true) + 12 * s;
    }
    m_usableHeight = 0.97 * std::max(m_height - m_titleHeight, 0.0);
    // Labels are one line of 1.2 times their size.
    if (m_labels)
        m_labelHeight = std::max(22 * s, 10.0) * 1.2;
    chooseSize(sizes);
    build();
}

ProjectedTextLayout::~ProjectedTextLayout() = default;

bool ProjectedTextLayout::hollow() const
{
    return m_in.glyphs.outlineWidth > 0 && !isVisible(m_in.settings.textColor());
}

double ProjectedTextLayout::maximumSize() const
{
    // A line takes size times line height, so a larger size could not hold even one line: 970
    // usable pixels at 1.25 give 776. Raising the result to the minimum keeps the range valid for
    // the clamp and the searches that use it.
    double hi = std::max(m_minimum, m_usableHeight / std::max(m_in.settings.lineHeight, 0.1));
    if (m_in.maxSize)
        hi = std::max(m_minimum, std::min(hi, *m_in.maxSize));
    return hi;
}

QFont ProjectedTextLayout::baseFont(double z) const
{
    QFont font;
    font.setFamilies({m_in.settings.font, QStringLiteral("Georgia"), QStringLiteral("serif")});
    font.setPointSizeF(pointsOf(z));
    font.setWeight(m_in.settings.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_in.settings.italic);
    // Unhinted glyphs scale evenly with the font size, which the size search and the shrinking of
    // fixed lines rely on.
    font.setHintingPreference(QFont::PreferNoHinting);
    if (m_in.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_in.letterSpacing * m_in.scale);
    return font;
}

QString ProjectedTextLayout::transformed(const QString& text) const
{
    return apply(m_in.textCase, text);
}

QString ProjectedTextLayout::typeset(const QString& text) const
{
    const QString joined = joinOneLetterWords(text);
    return m_in.settings.frenchTypography ? withFrenchPunctuation(joined) : joined;
}

QString ProjectedTextLayout::bandText(const ProjectedBand& b) const
{
    return b.missing ? b.text : transformed(reflowedText(b.text, m_reflows));
}

// Breaks the text into lines and stacks them, returning the height of the stack. A line at size 50
// and line height 1.2 advances 60; a font box of 58 is then moved down by 1 to sit in the middle,
// and a box taller than the advance moves up, towards the line before. Without wrapping, lines end
// at hard breaks alone and may be wider than `width`.
double ProjectedTextLayout::layOut(QTextLayout& layout, double width, double z, bool wrap) const
{
    QTextOption option(alignmentOf(m_in.settings.align));
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    const double lineHeight = std::max(m_in.settings.lineHeight, 0.1);
    const QList<QTextLayout::FormatRange> formats = layout.formats();
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Lines are `lineHeight` times their largest font size apart (the glyph boxes of fallback fonts, as of
        // a line separator, do not count).
        const int start = line.textStart(), end = start + line.textLength();
        // Starting from 0 lets a line set wholly in small markup sizes stand closer than the base
        // size would. `z` comes back in below for a line that no format touches.
        double size = formats.isEmpty() ? z : 0;
        for (const QTextLayout::FormatRange& range : formats)
            if (range.start < end && range.start + range.length > start && range.length > 0)
                size = std::max(size, range.format.font().pointSizeF() * deviceDpi / 72.0);
        const double advance = (size > 0 ? size : z) * lineHeight;
        line.setPosition(QPointF(0, y + (advance - line.height()) / 2));
        y += advance;
    }
    layout.endLayout();
    return y;
}

std::unique_ptr<QTextLayout> ProjectedTextLayout::bandLayout(const ProjectedBand& b, double z) const
{
    const double size = b.missing ? 0.6 * z : z;
    // Hollow text is laid out opaque: its glyphs give the outline its shape and are not drawn themselves.
    const json::Argb ink = hollow() ? m_in.settings.textColor() | 0xFF000000u : m_in.settings.textColor();
    const json::Argb color = b.missing ? withAlpha(ink, 0.45) : ink;
    QList<TextSpan> spans;
    // Marks of a styled band count characters of its joined markup runs, those of a plain band
    // characters of its raw text, so each case has its own cutter. A missing band takes neither
    // path and loses marks and markup.
    if (b.styled && !b.missing) {
        spans = styledSpans(b.text, b.marks, m_reflows, [this](const QString& t) { return transformed(t); }, size,
            true);
    } else if (!b.marks.isEmpty() && !b.missing) {
        spans = highlightedSpans(b.text, bandText(b), b.marks);
    } else {
        spans = {TextSpan{bandText(b), {}, std::nullopt}};
    }

    const QFont base = baseFont(size);
    QString text;
    QList<QTextLayout::FormatRange> ranges;
    for (const TextSpan& span : spans) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(text.size());
        range.length = static_cast<int>(span.text.size());
        text += span.text;
        QFont font = base;
        if (span.style.weight)
            font.setWeight(QFont::Weight(std::clamp(*span.style.weight, 100, 900)));
        if (span.style.italic)
            font.setItalic(*span.style.italic);
        // The span's family goes first and the base families stay behind it, so characters it
        // lacks can still find a font.
        if (span.style.fontFamily)
            font.setFamilies(QStringList{*span.style.fontFamily} + base.families());
        if (span.style.fontSize)
            font.setPointSizeF(pointsOf(*span.style.fontSize));
        font.setStrikeOut(span.style.lineThrough || m_in.glyphs.strike);
        QTextCharFormat format;
        format.setFont(font, QTextCharFormat::FontPropertiesAll);
        const QColor ink = argbColor(span.style.color.value_or(color));
        format.setForeground(ink);
        if (m_in.settings.underline || span.style.underline || m_in.glyphs.underline) {
            format.setFontUnderline(true);
            format.setUnderlineColor(ink);
        }
        if (span.background)
            format.setBackground(argbColor(*span.background));
        range.format = format;
        ranges.append(range);
    }
    // Typesetting keeps the text's length, so the spans' ranges hold.
    auto layout = std::make_unique<QTextLayout>(withLineSeparators(typeset(text)), base,
        const_cast<QPaintDevice*>(layoutDevice()));
    layout->setFormats(ranges);
    layout->setCacheEnabled(true);
    return layout;
}

// Lays the band out only to measure it, then throws the layout away. The widest line is the text's
// own width, not the width the line was given, so it can exceed `width` and show that the size is
// too large.
ProjectedTextLayout::Measure ProjectedTextLayout::measure(const ProjectedBand& band, double z, double width,
    bool wrap) const
{
    auto layout = bandLayout(band, z);
    Measure m;
    m.height = layOut(*layout, width, z, wrap);
    for (int i = 0; i < layout->lineCount(); ++i)
        m.widestLine = std::max(m.widestLine, layout->lineAt(i).naturalTextWidth());
    return m;
}

ProjectedTextLayout::Measure ProjectedTextLayout::measureBand(int band, double z, double width) const
{
    return measure(m_in.content.bands[band], z, width, !m_fixedLines);
}

// The lines come in the order build() stored them: for each band its label, if shown, then its
// text, with the title last even when it is drawn on top.
QStringList ProjectedTextLayout::lineTexts() const
{
    QStringList lines;
    for (const Block::Placed& placed : m_block->texts)
        for (int i = 0; i < placed.layout->lineCount(); ++i) {
            const QTextLine line = placed.layout->lineAt(i);
            lines << placed.layout->text().mid(line.textStart(), line.textLength());
        }
    return lines;
}

// Adds up the block as build() stacks it, with the same gaps and bar thickness, so a change to one
// needs the other. At scale 1 a separator costs 2 * 10 + 2 = 22 pixels.
bool ProjectedTextLayout::bandsFit(const QVector<ProjectedBand>& bands, double z, bool wrap) const
{
    const double m = 10 * m_in.scale, k = std::max(2 * m_in.scale, 1.0);
    // A kept line must not reach past the box at all: drawn wrapping, a line a fraction too wide would break.
    const double widest = wrap ? m_usableWidth + 0.5 : m_usableWidth;
    double total = 0;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const Measure measured = measure(bands[i], z, m_usableWidth, wrap);
        // With wrapping, a line comes out too wide when a single word is longer than the box, so
        // the size is refused until the longest word fits.
        if (measured.widestLine > widest)
            return false;
        total += measured.height + m_labelHeight + (i > 0 ? 2 * m + k : 0);
        if (total > m_usableHeight + 0.5)
            return false;
    }
    return true;
}

bool ProjectedTextLayout::fits(double z) const
{
    return bandsFit(m_in.content.bands, z, !m_fixedLines);
}

double ProjectedTextLayout::keptLinesSize(const QVector<ProjectedBand>& bands) const
{
    // 56 pixels on a 1080-line output: the smallest size a congregation reads lyrics at from the back.
    const double hi = maximumSize();
    // At scale 1 the search starts at 56, but in a low zone where `hi` is 40 the floor drops to
    // 40. maximumSize() is at least the minimum, as the clamp requires.
    const double floor = std::clamp(56 * m_in.scale, m_minimum, hi);
    if (bandsFit(bands, floor, false))
        return searchFittingSize(floor, hi, [&](double z) { return bandsFit(bands, z, false); });
    // A line too wide even at the floor: wrapping at the floor breaks it into as few pieces as can be, where a
    // larger wrapping size would break every line of the slide again.
    return floor;
}

// Gives the slides of a song one common size, the smallest that any of them needs, so the text
// does not jump in size from slide to slide.
double ProjectedTextLayout::songSize(FittedSizes& sizes) const
{
    // The slides of the song in the song's order, each as this content with the slide's text in its one band;
    // a slide the song does not list (edited since) comes first.
    const QVector<ProjectedBand>& own = m_in.content.bands;
    const QStringList& texts = m_in.content.sceneTexts;
    std::vector<QVector<ProjectedBand>> slides;
    if (own.size() != 1 || !texts.contains(own[0].text))
        slides.push_back(own);
    if (own.size() == 1) {
        for (const QString& text : texts) {
            QVector<ProjectedBand> bands = own;
            // The shown slide keeps its marks and styling. In another slide's text the marks would
            // point at the wrong characters, and whether it holds markup has to be found out anew.
            if (text != own[0].text) {
                bands[0].text = text;
                bands[0].styled = hasInlineMarkup(text);
                bands[0].marks.clear();
            }
            slides.push_back(std::move(bands));
        }
    }
    // The zone's part of the text key (without the slide's own text), then the scene and every slide's text: an
    // edited song is fitted again.
    const QChar sep(0x01);
    // Positions count here: chooseSize() opens the key with 17 zone values, and entry 14 is the
    // hash of the first band's text. Taking it out lets the slides of a song share one key. A
    // value added to or moved in that list needs these numbers adjusted.
    QStringList parts = m_key.split(sep).mid(0, 17);
    parts.removeAt(14);
    parts << QStringLiteral("chant") << m_in.content.scene.value_or(m_in.content.key);
    for (const QVector<ProjectedBand>& bands : slides)
        for (const ProjectedBand& band : bands)
            parts << QString::number(band.missing) + band.language + QChar(0) + band.text;
    const QString key = parts.join(sep);
    if (const auto cached = sizes.find(key))
        return *cached;
    double size = maximumSize();
    for (const QVector<ProjectedBand>& bands : slides)
        size = std::min(size, keptLinesSize(bands));
    sizes.store(key, size);
    return size;
}

// Three ways lead to the size: a song's common size, a search for the largest size that fits, or
// the settings' size, which is shrunk only for fixed lines. `m_key` is set before they part, as
// songSize() cuts its own key out of it.
void ProjectedTextLayout::chooseSize(FittedSizes& sizes)
{
    const ProjectionSettings& st = m_in.settings;
    const QChar sep(0x01);
    // The scale sets the minimum size, the labels and the separators, so it is part of the key.
    QStringList parts{QString::number(m_width), QString::number(m_height), QString::number(m_in.scale),
        QString::number(m_titleHeight), st.font,
        QString::number(st.lineHeight), QString::number(st.bold), QString::number(st.italic),
        QString::number(st.upper), QString::number(int(st.align)),
        m_in.maxSize ? QString::number(*m_in.maxSize) : QStringLiteral("-"), QString::number(m_fixedLines),
        QString::number(m_reflows), QString::number(m_in.letterSpacing),
        QString::number(qHash(m_in.content.bands.isEmpty() ? QString() : transformed(m_in.content.bands[0].text))),
        QString::number(int(m_in.textCase)), QString::number(st.frenchTypography)};
    for (const ProjectedBand& band : m_in.content.bands)
        parts << QString::number(band.missing) + band.language + QChar(0) + band.text;
    m_key = parts.join(sep);

    if (st.autoSize && m_songLines) {
        m_fontSize = songSize(sizes);
        return;
    }
    if (st.autoSize) {
        if (const auto cached = sizes.find(m_key)) {
            m_fontSize = *cached;
            return;
        }
        m_fontSize = searchFittingSize(m_minimum, maximumSize(), [this](double z) { return fits(z); });
        sizes.store(m_key, m_fontSize);
        return;
    }
    m_fontSize = fixedBandSize(st.size, m_in.scale, static_cast<int>(m_in.content.bands.size()));
    if (!m_fixedLines)
        return;
    // The settings' size is not part of `m_key`, so a size shrunk from it is stored under a key
    // that names it and is not mistaken for a searched one.
    const QString key = m_key + QStringLiteral("|fixe") + QString::number(m_fontSize);
    if (const auto cached = sizes.find(key)) {
        m_fontSize = *cached;
        return;
    }
    // Width grows nearly in step with size, so one division almost hits: 80 pixels with a widest
    // line of 1250 in 1000 give 80 * 1000 / 1250 * 0.995 = 63.68. Letter spacing and sizes set in
    // markup do not shrink along, hence further rounds, at most four.
    for (int round = 0; round < 4; ++round) {
        double widest = 0;
        for (int i = 0; i < m_in.content.bands.size(); ++i)
            widest = std::max(widest, measureBand(i, m_fontSize, m_usableWidth).widestLine);
        if (widest <= m_usableWidth + 0.5)
            break;
        m_fontSize = std::max(m_minimum, m_fontSize * m_usableWidth / widest * 0.995);
    }
    sizes.store(key, m_fontSize);
}

void ProjectedTextLayout::addInk(const QTextLayout& layout, QPointF origin, double size)
{
    // Glyphs may reach past their line boxes (tight line heights, italics): half the size covers them.
    const double pad = size / 2;
    m_block->ink |= layout.boundingRect().translated(origin).adjusted(-pad, -pad, pad, pad);
}

// Works in two passes. Rows and bars are first stacked from 0 downward, which gives the block's
// height; that height and the vertical alignment then give `top`, by which rows and bars are moved
// into place. The title comes last, as its place depends on the block's.
void ProjectedTextLayout::build()
{
    const double s = m_in.scale;
    const double m = 10 * s, k = std::max(2 * s, 1.0), g = 12 * s;
    const double left = (m_width - m_usableWidth) / 2;
    const json::Argb color = m_in.settings.textColor();
    m_block = std::make_unique<Block>();
    m_block->barColor = argbColor(withAlpha(color, 0.25));

    struct Row {
        std::unique_ptr<QTextLayout> layout;
        double top = 0;
        double height = 0;
        bool band = false;
    };
    std::vector<Row> rows;
    double y = 0;
    for (int i = 0; i < m_in.content.bands.size(); ++i) {
        if (i > 0) {
            m_block->bars.emplace_back(left, y + m, m_usableWidth, k);
            y += 2 * m + k;
        }
        if (m_labels) {
            const double labelSize = std::max(22 * s, 10.0);
            QFont font = baseFont(labelSize);
            font.setWeight(QFont::Bold);
            font.setItalic(false);
            auto label = std::make_unique<QTextLayout>(m_in.content.bands[i].language.toUpper(), font,
                const_cast<QPaintDevice*>(layoutDevice()));
            QTextCharFormat format;
            format.setForeground(argbColor(withAlpha(color, 0.6)));
            label->setFormats({QTextLayout::FormatRange{0, int(label->text().size()), format}});
            QTextOption option(alignmentOf(m_in.settings.align));
            option.setWrapMode(QTextOption::NoWrap);
            label->setTextOption(option);
            label->beginLayout();
            QTextLine line = label->createLine();
            if (line.isValid()) {
                line.setLineWidth(m_usableWidth);
                line.setPosition(QPointF(0, (m_labelHeight - line.height()) / 2));
            }
            label->endLayout();
            rows.push_back({std::move(label), y, m_labelHeight, false});
            y += m_labelHeight;
        }
        auto layout = bandLayout(m_in.content.bands[i], m_fontSize);
        const double height = layOut(*layout, m_usableWidth, m_fontSize, !m_fixedLines);
        rows.push_back({std::move(layout), y, height, true});
        y += height;
    }
    const double blockHeight = y;

    const bool titleAbove = m_title && !m_in.settings.titleAtBottom;
    const double spaceTop = titleAbove ? m_titleHeight : 0;
    const double spaceHeight = std::max(m_height - m_titleHeight, 0.0);
    // In a zone 1080 high with 60 reserved for a title above, a block of 600 is centred at 60 +
    // (1020 - 600) / 2 = 270. A block of 1200 starts at -30 and runs over at both ends, where
    // paint() clips it.
    double top = spaceTop;
    if (m_in.settings.vertical == ProjectionVertical::center)
        top = spaceTop + (spaceHeight - blockHeight) / 2;
    else if (m_in.settings.vertical == ProjectionVertical::bottom)
        top = spaceTop + spaceHeight - blockHeight;

    for (QRectF& bar : m_block->bars)
        bar.translate(0, top);
    std::vector<std::vector<QRectF>> lines;
    for (Row& row : rows) {
        if (row.band) {
            // Labels are left out of both the band rectangles and the area the fill's gradient
            // spans.
            m_bandRects.emplace_back(left, top + row.top, m_usableWidth, row.height);
            m_block->lineBandsWrapper |= m_bandRects.back();
        }
        if (row.band && m_in.lineFill) {
            // Lines from the usable area's left edge, where a full-width fill starts.
            std::vector<QRectF> boxes;
            for (int i = 0; i < row.layout->lineCount(); ++i)
                boxes.push_back(row.layout->lineAt(i).naturalTextRect().translated(row.layout->position()).translated(
                    0, top + row.top));
            if (std::vector<QRectF> merged = mergedLines(boxes); !merged.empty())
                lines.push_back(std::move(merged));
        }
        // Has to come before the next line, which moves the layout out of the row.
        addInk(*row.layout, QPointF(left, top + row.top), m_fontSize);
        m_block->texts.push_back({std::move(row.layout), QPointF(left, top + row.top)});
    }
    for (const QRectF& bar : m_block->bars)
        m_block->ink |= bar;
    if (m_in.lineFill)
        for (QRectF band : lineBands(lines, *m_in.lineFill, s, m_usableWidth))
            m_block->lineBands.push_back(band.translated(left, 0));

    if (m_title) {
        const double titleSize = std::max(0.5 * m_in.settings.size, 40.0) * s;
        QFont font = baseFont(titleSize);
        const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(layoutDevice()));
        // The title stays on one line, shortened with an ellipsis, because the height reserved for
        // it was measured for a single line.
        const QString title = metrics.elidedText(typeset(transformed(m_in.content.title)), Qt::ElideRight, m_width);
        auto layout = std::make_unique<QTextLayout>(title, font, const_cast<QPaintDevice*>(layoutDevice()));
        QTextCharFormat format;
        format.setForeground(argbColor(withAlpha(color, 0.8)));
        layout->setFormats({QTextLayout::FormatRange{0, int(title.size()), format}});
        const double lineHeight = layOut(*layout, m_width, titleSize, false);
        // A title above stands directly over the block rather than at the zone's top: with `top`
        // at 270 and 60 reserved it starts at 210.
        const double titleTop = titleAbove ? top - m_titleHeight : top + blockHeight + g;
        m_titleRect = QRectF(0, titleTop, m_width, lineHeight);
        addInk(*layout, QPointF(0, titleTop), titleSize);
        m_block->texts.push_back({std::move(layout), QPointF(0, titleTop)});
    }
}

namespace {

// What `draw` paints over `area`, in one colour, at 1 / `factor` of the resolution: drawn back at full size with
// smoothing, a reduced picture blurs by about `factor` pixels.
QImage silhouette(const std::function<void(QPainter&)>& draw, const QRectF& area, int factor, QColor color,
    QPainter::RenderHints hints)
{
    QImage shape(QSize(int(std::ceil(area.width() / factor)), int(std::ceil(area.height() / factor))),
        QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.setRenderHints(hints);
    p.scale(1.0 / factor, 1.0 / factor);
    // Comes after the scaling, so the shift is in zone units and the area's corner lands on the
    // picture's first pixel.
    p.translate(-area.topLeft());
    draw(p);
    p.resetTransform();
    // SourceIn keeps the drawing's coverage and takes the colour from the fill, so text and bars
    // of differing colours cast a shade of one colour. The alpha of what was drawn still counts.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shape.rect(), color);
    return shape;
}

// The area of the text's ink grown by `reach` on every side, on the zone's own grid of `factor`-sized cells (so
// that a blur does not shift with the text's place), within the zone.
QRectF cellArea(const QRectF& ink, double reach, int factor, const QSizeF& zone)
{
    // Ink from 103 grown by 8 starts at 95, which a factor of 4 moves out to 92. As both ends are
    // multiples of the factor, a reduced picture of the area has whole pixels and is scaled back
    // evenly. The snapped area may pass the zone's edge by less than one cell.
    const QRectF grown = ink.adjusted(-reach, -reach, reach, reach).intersected(QRectF(QPointF(0, 0), zone));
    if (grown.isEmpty())
        return {};
    const QPointF first(std::floor(grown.left() / factor) * factor, std::floor(grown.top() / factor) * factor);
    const QPointF last(std::ceil(grown.right() / factor) * factor, std::ceil(grown.bottom() / factor) * factor);
    return QRectF(first, last);
}

} // namespace

std::vector<ProjectedTextLayout::Shade> ProjectedTextLayout::shades() const
{
    const double s = m_in.scale;
    const auto shade = [](QPointF offset, double blur, QColor color) {
        // A blur of 8 units at scale 2 is 16 pixels and gives a factor of 8. The floor of 1 draws
        // a shadow without blur at full resolution.
        return Shade{offset, std::max(1, int(std::lround(blur / 2))), color};
    };
    std::vector<Shade> all;
    if (m_in.settings.shadow)
        all.push_back(shade(QPointF(0, 2 * s), 8 * s, QColor(0, 0, 0, 217)));
    if (const auto& shadow = m_in.glyphs.shadow)
        all.push_back(shade(QPointF(shadow->dx, shadow->dy) * s, shadow->blur * s, argbColor(shadow->color)));
    return all;
}

// The area is given before the shadow's offset, so callers move it themselves. The margin leaves
// room for the smoothing to run out and for the outline.
QRectF ProjectedTextLayout::shadeArea(const Shade& shade) const
{
    const double outline = std::max(m_in.glyphs.outlineWidth * m_in.scale, 0.0);
    return cellArea(m_block->ink, 2 * shade.factor + outline, shade.factor, QSizeF(m_width, m_height));
}

// Has to cover what paint() draws: a layer added there, or one that reaches further out, needs its
// area added here.
QRectF ProjectedTextLayout::paintedArea() const
{
    const QRectF zone(0, 0, m_width, m_height);
    if (!m_block || m_width < 1 || m_height < 1)
        return {};
    // A line fill's boxes, their borders and shadows may reach anywhere in the zone.
    if (m_in.lineFill)
        return zone;
    QRectF area = m_block->ink;
    for (const Shade& shade : shades())
        area |= shadeArea(shade).translated(shade.offset);
    // The outline's ring is the text's cells grown by its width, rounded up to whole pixels.
    if (const double w = m_in.glyphs.outlineWidth * m_in.scale; w > 0)
        area |= cellArea(m_block->ink, 0, 1, zone.size()).adjusted(-w - 1, -w - 1, w + 1, w + 1);
    return area.intersected(zone);
}

// Later layers cover earlier ones, so the order of the steps is part of the look. The clip is
// intersected with the one the caller has set, and cuts off text that overflows the zone.
void ProjectedTextLayout::paint(QPainter& painter) const
{
    if (!m_block || m_width < 1 || m_height < 1)
        return;
    painter.save();
    painter.setClipRect(QRectF(0, 0, m_width, m_height), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto drawBars = [this](QPainter& p) {
        for (const QRectF& bar : m_block->bars)
            p.fillRect(bar, m_block->barColor);
    };
    const auto drawTexts = [this](QPainter& p) {
        for (const Block::Placed& placed : m_block->texts)
            GlyphPictures::shared().draw(p, *placed.layout, placed.origin);
    };
    // Shadows are cast by bars and text together, the outline by the text alone.
    const auto drawAll = [&](QPainter& p) {
        drawBars(p);
        drawTexts(p);
    };
    const QSizeF zone(m_width, m_height);
    const double s = m_in.scale;
    if (m_in.lineFill)
        paintLineBands(painter, m_block->lineBands, *m_in.lineFill, s, m_block->lineBandsWrapper,
            QRectF(QPointF(0, 0), zone));
    // The drawn text's shape, lower and blurred: the settings' shadow (translucent black, about 8 units), or the
    // zone element's own.
    for (const Shade& shade : shades()) {
        const QRectF area = shadeArea(shade);
        if (area.isEmpty())
            continue;
        const QImage picture = silhouette(drawAll, area, shade.factor, shade.color, painter.renderHints());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area.translated(shade.offset), picture);
        painter.restore();
    }

    if (const double w = m_in.glyphs.outlineWidth * s; w > 0) {
        // The outline is the text's shape copied eight times around it; hollow text keeps only the ring.
        const QRectF area = cellArea(m_block->ink, 0, 1, zone);
        if (!area.isEmpty()) {
            const QImage shape = silhouette(drawTexts, area, 1, argbColor(m_in.glyphs.outlineColor | 0xFF000000u),
                painter.renderHints());
            // With `w` at 3.5 the ring is 7 pixels larger each way than the shape; the copies are
            // placed between 0 and 2 * w, so none is cut off. Drawing the ring at the area's
            // corner less `w` brings it back in line with the text.
            QImage ring(shape.size() + QSize(int(std::ceil(2 * w)), int(std::ceil(2 * w))),
                QImage::Format_ARGB32_Premultiplied);
            ring.fill(Qt::transparent);
            {
                QPainter p(&ring);
                p.setOpacity(qAlpha(m_in.glyphs.outlineColor) / 255.0);
                for (int k = 0; k < 8; ++k) {
                    const double a = k * std::numbers::pi / 4;
                    p.drawImage(QPointF(w + std::cos(a) * w, w + std::sin(a) * w), shape);
                }
                // DestinationOut erases the ring in proportion to the shape's alpha, which is why
                // hollow text is laid out in an opaque colour.
                if (hollow()) {
                    p.setOpacity(1);
                    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                    p.drawImage(QPointF(w, w), shape);
                }
            }
            painter.drawImage(area.topLeft() - QPointF(w, w), ring);
        }
    }
    drawBars(painter);
    if (!hollow())
        drawTexts(painter);
    painter.restore();
}

} // namespace sorel
