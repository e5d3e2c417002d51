/*
 * Works out what the template editor's panel shows for the selected elements and turns a control's
 * change into an edit. rebuild takes a snapshot of the selection, and the reading methods answer
 * from it, so it must run again after the selection or an element changes. An edit goes from set
 * through changesFor, which maps a panel key to element properties, and withChanges, which makes
 * the new element, to carry, which hands it to the editor or drops it when nothing would change.
 * mixed tries such edits without carrying them out, to learn whether the chosen elements differ on
 * a key.
 */
#include "core/controllers/templates/element_panel.h"

#include "core/controllers/templates/edit_chosen.h"
#include "core/controllers/templates/template_editor.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/effect_kinds.h"
#include "core/models/templates/shadow_polar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace sorel {

namespace {

// Switches whose key the element leaves out while off.
constexpr std::array<std::string_view, 15> switchKeys{"hidden", "locked", "cover", "videoHideAtEnd", "flipH",
    "flipV", "radial", "underline", "strike", "scroll", "lineFill", "lineShadow", "keysLoop", "plainText",
    "verseNumbers"};

// Keys whose change makes other keys of the element's form appear or go.
constexpr std::array<std::string_view, 9> groupKeys{"shadow", "lineFill", "lineShadow", "scroll", "textFn", "radial",
    "textStrokeWidth", "fill2.a", "color2.a"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& table, const QString& key)
{
    const std::string k = key.toStdString();
    return std::find(table.begin(), table.end(), k) != table.end();
}

bool sameValue(const Json* a, const Json* b) { return samePropertyValue(a, b); }
const Json* lookup(const PropertyMap& map, const std::string& key) { return propertyValue(map, key); }

double number(const Json& value, double otherwise = 0)
{
    // Booleans count as 1 or 0; null, text and a missing property's null give `otherwise`.
    return value.is_number() ? value.get<double>() : value.is_boolean() ? double(value.get<bool>()) : otherwise;
}

// Differs in its ".a" and its ".rgb" whatever the colour: the neighbour of a picked colour.
json::Argb opposite(json::Argb color) { return color ^ 0x80FFFFFFu; }

// The shadow family of a panel key: "shadow" or "lineShadow" followed by `suffix`, else none.
std::optional<QString> shadowOf(const QString& key, QLatin1String suffix)
{
    // The whole key is compared: "lineShadowAngle" with "Angle" gives "lineShadow", while
    // "shadowColor" with "Angle" gives none.
    for (const QLatin1String prefix : {QLatin1String("shadow"), QLatin1String("lineShadow")})
        if (key == prefix + suffix)
            return QString(prefix);
    return std::nullopt;
}

bool fits(const QString& fit, ElementType t)
{
    using E = ElementType;
    // `fit` is one of these group names or, failing that, the name of a single element kind,
    // compared in the last line.
    if (fit == u"filled")
        return t != E::line && t != E::spectrum && t != E::video && t != E::effect;
    if (fit == u"stroked")
        return t != E::spectrum && t != E::effect;
    if (fit == u"rounded")
        return t == E::rect || t == E::text || t == E::image || t == E::video || t == E::icon || t == E::effect;
    if (fit == u"sided")
        return t == E::polygon || t == E::star;
    if (fit == u"glassy")
        return t == E::rect || t == E::ellipse || t == E::text || t == E::icon;
    if (fit == u"media")
        return t == E::image || t == E::video;
    return fit == QLatin1String(json::nameOf(t).data());
}

} // namespace

ElementPanel::ElementPanel(TemplateEditor& editor)
    : editor_(editor)
{
}

bool ElementPanel::isColorKey(const QString& key) { return isColorProperty(key.toStdString()); }

