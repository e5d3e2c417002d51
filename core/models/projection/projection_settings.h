// The profile's projection look and behaviour (language slots, text style, background, spectrum, splitting counts,
// transitions per layer, ticker and countdown texts), with the enumerations of that look and its file form.
#pragma once

#include "core/models/text_align.h"
#include "core/json/json_fwd.h"
#include "core/models/projection/projection_layer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

enum class ProjectionBackground { color, image, video };
constexpr std::array<std::pair<ProjectionBackground, std::string_view>, 3> enumNames(ProjectionBackground)
{
    return {{{ProjectionBackground::color, "color"},
             {ProjectionBackground::image, "image"},
             {ProjectionBackground::video, "video"}}};
}

enum class ProjectionAnimation { none, fade, fadeThrough, slideUp, slideDown, slideLeft, slideRight, zoom, zoomOut };
constexpr std::array<std::pair<ProjectionAnimation, std::string_view>, 9> enumNames(ProjectionAnimation)
{
    return {{{ProjectionAnimation::none, "none"},
             {ProjectionAnimation::fade, "fade"},
             {ProjectionAnimation::fadeThrough, "fadeThrough"},
             {ProjectionAnimation::slideUp, "slideUp"},
             {ProjectionAnimation::slideDown, "slideDown"},
             {ProjectionAnimation::slideLeft, "slideLeft"},
             {ProjectionAnimation::slideRight, "slideRight"},
             {ProjectionAnimation::zoom, "zoom"},
             {ProjectionAnimation::zoomOut, "zoomOut"}}};
}

enum class ProjectionCurve { ease, easeOut, easeInOut, linear, back };
constexpr std::array<std::pair<ProjectionCurve, std::string_view>, 5> enumNames(ProjectionCurve)
{
    return {{{ProjectionCurve::ease, "ease"},
             {ProjectionCurve::easeOut, "easeOut"},
             {ProjectionCurve::easeInOut, "easeInOut"},
             {ProjectionCurve::linear, "linear"},
             {ProjectionCurve::back, "back"}}};
}

enum class SceneChange { text, full, cut };
constexpr std::array<std::pair<SceneChange, std::string_view>, 3> enumNames(SceneChange)
{
    return {{{SceneChange::text, "text"}, {SceneChange::full, "full"}, {SceneChange::cut, "cut"}}};
}

enum class ProjectionVertical { top, center, bottom };
constexpr std::array<std::pair<ProjectionVertical, std::string_view>, 3> enumNames(ProjectionVertical)
{
    return {{{ProjectionVertical::top, "top"},
             {ProjectionVertical::center, "center"},
             {ProjectionVertical::bottom, "bottom"}}};
}

// The French display labels ("Fondu", "Douce", ...).
QString label(ProjectionAnimation value);
QString label(ProjectionCurve value);
QString label(SceneChange value);
QString label(ProjectionVertical value);

// The value of that name, else the enumeration's fallback (fade, ease, text, center).
ProjectionAnimation projectionAnimationFromName(const std::optional<QString>& name);
ProjectionCurve projectionCurveFromName(const std::optional<QString>& name);
SceneChange sceneChangeFromName(const std::optional<QString>& name);
ProjectionVertical projectionVerticalFromName(const std::optional<QString>& name);

// The transition of one layer.
struct ProjectionTransition {
    ProjectionAnimation animation = ProjectionAnimation::fade;
    std::int64_t durationMs = 500;
    ProjectionCurve curve = ProjectionCurve::ease;
    SceneChange scene = SceneChange::text;

    // Zero for no animation.
    std::chrono::milliseconds duration() const;
    Json toJson() const;
    static ProjectionTransition fromJson(const Json& object);
    friend bool operator==(const ProjectionTransition&, const ProjectionTransition&) = default;
};
std::size_t qHash(const ProjectionTransition& transition, std::size_t seed = 0);

