/*
 * Turns the QML inputs map into a typed ScreenInputs, lets planScreen decide what to draw, and
 * flattens the result into nested variant maps for QML. A changed input or animate flag leads to
 * rebuild, which decodes, plans, calls planMap and emits planChanged; nothing is planned before
 * componentComplete. Decoded settings and templates are kept under their serials, and scene
 * handles under their place, so unchanged parts carry over from one plan to the next. Inputs that
 * throw a SorelError while being read leave the previous plan in force.
 */
#include "app/services/rendering/screen_planner.h"

#include "app/services/rendering/screen_json.h"
#include "app/services/rendering/template_layer_item.h"
#include "core/json/json.h"
#include "core/models/rendering/screen_text_style.h"

#include <QColor>
#include <QFontDatabase>

#include <algorithm>


#include <atomic>

namespace sorel::app {

namespace {

// Serials of settings given without one stay clear of those the payload numbers.
constexpr std::uint64_t ownSerialBase = std::uint64_t(1) << 62;
// Shared by every screen of the process, as the standard-template cache is: two screens with different settings
// must never number them alike.
std::atomic<std::uint64_t> ownSerials{ownSerialBase};

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor colourOf(json::Argb argb) { return QColor::fromRgba(argb); }

// The first installed family of the style's list; the last one, a generic family, stands for the others.
QString installedFamily(const QStringList& families)
{
    // The list's order is the preference: for {A, B, C} with B and C installed the answer is B.
    for (const QString& family : families)
        if (QFontDatabase::hasFamily(family))
            return family;
    return families.isEmpty() ? QString() : families.back();
}

// The shadow's colour, offset and blur are constants of ScreenTextStyle, so among the shadow
// entries "shadow" alone varies from style to style.
QVariantMap styleMap(const ScreenTextStyle& style)
{
    return {{QStringLiteral("family"), installedFamily(style.families)}, {QStringLiteral("weight"), style.weight},
        {QStringLiteral("color"), colourOf(style.color)}, {QStringLiteral("shadow"), style.shadow},
        {QStringLiteral("shadowColor"), QColor::fromRgbF(0, 0, 0, ScreenTextStyle::shadowAlpha)},
        {QStringLiteral("shadowDy"), ScreenTextStyle::shadowDy},
        {QStringLiteral("shadowBlur"), ScreenTextStyle::shadowBlur}};
}

// A Bézier easing in QML takes six numbers per segment, and the curve ends at (1, 1): {0.4, 0,
// 0.2, 1} becomes {0.4, 0, 0.2, 1, 1, 1}.
QVariantList curveList(const CurvePoints& c)
{
    // The easing form of QML: control points then the end point.
    return {c[0], c[1], c[2], c[3], 1.0, 1.0};
}

// The frame's audio clock; an unreadable one counts as none.
std::optional<AudioClock> audioClockOf(const std::optional<Json>& audio)
{
    if (!audio)
        return std::nullopt;
    // planMap calls this outside the try block of rebuild, so an error let through here would
    // leave rebuild before the new plan is stored. Caught here, it costs the screen its audio
    // clock and nothing else.
    try {
        return AudioClock::fromJson(*audio);
    } catch (const SorelError& error) {
        qWarning().noquote() << "Écran de projection : horloge audio illisible :" << error.message();
        return std::nullopt;
    }
}

} // namespace

// Planners whose settings still equal a default-constructed Json keep this base number. They all
// decode the same settings, so sharing it confuses nothing, and the first number drawn from
// ownSerials is already base + 1.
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
    // Emitted before the rebuild: a handler that reads `plan` here still gets the old one and must
    // wait for planChanged.
    emit inputsChanged();
    rebuild();
}

void ScreenPlanner::setAnimate(bool animate)
{
    if (animate == animate_)
        return;
    animate_ = animate;
    emit inputsChanged();
    // animate is part of what planScreen is given, so a change needs a whole new plan, although
    // the decoded settings and templates with a serial are reused.
    rebuild();
}

