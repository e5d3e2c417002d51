#include "app/services/rendering/liquid_glass_item.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <set>

namespace sorel::app {

namespace {

// The live panes of one window, looked at after the animations of every frame.
class LiquidGlassWatch : public QObject {
public:
    static constexpr const char* name = "liquidGlassWatch";
    explicit LiquidGlassWatch(QQuickWindow* window)
        : QObject(window)
    {
        setObjectName(QLatin1String(name));
        connect(window, &QQuickWindow::afterAnimating, this, &LiquidGlassWatch::refreshMoved);
    }
    // Found by its name: the class has no meta-object of its own to find it by.
    static LiquidGlassWatch& of(QQuickWindow* window)
    {
        if (auto* watch = window->findChild<QObject*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            return *static_cast<LiquidGlassWatch*>(watch);
        return *new LiquidGlassWatch(window);
    }
    void add(LiquidGlassItem* pane) { live_.insert(pane); }
    void remove(LiquidGlassItem* pane) { live_.erase(pane); }

private:
    void refreshMoved()
    {
        // A pane may leave the set while the others are looked at.
        const std::set<LiquidGlassItem*> snapshot = live_;
        for (LiquidGlassItem* pane : snapshot)
            if (live_.count(pane))
                pane->refreshMoved();
    }

    std::set<LiquidGlassItem*> live_;
};

// Pixels of the backdrop picture per unit of its box.
double pictureDensity(const QQuickItem& box)
{
    return box.width() > 0 ? glassBackdropSize(1).width() / box.width() : 1;
}

// The blur left at the grab's size stays small enough for the blur passes' taps.
constexpr double reducedSigmaLimit = 2.5;
// A grab's edges lie on a lattice of this many of its texels, so that a pane that moves by less keeps its grab and
// its blur (only the map into them changes) and grabs again only when an edge crosses the lattice.
constexpr double grabLatticeTexels = 8;

// `rect` grown outward to the lattice of `step` box units.
QRectF onLattice(const QRectF& rect, double step)
{
    return QRectF(QPointF(std::floor(rect.left() / step) * step, std::floor(rect.top() / step) * step),
        QPointF(std::ceil(rect.right() / step) * step, std::ceil(rect.bottom() / step) * step));
}

} // namespace

LiquidGlassProgram& LiquidGlassProgram::of(const QQuickItem* item)
{
    QQmlEngine* engine = qmlEngine(item);
    if (!engine) {
        static LiquidGlassProgram outsideEngines;
        return outsideEngines;
    }
    if (auto* program = engine->findChild<LiquidGlassProgram*>(QString(), Qt::FindDirectChildrenOnly))
        return *program;
    auto* program = new LiquidGlassProgram(engine);
    return *program;
}

void LiquidGlassProgram::setShaderUrl(const QUrl& url)
{
    shaderUrl_ = url;
    failed_ = false;
    emit changed();
}

void LiquidGlassProgram::reportFailure(const QString& log)
{
    if (failed_)
        return;
    failed_ = true;
    qWarning().noquote() << "Verre liquide : shader indisponible, seuls le flou et la lumière sont dessinés :"
                         << log.left(400).trimmed();
    emit changed();
}

LiquidGlassItem::LiquidGlassItem(QQuickItem* parent)
    : QQuickItem(parent)
    , fadeScope_(this,
          [this](GlassFadeItem* scope) {
              QObject::disconnect(fadeChanged_);
              if (scope)
                  fadeChanged_ = connect(scope, &GlassFadeItem::fadeChanged, this, &LiquidGlassItem::refreshLook);
              refreshLook();
          })
    , backdrop_(this, [this](GlassBackdropItem* box) {
        QObject::disconnect(pictureChanged_);
        QObject::disconnect(capturesChanged_);
        if (box) {
            pictureChanged_ = connect(box, &GlassBackdropItem::pictureChanged, this, &LiquidGlassItem::refreshLook);
            capturesChanged_ = connect(&box->captures(), &GlassCaptures::changed, this, &LiquidGlassItem::remap);
        }
        countIn(box);
        refreshLook();
    })
    , stack_(new GlassUnderlayModel(this))
{
}

LiquidGlassItem::~LiquidGlassItem()
{
    // Letting go of its captures tells the box's panes, which no longer include this one.
    QObject::disconnect(capturesChanged_);
    track(false);
    countIn(nullptr);
}

void LiquidGlassItem::countIn(GlassBackdropItem* box)
{
    if (box == countedIn_)
        return;
    if (countedIn_)
        countedIn_->releasePane(this);
    countedIn_ = box;
    if (box)
        box->holdPane(this);
}

void LiquidGlassItem::componentComplete()
{
    QQuickItem::componentComplete();
    program_ = &LiquidGlassProgram::of(this);
    connect(program_, &LiquidGlassProgram::changed, this, &LiquidGlassItem::lookChanged);
    fadeScope_.refresh();
    backdrop_.refresh();
    refreshLook();
}

void LiquidGlassItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        refreshLook();
}

void LiquidGlassItem::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        const bool wasLive = live_;
        track(false);
        if (wasLive && data.window)
            track(true);
    }
}

