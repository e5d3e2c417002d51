// The output setup stored in "ecrans.json": the outputs (audience and stage, on a display or as an NDI source),
// the two group switches and the looks, which say per output whether it is visible and, per layer, whether the
// layer is drawn and with which slide template. Also the colour matrix and corner-pin mapping of an output.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/projection/projection_layer.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

enum class ScreenRole { audience, stage };
constexpr std::array<std::pair<ScreenRole, std::string_view>, 2> enumNames(ScreenRole)
{
    return {{{ScreenRole::audience, "audience"}, {ScreenRole::stage, "stage"}}};
}

enum class OutputKind { display, ndi, none };
constexpr std::array<std::pair<OutputKind, std::string_view>, 3> enumNames(OutputKind)
{
    return {{{OutputKind::display, "display"}, {OutputKind::ndi, "ndi"}, {OutputKind::none, "none"}}};
}

enum class ScreenBackdrop { projection, transparent, color };
constexpr std::array<std::pair<ScreenBackdrop, std::string_view>, 3> enumNames(ScreenBackdrop)
{
    return {{{ScreenBackdrop::projection, "projection"},
             {ScreenBackdrop::transparent, "transparent"},
             {ScreenBackdrop::color, "color"}}};
}

// "ScreenRole.audience" and the like.
QString enumText(ScreenRole value);
QString enumText(OutputKind value);
QString enumText(ScreenBackdrop value);

struct ColorAdjust {
    double brightness = 0;
    double contrast = 1;
    double saturation = 1;

    bool isNeutral() const { return brightness == 0 && contrast == 1 && saturation == 1; }
    // The 4 x 5 colour matrix (rows r, g, b, a; columns r, g, b, a, offset on the 0-255 scale).
    std::array<double, 20> matrix() const;
    Json toJson() const;
    // A value that is not an object gives the neutral adjustment.
    static ColorAdjust fromJson(const Json& value);
    friend bool operator==(const ColorAdjust&, const ColorAdjust&) = default;
};

struct PinPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PinPoint&, const PinPoint&) = default;
};

// Four corners (top left, top right, bottom right, bottom left) in fractions of the output's size.
struct CornerPin {
    std::array<PinPoint, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

    bool isIdentity() const;
    CornerPin moved(int corner, PinPoint point) const;
    // a..h such that (u, v) of the unit square maps to ((a u + b v + c) / w, (d u + e v + f) / w), w = g u + h v + 1.
    std::array<double, 8> homography() const;
    Json toJson() const;
    // Anything but an array of exactly eight items gives the identity; a non-number item fails the read.
    static CornerPin fromJson(const Json& value);
    friend bool operator==(const CornerPin&, const CornerPin&) = default;
};

struct NdiFormat {
    const char* label;
    int width;
    int height;
    int rateN;
    int rateD;
};
const std::vector<NdiFormat>& ndiFormats();

struct OutputScreen {
    QString id;
    QString name = QStringLiteral("Écran");
    ScreenRole role = ScreenRole::audience;
    OutputKind kind = OutputKind::none;
    QString displayId;
    QString ndiName;
    std::int64_t width = 1920;
    std::int64_t height = 1080;
    std::int64_t rateN = 30;
    std::int64_t rateD = 1;
    ScreenBackdrop backdrop = ScreenBackdrop::projection;
    json::Argb screenColor = 0xFF00B140;
    ColorAdjust color;
    CornerPin cornerPin;

    QString formatLabel() const;
    Json toJson() const;
    static OutputScreen fromJson(const Json& value);
    friend bool operator==(const OutputScreen&, const OutputScreen&) = default;
};

struct LayerChoice {
    bool on = true;
    std::optional<QString> templateId;
    QMap<QString, QString> kinds;
    std::optional<bool> fixedLines;

    // A copy whose kinds map `kind` to `templateId`, or no longer hold it when none is given.
    LayerChoice withKind(const QString& kind, const std::optional<QString>& templateId) const;
    Json toJson() const;
    // A value that is not an object gives the default choice.
    static LayerChoice fromJson(const Json& value);
    friend bool operator==(const LayerChoice&, const LayerChoice&) = default;
};

struct LookScreen {
    bool visible = true;
    std::map<ProjectionLayer, LayerChoice> layers;

    LayerChoice layer(ProjectionLayer which) const;
    bool shows(ProjectionLayer which) const { return layer(which).on; }
    // The layers whose choice is on, in stack order.
    QVector<ProjectionLayer> shown() const;
    LookScreen withLayer(ProjectionLayer which, const LayerChoice& choice) const;
    Json toJson() const;
    // A value that is not an object gives the default; without "layers" the older "background"/"text" keys count.
    static LookScreen fromJson(const Json& value);
    friend bool operator==(const LookScreen&, const LookScreen&) = default;
};

struct Look {
    QString id;
    QString name = QStringLiteral("Look");
    // Insertion-ordered entries by output id.
    std::vector<std::pair<QString, LookScreen>> screens;

    LookScreen of(const QString& outputId) const;
    Look withScreen(const QString& outputId, const LookScreen& screen) const;
    Json toJson() const;
    static Look fromJson(const Json& value);
    friend bool operator==(const Look&, const Look&) = default;
};

struct ScreenSetup {
    std::vector<OutputScreen> screens;
    bool audienceEnabled = true;
    bool stageEnabled = false;
    std::vector<Look> looks{standardLook()};
    QString activeLook = QStringLiteral("standard");

    static Look standardLook();
    // The setup of a profile without "ecrans.json"; `display` is the projection settings' display choice.
    static ScreenSetup initial(const QString& display);

    const Look& look() const;
    std::vector<OutputScreen> of(ScreenRole role) const;
    // The outputs taking part in projection now: group on, kind set, visible in the active look.
    std::vector<OutputScreen> active() const;
    ScreenSetup withScreen(const OutputScreen& screen) const;

    Json toJson() const;
    // Throws JsonReadError when an output or look lacks its "id" or a value has the wrong type.
    static ScreenSetup fromJson(const Json& value);
    friend bool operator==(const ScreenSetup&, const ScreenSetup&) = default;
};

// Whether an output of the stage role goes somewhere (a display or a stream).
bool hasStageOutput(const ScreenSetup& setup);

} // namespace sorel
