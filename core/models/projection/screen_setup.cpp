/*
 * Holds the output screens and the looks that decide what each one shows, and converts them to and
 * from JSON. A ScreenSetup owns a list of outputs and a list of looks; a look refers to outputs by
 * id and keeps for each a set of layer choices. The active look, the two group switches and each
 * output's kind together decide which outputs run. Edits go through methods that return a changed
 * copy. Reading fills absent keys with defaults, except for the ids of outputs and looks, which
 * other entries refer to.
 */
#include "core/models/projection/screen_setup.h"

#include "core/json/json.h"
#include "core/models/projection/output_geometry.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

template <typename E>
QString qualified(const char* type, E value)
{
    const auto name = json::nameOf(value);
    return QString::fromLatin1(type) + u'.' + QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// Presence is tested before reading, so that a missing id is reported instead of being treated
// like the other texts, which may be left out.
QString requiredId(const json::ObjectReader& reader)
{
    if (!reader.has("id"))
        reader.fail("id", "un texte");
    return reader.text("id");
}

// The exception passes through CornerPin::fromJson, so a single bad coordinate is an error and
// does not fall back to the default corners.
double numberItem(const Json& item)
{
    if (!item.is_number())
        throw JsonReadError(QStringLiteral("ecrans.json : un coin attend un nombre"));
    return item.get<double>();
}

// The reader asks for a range; this one admits practically every finite number, so colour values
// are not limited on reading.
constexpr double unbounded = 1e300;

} // namespace

QString enumText(ScreenRole value) { return qualified("ScreenRole", value); }
QString enumText(OutputKind value) { return qualified("OutputKind", value); }
QString enumText(ScreenBackdrop value) { return qualified("ScreenBackdrop", value); }

// Four rows for red, green, blue and alpha, each with four factors and an offset on the 0 to 255
// scale. The weights are the Rec. 709 luma factors: saturation 0 makes the three colour rows
// equal, which gives grey, and saturation 1 leaves no mixing between channels.
std::array<double, 20> ColorAdjust::matrix() const
{
    const double s = saturation;
    const double c = contrast;
    const double r = 0.2126 * (1 - s);
    const double g = 0.7152 * (1 - s);
    const double k = 0.0722 * (1 - s);
    // The first term keeps mid-grey 128 fixed when contrast changes. With contrast 1.5 and
    // brightness 0.1 the offset is -64 + 25.5 = -38.5, so 128 becomes 192 - 38.5 = 153.5, which is
    // the brightness shift alone.
    const double o = (1 - c) * 128 + brightness * 255;
    return {c * (r + s), c * g, c * k, 0, o,
            c * r, c * (g + s), c * k, 0, o,
            c * r, c * g, c * (k + s), 0, o,
            0, 0, 0, 1, 0};
}

Json ColorAdjust::toJson() const
{
    Json out = Json::object();
    out["brightness"] = brightness;
    out["contrast"] = contrast;
    out["saturation"] = saturation;
    return out;
}

ColorAdjust ColorAdjust::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    const json::ObjectReader r(value, QStringLiteral("couleur"));
    return {r.number("brightness", 0, -unbounded, unbounded), r.number("contrast", 1, -unbounded, unbounded),
            r.number("saturation", 1, -unbounded, unbounded)};
}

bool CornerPin::isIdentity() const
{
    return *this == CornerPin();
}

// A corner index outside 0 to 3 gives back an unchanged copy.
CornerPin CornerPin::moved(int corner, PinPoint point) const
{
    CornerPin out = *this;
    if (corner >= 0 && corner < 4)
        out.corners[std::size_t(corner)] = point;
    return out;
}

// Maps the unit square (0,0), (1,0), (1,1), (0,1) to corners 0 to 3. The result {a, b, c, d, e, f,
// g, h} gives x = (a·u + b·v + c) / (g·u + h·v + 1) and y = (d·u + e·v + f) over the same divisor;
// the ninth coefficient is fixed at 1.
std::array<double, 8> CornerPin::homography() const
{
    const auto [x0, y0] = corners[0];
    const auto [x1, y1] = corners[1];
    const auto [x2, y2] = corners[2];
    const auto [x3, y3] = corners[3];
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    // Both sums vanish when the corners form a parallelogram. The mapping is then affine and needs
    // no perspective terms.
    if (std::abs(sx) < 1e-9 && std::abs(sy) < 1e-9)
        return {x1 - x0, x3 - x0, x0, y1 - y0, y3 - y0, y0, 0, 0};
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double d = dx1 * dy2 - dx2 * dy1;
    // Corners 1, 2 and 3 lie on one line, so g and h cannot be solved; the identity is returned
    // instead of dividing by nearly zero.
    if (std::abs(d) < 1e-12)
        return {1, 0, 0, 0, 1, 0, 0, 0};
    // With corners (0,0), (1,0), (1,1), (0,0.5), sx is 0, sy is 0.5 and d is -1, so g = -0.5 and h
    // = 0. The point (1,1) then gives 0.5 / 0.5 = 1 on both axes, as it should.
    const double g = (sx * dy2 - dx2 * sy) / d;
    const double h = (dx1 * sy - sx * dy1) / d;
    return {x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h};
}

