#include "app/services/rendering/projected_text_item.h"

#include "app/services/rendering/screen_json.h"
#include "core/json/json.h"
#include "core/models/rendering/element_text.h"

#include <QJSValue>
#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>

namespace sorel::app {

ProjectedTextItem::ProjectedTextItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

ProjectedTextItem::~ProjectedTextItem() = default;

namespace {

// QML hands an object over as a QJSValue, which compares by identity: kept as the value it holds, the same
// settings or content given again (each time the zone's view is read anew) change nothing.
QVariant heldValue(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

} // namespace

void ProjectedTextItem::setSettings(const QVariant& settings)
{
    QVariant held = heldValue(settings);
    if (held == settings_)
        return;
    settings_ = std::move(held);
    invalidate();
}

void ProjectedTextItem::setContent(const QVariant& content)
{
    QVariant held = heldValue(content);
    if (held == content_)
        return;
    content_ = std::move(held);
    invalidate();
}

void ProjectedTextItem::setTextScale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    invalidate();
}

void ProjectedTextItem::setTextCase(const QString& textCase)
{
    if (textCase == textCase_)
        return;
    textCase_ = textCase;
    invalidate();
}

void ProjectedTextItem::setLetterSpacing(double spacing)
{
    if (spacing == letterSpacing_)
        return;
    letterSpacing_ = spacing;
    invalidate();
}

void ProjectedTextItem::setMaxSize(double size)
{
    if (size == maxSize_)
        return;
    maxSize_ = size;
    invalidate();
}

QVariant ProjectedTextItem::element() const
{
    return element_ ? QVariant::fromValue(*element_) : QVariant();
}

void ProjectedTextItem::setElement(const QVariant& element)
{
    std::optional<TemplateElement> next;
    if (element.metaType() == QMetaType::fromType<TemplateElement>())
        next = element.value<TemplateElement>();
    if (next == element_)
        return;
    element_ = std::move(next);
    invalidate();
}

void ProjectedTextItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        layout_.reset();
        valid_ = true;
        repaint_ = true;
        emit laidOut();
        update();
    }
}

void ProjectedTextItem::invalidate()
{
    layout_.reset();
    valid_ = true;
    repaint_ = true;
    emit inputsChanged();
    emit laidOut();
    update();
}

const ProjectedTextLayout* ProjectedTextItem::layout()
{
    if (layout_ || !valid_)
        return layout_.get();
    const Json content = screenJson(content_);
    if (!content.is_object())
        return nullptr;
    try {
        ProjectedTextInputs in;
        const Json settings = screenJson(settings_);
        in.settings = ProjectionSettings::fromJson(settings.is_object() ? settings : Json::object());
        in.content = ProjectedContent::fromJson(content);
        in.scale = scale_;
        if (maxSize_ > 0)
            in.maxSize = maxSize_;
        in.textCase = json::enumFromName<TextCase>(textCase_.toStdString()).value_or(TextCase::none);
        in.letterSpacing = letterSpacing_;
        if (element_) {
            in.glyphs = ZoneGlyphStyle::of(*element_);
            if (drawsLineFill(*element_))
                in.lineFill = *element_;
        }
        in.size = size();
        layout_ = std::make_unique<ProjectedTextLayout>(std::move(in));
    } catch (const SorelError& error) {
        qWarning().noquote() << "Texte projeté illisible :" << error.message();
        valid_ = false;
    }
    return layout_.get();
}

double ProjectedTextItem::fontSize()
{
    const ProjectedTextLayout* l = layout();
    return l ? l->fontSize() : 0;
}

QVariantList ProjectedTextItem::bandRects()
{
    QVariantList rects;
    if (const ProjectedTextLayout* l = layout())
        for (const QRectF& r : l->bandRects())
            rects.append(r);
    return rects;
}

QSGNode* ProjectedTextItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGSimpleTextureNode*>(old);
    // A scene graph made anew (the window hidden and shown again) asks for a node it no longer has.
    if (node && !repaint_)
        return node;
    repaint_ = false;
    const ProjectedTextLayout* l = layout();
    const QRect area = l ? l->paintedArea().toAlignedRect() : QRect();
    if (area.isEmpty()) {
        delete node;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    QImage picture(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(-area.topLeft());
        l->paint(painter);
    }
    if (!node) {
        node = new QSGSimpleTextureNode;
        // The node deletes the picture it replaces, and its own at the end.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window()->createTextureFromImage(picture));
    node->setRect(area);
    return node;
}

} // namespace sorel::app

#include "moc_projected_text_item.cpp"
