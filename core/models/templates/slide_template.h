// Slide templates: ordered visual elements on the 1920 x 1080 canvas, filled with projected content when drawn.
//
// Templates and elements are values: an edit copies with changes. The JSON form written here is the one stored
// in the profile's files and theme packages, so its key order and number forms must not change.
#pragma once

#include "core/models/text_align.h"
#include "core/json/json_fwd.h"
#include "core/models/templates/motion.h"

#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

inline constexpr double canvasWidth = 1920;
inline constexpr double canvasHeight = 1080;

// The projection layers a template can be made for, by their stored names, in stack order.
QStringList templateLayerNames();
bool isTemplateLayerName(const QString& name);

enum class ElementType {
    text, rect, ellipse, line, image, triangle, rightTriangle, rhombus, polygon, star, arrow, doubleArrow,
    spectrum, video, icon, effect
};
constexpr std::array<std::pair<ElementType, std::string_view>, 16> enumNames(ElementType)
{
    using T = ElementType;
    return {{{T::text, "text"}, {T::rect, "rect"}, {T::ellipse, "ellipse"}, {T::line, "line"},
        {T::image, "image"}, {T::triangle, "triangle"}, {T::rightTriangle, "rightTriangle"},
        {T::rhombus, "rhombus"}, {T::polygon, "polygon"}, {T::star, "star"}, {T::arrow, "arrow"},
        {T::doubleArrow, "doubleArrow"}, {T::spectrum, "spectrum"}, {T::video, "video"}, {T::icon, "icon"},
        {T::effect, "effect"}}};
}
QString label(ElementType type);

enum class TextCase { none, upper, lower, title };
constexpr std::array<std::pair<TextCase, std::string_view>, 4> enumNames(TextCase)
{
    return {{{TextCase::none, "none"}, {TextCase::upper, "upper"}, {TextCase::lower, "lower"},
        {TextCase::title, "title"}}};
}
QString label(TextCase textCase);
QString apply(TextCase textCase, const QString& text);

enum class TextFit { shrink, both, none };
constexpr std::array<std::pair<TextFit, std::string_view>, 3> enumNames(TextFit)
{
    return {{{TextFit::shrink, "shrink"}, {TextFit::both, "both"}, {TextFit::none, "none"}}};
}
QString label(TextFit fit);

enum class ScrollDir { left, right, up, down };
constexpr std::array<std::pair<ScrollDir, std::string_view>, 4> enumNames(ScrollDir)
{
    return {{{ScrollDir::left, "left"}, {ScrollDir::right, "right"}, {ScrollDir::up, "up"},
        {ScrollDir::down, "down"}}};
}
QString label(ScrollDir dir);

enum class ScrollStart { auto_, visible };
constexpr std::array<std::pair<ScrollStart, std::string_view>, 2> enumNames(ScrollStart)
{
    return {{{ScrollStart::auto_, "auto"}, {ScrollStart::visible, "visible"}}};
}
QString label(ScrollStart start);

enum class LineFillWidth { line, block, full };
constexpr std::array<std::pair<LineFillWidth, std::string_view>, 3> enumNames(LineFillWidth)
{
    return {{{LineFillWidth::line, "line"}, {LineFillWidth::block, "block"}, {LineFillWidth::full, "full"}}};
}
QString label(LineFillWidth width);

enum class TextFn { none, clock, countdown };
constexpr std::array<std::pair<TextFn, std::string_view>, 3> enumNames(TextFn)
{
    return {{{TextFn::none, "none"}, {TextFn::clock, "clock"}, {TextFn::countdown, "countdown"}}};
}
QString label(TextFn fn);

enum class DateFmt { none, short_, medium, long_, dayMonth, weekday, iso };
constexpr std::array<std::pair<DateFmt, std::string_view>, 7> enumNames(DateFmt)
{
    return {{{DateFmt::none, "none"}, {DateFmt::short_, "short"}, {DateFmt::medium, "medium"},
        {DateFmt::long_, "long"}, {DateFmt::dayMonth, "dayMonth"}, {DateFmt::weekday, "weekday"},
        {DateFmt::iso, "iso"}}};
}
QString label(DateFmt fmt);

enum class TimeFmt { none, hm, hms };
constexpr std::array<std::pair<TimeFmt, std::string_view>, 3> enumNames(TimeFmt)
{
    return {{{TimeFmt::none, "none"}, {TimeFmt::hm, "hm"}, {TimeFmt::hms, "hms"}}};
}
QString label(TimeFmt fmt);

enum class ElementBinding { freeText, linked, freeImage, audio, function, shape };
QString label(ElementBinding binding);

// A colour is visible when its alpha is above 0.
constexpr bool isVisible(json::Argb color) { return (color >> 24) != 0; }

// One visual element of a template. Geometry in canvas units, colours ARGB, angles in degrees.
struct TemplateElement {
    QString id;
    ElementType type = ElementType::rect;
    QRectF rect;
    QString name;
    double opacity = 1.0;
    double rotation = 0;
    bool flipH = false;
    bool flipV = false;
    double blur = 0;
    bool hidden = false;
    bool locked = false;

    json::Argb fill = 0;
    json::Argb fill2 = 0;
    bool radial = false;
    double gradientAngle = 90;
    json::Argb stroke = 0;
    double strokeWidth = 0;
    double radius = 0;
    int sides = 5;
    double glass = 0;
    double liquid = 0;

    bool shadow = false;
    json::Argb shadowColor = 0xD9000000;
    double shadowBlur = 8;
    double shadowDx = 0;
    double shadowDy = 2;

