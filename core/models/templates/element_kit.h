// A small builder of template elements, element groups and finished slides, in which the announcement presets
// are written. Every builder that creates an element or a slide takes exactly one id from the generator.
#pragma once

#include "core/models/templates/standard_templates.h"
#include "core/models/templates/template_presets.h"
#include "core/models/templates/slide_template.h"

#include <optional>
#include <vector>

namespace sorel {

// The less common settings of an entrance, named so that a call states just what differs from the
// defaults.
struct MotionOptions {
    double amount = 1.0;
    int delay = 0;
    MotionEase ease = MotionEase::easeOut;
};
ElementMotion mIn(MotionKind kind, int durationMs, MotionOptions options = {});
// Amount comes before delay, so a delayed exit has to state the amount too, as in mOut(kind, 300,
// 1.0, 200).
ElementMotion mOut(MotionKind kind, int durationMs, double amount = 1.0, int delay = 0);
LoopMotion mLoop(LoopKind kind, int periodMs, double amount = 1.0, int delay = 0);
QString photo(const QString& name);

struct BuiltinPhoto {
    // The finished path, not the bare name that Kit::image and photo expect; passing it to them
    // would add the folder and extension twice.
    QString path; // "asset:assets/photos/<file>"
    QString caption; // French, translated where shown
};
// The photos that ship with the program, in the order of the photo picker.
const std::vector<BuiltinPhoto>& builtinPhotos();

// Kit::text copies these onto the element; countdown and clock pass on only a few of the ones they
// are given.
struct KitTextOptions {
    TextAlign align = TextAlign::center;
    double angle = 90;
    bool bold = false;
    json::Argb color = 0xFFFFFFFF;
    QString countdownTo = QStringLiteral("10:00");
    DateFmt date = DateFmt::none;
    ElementMotion exit;
    json::Argb fill = 0;
    json::Argb fill2 = 0;
    TextFn fn = TextFn::none;
    QString font = QStringLiteral("Segoe UI");
    double glass = 0;
    // Being set is what counts: it turns the shadow into a soft halo without offset and leaves
    // shade with no effect.
    std::optional<json::Argb> glow;
    // Goes to the element's color2, whereas fill2 keeps its name there.
    json::Argb gradient = 0;
    bool italic = false;
    double lineHeight = 1.15;
    LoopMotion loop;
    QString name;
    json::Argb outline = 0;
    double outlineWidth = 0;
    double padding = 0;
    double radius = 0;
    double rotation = 0;
    bool scroll = false;
    std::optional<json::Argb> shade;
    double spacing = 0;
    double speed = 160;
    TimeFmt time = TimeFmt::hm;
    // False means no change of case, not lower case.
    bool upper = false;
    double vAlign = 0;
};

struct KitShapeOptions {
    double angle = 90;
    // Used by rect as it stands; ellipse overwrites it with its own parameter.
    ElementMotion enter;
    ElementMotion exit;
    json::Argb fill2 = 0;
    double glass = 0;
    LoopMotion loop;
    QString name;
    bool radial = false;
    double radius = 0;
    double rotation = 0;
    // Unset means no shadow. Blur and offset are fixed by Kit::rect and can be changed only on the
    // element it returns.
    std::optional<json::Argb> shadow;
    json::Argb stroke = 0;
    double strokeWidth = 0;
    // Lets rect build other kinds, as night does for its corner triangle; ellipse overwrites it.
    ElementType type = ElementType::rect;
};

struct KitIconOptions {
    json::Argb color = 0xFFFFFFFF;
    ElementMotion enter;
    // Kind none is replaced by a 300 ms fade.
    ElementMotion exit;
    json::Argb fill = 0;
    LoopMotion loop;
    double padding = 0;
    double radius = 0;
};

// Holds nothing but the id generator. The methods are const, yet each element or slide they make
// uses up an id, so adding, dropping or reordering calls shifts the ids that a counting generator
// gives to everything after.
class Kit {
public:
    explicit Kit(IdGenerator ids) : ids_(std::move(ids)) {}

    TemplateElement text(const QString& text, const QRectF& rect, const ElementMotion& enter, double size,
        const KitTextOptions& o = {}) const;
    TemplateElement rect(const QRectF& rect, json::Argb fill, const KitShapeOptions& o = {}) const;
    TemplateElement ellipse(const QRectF& rect, json::Argb fill, const ElementMotion& enter, KitShapeOptions o = {}) const;
    TemplateElement line(const QRectF& rect, json::Argb color, const ElementMotion& enter, double width) const;
    TemplateElement icon(const QString& name, const QRectF& rect, const KitIconOptions& o = {}) const;
    TemplateElement image(const QString& photoName, const QRectF& rect,
        const ElementMotion& enter = mIn(MotionKind::fade, 1400)) const;
    std::vector<TemplateElement> photoBg(const QString& photoName, json::Argb color, json::Argb color2, double angle = 90) const;
    TemplateElement vignette(json::Argb color = 0xB3000000) const;
    TemplateElement scrim(const QRectF& rect, json::Argb color, json::Argb color2, double angle) const;
    TemplateElement effect(const QString& name, const QRectF& rect, json::Argb c1, json::Argb c2, json::Argb c3,
        double density = 1.0, double speed = 1.0) const;
    TemplateElement spectrum(const QRectF& rect, const QString& style, const QString& palette, const ElementMotion& enter,
        const ElementMotion& exit = {}, const LoopMotion& loop = {}) const;
    TemplateElement countdown(const QRectF& rect, const QString& target, bool bold, const ElementMotion& enter,
        const QString& font, double size, const KitTextOptions& o = {}) const;
    TemplateElement clock(const QRectF& rect, TimeFmt format, const ElementMotion& enter, double size,
        const KitTextOptions& o = {}) const;
    std::vector<TemplateElement> ribbons(json::Argb c1, json::Argb c2, json::Argb c3) const;
    std::vector<TemplateElement> liquid(json::Argb c1, json::Argb c2, json::Argb c3, double speed = 1.0) const;
    std::vector<TemplateElement> pill(const QString& text, const QRectF& rect, const ElementMotion& enter, json::Argb fill) const;
    TemplateElement hollow(const QString& text, const QRectF& rect, json::Argb color, const ElementMotion& enter,
        const ElementMotion& exit, double size, double outlineWidth) const;
    // The delay holds back the entrance only; the loop carries its own.
    TemplateElement glow(const QRectF& rect, json::Argb color, const LoopMotion& loop, int delay = 0) const;
    // This and the next three are complete animated backdrops ending in a vignette, so content
    // goes after them in the list. Ember and royal use five ids each, night and aurora six.
    std::vector<TemplateElement> ember() const;
    std::vector<TemplateElement> royal() const;
    std::vector<TemplateElement> night() const;
    std::vector<TemplateElement> aurora() const;
    SlideTemplate slide(const QString& name, const QString& folder, std::vector<TemplateElement> elements,
        bool background = true) const;

private:
    // Called from const methods, so its type must be callable when const.
    IdGenerator ids_;
};

} // namespace sorel