bool LiquidGlassItem::liquidBody() const
{
    return shape_.has_value() && program_ && !program_->failed();
}

QUrl LiquidGlassItem::liquidShader() const
{
    return program_ ? program_->shaderUrl() : QUrl();
}

QQuickItem* LiquidGlassItem::backdropSource() const
{
    GlassBackdropItem* box = backdrop_.get();
    return box && !placement_.pictureTextureSize.isEmpty() ? box->picture() : nullptr;
}

QVector4D LiquidGlassItem::blurOffsets() const
{
    return QVector4D(float(taps_.offsets[0]), float(taps_.offsets[1]), float(taps_.offsets[2]), float(taps_.offsets[3]));
}

QVector4D LiquidGlassItem::blurWeights() const
{
    return QVector4D(float(taps_.weights[0]), float(taps_.weights[1]), float(taps_.weights[2]), float(taps_.weights[3]));
}

void LiquidGlassItem::shaderFailed(const QString& log)
{
    if (program_)
        program_->reportFailure(log);
}

std::optional<QTransform> LiquidGlassItem::toBackdrop() const
{
    GlassBackdropItem* box = backdrop_.get();
    if (!box || box->width() <= 0 || box->height() <= 0)
        return std::nullopt;
    bool invertible = false;
    const QTransform toBox = itemTransform(box, &invertible);
    if (!invertible)
        return std::nullopt;
    return toBox;
}

void LiquidGlassItem::refreshLook()
{
    if (!isComponentComplete())
        return;
    const double fadeBefore = inputs_.fade;
    const GlassPaneLook lookBefore = look_;
    const std::optional<LiquidShape> shapeBefore = shape_;
    inputs_.fade = fadeScope_.get() ? fadeScope_.get()->fade() : 1.0;
    inputs_.size = size();
    look_ = glassPaneLook(inputs_);
    const std::optional<QTransform> placed = toBackdrop();
    shape_ = placed ? liquidShape(size(), look_.cornerRadius, look_.strength, inputs_.oval, *placed) : std::nullopt;
    track(!look_.hidden && (look_.strength > 0 || placed.has_value()));
    place();
    // A pane that only moved (every frame of a played pose) keeps its look: its bindings are not evaluated again.
    if (!lookAnnounced_ || inputs_.fade != fadeBefore || !(look_ == lookBefore) || shape_ != shapeBefore) {
        lookAnnounced_ = true;
        emit lookChanged();
    }
}

void LiquidGlassItem::refreshMoved()
{
    const std::optional<QTransform> placed = toBackdrop();
    const std::optional<GlassPlacement> now =
        placed ? std::optional<GlassPlacement>(glassPlacement(*placed, size())) : std::nullopt;
    if (glassMoved(now, lastPlacement_))
        refreshLook();
    else
        place(); // what lies beneath may have changed or moved
}

void LiquidGlassItem::track(bool live)
{
    if (live == live_)
        return;
    live_ = live;
    if (live && window()) {
        watchedWindow_ = window();
        LiquidGlassWatch::of(window()).add(this);
    } else if (!live) {
        if (watchedWindow_)
            LiquidGlassWatch::of(watchedWindow_).remove(this);
        watchedWindow_ = nullptr;
        lastPlacement_.reset();
    }
}

