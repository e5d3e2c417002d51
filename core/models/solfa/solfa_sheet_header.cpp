/*
 * Computes how high the sheet header becomes at a given scale and width by laying its texts out
 * without drawing them. `solfaSheetHeaderHeight` chooses the arrangement by header style and adds
 * up the choir line, the headline from `solfaHeadlineHeight`, the key line and the gaps. The
 * result fits a drawn header only as long as that one uses the same fonts, texts and gaps.
 */
#include "core/models/solfa/solfa_sheet_header.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_grid_painter.h"
#include "core/models/solfa/solfa_layout.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

// Every text of the headline has a line height of 1.25; the header's own texts keep 1.
constexpr double headlineLineHeight = 1.25;

QTextOption wrapping(bool wrap)
{
    QTextOption option;
    // Lines break between words, and inside a word only when it is too wide for a line by itself.
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // The scene graph's text is laid out with design metrics.
    option.setUseDesignMetrics(true);
    return option;
}

// The height of `text` laid out as a text item lays it out, wrapped at `width` (no wrap when `width` is 0).
double textHeight(const QFont& font, const QString& text, double width, double lineHeight = 1)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping(width > 0));
    layout.beginLayout();
    double height = 0;
    // Each line needs its width before the next is created, because the width decides where the
    // following text begins. An empty text still yields one line, so callers that want no height
    // for it test for that first.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of 0 or less means one practically endless line, so a column with no room left
        // is measured as unwrapped text.
        line.setLineWidth(width > 0 ? std::max(width, 1.0) : 1e7);
        height += line.height() * lineHeight;
    }
    layout.endLayout();
    return height;
}

double textWidth(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping(false));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e7);
    layout.endLayout();
    // Rounded up to a whole pixel, so 100.2 counts as 101 and a text is not given less room than
    // it needs.
    return std::ceil(layout.maximumWidth());
}

QString family(const QString& font)
{
    // An empty answer is replaced by a fixed family, so the headline fonts always name one; the
    // header's plain texts pass no family and keep the application's default font.
    const QString installed = solfaInstalledFamily(font);
    return installed.isEmpty() ? QStringLiteral("Literata") : installed;
}

} // namespace

int solfaHeaderPixels(double size)
{
    // Qt requires a pixel size above 0, so a size of 0.3, which rounds to 0, becomes 1.
    return std::max(1, int(std::lround(size)));
}

QFont solfaHeaderFont(const QString& family, double size, bool bold, bool italic)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(solfaHeaderPixels(size));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

// Adds the title line and the information line, either of which may wrap; `width` is the room for
// the whole headline.
double solfaHeadlineHeight(const SolfaDoc& doc, double scale, double width)
{
    const SolfaTypography& t = doc.typography;
    const bool signature = doc.headerStyle == SolfaHeaderStyle::signature;
    // The title line: for the signature style the time stands before the title, which wraps in what is left.
    double timeWidth = 0;
    double titleLine = 0;
    if (signature) {
        const QFont timeFont = solfaHeaderFont(family(t.infoFont), 1.1 * t.infoSize * scale, false, true);
        const QString time = doc.time + QStringLiteral("  ");
        timeWidth = textWidth(timeFont, time);
        titleLine = textHeight(timeFont, time, 0, headlineLineHeight);
    }
    const QFont titleFont = solfaHeaderFont(family(t.titleFont), t.titleSize * scale, t.titleBold, t.titleItalic);
    // Time and title stand side by side, so the taller one sets the height. With a width of 400
    // and a time 60 wide, the title wraps at 340.
    titleLine = std::max(titleLine, textHeight(titleFont, doc.title, width - timeWidth, headlineLineHeight));

    // The information line: the information text and the reference side by side when both fit on one line, else
    // one under the other, each wrapping.
    const auto [info, reference] = splitSolfaInfo(doc.info);
    // Without this return, the empty texts would still add the height of a line.
    if (info.isEmpty() && reference.isEmpty())
        return titleLine;
    const QFont infoFont = solfaHeaderFont(family(t.infoFont), t.infoSize * scale, false, t.infoItalic || signature);
    const QFont referenceFont = signature ? solfaHeaderFont(family(t.infoFont), t.infoSize * scale, true, true)
                                          : solfaHeaderFont(family(t.referenceFont), t.referenceSize * scale, false, false);
    // The separating space is part of the measured text, so it counts when testing whether both
    // fit.
    const QString spaced = info.isEmpty() || reference.isEmpty() ? reference : QStringLiteral(" ") + reference;
    const double infoHeight = info.isEmpty() ? 0 : textHeight(infoFont, info, width, headlineLineHeight);
    // At a width of 500, texts of 300 and 180 share a line and the taller one counts; 300 and 220
    // do not fit, so their heights are added. A missing information text adds neither width nor
    // height, so a long reference alone simply wraps.
    if (textWidth(infoFont, info) + textWidth(referenceFont, spaced) <= width) {
        const double referenceHeight = reference.isEmpty() ? 0 : textHeight(referenceFont, spaced, 0, headlineLineHeight);
        return titleLine + std::max(infoHeight, referenceHeight);
    }
    return titleLine + infoHeight + textHeight(referenceFont, spaced, width, headlineLineHeight);
}

