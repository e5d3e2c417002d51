/*
 * Turns the projection look into JSON and back, and answers the questions derived from it:
 * effective text colour, languages to show, transition of a layer, colours of a gradient key.
 * Reading goes through a reader that supplies defaults and ranges, then the name helpers and the
 * key tables replace unknown names with a fallback. Settings are values: the with... methods
 * return a changed copy and leave their object as it was. StoredSettingsWatch builds on toJson to
 * detect changes worth saving, so a field left out of toJson is neither kept nor noticed.
 */
#include "core/models/projection/projection_settings.h"

#include "core/json/json.h"

#include <QSet>

#include <cmath>

namespace sorel {

namespace {

// An absent name and an unknown one give the same fallback, so a name that this build does not
// know is read as the default instead of failing the read.
template <typename E>
E fromNameOr(const std::optional<QString>& name, E fallback)
{
    if (!name)
        return fallback;
    return json::enumFromName<E>(name->toStdString()).value_or(fallback);
}

// Keeps two cases apart: a missing key gives none and leaves the default to the caller, while a
// present value that is not a string is reported through the reader under its key. The result
// feeds the ...FromName functions, which take exactly this optional.
std::optional<QString> textOf(const Json* value, const json::ObjectReader& reader, const char* key)
{
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        reader.fail(key, "un nom");
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

// The switch has no default case, so a compiler can warn when a new enumerator lacks its label.
// The empty string after it is reached just for a value outside the enumeration. The other label
// overloads follow the same pattern.
QString label(ProjectionAnimation value)
{
    switch (value) {
    case ProjectionAnimation::none: return QStringLiteral("Aucune");
    case ProjectionAnimation::fade: return QStringLiteral("Fondu enchaîné");
    case ProjectionAnimation::fadeThrough: return QStringLiteral("Fondu par le fond (l'ancien, puis le nouveau)");
    case ProjectionAnimation::slideUp: return QStringLiteral("Glissement depuis le bas");
    case ProjectionAnimation::slideDown: return QStringLiteral("Glissement depuis le haut");
    case ProjectionAnimation::slideLeft: return QStringLiteral("Glissement depuis la gauche");
    case ProjectionAnimation::slideRight: return QStringLiteral("Glissement depuis la droite");
    case ProjectionAnimation::zoom: return QStringLiteral("Zoom avant");
    case ProjectionAnimation::zoomOut: return QStringLiteral("Zoom arrière");
    }
    return {};
}

QString label(ProjectionCurve value)
{
    switch (value) {
    case ProjectionCurve::ease: return QStringLiteral("Douce");
    case ProjectionCurve::easeOut: return QStringLiteral("Rapide puis ralentie");
    case ProjectionCurve::easeInOut: return QStringLiteral("Lente aux deux bouts");
    case ProjectionCurve::linear: return QStringLiteral("Régulière");
    case ProjectionCurve::back: return QStringLiteral("Léger rebond");
    }
    return {};
}

QString label(SceneChange value)
{
    switch (value) {
    case SceneChange::text: return QStringLiteral("Fondu rapide du texte seul");
    case SceneChange::full: return QStringLiteral("Transition complète");
    case SceneChange::cut: return QStringLiteral("Instantané");
    }
    return {};
}

QString label(ProjectionVertical value)
{
    switch (value) {
    case ProjectionVertical::top: return QStringLiteral("Haut");
    case ProjectionVertical::center: return QStringLiteral("Centre");
    case ProjectionVertical::bottom: return QStringLiteral("Bas");
    }
    return {};
}

ProjectionAnimation projectionAnimationFromName(const std::optional<QString>& name)
{
    return fromNameOr(name, ProjectionAnimation::fade);
}
ProjectionCurve projectionCurveFromName(const std::optional<QString>& name)
{
    return fromNameOr(name, ProjectionCurve::ease);
}
SceneChange sceneChangeFromName(const std::optional<QString>& name)
{
    return fromNameOr(name, SceneChange::text);
}
ProjectionVertical projectionVerticalFromName(const std::optional<QString>& name)
{
    return fromNameOr(name, ProjectionVertical::center);
}

// The stored durationMs is left alone when the animation is none, so choosing an animation again
// brings back the earlier time. Code that times a transition needs this method, not the field.
std::chrono::milliseconds ProjectionTransition::duration() const
{
    return animation == ProjectionAnimation::none ? std::chrono::milliseconds(0)
                                                  : std::chrono::milliseconds(durationMs);
}

// Writes durationMs itself, not duration(): a transition without animation would otherwise be
// stored as 0, which is below the 100 ms minimum of fromJson.
Json ProjectionTransition::toJson() const
{
    Json out = Json::object();
    out["animation"] = json::enumValue(animation);
    out["durationMs"] = durationMs;
    out["curve"] = json::enumValue(curve);
    out["scene"] = json::enumValue(scene);
    return out;
}

// Absent keys end up with the same values as the member initialisers (fade, 500 ms, ease, text).
// These defaults are repeated here and in the name functions, so a changed initialiser must be
// changed there too.
ProjectionTransition ProjectionTransition::fromJson(const Json& object)
{
    const auto reader = json::readObject(object, QStringLiteral("transition"));
    ProjectionTransition t;
    t.animation = projectionAnimationFromName(textOf(reader.find("animation"), reader, "animation"));
    // Default 500, range 100 to 3000 ms: the same span as durationSec of the settings, 0.1 to 3.0
    // s.
    t.durationMs = reader.integer("durationMs", 500, 100, 3000);
    t.curve = projectionCurveFromName(textOf(reader.find("curve"), reader, "curve"));
    t.scene = sceneChangeFromName(textOf(reader.find("scene"), reader, "scene"));
    return t;
}

// Mixes the four fields that the defaulted equality compares, so equal transitions hash alike. A
// field added to the struct should be added here, or transitions differing in it alone will
// collide.
std::size_t qHash(const ProjectionTransition& t, std::size_t seed)
{
    return qHashMulti(seed, int(t.animation), qint64(t.durationMs), int(t.curve), int(t.scene));
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Keys are stored in bgImage: renaming one makes settings saved with it stop resolving to a
// gradient. Keys are compared as Latin-1 and must stay plain ASCII, while the labels hold accents
// and are decoded as UTF-8. Colours are 0xAARRGGBB.
const std::vector<NamedGradient>& namedGradients()
{
    static const std::vector<NamedGradient> table{
        {"ciel", "Ciel", {0xFF1B3A6B, 0xFF4F7CC2, 0xFF9CC3EB}},
        {"nuit", "Nuit", {0xFF05070F, 0xFF13203F, 0xFF2B3E6E}},
        {"aube", "Aube", {0xFF3B1E4A, 0xFFB0506A, 0xFFF2A65A}},
        {"foret", "Forêt", {0xFF0B2016, 0xFF1F4A33, 0xFF5D8C5A}},
        {"crepuscule", "Crépuscule", {0xFF1A1033, 0xFF5B2A6E, 0xFFE0745A}},
        {"ocean", "Océan", {0xFF021B2E, 0xFF0B4F6C, 0xFF20A4C4}},
        {"aurore", "Aurore boréale", {0xFF041014, 0xFF0F5C4A, 0xFF6FD3A0}},
        {"desert", "Désert", {0xFF4A2A12, 0xFFA0602A, 0xFFE8B66A}},
        {"braise", "Braise", {0xFF1A0505, 0xFF6B1410, 0xFFD2451E}},
        {"lavande", "Lavande", {0xFF2A2245, 0xFF6A5A9C, 0xFFB9A7E0}},
        {"royal", "Royal", {0xFF0A0F2E, 0xFF26307A, 0xFFC9A646}},
        {"ardoise", "Ardoise", {0xFF111418, 0xFF2C343E, 0xFF55606E}},
        {"parchemin", "Parchemin", {0xFF6B4F2A, 0xFFB89464, 0xFFEAD9B5}},
        {"menthe", "Menthe", {0xFF0D2B26, 0xFF1F6B5C, 0xFF8ED1BE}},
    };
    return table;
}

// These keys are the spectrumStyle values that fromJson accepts. Removing or renaming one makes
// stored settings that use it fall back to the empty style.
const std::vector<SpectrumStyle>& spectrumStyles()
{
    static const std::vector<SpectrumStyle> table{
        {"barres", "Barres"},       {"miroir", "Barres en miroir"},   {"points", "Points lumineux"},
        {"ligne", "Ligne"},         {"onde", "Onde en miroir"},       {"aire", "Aire dégradée"},
        {"cercle", "Cercle"},       {"anneau", "Anneau"},             {"faisceau", "Faisceau"},
        {"traits", "Traits fins"},  {"montagnes", "Montagnes"},       {"pics", "Pics"},
        {"ruban", "Ruban"},         {"cretes", "Barres et crêtes"},   {"voile", "Voile"},
        {"perles", "Perles"},       {"ondes", "Ondes concentriques"}, {"sinus", "Sinusoïde"},
        {"egaliseur", "Égaliseur"}, {"aurore", "Aurore"},
    };
    return table;
}

// The key "or" must stay in the table, because it is both the member default and the fallback that
// fromJson sets for an unknown palette.
const std::vector<SpectrumPalette>& spectrumPalettes()
{
    static const std::vector<SpectrumPalette> table{
        {"or", "Or", {0xFFFFE29A, 0xFFF6B44B}},        {"blanc", "Blanc", {0xFFFFFFFF, 0xFFCFE3FF}},
        {"ciel", "Ciel", {0xFF8FE3FF, 0xFF3A7BD5}},    {"amethyste", "Améthyste", {0xFF8E7CFF, 0xFFF07CE0}},
        {"emeraude", "Émeraude", {0xFF7AF0C2, 0xFF3AA7D5}}, {"aube", "Aube", {0xFFFFC371, 0xFFFF5F6D}},
        {"lavande", "Lavande", {0xFFE0C3FC, 0xFF8EC5FC}},
    };
    return table;
}

// Tries the named gradients first, then the "degrade:" form; none means that the key is something
// else, such as an image. One bad piece rejects the whole key, so a partly read gradient is never
// returned. For example "degrade:#1B3A6B, 809CC3EB" gives 0xFF1B3A6B and 0x809CC3EB.
std::optional<QVector<json::Argb>> backgroundGradient(const QString& key)
{
    for (const auto& gradient : namedGradients())
        if (key == QLatin1String(gradient.key))
            return QVector<json::Argb>(gradient.colors.begin(), gradient.colors.end());
    static const QString prefix = QStringLiteral("degrade:");
    if (!key.startsWith(prefix))
        return std::nullopt;
    QVector<json::Argb> colors;
    for (QString piece : key.mid(prefix.size()).split(u',')) {
        piece = piece.trimmed();
        if (piece.startsWith(u'#'))
            piece.remove(0, 1);
        // The length decides the meaning: six digits are RRGGBB and eight are AARRGGBB. An empty
        // piece, as in "degrade:" or after a trailing comma, is refused here too.
        if (piece.size() != 6 && piece.size() != 8)
            return std::nullopt;
        bool ok = false;
        const auto value = piece.toUInt(&ok, 16);
        // The sign test is needed because a number parser can accept a leading sign: "+1B3A6" has
        // six characters and would otherwise pass for a colour.
        if (!ok || piece.contains(u'+') || piece.contains(u'-'))
            return std::nullopt;
        // Six digits carry no alpha, so full opacity is added; with eight digits the alpha given
        // is kept, even when it is 00.
        colors.append(piece.size() == 6 ? (0xFF000000u | value) : value);
    }
    // A gradient needs a start and an end, so a single colour does not count as one.
    if (colors.size() < 2)
        return std::nullopt;
    return colors;
}

// Joins without checking. To be read back by backgroundGradient, the list needs at least two codes
// of six or eight hexadecimal digits, with or without a leading "#".
QString gradientBackgroundKey(const QStringList& codes)
{
    return QStringLiteral("degrade:") + codes.join(u',');
}

// Defaulted copying and comparison pick up a new field by themselves; toJson and fromJson do not,
// and need a line each.
ProjectionSettings::ProjectionSettings() = default;
ProjectionSettings::ProjectionSettings(const ProjectionSettings&) = default;
ProjectionSettings::ProjectionSettings(ProjectionSettings&&) noexcept = default;
ProjectionSettings& ProjectionSettings::operator=(const ProjectionSettings&) = default;
ProjectionSettings& ProjectionSettings::operator=(ProjectionSettings&&) noexcept = default;
ProjectionSettings::~ProjectionSettings() = default;

// Values are written as they stand, without applying the ranges; those are applied when fromJson
// reads the file. The key names are the file format, so a renamed key makes an existing file read
// as the default for that field.
Json ProjectionSettings::toJson() const
{
    Json o = Json::object();
    Json slotList = Json::array();
    for (const auto& slot : languageSlots)
        slotList.push_back(json::utf8(slot));
    o["slots"] = std::move(slotList);
    o["display"] = json::utf8(display);
    o["font"] = json::utf8(font);
    o["autoSize"] = autoSize;
    o["size"] = size;
    o["lineHeight"] = lineHeight;
    o["align"] = json::enumValue(align);
    o["vertical"] = json::enumValue(vertical);
    o["bold"] = bold;
    o["italic"] = italic;
    o["upper"] = upper;
    o["shadow"] = shadow;
    o["color"] = color;
    o["marginPct"] = marginPct;
    o["showTitle"] = showTitle;
    o["titleAtBottom"] = titleAtBottom;
    o["background"] = json::enumValue(background);
    o["bgColor"] = bgColor;
    o["bgImage"] = json::utf8(bgImage);
    o["dimPct"] = dimPct;
    o["textDimPct"] = textDimPct;
    o["underline"] = underline;
    o["verseNumbers"] = verseNumbers;
    o["maxVerses"] = maxVerses;
    o["maxChars"] = maxChars;
    o["songSentences"] = songSentences;
    o["songLines"] = songLines;
    o["spectrumStyle"] = json::utf8(spectrumStyle);
    o["spectrumPalette"] = json::utf8(spectrumPalette);
    o["spectrumSize"] = spectrumSize;
    o["spectrumPosition"] = json::enumValue(spectrumPosition);
    o["spectrumOpacity"] = spectrumOpacity;
    o["showReturnWindow"] = showReturnWindow;
    o["templateId"] = json::utf8(templateId);
    o["animation"] = json::enumValue(animation);
    o["durationSec"] = durationSec;
    o["transitionCurve"] = json::enumValue(transitionCurve);
    o["sceneChange"] = json::enumValue(sceneChange);
    // Layers without an entry follow the default transition, so nothing is written for them.
    // Writing the effective transition instead would pin those layers and cut them off from later
    // changes of the default.
    if (!transitions.empty()) {
        Json map = Json::object();
        for (const auto& [layer, transition] : transitions)
            map[std::string(json::nameOf(layer))] = transition.toJson();
        o["transitions"] = std::move(map);
    }
    o["bgVideo"] = json::utf8(bgVideo);
    o["tickerSpeed"] = tickerSpeed;
    o["tickerTextColor"] = tickerTextColor;
    o["tickerBackColor"] = tickerBackColor;
    o["lastMessage"] = json::utf8(lastMessage);
    o["countdownMinutes"] = countdownMinutes;
    o["countdownCaption"] = json::utf8(countdownCaption);
    o["countdownEndText"] = json::utf8(countdownEndText);
    o["showAnnotations"] = showAnnotations;
    o["sermonSentences"] = sermonSentences;
    o["projectGuidedReading"] = projectGuidedReading;
    // Written only when changed, so that a file of an earlier version and the defaults read alike.
    if (stackTextLayers)
        o["stackTextLayers"] = true;
    // This flag and the next are true by default, so false is the value that must be written; for
    // stackTextLayers above it is the reverse. Changing a default means turning its condition
    // round as well.
    if (!songKeepLines)
        o["songKeepLines"] = false;
    if (!frenchTypography)
        o["frenchTypography"] = false;
    return o;
}

// Starts from a default value s and uses a second one, d, as the source of fallbacks, so the
// defaults of most fields live in the member initialisers alone. Fields read through the name
// functions, and a few enumerations, name their fallback here or there instead.
ProjectionSettings ProjectionSettings::fromJson(const Json& object)
{
    const auto r = json::readObject(object, QStringLiteral("projection.json"));
    ProjectionSettings s;
    const ProjectionSettings d;
    // Without the key the default slots stay (French first). When it is present, the list is
    // brought to exactly three entries: ["en"] becomes "en" and two empty slots, and a fourth
    // entry is dropped.
    if (r.has("slots")) {
        QStringList read;
        for (const Json& item : r.array("slots")) {
            if (read.size() == 3)
                break;
            // An entry that is not a string is kept as its JSON text, so the number 12 becomes
            // "12" and does not fail the read.
            read.append(item.is_string() ? QString::fromStdString(item.get<std::string>())
                                         : QString::fromStdString(item.dump()));
        }
        while (read.size() < 3)
            read.append(QString());
        s.languageSlots = read;
    }
    s.display = r.text("display", d.display);
    s.font = r.text("font", d.font);
    s.autoSize = r.boolean("autoSize", d.autoSize);
    s.size = r.number("size", d.size, 30, 140);
    s.lineHeight = r.number("lineHeight", d.lineHeight, 1.0, 2.0);
    s.align = r.enumeration("align", TextAlign::center);
    s.vertical = projectionVerticalFromName(textOf(r.find("vertical"), r, "vertical"));
    s.bold = r.boolean("bold", d.bold);
    s.italic = r.boolean("italic", d.italic);
    s.upper = r.boolean("upper", d.upper);
    s.shadow = r.boolean("shadow", d.shadow);
    s.color = r.color("color", d.color);
    s.marginPct = r.number("marginPct", d.marginPct, 0, 15);
    s.showTitle = r.boolean("showTitle", d.showTitle);
    s.titleAtBottom = r.boolean("titleAtBottom", d.titleAtBottom);
    s.background = r.enumeration("background", ProjectionBackground::color);
    s.bgColor = r.color("bgColor", d.bgColor);
    s.bgImage = r.text("bgImage", d.bgImage);
    s.dimPct = r.number("dimPct", d.dimPct, 0, 80);
    s.textDimPct = r.number("textDimPct", d.textDimPct, 0, 80);
    s.underline = r.boolean("underline", d.underline);
    s.verseNumbers = r.boolean("verseNumbers", d.verseNumbers);
    s.maxVerses = r.integer("maxVerses", d.maxVerses, maxVersesMin, maxVersesMax);
    s.maxChars = r.integer("maxChars", d.maxChars, 0, 5000);
    s.songSentences = r.integer("songSentences", d.songSentences, 0, 20);
    s.songLines = r.boolean("songLines", d.songLines);
    const QString style = r.text("spectrumStyle", d.spectrumStyle);
    // Cleared first, so a style missing from the table ends as the empty string and not as the
    // text found in the file.
    s.spectrumStyle.clear();
    for (const auto& entry : spectrumStyles())
        if (style == QLatin1String(entry.key))
            s.spectrumStyle = style;
    const QString palette = r.text("spectrumPalette", d.spectrumPalette);
    // Same check as for the style, but an unknown palette becomes "or", since drawing needs
    // colours from a known entry.
    s.spectrumPalette = QStringLiteral("or");
    for (const auto& entry : spectrumPalettes())
        if (palette == QLatin1String(entry.key))
            s.spectrumPalette = palette;
    s.spectrumSize = r.number("spectrumSize", d.spectrumSize, 10, 100);
    // Absence has to be tested here: projectionVerticalFromName would turn it into center, while
    // the default of this field is bottom. A name that is present but unknown still gives center.
    if (const auto position = textOf(r.find("spectrumPosition"), r, "spectrumPosition"))
        s.spectrumPosition = projectionVerticalFromName(position);
    s.spectrumOpacity = r.number("spectrumOpacity", d.spectrumOpacity, 10, 100);
    s.showReturnWindow = r.boolean("showReturnWindow", d.showReturnWindow);
    s.templateId = r.text("templateId", d.templateId);
    s.animation = projectionAnimationFromName(textOf(r.find("animation"), r, "animation"));
    s.durationSec = r.number("durationSec", d.durationSec, 0.1, 3.0);
    s.transitionCurve = projectionCurveFromName(textOf(r.find("transitionCurve"), r, "transitionCurve"));
    s.sceneChange = sceneChangeFromName(textOf(r.find("sceneChange"), r, "sceneChange"));
    for (const auto& [name, value] : r.object("transitions").items()) {
        const auto layer = json::enumFromName<ProjectionLayer>(name);
        // An unknown layer name or a value that is not an object is skipped, and the other layers
        // are still read. Inside an accepted object, a field of the wrong type does fail the read.
        if (!layer || !value.is_object())
            continue;
        s.transitions.emplace_back(*layer, ProjectionTransition::fromJson(value));
    }
    s.bgVideo = r.text("bgVideo", d.bgVideo);
    s.tickerSpeed = r.number("tickerSpeed", d.tickerSpeed, 40, 600);
    s.tickerTextColor = r.color("tickerTextColor", d.tickerTextColor);
    s.tickerBackColor = r.color("tickerBackColor", d.tickerBackColor);
    s.lastMessage = r.text("lastMessage", d.lastMessage);
    s.countdownMinutes = r.integer("countdownMinutes", d.countdownMinutes, 1, 600);
    s.countdownCaption = r.text("countdownCaption", d.countdownCaption);
    s.countdownEndText = r.text("countdownEndText", d.countdownEndText);
    s.showAnnotations = r.boolean("showAnnotations", d.showAnnotations);
    s.sermonSentences = r.integer("sermonSentences", d.sermonSentences, 0, 20);
    s.projectGuidedReading = r.boolean("projectGuidedReading", d.projectGuidedReading);
    s.stackTextLayers = r.boolean("stackTextLayers", d.stackTextLayers);
    s.songKeepLines = r.boolean("songKeepLines", d.songKeepLines);
    s.frenchTypography = r.boolean("frenchTypography", d.frenchTypography);
    return s;
}

// Mixes the colour toward opaque black by textDimPct. At 50, white 0xFFFFFFFF gives 255 - 127.5 =
// 127.5, rounded to 128, for red, green and blue, hence 0xFF808080.
json::Argb ProjectionSettings::textColor() const
{
    if (textDimPct <= 0)
        return color;
    const double t = textDimPct / 100.0;
    const json::Argb black = 0xFF000000;
    json::Argb out = 0;
    // Goes through the four bytes from blue to alpha. The alpha of black is 0xFF, so an opaque
    // colour stays opaque while its other channels darken.
    for (int shift = 0; shift < 32; shift += 8) {
        const double from = (color >> shift) & 0xFF;
        const double to = (black >> shift) & 0xFF;
        // The mask keeps the result within one byte, so that the shift cannot spill into the next
        // channel.
        const auto mixed = static_cast<json::Argb>(std::lround(from + (to - from) * t)) & 0xFF;
        out |= mixed << shift;
    }
    return out;
}

// Keeps slot order, skips empty slots and lists a repeated language once: "fr", "", "fr" gives
// just "fr". The result is never empty, so a caller can take its first entry.
QStringList ProjectionSettings::languages() const
{
    QStringList out;
    for (const auto& slot : languageSlots)
        if (!slot.isEmpty() && !out.contains(slot))
            out.append(slot);
    if (out.isEmpty())
        out.append(QStringLiteral("fr"));
    return out;
}

// Looks at bgImage alone, not at the background kind: it is true for default settings, whose
// bgImage is "ciel" although their background is a plain colour.
bool ProjectionSettings::bgIsModel() const
{
    return backgroundGradient(bgImage).has_value();
}

ProjectionTransition ProjectionSettings::defaultTransition() const
{
    // The values follow the declaration order of ProjectionTransition. Rounding to the nearest
    // millisecond, not truncating, keeps a time set through withDefaultTransition: 350 ms is
    // stored as 0.35 s and comes back as 350.
    return {animation, std::llround(durationSec * 1000.0), transitionCurve, sceneChange};
}

// A layer without an entry gets the current default, worked out at each call, so a change of the
// default reaches it at once.
ProjectionTransition ProjectionSettings::transitionOf(ProjectionLayer layer) const
{
    for (const auto& [entry, transition] : transitions)
        if (entry == layer)
            return transition;
    return defaultTransition();
}

ProjectionSettings ProjectionSettings::withTransition(ProjectionLayer layer,
                                                      std::optional<ProjectionTransition> transition) const
{
    ProjectionSettings out = *this;
    // Removing before adding keeps at most one entry per layer, which transitionOf relies on
    // because it stops at the first match. Passing no transition stops after the removal, and the
    // layer follows the default again. Order counts in equality: setting the first of two entries
    // again, even to the same value, gives settings that compare unequal.
    std::erase_if(out.transitions, [layer](const auto& entry) { return entry.first == layer; });
    if (transition)
        out.transitions.emplace_back(layer, *transition);
    return out;
}

// The inverse of defaultTransition. Entries in transitions are left alone, so layers with their
// own transition do not see the change.
ProjectionSettings ProjectionSettings::withDefaultTransition(const ProjectionTransition& transition) const
{
    ProjectionSettings out = *this;
    out.animation = transition.animation;
    out.durationSec = double(transition.durationMs) / 1000.0;
    out.transitionCurve = transition.curve;
    out.sceneChange = transition.scene;
    return out;
}

// The settings given here count as already stored: calling changed with equal ones returns false,
// so a first save is up to the owner.
StoredSettingsWatch::StoredSettingsWatch(const ProjectionSettings& settings)
    : last_(settings)
    , stored_(json::dump(settings.toJson()))
{
}

// Each difference is reported once, since the new settings become the reference during the call. A
// caller whose save fails must remember that itself, because the next call with the same settings
// returns false. Two followers need a watch each.
bool StoredSettingsWatch::changed(const ProjectionSettings& settings)
{
    if (settings == last_)
        return false;
    // Updated before the encodings are compared, so that settings which differ but encode alike
    // take the short path on the next call.
    last_ = settings;
    QByteArray stored = json::dump(settings.toJson());
    if (stored == stored_)
        return false;
    stored_ = std::move(stored);
    return true;
}

} // namespace sorel