// Eight numbers in a flat list, x before y, corner by corner; fromJson depends on this order.
Json CornerPin::toJson() const
{
    Json out = Json::array();
    for (const auto& corner : corners) {
        out.push_back(corner.x);
        out.push_back(corner.y);
    }
    return out;
}

// Anything but an array of eight items gives the default corners.
CornerPin CornerPin::fromJson(const Json& value)
{
    if (!value.is_array() || value.size() != 8)
        return {};
    CornerPin pin;
    for (std::size_t i = 0; i < 4; ++i)
        pin.corners[i] = {numberItem(value[2 * i]), numberItem(value[2 * i + 1])};
    return pin;
}

// Rates are fractions so that 59.94 can be exact as 60000/1001. The list is built once and the
// returned reference stays valid for the whole run.
const std::vector<NdiFormat>& ndiFormats()
{
    static const std::vector<NdiFormat> formats{
        {"720p59.94", 1280, 720, 60000, 1001}, {"1080p30", 1920, 1080, 30, 1},
        {"1080p50", 1920, 1080, 50, 1},        {"1080p59.94", 1920, 1080, 60000, 1001},
        {"1080p60", 1920, 1080, 60, 1},        {"4Kp25", 3840, 2160, 25, 1},
        {"4Kp30", 3840, 2160, 30, 1},          {"4Kp50", 3840, 2160, 50, 1},
        {"4Kp60", 3840, 2160, 60, 1},
    };
    return formats;
}

// A listed format must match in all four numbers: 60/2 is not recognised as 30/1 and gets a
// computed text instead of a label.
QString OutputScreen::formatLabel() const
{
    for (const auto& format : ndiFormats())
        if (format.width == width && format.height == height && format.rateN == rateN && format.rateD == rateD)
            return QString::fromLatin1(format.label);
    // Only a validated format is computed with: any rate or size is possible in a hand-edited file.
    if (ndiFormatProblem(*this))
        return QStringLiteral("%1 × %2, format non valide").arg(width).arg(height);
    QString rate;
    // Whole rates are shown without decimals, so 50/2 gives 25, while 60000/1001 gives 59.94. This
    // must stay after the format check, because fromJson accepts a rateD of 0 and a remainder by
    // zero is undefined.
    if (rateN % rateD == 0)
        rate = QString::number(rateN / rateD);
    else
        rate = QString::number(double(rateN) / double(rateD), 'f', 2);
    return QStringLiteral("%1 × %2, %3 i/s").arg(width).arg(height).arg(rate);
}

Json OutputScreen::toJson() const
{
    Json out = Json::object();
    out["id"] = json::utf8(id);
    out["name"] = json::utf8(name);
    out["role"] = json::enumValue(role);
    out["kind"] = json::enumValue(kind);
    out["displayId"] = json::utf8(displayId);
    out["ndiName"] = json::utf8(ndiName);
    out["width"] = width;
    out["height"] = height;
    out["rateN"] = rateN;
    out["rateD"] = rateD;
    out["backdrop"] = json::enumValue(backdrop);
    out["screenColor"] = screenColor;
    out["color"] = color.toJson();
    out["cornerPin"] = cornerPin.toJson();
    return out;
}

OutputScreen OutputScreen::fromJson(const Json& value)
{
    const auto r = json::readObject(value, QStringLiteral("écran"));
    OutputScreen s;
    s.id = requiredId(r);
    s.name = r.text("name", s.name);
    s.role = r.enumeration("role", ScreenRole::audience);
    s.kind = r.enumeration("kind", OutputKind::none);
    s.displayId = r.text("displayId");
    s.ndiName = r.text("ndiName");
    // The wide range lets odd sizes and rates, even zero or negative ones, through reading, so
    // code that computes with them has to check them first.
    constexpr std::int64_t big = std::int64_t(1) << 40;
    s.width = r.integer("width", 1920, -big, big);
    s.height = r.integer("height", 1080, -big, big);
    s.rateN = r.integer("rateN", 30, -big, big);
    s.rateD = r.integer("rateD", 1, -big, big);
    s.backdrop = r.enumeration("backdrop", ScreenBackdrop::projection);
    s.screenColor = r.color("screenColor", s.screenColor);
    if (const Json* c = r.find("color"))
        s.color = ColorAdjust::fromJson(*c);
    if (const Json* p = r.find("cornerPin"))
        s.cornerPin = CornerPin::fromJson(*p);
    return s;
}