// QML calls this once the initial properties are set, so a declaration that sets both inputs and
// animate is planned once. Code that creates a planner without QML must call it too, or the plan
// stays empty.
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
    // All decoding happens inside this block and goes into the local `in`; plan_ and scenes_ are
    // not touched until it has succeeded.
    try {
        // Settings and templates a payload numbers are decoded once per number.
        const QVariant settingsSerial = inputs_.value(QStringLiteral("settingsSerial"));
        // Zero means "no serial", as does a value that cannot be read as a number, because
        // toULongLong then returns 0.
        if (settingsSerial.isValid() && settingsSerial.toULongLong() != 0) {
            in.settingsSerial = settingsSerial.toULongLong();
            if (in.settingsSerial != decodedSettingsSerial_) {
                const QVariant given = inputs_.value(QStringLiteral("settings"));
                // The value may come already decoded, in which case it is copied and no JSON is
                // parsed.
                if (const ProjectionSettings* shared = sharedScreenValue<ProjectionSettings>(given)) {
                    decodedSettings_ = *shared;
                    // Readers of the settings property expect JSON, so the decoded object is
                    // converted back for them.
                    announceSettings(jsonVariant(shared->toJson()));
                } else {
                    announceSettings(given);
                    const Json settings = screenJson(given);
                    // Anything but a JSON object is read as an empty object, so missing settings
                    // do not stop the plan.
                    decodedSettings_ = ProjectionSettings::fromJson(settings.is_object() ? settings : Json::object());
                }
                // Recorded last: if fromJson throws, the number is not taken as decoded and the
                // next rebuild tries the same settings again.
                decodedSettingsSerial_ = in.settingsSerial;
            }
            in.settings = decodedSettings_;
        } else {
            // On this path the JSON is decoded at every rebuild; the comparison below decides just
            // the number and the announcement.
            const Json settings = screenJson(inputs_.value(QStringLiteral("settings")));
            // Without a payload serial, every change of the settings value counts as a new settings object.
            if (settings != lastSettings_) {
                lastSettings_ = settings;
                // Comparison is with the last value alone, so settings going A, B, A draw three
                // different numbers. The atomic increment keeps numbers distinct between planners
                // too.
                ownSerial_ = ++ownSerials;
                announceSettings(inputs_.value(QStringLiteral("settings")));
            }
            in.settings = ProjectionSettings::fromJson(settings.is_object() ? settings : Json::object());
            in.settingsSerial = ownSerial_;
        }
        const QVariant frameInput = inputs_.value(QStringLiteral("frame"));
        // A frame has no serial and is read again at every rebuild, which is why passing it
        // already decoded saves work.
        if (const ScreenFrame* decoded = sharedScreenValue<ScreenFrame>(frameInput)) {
            in.frame = *decoded;
        } else {
            const Json frame = screenJson(frameInput);
            in.frame = ScreenFrame::fromJson(frame.is_object() ? frame : Json::object());
        }
        const QVariant layers = inputs_.value(QStringLiteral("layers"));
        // Absent or null leaves in.layers at its default, whereas an empty list stores an empty
        // set: the two cases stay distinct for planScreen. Names that match no layer are skipped.
        if (layers.isValid() && !layers.isNull()) {
            std::set<ProjectionLayer> shown;
            for (const QVariant& name : layers.toList())
                if (const auto layer = projectionLayerFromName(name.toString()))
                    shown.insert(*layer);
            in.layers = shown;
        }
        const std::uint64_t templatesSerial = inputs_.value(QStringLiteral("templatesSerial")).toULongLong();
        // Serial 0 forces decoding every time; any other number is decoded when it differs from
        // the last one.
        if (templatesSerial == 0 || templatesSerial != decodedTemplatesSerial_) {
            const QVariant given = inputs_.value(QStringLiteral("templates"));
            std::map<ProjectionLayer, SlideTemplate> decoded;
            if (const auto* shared = sharedScreenValue<std::map<ProjectionLayer, SlideTemplate>>(given)) {
                decoded = *shared;
            } else {
                const QVariantMap templates = given.toMap();
                for (auto it = templates.begin(); it != templates.end(); ++it)
                    if (const auto layer = projectionLayerFromName(it.key()))
                        decoded.emplace(*layer, SlideTemplate::fromJson(screenJson(it.value())));
            }
            // The members change after the whole map has been decoded, so one unreadable template
            // leaves the earlier templates and their serial together.
            decodedTemplates_ = std::move(decoded);
            decodedTemplatesSerial_ = templatesSerial;
        }
        in.templates = decodedTemplates_;
        in.replay = inputs_.value(QStringLiteral("replay")).toLongLong();
        in.animate = animate_;
    } catch (const SorelError& error) {
        qWarning().noquote() << "Écran de projection : entrées illisibles :" << error.message();
        // The last good plan stays on screen: plan_ and scenes_ keep their values and planChanged
        // is not emitted.
        return;
    }
    const ScreenPlan plan = planScreen(in, StandardTemplateCache::shared());
    // planMap also replaces scenes_, so it must run once per published plan, with its result
    // stored here.
    plan_ = planMap(plan, in);
    emit planChanged();
}