QStringList ElementPanel::options(const QString& key)
{
    // Stays empty for a key that is not a choice; neighbour and mixed rely on that to tell choices
    // from colours, switches and numbers.
    QStringList keys;
    if (key == u"effect")
        for (const EffectKind& kind : effectKinds())
            keys << QString::fromLatin1(kind.key);
    if (key == u"spectrumStyle")
        for (const SpectrumStyle& style : spectrumStyles())
            keys << QString::fromLatin1(style.key);
    // The argument is only a tag whose type picks the enum to list.
    auto names = [&](auto tag) {
        for (const auto& [value, name] : enumNames(tag))
            keys << QString::fromLatin1(name.data(), qsizetype(name.size()));
    };
    if (key == u"textCase")
        names(TextCase{});
    else if (key == u"fit")
        names(TextFit{});
    else if (key == u"lineFillWidth")
        names(LineFillWidth{});
    else if (key == u"scrollDir")
        names(ScrollDir{});
    else if (key == u"scrollStart")
        names(ScrollStart{});
    else if (key == u"textFn")
        names(TextFn{});
    else if (key == u"dateFormat")
        names(DateFmt{});
    else if (key == u"timeFormat")
        names(TimeFmt{});
    return keys;
}

void ElementPanel::rebuild()
{
    const TemplateElement* now = editor_.element();
    primary_ = now ? std::optional(*now) : std::nullopt;
    chosen_ = now ? editor_.chosen() : std::vector<TemplateElement>{};
    ids_.clear();
    // Selected ids that the editor no longer finds are left out.
    for (const QString& id : editor_.ids())
        if (editor_.byId(id))
            ids_ << id;
    props_ = primary_ ? elementProperties(*primary_) : PropertyMap::object();
    if (primary_) {
        // A second form with the shadow, line fill and line shadow switched on, so that properties
        // left out while these are off still have a value to show. plain falls back on it.
        TemplateElement shown = *primary_;
        shown.shadow = true;
        shown.lineFill = true;
        shown.lineShadow = true;
        full_ = elementProperties(shown);
    } else {
        full_ = PropertyMap::object();
    }
    mixedKeys_.clear();
    if (many())
        for (const QString& key : mixedProperties(chosen_))
            mixedKeys_.insert(key);
    // The cached answers of mixed rest on the snapshot just replaced, so they go with it.
    mixedOf_.clear();
}

Json ElementPanel::plain(const std::string& key) const
{
    // The element's real form comes first; the form with everything switched on fills the gaps,
    // and null means that the element has no such property.
    if (const Json* v = lookup(props_, key))
        return *v;
    if (const Json* v = lookup(full_, key))
        return *v;
    if (key == "gradientAngle" && primary_)
        return primary_->gradientAngle;
    return nullptr;
}

Json ElementPanel::value(const QString& key) const
{
    if (!primary_)
        return nullptr;
    // A colour is stored in two parts, opacity under ".a" and the rest under ".rgb". They are
    // joined here: 0xCC and 0x0B1B2E give 0xCC0B1B2E.
    if (isColorKey(key)) {
        const Json a = plain(key.toStdString() + ".a");
        const Json rgb = plain(key.toStdString() + ".rgb");
        if (!a.is_number() || !rgb.is_number())
            return nullptr;
        return (a.get<json::Argb>() << 24) | rgb.get<json::Argb>();
    }
    // The panel shows transparency where the element stores opacity: a "fill.a" of 51 gives (1 -
    // 51 / 255) * 100 = 80.
    if (key == u"fillTransparency")
        return (1 - number(plain("fill.a")) / 255) * 100;
    // 0 is no fill, 1 one colour, 2 a gradient and 3 a radial fill. Radial is tested first, so it
    // shows as 3 even when the first colour is invisible.
    if (key == u"fillMode") {
        if (primary_->radial)
            return 3;
        if (!isVisible(primary_->fill))
            return 0;
        return primary_->hasGradient() ? 2 : 1;
    }
    // These keys are not stored: opacity comes from the shadow colour's ".a", angle and distance
    // from its Dx and Dy.
    for (const QLatin1String suffix : {QLatin1String("Opacity"), QLatin1String("Angle"), QLatin1String("Distance"),
                                       QLatin1String("Dial")}) {
        const std::optional<QString> p = shadowOf(key, suffix);
        if (!p)
            continue;
        if (suffix == QLatin1String("Opacity"))
            return std::round(number(plain(p->toStdString() + "Color.a")) * 100 / 255);
        const ShadowPolar polar = shadowToPolar(number(plain(p->toStdString() + "Dx")),
                                                number(plain(p->toStdString() + "Dy")));
        // Rounded for display only: a distance of 7.07 shows as 7.1, and angles show as whole
        // degrees. changesFor starts again from the stored offsets, so the rounding does not build
        // up.
        if (suffix == QLatin1String("Distance"))
            return std::round(polar.distance * 10) / 10;
        return std::round(polar.angle);
    }
    return plain(key.toStdString());
}