void LiquidGlassItem::place()
{
    const std::optional<QTransform> placed = toBackdrop();
    lastPlacement_ = placed ? std::optional<GlassPlacement>(glassPlacement(*placed, size())) : std::nullopt;
    GlassBackdropItem* box = backdrop_.get();
    Placement now;
    QVector3D mapX;
    QVector3D mapY;
    if (placed && box && !look_.hidden && width() > 0 && height() > 0) {
        const double grow = 3 * look_.sigma + 1;
        const double density = pictureDensity(*box);
        const double pictureSigma = look_.sigma * density;
        const double reduction = std::max(1.0, pictureSigma / reducedSigmaLimit);
        const double texel = reduction / density; // box units per grab texel
        const QRectF grab = onLattice(placed->mapRect(QRectF(0, 0, width(), height())).adjusted(-grow, -grow, grow, grow),
                                grabLatticeTexels * texel)
            & QRectF(0, 0, box->width(), box->height());
        if (!grab.isEmpty()) {
            now.grab = grab;
            now.grabSize = QSize(std::max(1, int(std::ceil(grab.width() / texel - 1e-6))),
                std::max(1, int(std::ceil(grab.height() / texel - 1e-6))));
            now.reducedSigma = pictureSigma / reduction;
            const QTransform& m = *placed;
            mapX = QVector3D(float(m.m11() / grab.width()), float(m.m21() / grab.width()),
                float((m.dx() - grab.left()) / grab.width()));
            mapY = QVector3D(float(m.m12() / grab.height()), float(m.m22() / grab.height()),
                float((m.dy() - grab.top()) / grab.height()));
            const double zoom = std::sqrt(std::abs(m.determinant())); // box units per pane unit
            now.refractionSize = refractionTextureSize(size(), zoom > 0 ? texel / zoom : 1);
        }
    }
    underlay_ = now.grab.isEmpty() ? std::vector<GlassUnderlayLayer>()
                                   : glassUnderlay(this, box, box->picture(), box->pictured(), now.grab, now.grabSize);
    // The picture lies first; the first blur pass samples it directly.
    if (!underlay_.empty() && box->picture() && underlay_.front().source == box->picture()) {
        now.pictureRect = QRectF(now.grab.left() / box->width(), now.grab.top() / box->height(),
            now.grab.width() / box->width(), now.grab.height() / box->height());
        now.pictureTextureSize = box->pictureSize();
    }
    if (box) {
        std::vector<GlassCaptures::Wish> wishes;
        for (auto layer = overPicture(now); layer != underlay_.end(); ++layer)
            wishes.push_back({layer->source, layer->sourceRect, layer->textureSize.width() / std::max(1e-6, layer->sourceRect.width())});
        placing_ = true;
        box->captures().want(this, wishes);
        placing_ = false;
    }
    gather(now);
    commit(std::move(now));
    if (mapX != mapX_ || mapY != mapY_) {
        mapX_ = mapX;
        mapY_ = mapY;
        emit mapChanged();
    }
}

void LiquidGlassItem::gather(Placement& placement)
{
    placement.over = {};
    placement.stacked = false;
    GlassBackdropItem* box = backdrop_.get();
    std::vector<GlassUnderlayLayer> over;
    for (auto layer = overPicture(placement); box && layer != underlay_.end(); ++layer) {
        const GlassCaptures::Capture capture = box->captures().captureOf(layer->source);
        if (!capture.texture)
            continue;
        // The capture may cover more of the item than this pane wants: it is laid from its own corner.
        GlassUnderlayLayer laid = *layer;
        laid.capture = capture.texture;
        laid.matrix = QMatrix4x4(QTransform::fromTranslate(capture.part.left() - layer->sourceRect.left(),
                                     capture.part.top() - layer->sourceRect.top())
            * layer->matrix.toTransform());
        laid.sourceRect = capture.part;
        over.push_back(std::move(laid));
    }
    // Few enough upright items are laid by the first blur pass itself; else they are stacked into a grab first.
    std::array<std::optional<QRectF>, 3> upright;
    bool gathered = over.size() <= upright.size();
    for (std::size_t i = 0; gathered && i < over.size(); ++i) {
        upright[i] = uprightPlacement(over[i], placement.grab.size());
        gathered = upright[i].has_value();
    }
    if (gathered) {
        for (std::size_t i = 0; i < over.size(); ++i)
            placement.over[i] = {over[i].capture, *upright[i], over[i].opacity};
        over.clear();
    } else {
        placement.stacked = true;
        placement.over[0].opacity = 1;
    }
    stack_->setLayers(std::move(over));
}

std::vector<GlassUnderlayLayer>::const_iterator LiquidGlassItem::overPicture(const Placement& placement) const
{
    return underlay_.begin() + (placement.pictureTextureSize.isEmpty() ? 0 : 1);
}

QVariantList LiquidGlassItem::overCaptures() const
{
    QVariantList out;
    for (const auto& o : placement_.over)
        out << QVariant::fromValue(o.capture.data());
    return out;
}

QVariantList LiquidGlassItem::overRects() const
{
    QVariantList out;
    for (const auto& o : placement_.over)
        out << QVariant(rectVector(o.rect));
    return out;
}

QVector4D LiquidGlassItem::overOpacities() const
{
    const auto& o = placement_.over;
    return QVector4D(float(o[0].opacity), float(o[1].opacity), float(o[2].opacity), 0);
}

void LiquidGlassItem::commit(Placement placement)
{
    if (placement == placement_)
        return;
    if (placement.reducedSigma != placement_.reducedSigma)
        taps_ = glassBlurTaps(placement.reducedSigma);
    placement_ = std::move(placement);
    emit placementChanged();
}

void LiquidGlassItem::remap()
{
    if (placing_)
        return;
    Placement now = placement_;
    gather(now);
    commit(std::move(now));
}

} // namespace sorel::app

#include "moc_liquid_glass_item.cpp"
