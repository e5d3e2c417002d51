/*
 * Turns the core's size and color choices into lists of maps, tells fonts of letters from symbol
 * fonts, and converts markup to HTML. For the last, richText() has markupSpans() split the markup
 * into styled runs and joins the markupSpanHtml() of each in order, with no separator.
 */
#include "ui/markup_choices.h"

#include "core/models/markup/markup_spans.h"
#include "core/models/markup/style_choices.h"

#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QVariantMap>

namespace sorel::ui {

QVariantList MarkupChoices::sizes() const
{
    QVariantList rows;
    for (const SizeChoice& choice : sizeChoices())
        rows.append(QVariantMap{{QStringLiteral("label"), choice.label}, {QStringLiteral("size"), choice.size}});
    return rows;
}

QString MarkupChoices::menuFamily(const QString& family) const
{
    // A symbol font maps the Latin-1 codes to its pictures and a text font may declare symbols too: a font of
    // letters is told by a French letter beyond Latin-1.
    const QRawFont face = QRawFont::fromFont(QFont(family));
    const bool letters = face.supportsCharacter(QChar(u'a')) && face.supportsCharacter(QChar(u'\u0153'));
    return letters ? family : QString();
}

QVariantList MarkupChoices::colors() const
{
    QVariantList rows;
    // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
    for (const ColorChoice& choice : colorChoices())
        rows.append(QVariantMap{{QStringLiteral("label"), choice.label},
                                {QStringLiteral("color"), QColor::fromRgba(choice.color)},
                                {QStringLiteral("argb"), choice.color}});
    return rows;
}

QString markupSpanHtml(const QString& plain, const MarkupTextStyle& s)
{
    // Escaping must come first, or the inserted tags would be escaped too: "a<b", newline, "c"
    // becomes "a&lt;b<br>c".
    QString text = plain.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    QString attributes;
    if (s.fontSize)
        attributes += QStringLiteral(" style=\"font-size:%1px\"").arg(*s.fontSize, 0, 'f', 1);
    if (s.fontFamily)
        attributes += QStringLiteral(" face=\"%1\"").arg(s.fontFamily->toHtmlEscaped());
    // HexRgb leaves out the alpha, so 0x80FF0000 is written as "#ff0000".
    if (s.color)
        attributes += QStringLiteral(" color=\"%1\"").arg(QColor::fromRgba(*s.color).name(QColor::HexRgb));
    if (!attributes.isEmpty())
        text = QStringLiteral("<font%1>%2</font>").arg(attributes, text);
    // Each entry adds one wrapper around the text so far, so several entries nest.
    for (const auto& feature : s.fontFeatures)
        text = feature.first == QLatin1String("sups") ? QStringLiteral("<sup>%1</sup>").arg(text)
                                                      : QStringLiteral("<sub>%1</sub>").arg(text);
    if (s.lineThrough)
        text = QStringLiteral("<s>%1</s>").arg(text);
    if (s.underline)
        text = QStringLiteral("<u>%1</u>").arg(text);
    if (s.italic.value_or(false))
        text = QStringLiteral("<i>%1</i>").arg(text);
    // An unset weight counts as 400. HTML bold is on or off here, so 500 stays plain and 600 turns
    // bold; this tag ends up outermost, as in "<b><i>x</i></b>".
    if (s.weight.value_or(400) >= 600)
        text = QStringLiteral("<b>%1</b>").arg(text);
    return text;
}

QString MarkupChoices::richText(const QString& markup, double basePixelSize) const
{
    MarkupSpanOptions options;
    options.baseFontSize = basePixelSize;
    QString out;
    for (const MarkupSpan& span : markupSpans(markup, options))
        out += markupSpanHtml(span.text, span.style);
    return out;
}

} // namespace sorel::ui
