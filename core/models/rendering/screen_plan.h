// What the projection screen draws for one frame, decided apart from drawing: which layers appear, the template
// of each layer (the look's, else a standard one built from the settings and cached per settings object), the
// switch key that tells a layer whether its template must cross to a new one, and the data a template is
// filled with.
#pragma once

#include "core/models/templates/standard_templates.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/rendering/layer_transition.h"
#include "core/models/spectrum/audio_clock.h"
#include "core/models/templates/slide_template.h"
#include "core/models/templates/template_fill.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sorel {

// Standard templates by layer and settings object. Every decoded settings object carries its own serial, so a
// template built from old settings is never handed out for new ones; the cache is emptied whole on the first
// miss beyond `limit` entries.
class StandardTemplateCache {
public:
    static constexpr std::size_t limit = 32;

    const SlideTemplate& get(ProjectionLayer layer, const ProjectionSettings& settings, std::uint64_t settingsSerial);
    std::size_t size() const { return m_templates.size(); }

    // The cache of the process's output engine.
    static StandardTemplateCache& shared();

private:
    std::map<QString, SlideTemplate> m_templates;
};

// The key under which a text layer holds its template: a new key crosses to a new template with the layer's
// transition, an unchanged one keeps the template and only its text changes. With the `full` scene change any
// new content key crosses; otherwise only a new scene (or the key of a content without scene) does.
QString layerSwitchKey(ProjectionLayer layer, const QString& templateId, const ProjectedContent* content,
    SceneChange scene, std::int64_t replay);

// Some visible element of the template is made of glass.
bool templateHasGlass(const SlideTemplate& slideTemplate);

// The template must fade as one picture for the look of a fade to hold: two of its visible elements (with
// their shadows and blur) overlap, one draws in parts that may overlap (pictures, videos, shadowed icons), or
// elements move. Otherwise each element fading by itself looks the same, without a picture of the whole frame.
bool templateFadesAsOnePicture(const SlideTemplate& slideTemplate);

// The placeholder-filling form of a content: the texts of the bands that are loaded.
FieldContent fieldContentOf(const ProjectedContent& content);

struct ScreenInputs {
    ProjectionSettings settings;
    std::uint64_t settingsSerial = 0;
    ScreenFrame frame;
    // The layers shown; none means every layer.
    std::optional<std::set<ProjectionLayer>> layers;
    std::map<ProjectionLayer, SlideTemplate> templates;
    std::int64_t replay = 0;
    bool animate = true;
};

struct TextLayerPlan {
    ProjectionLayer layer = ProjectionLayer::citations;
    QString key;
    // A template is drawn: there is content, or the template shows without it.
    bool visible = false;
    SlideTemplate slideTemplate;
    std::optional<ProjectedContent> content;
    ProjectionTransition transition;
    SwitchTiming timing;
    int exitMs = 0;
    bool glass = false;
    bool onePicture = true;
};

struct ScreenPlan {
    // Nothing but the projected score (or a black surface in its place) is drawn.
    bool scoreOnly = false;
    bool background = false;
    bool black = false;
    // The audio layer's template, when a clock plays and the layer is shown.
    std::optional<SlideTemplate> audio;
    // The shown text layers among agenda, cantiques, bible, citations, bottom to top.
    std::vector<TextLayerPlan> textLayers;
    // The announcements template assigned by the look and drawn now (a message, a countdown, or always visible).
    std::optional<SlideTemplate> announcements;
    // Without an assigned announcements template: the built-in countdown and ticker.
    bool countdown = false;
    bool ticker = false;
    bool stage = false;
    // The announcement the operator shows on the stage.
    std::optional<SlideTemplate> announcement;
    CurtainTiming curtain;
    // The data the screen-wide templates are filled with; text layers fill theirs with their own main content.
    TemplateData data;
};

ScreenPlan planScreen(const ScreenInputs& inputs, StandardTemplateCache& cache);

// One element of a template as the least template layer draws it, in canvas units.
enum class PlacedKind { box, ellipse, text, content, other };
struct PlacedElement {
    PlacedKind kind = PlacedKind::other;
    const TemplateElement* element = nullptr;
    // Filled text of a plain text element.
    QString text;
    // The content and text settings of a zone bound to projected content.
    std::optional<ProjectedContent> content;
    ProjectionSettings zoneSettings;
    // What a spectrum element follows: the audio clock, and whether it animates demonstration levels (sample
    // data) and is drawn still.
    std::optional<AudioClock> audio;
    bool demo = false;
    bool still = false;
};

// What one template layer shows: the template and everything it is filled with.
struct TemplateScene {
    SlideTemplate slideTemplate;
    // The screen-wide fill data (message, countdown, contents by layer, the audio clock of the frame, whether it
    // is live with animations and running clocks or a still render); its `content` is set from `content`.
    TemplateData data;
    std::optional<ProjectedContent> content;
    std::map<ProjectionLayer, ProjectedContent> contents;
    // The layer the template is shown on, when known.
    std::optional<ProjectionLayer> layer;
    ProjectionSettings settings;
    // What a text layer shows under its template (its switch key): a new one shows the template afresh, its time
    // from 0 and its entry again, as a newly built layer would; empty elsewhere.
    QString showing;

    // The layer that "{texte}" zones and text swaps refer to: `layer`, else the template's category, else the
    // main content's layer.
    std::optional<QString> layerHint() const;

    // Equal scenes draw the same: a layer whose scene did not change keeps the one it shows.
    friend bool operator==(const TemplateScene&, const TemplateScene&);
};

// One visible element of the scene as drawn; `element` points into the scene's template. A text element's text is
// its clock or countdown text (counted from `shownFor`, the time the template has been shown) or its filled
// placeholders, cut to its character limit.
PlacedElement placeElement(const TemplateElement& element, const TemplateScene& scene,
    std::optional<std::chrono::milliseconds> shownFor = std::nullopt);

// What a text swap compares: "zone:" and the key of a text zone's content, or the filled text of a text with
// placeholders; none for other elements, for elements whose text follows the clock and for fixed texts.
std::optional<QString> swapIdentity(const TemplateElement& element, const TemplateScene& scene);

// The visible elements, back to front. `layerHint` decides which layer a "{texte}" zone belongs to.
std::vector<PlacedElement> placeTemplate(const SlideTemplate& slideTemplate, const TemplateData& data,
    const std::optional<ProjectedContent>& mainContent, const std::map<ProjectionLayer, ProjectedContent>& contents,
    const std::optional<ProjectionLayer>& layerHint, const ProjectionSettings& settings);

// The text settings of a zone: the projection settings with the element's own text style. Every zone but a fixed
// one (fit none) searches the size that fits it.
ProjectionSettings zoneSettings(const ProjectionSettings& settings, const TemplateElement& element);
// The largest size a zone's text may take, in canvas units: the element's size when it only shrinks.
std::optional<double> zoneMaxSize(const TemplateElement& element);

} // namespace sorel