PropertyMap ElementPanel::changesFor(const QString& key, const Json& value) const
{
    PropertyMap changes = PropertyMap::object();
    const std::string k = key.toStdString();
    if (isColorKey(key)) {
        const auto argb = json::Argb(number(value));
        changes[k + ".a"] = argb >> 24;
        changes[k + ".rgb"] = argb & 0xFFFFFFu;
        // A first outline colour comes with a width that shows it.
        if (key == u"stroke" && number(plain("strokeWidth")) == 0)
            changes["strokeWidth"] = 4;
        return changes;
    }
    const double v = number(value);
    if (key == u"fillTransparency") {
        // The inverse of what value shows: 80 gives 0.2 * 255 = 51. Anything outside 0 to 100 is
        // clamped first.
        changes["fill.a"] = int(std::lround(std::clamp(1 - v / 100, 0.0, 1.0) * 255));
        return changes;
    }
    if (const std::optional<QString> p = shadowOf(key, QLatin1String("Opacity"))) {
        // 50 gives 127.5, stored as 128, which value shows as 50 again.
        changes[p->toStdString() + "Color.a"] = int(std::lround(std::clamp(v / 100, 0.0, 1.0) * 255));
        return changes;
    }
    for (const QLatin1String suffix : {QLatin1String("Angle"), QLatin1String("Distance"), QLatin1String("Dial")}) {
        const std::optional<QString> p = shadowOf(key, suffix);
        if (!p)
            continue;
        const std::string s = p->toStdString();
        const ShadowPolar now = shadowToPolar(number(plain(s + "Dx")), number(plain(s + "Dy")));
        // One polar part is replaced and the other kept. An angle of 390 becomes 30. With a
        // distance of 0 a turned dial would move nothing, so the dial then starts from
        // dialDistanceWhenNone.
        QPointF offset;
        if (suffix == QLatin1String("Angle"))
            offset = polarToShadow(std::fmod(v, 360), now.distance);
        else if (suffix == QLatin1String("Distance"))
            offset = polarToShadow(now.angle, std::max(v, 0.0));
        else
            offset = polarToShadow(v, now.distance > 0 ? now.distance : dialDistanceWhenNone);
        changes[s + "Dx"] = offset.x();
        changes[s + "Dy"] = offset.y();
        return changes;
    }
    if (const std::optional<QString> p = shadowOf(key, QLatin1String("Blur"))) {
        changes[k] = std::clamp(v, 0.0, 200.0);
        return changes;
    }
    if ((key == u"rect.w" || key == u"rect.h") && value.is_number()) {
        const bool width = key == u"rect.w";
        const double size = std::max(v, 1.0);
        changes[k] = size;
        // With the ratio locked the other side follows: a 200 by 100 element set to a width of 300
        // gets a height of 100 * 300 / 200 = 150. A shown size of 0 has no ratio and would divide
        // by zero.
        const double shown = number(plain(width ? "rect.w" : "rect.h"));
        if (lockRatio_ && shown > 0)
            changes[width ? "rect.h" : "rect.w"] = number(plain(width ? "rect.h" : "rect.w")) * size / shown;
        return changes;
    }
    if (key == u"liquid") {
        changes[k] = std::round(std::clamp(v, 0.0, 1.0) * 100) / 100;
        return changes;
    }
    // The single play and the loop of a video exclude each other.
    if (key == u"videoLoop" && value == true)
        changes["videoHideAtEnd"] = false;
    if (key == u"videoHideAtEnd" && value == true)
        changes["videoLoop"] = false;
    // The stored kind of number is kept: 12.6 becomes 13 for an integer property and stays 12.6
    // for a fractional one.
    const Json current = plain(k);
    if (value.is_number() && current.is_number_integer())
        changes[k] = std::llround(v);
    else
        changes[k] = value;
    return changes;
}

