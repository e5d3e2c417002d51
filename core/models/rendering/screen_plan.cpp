#include "core/models/rendering/screen_plan.h"

#include "core/models/markup/markup.h"
#include "core/models/rendering/element_geometry.h"
#include "core/models/rendering/liquid_glass.h"
#include "core/models/templates/text_fields.h"

namespace sorel {

namespace {


bool shows(const ScreenInputs& inputs, ProjectionLayer layer)
{
    return !inputs.layers || inputs.layers->count(layer) > 0;
}

constexpr std::array<ProjectionLayer, 4> textLayerOrder{
    ProjectionLayer::agenda, ProjectionLayer::cantiques, ProjectionLayer::bible, ProjectionLayer::citations};

// The content with the markup of its styled bands taken out (their marks kept), for zones that show plain text.
ProjectedContent unstyledContent(const ProjectedContent& content)
{
    ProjectedContent plain = content;
    for (ProjectedBand& band : plain.bands)
        if (band.styled) {
            band.text = stripMarkup(band.text);
            band.styled = false;
        }
    return plain;
}

// Every band at most `limit` characters long: a styled band that is longer shows its plain text cut, a plain one
// is cut, the others stand; no band keeps its marks. Without a limit, the content itself.
ProjectedContent truncatedContent(const ProjectedContent& content, int limit)
{
    if (limit <= 0)
        return content;
    ProjectedContent cut = content;
    cut.scene = content.scene.value_or(content.key);
    for (ProjectedBand& band : cut.bands) {
        const QString plain = band.styled ? stripMarkup(band.text) : band.text;
        if (const QString shortened = truncateText(plain, limit); shortened != plain) {
            band.text = shortened;
            band.styled = false;
        }
        band.marks.clear();
    }
    return cut;
}

} // namespace

const SlideTemplate& StandardTemplateCache::get(ProjectionLayer layer, const ProjectionSettings& settings,
    std::uint64_t settingsSerial)
{
    const QString key = projectionLayerName(layer) + u'|' + QString::number(settingsSerial);
    if (auto it = m_templates.find(key); it != m_templates.end())
        return it->second;
    if (m_templates.size() > limit)
        m_templates.clear();
    int next = 0;
    const IdGenerator ids = [&next] { return QStringLiteral("std%1").arg(next++); };
    const StandardTemplateSettings s = standardTemplateSettings(settings);
    SlideTemplate built = layer == ProjectionLayer::audio ? standardAudioTemplate(s, ids)
                                                          : standardTemplate(projectionLayerName(layer), s, ids);
    return m_templates.emplace(key, std::move(built)).first->second;
}

StandardTemplateCache& StandardTemplateCache::shared()
{
    static StandardTemplateCache cache;
    return cache;
}

QString layerSwitchKey(ProjectionLayer layer, const QString& templateId, const ProjectedContent* content,
    SceneChange scene, std::int64_t replay)
{
    QString q = QStringLiteral("null");
    if (content)
        q = scene == SceneChange::full ? content->key : content->scene.value_or(content->key);
    return projectionLayerName(layer) + u':' + templateId + u':' + q + u'#' + QString::number(replay);
}

bool templateHasGlass(const SlideTemplate& slideTemplate)
{
    for (const TemplateElement& e : slideTemplate.elements)
        if (!e.hidden && elementGlassy(e))
            return true;
    return false;
}

namespace {

// The box an element may draw in, in canvas units: its rectangle turned by its rotation, grown by its blur and,
// for what is not text (a text paints inside its box, shadow included), by its stroke and shadow.
QRectF drawnBox(const TemplateElement& e)
{
    QRectF box = e.rect;
    if (e.rotation != 0) {
        const double half = std::hypot(box.width(), box.height()) / 2;
        box = QRectF(box.center() - QPointF(half, half), QSizeF(2 * half, 2 * half));
    }
    double reach = 3 * std::max(e.blur, 0.0);
    if (e.type != ElementType::text) {
        reach += 16;
        if (e.shadow)
            reach += 3 * std::max(e.shadowBlur, 0.0) + std::max(std::abs(e.shadowDx), std::abs(e.shadowDy));
    }
    return box.adjusted(-reach, -reach, reach, reach);
}

bool drawsInParts(const TemplateElement& e)
{
    return e.type == ElementType::image || e.type == ElementType::video || (e.type == ElementType::icon && e.shadow)
        || elementBackdrop(e).has_value();
}

} // namespace

bool templateFadesAsOnePicture(const SlideTemplate& slideTemplate)
{
    // Elements in motion may cross one another.
    if (slideTemplate.animated())
        return true;
    std::vector<QRectF> boxes;
    for (const TemplateElement& e : slideTemplate.elements) {
        if (e.hidden)
            continue;
        if (drawsInParts(e))
            return true;
        const QRectF box = drawnBox(e);
        for (const QRectF& other : boxes)
            if (box.intersects(other))
                return true;
        boxes.push_back(box);
    }
    return false;
}

FieldContent fieldContentOf(const ProjectedContent& content)
{
    FieldContent c;
    c.layer = projectionLayerName(content.layer);
    c.title = content.title;
    for (const ProjectedBand& band : content.bands)
        if (!band.missing)
            c.bands.append(band.text);
    for (auto it = content.fields.begin(); it != content.fields.end(); ++it)
        c.fields.insert(it.key(), it.value());
    return c;
}

ScreenPlan planScreen(const ScreenInputs& inputs, StandardTemplateCache& cache)
{
    const ScreenFrame& frame = inputs.frame;
    const ProjectionSettings& settings = inputs.settings;
    ScreenPlan plan;
    plan.black = frame.black;
    plan.curtain = curtainTiming(settings);
    // No web view is drawn by this screen, so a projected score always fills it alone.
    if (frame.score) {
        plan.scoreOnly = true;
        return plan;
    }

    const std::map<ProjectionLayer, ProjectedContent> contents =
        frame.black ? std::map<ProjectionLayer, ProjectedContent>{} : frame.layers();
    for (const auto& [layer, content] : contents)
        plan.data.contents.insert(projectionLayerName(layer), fieldContentOf(content));
    plan.data.message = frame.message;
    plan.data.countdownTarget = frame.countdownTarget;
    plan.data.countdownCaption = settings.countdownCaption;
    plan.data.countdownEndText = settings.countdownEndText;

    auto templateOf = [&](ProjectionLayer layer) -> const SlideTemplate& {
        if (auto it = inputs.templates.find(layer); it != inputs.templates.end())
            return it->second;
        return cache.get(layer, settings, inputs.settingsSerial);
    };

    plan.background = frame.background && shows(inputs, ProjectionLayer::fond);
    if (shows(inputs, ProjectionLayer::audio) && frame.audio)
        plan.audio = templateOf(ProjectionLayer::audio);

    for (ProjectionLayer layer : textLayerOrder) {
        if (!shows(inputs, layer))
            continue;
        TextLayerPlan l;
        l.layer = layer;
        l.slideTemplate = templateOf(layer);
        if (auto it = contents.find(layer); it != contents.end())
            l.content = it->second;
        l.visible = l.content.has_value() || l.slideTemplate.alwaysVisible;
        l.transition = settings.transitionOf(layer);
        l.key = layerSwitchKey(layer, l.slideTemplate.id, l.content ? &*l.content : nullptr, l.transition.scene,
            inputs.replay);
        l.exitMs = inputs.animate ? l.slideTemplate.exitMs() : 0;
        l.timing = switchTiming(l.transition, l.exitMs, inputs.animate);
        l.glass = templateHasGlass(l.slideTemplate);
        l.onePicture = templateFadesAsOnePicture(l.slideTemplate);
        plan.textLayers.push_back(std::move(l));
    }

    if (shows(inputs, ProjectionLayer::annonces)) {
        plan.stage = true;
        if (frame.announcement) {
            // A template the window cannot read is left off the stage; the rest of the frame is still drawn.
            try {
                plan.announcement = SlideTemplate::fromJson(*frame.announcement);
            } catch (const SorelError&) {
            }
        }
        if (auto it = inputs.templates.find(ProjectionLayer::annonces); it != inputs.templates.end()) {
            if (frame.message || frame.countdownTarget || it->second.alwaysVisible)
                plan.announcements = it->second;
        } else {
            plan.countdown = frame.countdownTarget.has_value();
            plan.ticker = frame.message.has_value();
        }
    }
    return plan;
}

ProjectionSettings zoneSettings(const ProjectionSettings& settings, const TemplateElement& element)
{
    ProjectionSettings s = settings;
    s.font = element.font;
    s.size = element.size;
    // Shrinking and filling zones both search a size that fits; a shrinking one stops at the element's size.
    s.autoSize = element.fit != TextFit::none;
    s.lineHeight = element.lineHeight;
    s.align = element.align;
    s.vertical = element.vAlign < -0.3 ? ProjectionVertical::top
        : element.vAlign > 0.3        ? ProjectionVertical::bottom
                                      : ProjectionVertical::center;
    s.bold = element.bold;
    s.italic = element.italic;
    // Underline, strike-through, outline and shadow are the element's own glyph style (zoneGlyphStyle), drawn
    // over the settings' plain text; the case is the element's text transform.
    s.underline = false;
    s.shadow = false;
    s.upper = false;
    s.color = element.color;
    // The element's colour is already the shown one, and a template draws its title as an element of its own.
    s.textDimPct = 0;
    s.showTitle = false;
    return s;
}

std::optional<double> zoneMaxSize(const TemplateElement& element)
{
    return element.fit == TextFit::shrink ? std::optional(element.size) : std::nullopt;
}

bool operator==(const TemplateScene&, const TemplateScene&) = default;

std::optional<QString> TemplateScene::layerHint() const
{
    if (layer)
        return projectionLayerName(*layer);
    if (slideTemplate.category)
        return slideTemplate.category;
    if (content)
        return projectionLayerName(content->layer);
    return std::nullopt;
}

PlacedElement placeElement(
    const TemplateElement& e, const TemplateScene& scene, std::optional<std::chrono::milliseconds> shownFor)
{
    const std::optional<QString> hint = scene.layerHint();
    const std::optional<ProjectedContent>& mainContent = scene.content;
    PlacedElement p;
    p.element = &e;
    switch (e.type) {
    case ElementType::rect: p.kind = PlacedKind::box; break;
    case ElementType::ellipse: p.kind = PlacedKind::ellipse; break;
    case ElementType::text: {
        const std::optional<QString> zone = e.textFn == TextFn::none ? e.mainLayer(hint) : std::nullopt;
        if (zone) {
            p.kind = PlacedKind::content;
            const std::optional<ProjectionLayer> zoneLayer = projectionLayerFromName(zone);
            if (e.text.trimmed() == u"{texte}" || (mainContent && zoneLayer == mainContent->layer))
                p.content = mainContent;
            else if (zoneLayer)
                if (auto it = scene.contents.find(*zoneLayer); it != scene.contents.end())
                    p.content = it->second;
            // A zone for one kind of agenda item shows only that kind, except with sample data.
            if (const std::optional<QString> kind = e.agendaKind(); kind && p.content && !scene.data.preview
                && p.content->fields.value(QStringLiteral("type")) != *kind)
                p.content.reset();
            if (p.content && e.plainText)
                p.content = unstyledContent(*p.content);
            if (p.content)
                p.content = truncatedContent(*p.content, e.maxChars);
            p.zoneSettings = zoneSettings(scene.settings, e);
        } else {
            p.kind = PlacedKind::text;
            std::optional<QString> text =
                functionText(e, scene.data.now.value_or(QDateTime::currentDateTime()), shownFor);
            if (!text) {
                TemplateData filled = scene.data;
                filled.content =
                    mainContent ? std::optional<FieldContent>(fieldContentOf(*mainContent)) : std::nullopt;
                const FieldContent* of = filled.of(hint.value_or(QString()));
                text = stripMarkup(fillTemplateText(e.text, of, &filled));
            }
            p.text = truncateText(*text, e.maxChars);
        }
        break;
    }
    default: p.kind = PlacedKind::other; break;
    }
    if (e.type == ElementType::spectrum) {
        p.audio = scene.data.clock;
        p.demo = scene.data.preview;
        p.still = !scene.data.animate;
    }
    return p;
}

std::optional<QString> swapIdentity(const TemplateElement& e, const TemplateScene& scene)
{
    if (e.type != ElementType::text || e.ticks())
        return std::nullopt;
    if (e.mainLayer(scene.layerHint())) {
        const PlacedElement placed = placeElement(e, scene);
        return QStringLiteral("zone:") + (placed.content ? placed.content->key : QStringLiteral("null"));
    }
    if (!e.text.contains(u'{'))
        return std::nullopt;
    return placeElement(e, scene).text;
}

std::vector<PlacedElement> placeTemplate(const SlideTemplate& slideTemplate, const TemplateData& data,
    const std::optional<ProjectedContent>& mainContent, const std::map<ProjectionLayer, ProjectedContent>& contents,
    const std::optional<ProjectionLayer>& layerHint, const ProjectionSettings& settings)
{
    TemplateScene scene;
    scene.data = data;
    scene.content = mainContent;
    scene.contents = contents;
    scene.layer = layerHint;
    scene.settings = settings;
    // The scene is only read through its category here; the elements are those of the caller's template.
    scene.slideTemplate.category = slideTemplate.category;
    std::vector<PlacedElement> placed;
    for (const TemplateElement& e : slideTemplate.elements)
        if (!e.hidden)
            placed.push_back(placeElement(e, scene));
    return placed;
}

} // namespace sorel
