#include "app/services/rendering/template_layer_item.h"

#include "app/services/rendering/animation_rate.h"
#include "app/services/rendering/glass_backdrop_item.h"
#include "core/json/json.h"
#include "core/models/rendering/effect_painter.h"
#include "core/models/rendering/element_geometry.h"
#include "core/models/rendering/element_text.h"
#include "core/models/rendering/liquid_glass.h"
#include "core/models/spectrum/spectrum_styles.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <numbers>

namespace sorel::app {

namespace {

QVariant variantOf(const Json& json)
{
    return QJsonDocument::fromJson(json::dump(Json::array({json}))).array().at(0).toVariant();
}

QColor colorOf(json::Argb argb) { return QColor::fromRgba(argb); }

// Each element kind and the view that draws it. Kinds whose views are still to come show a placeholder.
struct KindView {
    ElementType type;
    const char* view;
};
constexpr KindView kindViews[] = {
    {ElementType::rect, "box"}, {ElementType::ellipse, "box"}, {ElementType::line, "line"},
    {ElementType::triangle, "shape"}, {ElementType::rightTriangle, "shape"}, {ElementType::rhombus, "shape"},
    {ElementType::polygon, "shape"}, {ElementType::star, "shape"}, {ElementType::arrow, "shape"},
    {ElementType::doubleArrow, "shape"}, {ElementType::text, "text"}, {ElementType::image, "image"},
    {ElementType::video, "video"}, {ElementType::icon, "icon"}, {ElementType::effect, "effect"},
    {ElementType::spectrum, "spectrum"},
};

// The inputs of the spectrum view: its style and palette colours, the audio clock it follows and its modes.
void insertSpectrumInputs(QVariantMap& m, const PlacedElement& p)
{
    const TemplateElement& e = *p.element;
    m.insert(QStringLiteral("spectrumStyle"), spectrumStyleOrDefault(e.spectrumStyle));
    const auto colors = spectrumPaletteColors(e.palette, e.fill, e.fill2);
    m.insert(QStringLiteral("colors"), QVariantList{colorOf(colors[0]), colorOf(colors[1])});
    m.insert(QStringLiteral("clock"), p.audio ? QVariant::fromValue(*p.audio) : QVariant());
    m.insert(QStringLiteral("demo"), p.demo);
    m.insert(QStringLiteral("still"), p.still);
}

// Null and undefined stand for none.
template <typename T>
std::optional<T> optionalOf(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<T>(value.value<T>()) : std::nullopt;
}

template <typename T>
QVariant optionalVariant(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The inputs of the picture, video and icon views.
void insertMediaInputs(QVariantMap& m, const TemplateElement& e)
{
    m.insert(QStringLiteral("imagePath"), e.imagePath);
    m.insert(QStringLiteral("cover"), e.cover);
    m.insert(QStringLiteral("videoLoop"), e.videoLoop);
    m.insert(QStringLiteral("videoMuted"), e.videoMuted);
    m.insert(QStringLiteral("videoHideAtEnd"), e.videoHideAtEnd);
    m.insert(QStringLiteral("icon"), e.icon);
    m.insert(QStringLiteral("color"), colorOf(e.color));
    m.insert(QStringLiteral("padding"), e.padding);
    m.insert(QStringLiteral("shadow"), e.shadow);
    m.insert(QStringLiteral("shadowColor"), colorOf(e.shadowColor));
    m.insert(QStringLiteral("shadowBlur"), e.shadowBlur);
    m.insert(QStringLiteral("shadowDx"), e.shadowDx);
    m.insert(QStringLiteral("shadowDy"), e.shadowDy);
}

// A glass element is drawn as one pane ("glassy"), or, when its text has a line fill, as one pane per band
// ("lineGlass"), with its glass, liquid strength, corner radius and own opacity.
void insertGlassInputs(QVariantMap& m, const TemplateElement& e)
{
    if (!elementGlassy(e))
        return;
    const bool bands = e.type == ElementType::text && drawsLineFill(e);
    m.insert(bands ? QStringLiteral("lineGlass") : QStringLiteral("glassy"), true);
    m.insert(QStringLiteral("glass"), e.glass);
    m.insert(QStringLiteral("liquid"), e.liquid);
    m.insert(QStringLiteral("radius"), e.radius);
    m.insert(QStringLiteral("glassOpacity"), std::clamp(e.opacity, 0.0, 1.0));
}

} // namespace

QString elementViewName(ElementType type)
{
    for (const KindView& k : kindViews)
        if (k.type == type)
            return QString::fromLatin1(k.view);
    return QStringLiteral("placeholder");
}

QVariantMap elementViewDescription(const PlacedElement& p, double unit)
{
    const TemplateElement& e = *p.element;
    QVariantMap m{
        {QStringLiteral("id"), e.id},
        {QStringLiteral("type"), QString::fromLatin1(json::nameOf(e.type).data())},
        {QStringLiteral("x"), e.rect.left()},
        {QStringLiteral("y"), e.rect.top()},
        {QStringLiteral("w"), std::max(e.rect.width(), 1.0)},
        {QStringLiteral("h"), std::max(e.rect.height(), 1.0)},
        {QStringLiteral("opacity"), e.opacity},
        {QStringLiteral("rotation"), e.rotation},
        {QStringLiteral("flipH"), e.flipH},
        {QStringLiteral("flipV"), e.flipV},
        {QStringLiteral("blur"), e.blur * unit},
    };
    QString view = elementViewName(e.type);
    switch (p.kind) {
    case PlacedKind::text:
        m.insert(QStringLiteral("text"), apply(e.textCase, p.text));
        m.insert(QStringLiteral("element"), QVariant::fromValue(e));
        // Line-fill bands of glass fade with the text themselves.
        if ((e.glass > 0 || e.liquid > 0) && drawsLineFill(e))
            m.insert(QStringLiteral("opacity"), 1.0);
        break;
    case PlacedKind::content:
        view = QStringLiteral("zone");
        m.insert(QStringLiteral("content"), p.content ? variantOf(p.content->toJson()) : QVariant());
        // Read by the zone's projected text as it is: no JSON on the way.
        m.insert(QStringLiteral("zoneSettings"), QVariant::fromValue(p.zoneSettings));
        m.insert(QStringLiteral("element"), QVariant::fromValue(e));
        m.insert(QStringLiteral("textCase"), QString::fromLatin1(json::nameOf(e.textCase).data()));
        m.insert(QStringLiteral("letterSpacing"), e.letterSpacing);
        m.insert(QStringLiteral("padding"), e.padding);
        // A shrinking zone never grows its text beyond the element's size.
        m.insert(QStringLiteral("maxSize"), zoneMaxSize(e).value_or(0.0));
        break;
    default:
        m.insert(QStringLiteral("element"), QVariant::fromValue(e));
        if (e.type == ElementType::image || e.type == ElementType::video || e.type == ElementType::icon)
            insertMediaInputs(m, e);
        if (e.type == ElementType::spectrum)
            insertSpectrumInputs(m, p);
        // Stars and liquid blobs are drawn by the scene graph; every other effect is painted.
        if (e.type == ElementType::effect && effectKindOf(e.effect) == EffectKind::stars)
            view = QStringLiteral("stars");
        if (e.type == ElementType::effect && effectKindOf(e.effect) == EffectKind::liquid)
            view = QStringLiteral("liquid");
        break;
    }
    if (const std::optional<TemplateElement> backdrop = elementBackdrop(e))
        m.insert(QStringLiteral("backdrop"), QVariant::fromValue(*backdrop));
    // Pictures, videos and effects are clipped to the element's rounded corners.
    m.insert(QStringLiteral("radius"), std::max(e.radius, 0.0));
    insertGlassInputs(m, e);
    m.insert(QStringLiteral("view"), view);
    return m;
}

int TemplateElementModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TemplateElementModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case ShownRole: return shownView(row);
    case PoseRole: return QVariant::fromValue<QObject*>(poses_[std::size_t(index.row())]);
    default: return {};
    }
}