std::optional<TemplateElement> ElementPanel::withChanges(const TemplateElement& element,
                                                         const PropertyMap& changes) const
{
    // The primary is recognised by its address, not its id, to reuse the form already built;
    // callers must pass `*primary_` itself to gain from it.
    PropertyMap map = primary_ && &element == &*primary_ ? props_ : elementProperties(element);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null change removes the property from the form instead of storing a null.
        if (it->is_null())
            map.erase(it.key());
        else
            map[it.key()] = it.value();
    }
    // A form that cannot be read back gives none: set and setMany then drop the edit, and toggle
    // leaves that element as it was.
    try {
        return elementFromProperties(map, element);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<TemplateElement> ElementPanel::made(const QString& key, const Json& value) const
{
    if (!primary_ || value.is_null())
        return std::nullopt;
    return withChanges(*primary_, changesFor(key, value));
}

std::optional<TemplateElement> ElementPanel::neighbour(const QString& key, const Json& value,
                                                       const std::optional<TemplateElement>& to) const
{
    // Makes an element meant to differ from the wanted one in this key alone. Used as the "before"
    // of an edit, it lets the value reach the other chosen elements even when the primary already
    // has it, since only differences are carried over.
    if (isColorKey(key))
        return made(key, opposite(json::Argb(number(value))));
    if (const QStringList list = options(key); !list.isEmpty()) {
        // The first option other than the wanted one will do; with no other there is no neighbour.
        for (const QString& option : list)
            if (Json(json::utf8(option)) != value)
                return made(key, json::utf8(option));
        return std::nullopt;
    }
    if (value.is_boolean())
        return made(key, !value.get<bool>());
    if (value.is_number()) {
        // For a shadow blur of 200, 201 is clamped back to 200 and equals `to`, so 199 is made
        // instead.
        std::optional<TemplateElement> next = made(key, number(value) + 1);
        // A value clamped to the same element takes the other side.
        if (next && to && *next == *to)
            next = made(key, number(value) - 1);
        return next;
    }
    return std::nullopt;
}

bool ElementPanel::touchesMixed(const std::optional<TemplateElement>& probe) const
{
    if (!probe)
        return false;
    const PropertyMap made = elementProperties(*probe);
    // Only properties on which the chosen elements differ are compared; a change elsewhere says
    // nothing about the key being mixed.
    for (const QString& key : mixedKeys_) {
        const std::string k = key.toStdString();
        if (!sameValue(lookup(props_, k), lookup(made, k)))
            return true;
    }
    return false;
}

bool ElementPanel::probeTouchesMixed(const QString& key, const Json& value) const
{
    const PropertyMap changes = changesFor(key, value);
    // Most edits change only the keys they set; those that switch a group of keys on or off (a shadow, a line
    // fill, a gradient…) are made whole to see which keys come and go with them.
    bool plainEdit = true;
    for (auto it = changes.begin(); plainEdit && it != changes.end(); ++it)
        plainEdit = !among(groupKeys, QString::fromStdString(it.key()));
    if (!plainEdit)
        return touchesMixed(withChanges(*primary_, changes));
    // No element is built on this path: the changes themselves are compared with the primary's
    // form, which keeps a panel full of controls cheap to test.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (mixedKeys_.contains(QString::fromStdString(it.key())) && !sameValue(lookup(props_, it.key()), &*it))
            return true;
    return false;
}

bool ElementPanel::mixed(const QString& key) const
{
    if (!many() || mixedKeys_.isEmpty() || !primary_)
        return false;
    // Kept per key until the next rebuild, as each probe may build whole elements.
    if (const auto it = mixedOf_.constFind(key); it != mixedOf_.cend())
        return *it;
    bool found = false;
    Json shown = value(key);
    // A choice is stored under its own key, so no probe is needed.
    if (!options(key).isEmpty()) {
        found = mixedKeys_.contains(key);
    } else if (isColorKey(key)) {
        found = probeTouchesMixed(key, opposite(json::Argb(number(shown))));
    } else if (shown.is_boolean() || (shown.is_null() && among(switchKeys, key))) {
        // A switch that is off may be absent and read as null, hence the table. One of the two
        // probes repeats the present state and finds nothing; the other one tells.
        found = probeTouchesMixed(key, true) || probeTouchesMixed(key, false);
    } else if (shown.is_number() || shown.is_null()) {
        const double v = number(shown);
        // Both directions are tried because a clamp may swallow one: at an opacity of 100, 101
        // still stores 255, but 99 stores 252. A null counts as 0.
        found = probeTouchesMixed(key, v + 1) || probeTouchesMixed(key, v - 1);
    } else {
        found = mixedKeys_.contains(key);
    }
    mixedOf_.insert(key, found);
    return found;
}

bool ElementPanel::applies(const QString& fit) const
{
    // The element kinds are checked for a multiple selection only.
    if (!many())
        return true;
    return std::all_of(chosen_.begin(), chosen_.end(), [&](const TemplateElement& e) { return fits(fit, e.type); });
}

int ElementPanel::toggleState(const QString& key) const
{
    const std::string k = key.toStdString();
    std::size_t on = 0;
    const std::size_t count = many() ? chosen_.size() : (primary_ ? 1 : 0);
    if (!many()) {
        on = primary_ && plain(k) == true ? 1 : 0;
    } else {
        for (const TemplateElement& e : chosen_) {
            const PropertyMap map = elementProperties(e);
            const Json* v = lookup(map, k);
            on += v && *v == true ? 1 : 0;
        }
    }
    // 0 is off everywhere, 2 on everywhere and 1 in between: two of three elements on give 1. Zero
    // is tested first, so an empty selection reads as off.
    return on == 0 ? 0 : on == count ? 2 : 1;
}

bool ElementPanel::textTabEnabled() const
{
    // Needed because all_of is true for an empty list, which would enable the tab with nothing
    // selected.
    if (!primary_)
        return false;
    return std::all_of(chosen_.begin(), chosen_.end(),
                       [](const TemplateElement& e) { return e.type == ElementType::text; });
}

bool ElementPanel::textTabPresent() const
{
    // Wider than enabled: one text element among the chosen is enough for the tab to be there,
    // though it opens only when all are texts.
    return textTabEnabled()
        || std::any_of(chosen_.begin(), chosen_.end(),
                       [](const TemplateElement& e) { return e.type == ElementType::text; });
}

int ElementPanel::shownTab(int asked) const
{
    // Tab 1 is the text tab; asking for it while it is disabled gives tab 0.
    return asked == 1 && !textTabEnabled() ? 0 : asked;
}

void ElementPanel::carry(const TemplateElement& to, const std::optional<TemplateElement>& from, bool commit)
{
    if (!primary_)
        return;
    // Nothing is recorded when no chosen element would change. The primary is compared by its properties: an
    // element read back from them drops the values its form leaves out, which are not kept anyway.
    const bool primaryKept = elementProperties(to) == props_;
    if (!many()) {
        if (!primaryKept)
            editor_.editChosen(to, commit);
        return;
    }
    const std::optional<SlideTemplate>& t = editor_.workingCopy();
    // A rehearsal: the edit is made on a copy of the list and dropped if no other element comes
    // out different. When the primary itself changes, the edit goes through without it.
    if (t && primaryKept) {
        const QSet<QString> ids(ids_.begin(), ids_.end());
        const std::vector<TemplateElement> next = editChosen(t->elements, ids, to, from.value_or(*primary_));
        bool same = true;
        // editChosen keeps length and order, so equal indexes are the same element. The primary is
        // skipped, having been compared by its properties above.
        for (std::size_t i = 0; same && i < next.size(); ++i)
            same = next[i].id == primary_->id || next[i] == t->elements[i];
        if (same)
            return;
    }
    editor_.editChosen(to, commit, from);
}

void ElementPanel::set(const QString& key, const Json& value, bool commit)
{
    const std::optional<TemplateElement> to = made(key, value);
    if (!to)
        return;
    // A single element needs no neighbour, having nobody to pass the value on to.
    carry(*to, many() ? neighbour(key, value, to) : std::nullopt, commit);
}

void ElementPanel::setColor(const QString& key, json::Argb color) { set(key, color); }

void ElementPanel::choose(const QString& key, const QString& option) { set(key, json::utf8(option)); }

void ElementPanel::setMany(const PropertyMap& changes)
{
    if (!primary_)
        return;
    // The keys here are element properties, not panel keys: they bypass changesFor, so nothing is
    // clamped or derived. Without a neighbour, the other elements receive only what really changes
    // on the primary.
    if (const std::optional<TemplateElement> to = withChanges(*primary_, changes))
        carry(*to, std::nullopt, true);
}

void ElementPanel::toggle(const QString& key)
{
    if (!primary_)
        return;
    const std::string k = key.toStdString();
    if (!many()) {
        // An absent switch counts as off, so it is turned on.
        setMany({{k, !(plain(k) == true)}});
        return;
    }
    // A mixed selection is switched on as a whole; only one that is on everywhere is switched off.
    // With on, off, off, the first is left untouched and the other two change.
    const bool all = toggleState(key) == 2;
    editor_.editEach([&](const TemplateElement& e) {
        const PropertyMap map = elementProperties(e);
        const Json* v = lookup(map, k);
        const bool on = v && *v == true;
        if (!all && on)
            return e;
        return withChanges(e, {{k, !on}}).value_or(e);
    });
}

void ElementPanel::setFillMode(int mode)
{
    if (!primary_)
        return;
    const json::Argb fill = primary_->fill;
    const bool shown = isVisible(fill);
    // Mode 0 ends with this value: the colour stays and only its opacity becomes 0.
    json::Argb first = fill & 0xFFFFFFu;
    json::Argb second = 0;
    switch (mode) {
    // A visible fill is kept in each mode; the fixed colours serve when there is none to see.
    case 1: first = shown ? fill : 0xCC0B1B2Eu; break;
    case 2:
        first = shown ? fill : 0xFF0B1B2Eu;
        second = 0xFF2B5BCFu;
        break;
    case 3:
        first = shown ? fill : 0xE6FF7A18u;
        // The same colour at opacity 0, so the fill fades out without changing hue: 0xFF336699
        // gives 0x00336699.
        second = (shown ? fill : 0xFFFF7A18u) & 0xFFFFFFu;
        break;
    default: break;
    }
    // All five properties are written whatever the mode, so leaving a gradient or radial fill also
    // clears its second colour's opacity and the radial switch.
    setMany({{"fill.a", first >> 24}, {"fill.rgb", first & 0xFFFFFFu}, {"fill2.a", second >> 24},
             {"fill2.rgb", second & 0xFFFFFFu}, {"radial", mode == 3}});
}

ScrollFades scrollFadesAt(double first, double second, double currentStart, bool linked)
{
    // The handles are positions in percent and the second fade is measured from the far end: 10
    // and 85 give fades of 10 and 15. Each stops at 50, so the two cannot overlap.
    const double a = std::clamp(first, 0.0, 50.0);
    const double b = std::clamp(100 - second, 0.0, 50.0);
    if (!linked)
        return {int(std::lround(a)), int(std::lround(b))};
    // The handle that moved sets both fades. If the first still stands at the current start, it
    // was the second: with a start of 10, handles at 10 and 80 give 20 and 20.
    const int v = int(std::lround(a == currentStart ? b : a));
    return {v, v};
}

void ElementPanel::dragScrollFades(double first, double second, bool linked)
{
    if (!primary_)
        return;
    const ScrollFades fades = scrollFadesAt(first, second, primary_->scrollFadeA, linked);
    // Handed on uncommitted, unlike setMany, since a drag is a run of such edits; begin and end
    // mark the gesture around them.
    if (const std::optional<TemplateElement> to =
            withChanges(*primary_, {{"scrollFadeA", fades.start}, {"scrollFadeB", fades.end}}))
        carry(*to, std::nullopt, false);
}

void ElementPanel::begin() { editor_.beginGesture(); }

void ElementPanel::end() { editor_.endGesture(); }

} // namespace sorel