// Passing no id removes the entry for that kind.
LayerChoice LayerChoice::withKind(const QString& kind, const std::optional<QString>& id) const
{
    LayerChoice out = *this;
    if (id)
        out.kinds.insert(kind, *id);
    else
        out.kinds.remove(kind);
    return out;
}

// Optional parts are written only when set, so that reading them back keeps "not chosen" apart
// from a chosen value.
Json LayerChoice::toJson() const
{
    Json out = Json::object();
    out["on"] = on;
    if (templateId)
        out["templateId"] = json::utf8(*templateId);
    if (!kinds.isEmpty()) {
        Json map = Json::object();
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            map[json::utf8(it.key())] = json::utf8(it.value());
        out["kinds"] = std::move(map);
    }
    if (fixedLines)
        out["fixedLines"] = *fixedLines;
    return out;
}

LayerChoice LayerChoice::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    const json::ObjectReader r(value, QStringLiteral("calque"));
    LayerChoice c;
    c.on = r.boolean("on", true);
    c.templateId = r.optionalText("templateId");
    for (const auto& [kind, id] : r.object("kinds").items()) {
        if (!id.is_string())
            r.fail("kinds", "des textes");
        c.kinds.insert(QString::fromStdString(kind), QString::fromStdString(id.get<std::string>()));
    }
    // Testing for the key first keeps an unset fixedLines distinct from an explicit false.
    if (r.has("fixedLines"))
        c.fixedLines = r.boolean("fixedLines", false);
    return c;
}

// The map is sparse: a layer without an entry gets a default choice.
LayerChoice LookScreen::layer(ProjectionLayer which) const
{
    const auto it = layers.find(which);
    return it == layers.end() ? LayerChoice() : it->second;
}

// The result follows the order of allProjectionLayers, whatever the order of the map.
QVector<ProjectionLayer> LookScreen::shown() const
{
    QVector<ProjectionLayer> out;
    for (const auto layer : allProjectionLayers)
        if (shows(layer))
            out.append(layer);
    return out;
}

LookScreen LookScreen::withLayer(ProjectionLayer which, const LayerChoice& choice) const
{
    LookScreen out = *this;
    out.layers.insert_or_assign(which, choice);
    return out;
}

Json LookScreen::toJson() const
{
    Json out = Json::object();
    out["visible"] = visible;
    Json map = Json::object();
    for (const auto& [layer, choice] : layers)
        map[std::string(json::nameOf(layer))] = choice.toJson();
    out["layers"] = std::move(map);
    return out;
}

LookScreen LookScreen::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    const json::ObjectReader r(value, QStringLiteral("écran du look"));
    LookScreen s;
    s.visible = r.boolean("visible", true);
    if (r.has("layers")) {
        // Names that match no layer are skipped without an error. Once "layers" is present, the
        // two older switches are not looked at.
        for (const auto& [name, choice] : r.object("layers").items())
            if (const auto layer = json::enumFromName<ProjectionLayer>(name))
                s.layers.insert_or_assign(*layer, LayerChoice::fromJson(choice));
        return s;
    }
    // Files written before per-layer choices had two switches.
    const LayerChoice off{false, std::nullopt, {}, std::nullopt};
    if (!r.boolean("background", true))
        s.layers.insert_or_assign(ProjectionLayer::fond, off);
    if (!r.boolean("text", true))
        for (const auto layer : {ProjectionLayer::agenda, ProjectionLayer::cantiques, ProjectionLayer::bible,
                                 ProjectionLayer::citations})
            s.layers.insert_or_assign(layer, off);
    return s;
}

// An output the look does not mention gets a default LookScreen, so a look needs no entry for each
// output.
LookScreen Look::of(const QString& outputId) const
{
    for (const auto& [id, screen] : screens)
        if (id == outputId)
            return screen;
    return {};
}

// A known output is replaced in place and keeps its position; an unknown one is added at the end.
Look Look::withScreen(const QString& outputId, const LookScreen& screen) const
{
    Look out = *this;
    for (auto& [id, entry] : out.screens)
        if (id == outputId) {
            entry = screen;
            return out;
        }
    out.screens.emplace_back(outputId, screen);
    return out;
}