QHash<int, QByteArray> TemplateElementModel::roleNames() const
{
    return {{ShownRole, "shown"}, {PoseRole, "pose"}};
}

void TemplateElementModel::setRows(std::vector<Row> rows)
{
    const int before = int(rows_.size());
    const int after = int(rows.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        rows_.resize(std::size_t(after));
        // Once the views that read them have let go.
        for (std::size_t i = std::size_t(after); i < poses_.size(); ++i)
            poses_[i]->deleteLater();
        poses_.resize(std::size_t(after));
        endRemoveRows();
    }
    for (int i = 0; i < std::min(before, after); ++i) {
        Row& row = rows[std::size_t(i)];
        if (row.view != rows_[std::size_t(i)].view || row.leavingView != rows_[std::size_t(i)].leavingView)
            setViews(i, row.view, row.leavingView);
        setPose(i, row.pose);
        rows_[std::size_t(i)].elementId = row.elementId;
    }
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int i = before; i < after; ++i) {
            auto* pose = new ElementPose(this);
            pose->set(rows[std::size_t(i)].pose);
            poses_.push_back(pose);
            rows_.push_back(std::move(rows[std::size_t(i)]));
        }
        endInsertRows();
    }
}

void TemplateElementModel::setPose(int row, const ElementPose::Values& pose)
{
    Row& r = rows_[std::size_t(row)];
    if (r.pose == pose)
        return;
    r.pose = pose;
    poses_[std::size_t(row)]->set(pose);
}