// One projection setting value; change it by copying and assigning fields. The ranges are those the reader
// enforces (see fromJson).
struct ProjectionSettings {
    // "slots" in the file ("slots" is a Qt keyword in C++).
    QStringList languageSlots{QStringLiteral("fr"), QString(), QString()};
    QString display = QStringLiteral("auto");
    QString font = QStringLiteral("Literata");
    bool autoSize = true;
    double size = 72.0;
    double lineHeight = 1.45;
    TextAlign align = TextAlign::center;
    ProjectionVertical vertical = ProjectionVertical::center;
    bool bold = false;
    bool italic = false;
    bool upper = false;
    bool shadow = true;
    json::Argb color = 0xFFFFFFFF;
    double marginPct = 5.0;
    bool showTitle = true;
    bool titleAtBottom = false;
    ProjectionBackground background = ProjectionBackground::color;
    json::Argb bgColor = 0xFF000000;
    QString bgImage = QStringLiteral("ciel");
    double dimPct = 35.0;
    double textDimPct = 0.0;
    bool underline = false;
    bool verseNumbers = false;
    std::int64_t maxVerses = 1;
    std::int64_t maxChars = 0;
    std::int64_t songSentences = 0;
    bool songLines = false;
    QString spectrumStyle;
    QString spectrumPalette = QStringLiteral("or");
    double spectrumSize = 35.0;
    ProjectionVertical spectrumPosition = ProjectionVertical::bottom;
    double spectrumOpacity = 85.0;
    bool showReturnWindow = true;
    QString templateId;
    ProjectionAnimation animation = ProjectionAnimation::fade;
    double durationSec = 0.5;
    ProjectionCurve transitionCurve = ProjectionCurve::ease;
    SceneChange sceneChange = SceneChange::text;
    // Insertion order is kept: a changed layer moves to the end of the written object.
    std::vector<std::pair<ProjectionLayer, ProjectionTransition>> transitions;
    QString bgVideo;
    double tickerSpeed = 160.0;
    json::Argb tickerTextColor = 0xFFFFFFFF;
    json::Argb tickerBackColor = 0xCC0B1B2E;
    QString lastMessage;
    std::int64_t countdownMinutes = 10;
    QString countdownCaption = QStringLiteral("Le culte commence dans");
    QString countdownEndText = QStringLiteral("Le culte commence");
    bool showAnnotations = false;
    std::int64_t sermonSentences = 0;
    bool projectGuidedReading = false;
    // Off, a text shown on one text layer takes the others' texts off the screen: the audience reads one text.
    bool stackTextLayers = false;
    // Song slides keep their lines and one type size through a song (see the projected text's fit).
    bool songKeepLines = true;
    // Projected texts take French typography: narrow no-break spaces before ; ! ? and inside « », a no-break space
    // before :, the apostrophe ’.
    bool frenchTypography = true;

    // One range for Bible verses per slide, shared by the reader and the splitting controls.
    static constexpr std::int64_t maxVersesMin = 1;
    static constexpr std::int64_t maxVersesMax = 50;

    // Compiled once in projection_settings.cpp: inline, the fifty members' construction, copy and destruction were
    // emitted in every file that holds a settings value.
    ProjectionSettings();
    ProjectionSettings(const ProjectionSettings&);
    ProjectionSettings(ProjectionSettings&&) noexcept;
    ProjectionSettings& operator=(const ProjectionSettings&);
    ProjectionSettings& operator=(ProjectionSettings&&) noexcept;
    ~ProjectionSettings();
    friend bool operator==(const ProjectionSettings&, const ProjectionSettings&) = default;

    Json toJson() const;
    // Throws JsonReadError when a present value has the wrong JSON type.
    static ProjectionSettings fromJson(const Json& object);

    json::Argb textColor() const;
    QStringList languages() const;
    bool bgIsModel() const;
    ProjectionTransition defaultTransition() const;
    ProjectionTransition transitionOf(ProjectionLayer layer) const;
    ProjectionSettings withTransition(ProjectionLayer layer, std::optional<ProjectionTransition> transition) const;
    ProjectionSettings withDefaultTransition(const ProjectionTransition& transition) const;
};

// Tells when the stored form of the settings changes, for what follows the projection state to save or send the
// settings: a state change under equal settings costs a comparison, never an encoding.
class StoredSettingsWatch {
public:
    explicit StoredSettingsWatch(const ProjectionSettings& settings);
    // Whether the stored form of `settings` differs from that of the last settings seen.
    bool changed(const ProjectionSettings& settings);

private:
    ProjectionSettings last_;
    QByteArray stored_;
};

// The colours of a gradient background key (a named gradient or "degrade:RRGGBB,..."), or none.
std::optional<QVector<json::Argb>> backgroundGradient(const QString& key);
// "degrade:" followed by the codes joined with ",".
QString gradientBackgroundKey(const QStringList& codes);

struct NamedGradient {
    const char* key;
    const char* label;
    std::array<json::Argb, 3> colors;
};
struct SpectrumStyle {
    const char* key;
    const char* label;
};
struct SpectrumPalette {
    const char* key;
    const char* label;
    std::array<json::Argb, 2> colors;
};
const std::vector<NamedGradient>& namedGradients();
const std::vector<SpectrumStyle>& spectrumStyles();
const std::vector<SpectrumPalette>& spectrumPalettes();

} // namespace sorel