double solfaSheetHeaderHeight(const SolfaDoc& doc, double scale, double width)
{
    const QFont plain = solfaHeaderFont({}, 13 * scale, false, false);
    const QFont key = solfaHeaderFont({}, 13 * scale, true, false);
    const QString choir = doc.choir.trimmed();
    const QString author = doc.author.trimmed();
    if (doc.headerStyle == SolfaHeaderStyle::aligned) {
        // Key, time and author right-aligned at the right; the choir line and the headline in what is left.
        const QString keyText = solfaHeaderKeyText(doc);
        // The right column is measured first because it does not wrap; the left one has to make do
        // with the rest. At scale 1 and a width of 600, a right column of 84 leaves 500 after the
        // gap of 16.
        double right = std::max(textWidth(key, keyText), textWidth(key, doc.time));
        double rightHeight = textHeight(key, keyText, 0) + textHeight(key, doc.time, 0);
        if (!author.isEmpty()) {
            right = std::max(right, textWidth(plain, author));
            rightHeight += textHeight(plain, author, 0);
        }
        const double left = width - right - 16 * scale;
        const double leftHeight = (choir.isEmpty() ? 0 : textHeight(plain, choir, left))
            + solfaHeadlineHeight(doc, 1.3 * scale, left);
        // The columns stand next to each other, so only the taller one counts; the single pixel
        // between the two gaps does not grow with the scale.
        return std::max(leftHeight, rightHeight) + 6 * scale + 1 + 18 * scale;
    }
    const QFont keyFont = doc.headerStyle == SolfaHeaderStyle::signature ? solfaHeaderFont({}, 13 * scale, false, true)
                                                                           : key;
    // Key and author share one line, so the taller of the two sets its height.
    const double keyLine = std::max(textHeight(keyFont, solfaHeaderKeyText(doc), 0), textHeight(key, author, 0));
    // Here the parts stand one below the other and their heights add up; an empty choir text takes
    // no line.
    return (choir.isEmpty() ? 0 : textHeight(plain, choir, width)) + solfaHeadlineHeight(doc, 1.3 * scale, width)
        + 10 * scale + keyLine + 18 * scale;
}

// Shows the key after transposition. The classic style puts the time into the same text, while the
// aligned style leaves it out because `solfaSheetHeaderHeight` measures it there as a line of its
// own.
QString solfaHeaderKeyText(const SolfaDoc& doc)
{
    const QString key = transposedKey(doc.key, doc.transpose);
    switch (doc.headerStyle) {
    case SolfaHeaderStyle::classic:
        return QStringLiteral("Do = ") + key + QStringLiteral("      ") + doc.time;
    case SolfaHeaderStyle::signature:
        return QStringLiteral("Doh = ") + key;
    case SolfaHeaderStyle::aligned:
        break;
    }
    return QStringLiteral("Do = ") + key;
}

} // namespace sorel
