// The rows of the style bar's size and colour menus, the font its font menu draws each name in, and markup text as
// styled text for display.
#pragma once

#include "core/models/markup/markup.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

// One styled piece of text as rich text (escaped), as the markup views draw it.
QString markupSpanHtml(const QString& text, const MarkupTextStyle& style);

class MarkupChoices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // {label (French source text), size}
    Q_PROPERTY(QVariantList sizes READ sizes CONSTANT)
    // {label (French source text), color, argb}
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
public:
    using QObject::QObject;
    QVariantList sizes() const;
    QVariantList colors() const;

    // The family a font menu draws `family`'s name in: itself, or none (the interface font) for a family without
    // Latin letters or a symbol font, which would draw its name in its own symbols.
    Q_INVOKABLE QString menuFamily(const QString& family) const;

    // Markup text as rich text over a base pixel size (every text escaped), for a Text with Text.RichText.
    Q_INVOKABLE QString richText(const QString& markup, double basePixelSize = 14) const;
};

} // namespace sorel::ui