void TemplateElementModel::setViews(int row, const QVariantMap& view, const QVariantMap& leavingView)
{
    Row& r = rows_[std::size_t(row)];
    const QVariantMap shownBefore = shownView(r);
    r.view = view;
    r.leavingView = leavingView;
    if (shownView(r) != shownBefore)
        emit dataChanged(index(row), index(row), {ShownRole});
}

const QVariantMap& TemplateElementModel::shownView(const Row& row)
{
    return row.leavingView.isEmpty() ? row.view : row.leavingView;
}

// The display's frames, started and stopped by the timeline; built once the item knows the rate above it.
class TemplateLayerItem::Clock : public TimelineClock {
public:
    explicit Clock(TemplateLayerItem& layer)
        : layer_(layer)
    {
    }
    void build()
    {
        // A child of the layer item, which owns it.
        frames_ = new ItemFrameClock(&layer_, [this](std::chrono::microseconds elapsed) {
            layer_.timeline_.tick(elapsed);
            layer_.frame();
        });
        if (pending_)
            frames_->start();
    }
    void start() override
    {
        pending_ = true;
        if (frames_)
            frames_->start();
    }
    void stop() override
    {
        pending_ = false;
        if (frames_)
            frames_->stop();
    }
    bool isActive() const override { return frames_ ? frames_->clock().isActive() : pending_; }

private:
    TemplateLayerItem& layer_;
    ItemFrameClock* frames_ = nullptr;
    bool pending_ = false;
};

TemplateLayerItem::TemplateLayerItem(QQuickItem* parent)
    : QQuickItem(parent)
    , clock_(std::make_unique<Clock>(*this))
    , timeline_(*clock_)
{
    secondTimer_.setInterval(1000);
    connect(&secondTimer_, &QTimer::timeout, this, &TemplateLayerItem::refreshTicking);
}

TemplateLayerItem::~TemplateLayerItem() = default;

void TemplateLayerItem::setScene(const QVariant& scene)
{
    const auto handle = scene.value<TemplateSceneHandle>();
    if (handle.scene == sceneValue_)
        return;
    scene_ = scene;
    sceneValue_ = handle.scene;
    emit sceneChanged();
    inputsUpdated();
}

