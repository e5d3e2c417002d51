#include "app/services/screen/screen_planner.h"

#include "app/services/screen/screen_json.h"
#include "core/json/json.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>

namespace sorel::app {

namespace {

// Serials of settings given without one stay clear of those the payload numbers.
constexpr std::uint64_t ownSerialBase = std::uint64_t(1) << 62;
// Shared by every screen of the process, as the standard-template cache is: two screens with different settings
// must never number them alike.
std::atomic<std::uint64_t> ownSerials{ownSerialBase};

QVariant variantOf(const Json& json)
{
    return QJsonDocument::fromJson(json::dump(Json::array({json}))).array().at(0).toVariant();
}

QVariantList curveList(const CurvePoints& c)
{
    // The easing form of QML: control points then the end point.
    return {c[0], c[1], c[2], c[3], 1.0, 1.0};
}

QColor colorOf(json::Argb argb) { return QColor::fromRgba(argb); }

QVariantList elementList(const std::vector<PlacedElement>& placed)
{
    QVariantList list;
    for (const PlacedElement& p : placed) {
        const TemplateElement& e = *p.element;
        QVariantMap m{
            {QStringLiteral("id"), e.id},
            {QStringLiteral("x"), e.rect.left()},
            {QStringLiteral("y"), e.rect.top()},
            {QStringLiteral("w"), std::max(e.rect.width(), 1.0)},
            {QStringLiteral("h"), std::max(e.rect.height(), 1.0)},
            {QStringLiteral("opacity"), e.opacity},
            {QStringLiteral("rotation"), e.rotation},
        };
        switch (p.kind) {
        case PlacedKind::box:
        case PlacedKind::ellipse:
            m.insert(QStringLiteral("kind"), p.kind == PlacedKind::box ? QStringLiteral("box") : QStringLiteral("ellipse"));
            m.insert(QStringLiteral("fill"), colorOf(e.fill));
            m.insert(QStringLiteral("stroke"), colorOf(isVisible(e.stroke) ? e.stroke : 0));
            m.insert(QStringLiteral("strokeWidth"), isVisible(e.stroke) ? e.strokeWidth : 0.0);
            m.insert(QStringLiteral("radius"), e.radius);
            break;
        case PlacedKind::text:
            m.insert(QStringLiteral("kind"), QStringLiteral("text"));
            m.insert(QStringLiteral("text"), apply(e.textCase, p.text));
            m.insert(QStringLiteral("font"), e.font);
            m.insert(QStringLiteral("size"), e.size);
            m.insert(QStringLiteral("color"), colorOf(e.color));
            m.insert(QStringLiteral("bold"), e.bold);
            m.insert(QStringLiteral("italic"), e.italic);
            m.insert(QStringLiteral("align"), QString::fromLatin1(json::nameOf(e.align).data()));
            m.insert(QStringLiteral("vAlign"), e.vAlign);
            m.insert(QStringLiteral("lineHeight"), e.lineHeight);
            m.insert(QStringLiteral("shadow"), e.shadow);
            break;
        case PlacedKind::content:
            m.insert(QStringLiteral("kind"), QStringLiteral("content"));
            m.insert(QStringLiteral("content"), p.content ? variantOf(p.content->toJson()) : QVariant());
            m.insert(QStringLiteral("zoneSettings"), variantOf(p.zoneSettings.toJson()));
            m.insert(QStringLiteral("textCase"), QString::fromLatin1(json::nameOf(e.textCase).data()));
            m.insert(QStringLiteral("letterSpacing"), e.letterSpacing);
            break;
        case PlacedKind::other:
            // Images, videos, icons, effects, spectra and the other shapes are drawn by the full element views.
            m.insert(QStringLiteral("kind"), QStringLiteral("other"));
            m.insert(QStringLiteral("type"), QString::fromLatin1(json::nameOf(e.type).data()));
            break;
        }
        list.append(m);
    }
    return list;
}

} // namespace

ScreenPlanner::ScreenPlanner(QObject* parent)
    : QObject(parent)
    , ownSerial_(ownSerialBase)
{
}

void ScreenPlanner::setInputs(const QVariantMap& inputs)
{
    // A payload revision that changed nothing the screen reads (an audio-clock patch, a precache) keeps the plan.
    if (complete_ && inputs == inputs_)
        return;
    inputs_ = inputs;
    emit inputsChanged();
    rebuild();
}

void ScreenPlanner::setAnimate(bool animate)
{
    if (animate == animate_)
        return;
    animate_ = animate;
    emit inputsChanged();
    rebuild();
}

void ScreenPlanner::componentComplete()
{
    complete_ = true;
    rebuild();
}

void ScreenPlanner::rebuild()
{
    if (!complete_)
        return;
    ScreenInputs in;
    try {
        const Json settings = screenJson(inputs_.value(QStringLiteral("settings")));
        in.settings = ProjectionSettings::fromJson(settings.is_object() ? settings : Json::object());
        if (inputs_.contains(QStringLiteral("settingsSerial"))) {
            in.settingsSerial = inputs_.value(QStringLiteral("settingsSerial")).toULongLong();
        } else {
            // Without a payload serial, every change of the settings value counts as a new settings object.
            if (settings != lastSettings_) {
                lastSettings_ = settings;
                ownSerial_ = ++ownSerials;
            }
            in.settingsSerial = ownSerial_;
        }
        const Json frame = screenJson(inputs_.value(QStringLiteral("frame")));
        in.frame = ScreenFrame::fromJson(frame.is_object() ? frame : Json::object());
        const QVariant layers = inputs_.value(QStringLiteral("layers"));
        if (layers.isValid() && !layers.isNull()) {
            std::set<ProjectionLayer> shown;
            for (const QVariant& name : layers.toList())
                if (const auto layer = projectionLayerFromName(name.toString()))
                    shown.insert(*layer);
            in.layers = shown;
        }
        const QVariantMap templates = inputs_.value(QStringLiteral("templates")).toMap();
        for (auto it = templates.begin(); it != templates.end(); ++it)
            if (const auto layer = projectionLayerFromName(it.key()))
                in.templates.emplace(*layer, SlideTemplate::fromJson(screenJson(it.value())));
        in.replay = inputs_.value(QStringLiteral("replay")).toLongLong();
        in.animate = animate_;
    } catch (const SorelError& error) {
        qWarning().noquote() << "Écran de projection : entrées illisibles :" << error.message();
        return;
    }
    const ScreenPlan plan = planScreen(in, StandardTemplateCache::shared());
    plan_ = planMap(plan, in);
    emit planChanged();
}

QVariantMap ScreenPlanner::planMap(const ScreenPlan& plan, const ScreenInputs& in)
{
    const std::map<ProjectionLayer, ProjectedContent> contents =
        in.frame.black ? std::map<ProjectionLayer, ProjectedContent>{} : in.frame.layers();
    QVariantMap layers;
    for (const TextLayerPlan& l : plan.textLayers) {
        const TransitionVisual visual =
            l.timing.exitOnly ? TransitionVisual{} : transitionVisual(l.transition.animation);
        const QString fade = visual.fade == TransitionFade::none ? QStringLiteral("none")
            : visual.fade == TransitionFade::linear            ? QStringLiteral("linear")
                                                               : QStringLiteral("secondHalf");
        QVariantMap m{
            {QStringLiteral("layer"), projectionLayerName(l.layer)},
            {QStringLiteral("key"), l.visible ? l.key : l.key + QStringLiteral("#vide")},
            {QStringLiteral("visible"), l.visible},
            {QStringLiteral("enterMs"), l.timing.enterMs},
            {QStringLiteral("leaveMs"), l.timing.leaveMs},
            {QStringLiteral("enterCurve"), curveList(l.timing.enterCurve)},
            {QStringLiteral("leaveCurve"), curveList(l.timing.leaveCurve)},
            {QStringLiteral("fade"), fade},
            {QStringLiteral("dx"), visual.dx},
            {QStringLiteral("dy"), visual.dy},
            {QStringLiteral("scaleFrom"), visual.scaleFrom},
            {QStringLiteral("glass"), l.glass},
        };
        if (l.visible)
            m.insert(QStringLiteral("elements"),
                elementList(placeTemplate(l.slideTemplate, plan.data, l.content, contents, l.layer, in.settings)));
        layers.insert(projectionLayerName(l.layer), m);
    }
    QVariantMap out{
        {QStringLiteral("scoreOnly"), plan.scoreOnly},
        {QStringLiteral("background"), plan.background},
        {QStringLiteral("black"), plan.black},
        {QStringLiteral("curtainMs"), plan.curtain.durationMs},
        {QStringLiteral("curtainCurve"), curveList(plan.curtain.curve)},
        {QStringLiteral("layers"), layers},
        {QStringLiteral("countdown"), plan.countdown},
        {QStringLiteral("ticker"), plan.ticker},
        {QStringLiteral("stage"), plan.stage},
    };
    if (plan.audio)
        out.insert(QStringLiteral("audio"),
            elementList(placeTemplate(*plan.audio, plan.data, std::nullopt, contents, ProjectionLayer::audio, in.settings)));
    if (plan.announcements)
        out.insert(QStringLiteral("announcements"),
            elementList(placeTemplate(*plan.announcements, plan.data, std::nullopt, contents, std::nullopt, in.settings)));
    if (plan.announcement)
        out.insert(QStringLiteral("announcement"), elementList(placeTemplate(*plan.announcement, plan.data,
            std::nullopt, contents, ProjectionLayer::annonces, in.settings)));
    return out;
}

} // namespace sorel::app