Json Look::toJson() const
{
    Json out = Json::object();
    out["id"] = json::utf8(id);
    out["name"] = json::utf8(name);
    Json map = Json::object();
    for (const auto& [outputId, screen] : screens)
        map[json::utf8(outputId)] = screen.toJson();
    out["screens"] = std::move(map);
    return out;
}

Look Look::fromJson(const Json& value)
{
    const auto r = json::readObject(value, QStringLiteral("look"));
    Look look;
    look.id = requiredId(r);
    look.name = r.text("name", look.name);
    for (const auto& [outputId, screen] : r.object("screens").items())
        look.screens.emplace_back(QString::fromStdString(outputId), LookScreen::fromJson(screen));
    return look;
}

Look ScreenSetup::standardLook()
{
    return {QStringLiteral("standard"), QStringLiteral("Standard"), {}};
}

// The text "none" creates the screen without an output, with "auto" as its display; any other text
// is taken as the display id. Looks and switches keep their defaults.
ScreenSetup ScreenSetup::initial(const QString& display)
{
    OutputScreen first;
    first.id = QStringLiteral("ecran-1");
    first.name = QStringLiteral("Écran 1");
    if (display == QStringLiteral("none")) {
        first.kind = OutputKind::none;
        first.displayId = QStringLiteral("auto");
    } else {
        first.kind = OutputKind::display;
        first.displayId = display;
    }
    ScreenSetup setup;
    setup.screens = {first};
    return setup;
}

// An activeLook that matches no id falls back to the first look. The list must not be empty, since
// front() on an empty vector is undefined. The result refers into this setup, so it must not
// outlive it or a change to looks.
const Look& ScreenSetup::look() const
{
    for (const auto& candidate : looks)
        if (candidate.id == activeLook)
            return candidate;
    return looks.front();
}

// Tells whether a stage output is configured; unlike active, it ignores the group switch and the
// look.
bool hasStageOutput(const ScreenSetup& setup)
{
    return std::any_of(setup.screens.begin(), setup.screens.end(), [](const OutputScreen& screen) {
        return screen.role == ScreenRole::stage && screen.kind != OutputKind::none;
    });
}

std::vector<OutputScreen> ScreenSetup::of(ScreenRole role) const
{
    std::vector<OutputScreen> out;
    for (const auto& screen : screens)
        if (screen.role == role)
            out.push_back(screen);
    return out;
}

// An output runs only if its group is enabled, it has a kind other than none, and the active look
// makes it visible. The order of screens is kept.
std::vector<OutputScreen> ScreenSetup::active() const
{
    std::vector<OutputScreen> out;
    const Look& current = look();
    for (const auto& screen : screens) {
        const bool groupOn = screen.role == ScreenRole::audience ? audienceEnabled : stageEnabled;
        if (groupOn && screen.kind != OutputKind::none && current.of(screen.id).visible)
            out.push_back(screen);
    }
    return out;
}

// Unlike Look::withScreen, this does not add: a screen with an unknown id leaves the copy
// unchanged.
ScreenSetup ScreenSetup::withScreen(const OutputScreen& screen) const
{
    ScreenSetup out = *this;
    for (auto& entry : out.screens)
        if (entry.id == screen.id)
            entry = screen;
    return out;
}

Json ScreenSetup::toJson() const
{
    Json out = Json::object();
    Json list = Json::array();
    for (const auto& screen : screens)
        list.push_back(screen.toJson());
    out["screens"] = std::move(list);
    out["audienceEnabled"] = audienceEnabled;
    out["stageEnabled"] = stageEnabled;
    Json lookList = Json::array();
    for (const auto& look : looks)
        lookList.push_back(look.toJson());
    out["looks"] = std::move(lookList);
    out["activeLook"] = json::utf8(activeLook);
    return out;
}

ScreenSetup ScreenSetup::fromJson(const Json& value)
{
    const auto r = json::readObject(value, QStringLiteral("ecrans.json"));
    ScreenSetup setup;
    for (const Json& screen : r.array("screens"))
        setup.screens.push_back(OutputScreen::fromJson(screen));
    setup.audienceEnabled = r.boolean("audienceEnabled", true);
    setup.stageEnabled = r.boolean("stageEnabled", false);
    // Read into a separate list so that an absent or empty "looks" leaves the default looks in
    // place, which look() relies on. The activeLook text is not checked against the list here;
    // look() handles an unknown id.
    std::vector<Look> looks;
    for (const Json& look : r.array("looks"))
        looks.push_back(Look::fromJson(look));
    if (!looks.empty())
        setup.looks = std::move(looks);
    setup.activeLook = r.text("activeLook", QStringLiteral("standard"));
    return setup;
}

} // namespace sorel