template <typename T>
void TemplateLayerItem::changeInput(T& input, const T& value)
{
    if (value == input)
        return;
    input = value;
    emit inputsChanged();
    inputsUpdated();
}

void TemplateLayerItem::setAnimate(bool animate) { changeInput(inputs_.animate, animate); }
void TemplateLayerItem::setExiting(bool exiting) { changeInput(inputs_.exiting, exiting); }
QVariant TemplateLayerItem::timeMs() const { return optionalVariant(inputs_.timeMs); }
void TemplateLayerItem::setTimeMs(const QVariant& ms) { changeInput(inputs_.timeMs, optionalOf<double>(ms)); }
QVariant TemplateLayerItem::now() const { return optionalVariant(inputs_.now); }
void TemplateLayerItem::setNow(const QVariant& now) { changeInput(inputs_.now, optionalOf<QDateTime>(now)); }

void TemplateLayerItem::setTimeSource(const QVariant& ms)
{
    if (ms == timeSource_)
        return;
    timeSource_ = ms;
    emit inputsChanged();
    const std::optional<double> at = optionalOf<double>(ms);
    timeline_.follow(at);
    if (at)
        frame();
    announceRunning();
}

bool TemplateLayerItem::running() const
{
    return clock_->isActive();
}

void TemplateLayerItem::componentComplete()
{
    QQuickItem::componentComplete();
    clock_->build();
    inputsUpdated();
}

void TemplateLayerItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width() && isComponentComplete())
        refreshRows();
}

void TemplateLayerItem::inputsUpdated()
{
    if (!isComponentComplete())
        return;
    if (!sceneValue_) {
        model_.setRows({});
        secondTimer_.stop();
        return;
    }
    if (!started_) {
        started_ = true;
        timeline_.start(shownScene(), inputs_, QDateTime::currentDateTime());
    } else {
        timeline_.update(shownScene(), inputs_, QDateTime::currentDateTime());
    }
    if (const std::optional<double> at = optionalOf<double>(timeSource_))
        timeline_.follow(at);
    schedule();
    refreshRows();
}

TemplateTimeline::Scene TemplateLayerItem::shownScene() const
{
    if (!inputs_.now || sceneValue_->data.now == inputs_.now)
        return sceneValue_;
    // A fixed wall-clock time: clock texts show it.
    auto fixed = std::make_shared<TemplateScene>(*sceneValue_);
    fixed->data.now = inputs_.now;
    return fixed;
}

void TemplateLayerItem::schedule()
{
    if (timeline_.needsSecondTicks()) {
        if (!secondTimer_.isActive())
            secondTimer_.start();
    } else {
        secondTimer_.stop();
    }
}

