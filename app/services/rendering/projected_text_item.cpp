#include "app/services/rendering/projected_text_item.h"

#include "app/services/rendering/screen_json.h"
#include "core/json/json.h"
#include "core/models/rendering/element_text.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QThread>

#include <memory>
#include <vector>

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

// The texts laid out last on the user-interface thread, with their pictures: where the outputs' scene graphs are
// synchronised there (the basic render loop), outputs of one size show the same text from the same inputs at each
// change, and the second takes the first one's layout and picture instead of making its own. Render threads lay
// their texts out alone. An entry serves only while the fitted sizes it was chosen against are unchanged, so a
// shared layout is always the one a new layout would be.
// A layout and, while it is the newest, its picture: the items that draw it hold it, and it goes with the last.
struct SharedText {
    SharedText(ProjectedTextInputs inputs, FittedSizes& sizes) : layout(std::move(inputs), sizes) {}
    const ProjectedTextLayout layout;
    // Painted at `ratio`; null until painted once. Only the newest text keeps its picture: the other outputs of
    // the same change need it, and a picture is large.
    QImage picture;
    qreal ratio = 0;
};

struct LaidOutText {
    ProjectedTextInputs inputs;
    std::uint64_t sizesGeneration = 0;
    std::weak_ptr<SharedText> text;
};

// None off the user-interface thread.
std::vector<LaidOutText>* laidOutTexts()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return nullptr;
    static std::vector<LaidOutText> texts;
    return &texts;
}

std::shared_ptr<const ProjectedTextLayout> layoutOf(const std::shared_ptr<SharedText>& text)
{
    return {text, &text->layout};
}

std::shared_ptr<const ProjectedTextLayout> sharedLayout(ProjectedTextInputs in)
{
    // A few: the layers of both outputs, and a text still leaving under a cross-fade.
    constexpr std::size_t kept = 4;
    FittedSizes& sizes = FittedSizes::shared();
    std::vector<LaidOutText>* texts = laidOutTexts();
    if (!texts)
        return std::make_shared<const ProjectedTextLayout>(std::move(in), sizes);
    const std::uint64_t generation = sizes.generation();
    for (const LaidOutText& laidOut : *texts)
        if (laidOut.sizesGeneration == generation && laidOut.inputs == in)
            if (auto text = laidOut.text.lock())
                return layoutOf(text);
    auto text = std::make_shared<SharedText>(in, sizes);
    if (texts->size() >= kept)
        texts->erase(texts->begin());
    for (LaidOutText& laidOut : *texts)
        if (auto older = laidOut.text.lock())
            older->picture = QImage();
    texts->push_back({std::move(in), sizes.generation(), text});
    return layoutOf(text);
}

QImage paintedPicture(const ProjectedTextLayout& layout, const QRect& area, qreal ratio)
{
    QImage picture(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(-area.topLeft());
        layout.paint(painter);
    }
    return picture;
}

// The layout's picture, painted once per ratio for all the items that share it while it is the newest.
QImage sharedPicture(const std::shared_ptr<const ProjectedTextLayout>& layout, const QRect& area, qreal ratio)
{
    std::vector<LaidOutText>* texts = laidOutTexts();
    if (texts && !texts->empty())
        if (auto text = texts->back().text.lock(); text && &text->layout == layout.get()) {
            if (text->picture.isNull() || text->ratio != ratio) {
                text->picture = paintedPicture(*layout, area, ratio);
                text->ratio = ratio;
            }
            return text->picture;
        }
    return paintedPicture(*layout, area, ratio);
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
        if (settings_.metaType() == QMetaType::fromType<ProjectionSettings>()) {
            in.settings = *static_cast<const ProjectionSettings*>(settings_.constData());
        } else {
            const Json settings = screenJson(settings_);
            in.settings = ProjectionSettings::fromJson(settings.is_object() ? settings : Json::object());
        }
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
        layout_ = sharedLayout(std::move(in));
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
    const QImage picture = sharedPicture(layout_, area, window()->effectiveDevicePixelRatio());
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