    QString text;
    QString font = QStringLiteral("Literata");
    double size = 64;
    json::Argb color = 0xFFFFFFFF;
    json::Argb color2 = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    TextCase textCase = TextCase::none;
    TextAlign align = TextAlign::center;
    double vAlign = 0;
    double lineHeight = 1.3;
    double letterSpacing = 0;
    json::Argb textStroke = 0;
    double textStrokeWidth = 0;
    TextFit fit = TextFit::shrink;
    double padding = 0;
    bool plainText = false;
    int maxChars = 0;
    int split = 0;
    bool verseNumbers = false;

    bool scroll = false;
    double scrollSpeed = 160;
    // The fastest a text scrolls either way, in canvas units a second (ten canvas widths a second); faster
    // speeds read from a file are brought back to it.
    static constexpr double maxScrollSpeed = 19200;
    ScrollDir scrollDir = ScrollDir::left;
    ScrollStart scrollStart = ScrollStart::auto_;
    double scrollFadeA = 0;
    double scrollFadeB = 0;
    bool scrollRepeat = true;
    double scrollGap = 100;

    bool lineFill = false;
    LineFillWidth lineFillWidth = LineFillWidth::line;
    double lineFillPadV = 0;
    double lineFillPadH = 20;
    double lineFillShiftV = 0;
    double lineFillShiftH = 0;
    double lineOpacity = 1.0;
    bool lineShadow = false;
    json::Argb lineShadowColor = 0xD9000000;
    double lineShadowBlur = 8;
    double lineShadowDx = 0;
    double lineShadowDy = 2;
    double lineBlur = 0;

    TextFn textFn = TextFn::none;
    DateFmt dateFormat = DateFmt::none;
    TimeFmt timeFormat = TimeFmt::hm;
    bool hour24 = true;
    QString countdownTo = QStringLiteral("10:00");
    bool timer = true;

    QString imagePath;
    bool cover = false;
    bool videoLoop = true;
    bool videoMuted = true;
    bool videoHideAtEnd = false;
    QString icon = QStringLiteral("star_1");
    QString spectrumStyle = QStringLiteral("barres");
    QString palette = QStringLiteral("or");
    QString effect = QStringLiteral("liquide");
    double speed = 1.0;
    double density = 1.0;

    ElementMotion enter;
    ElementMotion exit;
    LoopMotion loop;
    std::vector<MotionKey> keys;
    bool keysLoop = false;

    // The special members and the comparison are compiled once in slide_template.cpp: inline, every file that
    // copies an element emitted its own copy of these hundred members.
    TemplateElement();
    TemplateElement(QString id, ElementType type, QRectF rect);
    TemplateElement(const TemplateElement&);
    TemplateElement(TemplateElement&&) noexcept;
    TemplateElement& operator=(const TemplateElement&);
    TemplateElement& operator=(TemplateElement&&) noexcept;
    ~TemplateElement();

    bool operator==(const TemplateElement&) const;

    // A copy changed by `edit`; `type`, `split` and `verseNumbers` are kept whatever the edit does.
    TemplateElement copyWith(const std::function<void(TemplateElement&)>& edit) const;
    // A copy taking the other element's font, text style, shadow, fit and padding.
    TemplateElement withTextStyleOf(const TemplateElement& other) const;

    bool hasGradient() const;
    bool animated() const;
    bool endless() const;
    bool ticks() const;
    int keysEndMs() const { return keys.empty() ? 0 : keys.back().atMs; }
    // The layer (by name) whose main text this element receives; `category` is the template's.
    std::optional<QString> mainLayer(const std::optional<QString>& category) const;
    std::optional<QString> agendaKind() const;
    QString label() const;

    Json toJson() const;
    // Fails with JsonReadError on a missing id or a value of the wrong JSON kind.
    static TemplateElement fromJson(const Json& value);
};

ElementBinding bindingOf(const TemplateElement& element);
// The trimmed text is one logical name in braces, such as "{cantiques.titre}".
bool isLinkedText(const QString& text);

// The text changes with the clock: "{heure}" or an announcement countdown or caption placeholder.
bool textTicks(const QString& text);

// Old placeholder prefixes rewritten to the current ones.
QString modernFields(QString text);

struct SlideTemplate {
    QString id;
    QString name = QStringLiteral("Modèle");
    bool background = true;
    bool alwaysVisible = false;
    std::optional<QString> category; // a layer name
    QString folder;
    std::vector<TemplateElement> elements;

    // Compiled once in slide_template.cpp, like the element's.
    SlideTemplate();
    SlideTemplate(const SlideTemplate&);
    SlideTemplate(SlideTemplate&&) noexcept;
    SlideTemplate& operator=(const SlideTemplate&);
    SlideTemplate& operator=(SlideTemplate&&) noexcept;
    ~SlideTemplate();

    bool operator==(const SlideTemplate&) const;

    // The category is always kept.
    SlideTemplate copyWith(std::optional<QString> id = {}, std::optional<QString> name = {},
        std::optional<std::vector<TemplateElement>> elements = {}, std::optional<bool> background = {},
        std::optional<bool> alwaysVisible = {}, std::optional<QString> folder = {}) const;

    int enterMs() const;
    int exitMs() const;
    bool animated() const;
    bool hasFields() const;

    Json toJson() const;
    static SlideTemplate fromJson(const Json& value);
};

} // namespace sorel

// Carried in a QVariant by the views that draw one element; declared with the type so that every file sees it first.
Q_DECLARE_METATYPE(sorel::TemplateElement)