ElementPose::Values TemplateLayerItem::poseOf(const TemplateElement& e, const TemplateTimeline::ElementFrame& frame) const
{
    if (!frame.posed)
        return {};
    const MotionPose& p = frame.pose;
    const double u = unit();
    const QSizeF size(std::max(e.rect.width(), 1.0) * u, std::max(e.rect.height(), 1.0) * u);
    ElementPose::Values pose;
    // From the inside out: skew, vertical scale, scale, rotation about the centre, then the offset.
    QMatrix4x4& m = pose.matrix;
    m.translate(float(p.dx * u), float(p.dy * u));
    m.translate(float(size.width() / 2), float(size.height() / 2));
    m.rotate(float(p.rotation * 180 / std::numbers::pi), 0, 0, 1);
    m.scale(float(p.scaleX * p.scale), float(p.scale));
    m.scale(1, float(p.scaleY));
    if (p.skew != 0) {
        QMatrix4x4 skew;
        skew(0, 1) = float(std::tan(p.skew));
        m *= skew;
    }
    m.translate(float(-size.width() / 2), float(-size.height() / 2));
    pose.opacity = std::clamp(p.opacity, 0.0, 1.0);
    pose.blur = p.blur > 0.05 ? p.blur * u : 0.0;
    pose.typed = p.typed;
    pose.typeMode = p.typeMode;
    // Only effects follow the time itself; other elements change only with their pose.
    if (e.type == ElementType::effect)
        pose.effectMs = timeline_.elapsedMs();
    pose.wiped = p.wipeX < 1 || p.wipeY < 1;
    const QRectF wipe = wipeRect(size, p.wipeX, p.wipeY);
    pose.wipeWidth = pose.wiped ? wipe.width() : size.width();
    pose.wipeHeight = pose.wiped ? wipe.height() : size.height();
    pose.irisRadius = p.iris < 1 ? irisCircle(size, p.iris).radius : -1.0;
    pose.waveOn = p.liquid < 1;
    if (pose.waveOn) {
        const WaveLine wave = waveLine(size, p.liquid, timeline_.elapsedMs());
        pose.wave = QVector4D(float(wave.base), float(wave.amplitude), float(wave.phase), 0);
    }
    return pose;
}

PlacedElement TemplateLayerItem::placed(const TemplateElement& e, const TemplateScene& scene) const
{
    return placeElement(e, scene, timeline_.countdownElapsed(QDateTime::currentDateTime()));
}

void TemplateLayerItem::refreshRows()
{
    std::vector<TemplateElementModel::Row> rows;
    if (sceneValue_ && timeline_.scene()) {
        const TemplateScene& scene = *timeline_.scene();
        for (const TemplateElement& e : scene.slideTemplate.elements) {
            if (e.hidden)
                continue;
            const TemplateTimeline::ElementFrame f = timeline_.frameOf(e);
            TemplateElementModel::Row row;
            row.elementId = e.id;
            row.view = elementViewDescription(placed(e, scene), unit());
            if (f.leavingFrom)
                row.leavingView = elementViewDescription(placed(e, *f.leavingFrom), unit());
            row.pose = poseOf(e, f);
            rows.push_back(std::move(row));
        }
    }
    model_.setRows(std::move(rows));
    posed();
    announceRunning();
}

void TemplateLayerItem::announceRunning()
{
    if (running() != wasRunning_) {
        wasRunning_ = running();
        emit runningChanged();
    }
}

template <typename Visit>
void TemplateLayerItem::eachShownRow(Visit visit)
{
    if (!sceneValue_ || !timeline_.scene())
        return;
    int row = 0;
    for (const TemplateElement& e : timeline_.scene()->slideTemplate.elements)
        if (!e.hidden)
            visit(row++, e);
}

void TemplateLayerItem::frame()
{
    eachShownRow([this](int row, const TemplateElement& e) {
        const TemplateTimeline::ElementFrame f = timeline_.frameOf(e);
        // The old text's view is built when its leave phase begins and dropped when it ends.
        const bool leaving = f.leavingFrom != nullptr;
        if (leaving != !model_.rows()[std::size_t(row)].leavingView.isEmpty())
            model_.setViews(row, model_.rows()[std::size_t(row)].view,
                leaving ? elementViewDescription(placed(e, *f.leavingFrom), unit()) : QVariantMap());
        model_.setPose(row, poseOf(e, f));
    });
    posed();
    announceRunning();
}

void TemplateLayerItem::posed()
{
    if (GlassBackdropItem* box = GlassBackdropItem::above(this))
        box->panesLookAgain();
}

void TemplateLayerItem::refreshTicking()
{
    eachShownRow([this](int row, const TemplateElement& e) {
        if (e.ticks())
            model_.setViews(row, elementViewDescription(placed(e, *timeline_.scene()), unit()),
                model_.rows()[std::size_t(row)].leavingView);
    });
}

} // namespace sorel::app

#include "moc_template_layer_item.cpp"