// Emits without comparing, since the callers have already seen a new serial or value. It runs
// during decoding, so settingsChanged comes before the planChanged of the same rebuild.
void ScreenPlanner::announceSettings(const QVariant& settings)
{
    settings_ = settings;
    emit settingsChanged();
}

QVariantMap ScreenPlanner::planMap(const ScreenPlan& plan, const ScreenInputs& in)
{
    // Every scene receives the contents of all layers, not just its own; a black frame gives them
    // none.
    const std::map<ProjectionLayer, ProjectedContent> contents =
        in.frame.black ? std::map<ProjectionLayer, ProjectedContent>{} : in.frame.layers();
    const std::optional<AudioClock> audio = audioClockOf(in.frame.audio);
    // Collects the places drawn this time, while scenes_ still holds those of the previous plan
    // for sceneOf to compare with.
    std::map<QString, QVariant> scenes;
    // Builds the scene for one place, then compares it by value with the scene that place had
    // before. If they are equal the new one is dropped and the old handle returned, so QML sees an
    // unchanged value. Different places must have different names, because they are the keys of
    // both maps.
    auto sceneOf = [&](const QString& place, const SlideTemplate& slideTemplate,
                       const std::optional<ProjectedContent>& content, std::optional<ProjectionLayer> layer,
                       const QString& showing = {}) {
        auto scene = std::make_shared<TemplateScene>();
        scene->slideTemplate = slideTemplate;
        scene->data = plan.data;
        scene->content = content;
        scene->contents = contents;
        scene->layer = layer;
        scene->settings = in.settings;
        // Must follow the copy of plan.data above, which would otherwise overwrite the clock.
        scene->data.clock = audio;
        scene->showing = showing;
        QVariant handle = QVariant::fromValue(TemplateSceneHandle{std::move(scene)});
        if (const auto kept = scenes_.find(place); kept != scenes_.end()) {
            const auto& keptScene = kept->second.value<TemplateSceneHandle>().scene;
            if (keptScene && *keptScene == *handle.value<TemplateSceneHandle>().scene)
                handle = kept->second;
        }
        scenes.emplace(place, handle);
        return handle;
    };
    QVariantMap layers;
    for (const TextLayerPlan& l : plan.textLayers) {
        // A layer that only exits takes the default visual, whatever animation its transition
        // names.
        const TransitionVisual visual =
            l.timing.exitOnly ? TransitionVisual{} : transitionVisual(l.transition.animation);
        const QString fade = visual.fade == TransitionFade::none ? QStringLiteral("none")
            : visual.fade == TransitionFade::linear            ? QStringLiteral("linear")
                                                               : QStringLiteral("secondHalf");
        // A hidden layer's key gets a suffix, so hiding content "x" changes the key to "x#vide"
        // and counts as a switch even though the content is the same.
        QVariantMap m{
            {QStringLiteral("layer"), projectionLayerName(l.layer)},
            {QStringLiteral("key"), l.visible ? l.key : l.key + QStringLiteral("#vide")},
            {QStringLiteral("visible"), l.visible},
            {QStringLiteral("template"), l.slideTemplate.id},
            {QStringLiteral("enterMs"), l.timing.enterMs},
            {QStringLiteral("leaveMs"), l.timing.leaveMs},
            {QStringLiteral("enterCurve"), curveList(l.timing.enterCurve)},
            {QStringLiteral("leaveCurve"), curveList(l.timing.leaveCurve)},
            {QStringLiteral("fade"), fade},
            {QStringLiteral("dx"), visual.dx},
            {QStringLiteral("dy"), visual.dy},
            {QStringLiteral("scaleFrom"), visual.scaleFrom},
            {QStringLiteral("glass"), l.glass},
            {QStringLiteral("onePicture"), l.onePicture},
        };
        // A hidden layer has no "scene" entry and its place drops out of scenes_, so it gets a new
        // handle when it is shown again.
        if (l.visible)
            m.insert(QStringLiteral("scene"),
                sceneOf(projectionLayerName(l.layer), l.slideTemplate, l.content, l.layer, l.key));
        // A QVariantMap sorts by key, so the order of plan.textLayers is lost and readers cannot
        // take a drawing order from this map.
        layers.insert(projectionLayerName(l.layer), m);
    }
    QVariantMap out{
        {QStringLiteral("scoreOnly"), plan.scoreOnly},
        {QStringLiteral("background"), plan.background},
        {QStringLiteral("black"), plan.black},
        {QStringLiteral("curtainMs"), plan.curtain.durationMs},
        {QStringLiteral("curtainCurve"), curveList(plan.curtain.curve)},
        {QStringLiteral("layers"), layers},
    };
    const ProjectionSettings& settings = in.settings;
    // The optional entries from here on are left out when the plan does not call for them, so QML
    // must test for the key. A countdown without a target gets an invalid date.
    if (plan.countdown)
        out.insert(QStringLiteral("countdown"), QVariantMap{
            {QStringLiteral("target"), in.frame.countdownTarget.value_or(QDateTime())},
            {QStringLiteral("caption"), settings.countdownCaption},
            {QStringLiteral("endText"), settings.countdownEndText},
            {QStringLiteral("side"), screenTextSide(settings.align)},
            {QStringLiteral("marginPct"), settings.marginPct},
            {QStringLiteral("style"), styleMap(screenTextStyle(settings))},
        });
    // The ticker shares the general text style but passes its own text colour.
    if (plan.ticker)
        out.insert(QStringLiteral("ticker"), QVariantMap{
            {QStringLiteral("message"), in.frame.message.value_or(QString())},
            {QStringLiteral("speed"), settings.tickerSpeed},
            {QStringLiteral("backColor"), colourOf(settings.tickerBackColor)},
            {QStringLiteral("style"), styleMap(screenTextStyle(settings, settings.tickerTextColor))},
        });
    // The stage entry exists even without an announcement. Its scene uses the place
    // "announcement", which must stay different from "announcements" below, as emplace would keep
    // the first of two equal places.
    if (plan.stage) {
        QVariantMap stage{{QStringLiteral("revision"), QVariant::fromValue(in.frame.announcementRev)}};
        if (plan.announcement)
            stage.insert(QStringLiteral("announcement"),
                sceneOf(QStringLiteral("announcement"), *plan.announcement, std::nullopt, ProjectionLayer::annonces));
        out.insert(QStringLiteral("stage"), stage);
    }
    if (plan.audio)
        out.insert(QStringLiteral("audio"),
            sceneOf(QStringLiteral("audio"), *plan.audio, std::nullopt, ProjectionLayer::audio));
    // This scene is tied to no single layer and has no content of its own; it still gets all
    // contents and the clock.
    if (plan.announcements)
        out.insert(QStringLiteral("announcements"),
            sceneOf(QStringLiteral("announcements"), *plan.announcements, std::nullopt, std::nullopt));
    // Whether any template drawn holds glass: only then does the screen keep a picture of its background for it.
    bool glass = std::any_of(plan.textLayers.begin(), plan.textLayers.end(), [](const TextLayerPlan& l) { return l.glass; });
    // Text layers carry a glass flag from the plan, while these three optional templates have to
    // be searched. The search stops costing anything once glass is true.
    for (const std::optional<SlideTemplate>* drawn : {&plan.audio, &plan.announcements, &plan.announcement})
        glass = glass || (*drawn && templateHasGlass(**drawn));
    out.insert(QStringLiteral("glass"), glass);
    // Replaced last, after every lookup in the old map. Handles of places no longer drawn are
    // released here.
    scenes_ = std::move(scenes);
    return out;
}

} // namespace sorel::app

#include "moc_screen_planner.cpp"
