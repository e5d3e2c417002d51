// The template model's derived values and its stored JSON form: key order, number forms, legacy keys.
#include "core/json/json.h"
#include "core/models/templates/slide_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorel;

namespace {

// Pins the stored form of elements and templates and the values derived from them. Key lists are
// compared in order, number forms as text, and elements are written and read back to show what
// survives; other cases read short JSON with missing, old or wrong values. Later tests check
// timing, layers, labels and letter case. The helpers build elements with a fixed id and rect, so
// a case states just what it changes.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

using Keys = std::vector<std::string>;

SlideTemplate slide(const char* id)
{
    SlideTemplate t;
    t.id = QString::fromUtf8(id);
    return t;
}

// The width of 300 matters: it is what an unwritten scrollGap comes back as.
TemplateElement element(ElementType type)
{
    return TemplateElement(QStringLiteral("e1"), type, QRectF(10, 20, 300, 200));
}

TEST(ElementJson, EveryTypeWritesItsKeysInOrderAndReadsBackEqual)
{
    const Keys common{"id", "type", "rect", "fill", "stroke", "strokeWidth", "radius", "opacity", "rotation",
        "shadow"};
    const Keys textKeys{"id", "type", "rect", "fill", "stroke", "strokeWidth", "radius", "opacity", "rotation",
        "shadow", "text", "font", "size", "color", "bold", "italic", "textCase", "align", "vAlign", "lineHeight",
        "fit", "padding"};
    // Works on a copy of base, so common stays unchanged. Position 7 lies after radius and before
    // opacity, where sides is written; the other extras go at the end.
    auto with = [](Keys base, const Keys& extra, std::size_t at) {
        base.insert(base.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
        return base;
    };
    const struct { ElementType type; Keys keys; } rows[] = {
        {ElementType::text, textKeys},
        {ElementType::rect, common},
        {ElementType::ellipse, common},
        {ElementType::line, common},
        {ElementType::image, with(common, {"imagePath"}, common.size())},
        {ElementType::triangle, common},
        {ElementType::rightTriangle, common},
        {ElementType::rhombus, common},
        {ElementType::polygon, with(common, {"sides"}, 7)},
        {ElementType::star, with(common, {"sides"}, 7)},
        {ElementType::arrow, common},
        {ElementType::doubleArrow, common},
        {ElementType::spectrum, with(common, {"spectrumStyle", "palette"}, common.size())},
        {ElementType::video, with(common, {"imagePath", "videoLoop", "videoMuted"}, common.size())},
        {ElementType::icon, with(common, {"icon", "color"}, common.size())},
        {ElementType::effect, with(common, {"effect", "speed", "density"}, common.size())},
    };
    for (const auto& row : rows) {
        const TemplateElement e = element(row.type);
        const Json j = e.toJson();
        EXPECT_EQ(keysOf(j), row.keys) << json::nameOf(row.type);
        // Keys left unwritten come back at the reader's defaults, which differ for these three.
        TemplateElement expected = e;
        // The writer leaves these out here, and the reader then gives opaque black, the rect's own
        // width of 300 and no timer.
        expected.textStroke = 0xFF000000;
        expected.scrollGap = e.rect.width();
        expected.timer = false;
        EXPECT_TRUE(TemplateElement::fromJson(j) == expected) << json::nameOf(row.type);
    }
}

TEST(ElementJson, NumberFormsAndAFullTextRoundTrip)
{
    // Fields are moved off their defaults so that their keys are written and the round trip really
    // tests them.
    TemplateElement e = element(ElementType::text).copyWith([](TemplateElement& t) {
        t.text = QStringLiteral("{bible.texte}");
        t.underline = t.strike = true;
        t.letterSpacing = 2;
        t.textStroke = 0xFF112233, t.textStrokeWidth = 3;
        t.scroll = true, t.scrollFadeA = 10, t.scrollGap = 40, t.scrollDir = ScrollDir::up;
        t.lineFill = true, t.lineOpacity = 0.5, t.lineShadow = true, t.lineBlur = 4;
        t.maxChars = 12;
        t.textFn = TextFn::countdown, t.timer = true, t.countdownTo = QStringLiteral("5:00");
        t.color2 = 0xFF00FF00;
        t.glass = 0.3, t.liquid = 0.4, t.plainText = true;
        t.keys = {MotionKey{0}, MotionKey{500, 20}};
        t.keysLoop = true;
        t.enter = ElementMotion{MotionKind::fade};
        t.loop = LoopMotion{LoopKind::pulse};
        t.locked = true;
    });
    const Json j = e.toJson();
    // Doubles keep a decimal point even when whole, and colours are unsigned: 0xFF00FF00 is
    // 4278255360.
    EXPECT_EQ(json::dump(j["rect"]), "[10.0,20.0,300.0,200.0]");
    EXPECT_EQ(json::dump(j["radius"]), "0.0");
    EXPECT_EQ(json::dump(j["color2"]), "4278255360");
    EXPECT_EQ(j["timer"], true);
    EXPECT_EQ(json::dump(j["lineOpacity"]), "0.5");
    // dateFormat, timeFormat and hour24 were not set above, yet they appear along with the textFn.
    const Keys tail{"textFn", "dateFormat", "timeFormat", "hour24", "countdownTo", "timer", "color2", "glass",
        "liquid", "plainText", "keys", "keysLoop", "enter", "loop", "locked"};
    const Keys keys = keysOf(j);
    // Cuts the last 15 keys out of the list, so a new key written after locked, or between these,
    // fails the test.
    EXPECT_EQ(Keys(keys.end() - static_cast<std::ptrdiff_t>(tail.size()), keys.end()), tail);
    // No adjusted copy is needed as in the test above: textStroke, scrollGap and timer are set and
    // so written.
    EXPECT_TRUE(TemplateElement::fromJson(j) == e);
}

TEST(ElementJson, GradientKeys)
{
    // Angle 30 is set in all rows but written just where a gradient that is not radial uses it.
    // radial brings fill2 out even at 0 and drops the angle.
    const struct { ElementType type; json::Argb fill2; bool radial; json::Argb color2; Keys expected; } rows[] = {
        {ElementType::rect, 0xFF0000FF, false, 0, {"fill2", "gradientAngle"}},
        {ElementType::rect, 0, false, 0, {}},
        {ElementType::rect, 0, true, 0, {"fill2", "radial"}},
        // A text's colour gradient keeps its angle.
        {ElementType::text, 0, false, 0xFF00FF00, {"gradientAngle", "color2"}},
    };
    for (const auto& row : rows) {
        TemplateElement e = element(row.type);
        e.fill2 = row.fill2, e.radial = row.radial, e.color2 = row.color2, e.gradientAngle = 30;
        const Json j = e.toJson();
        Keys found;
        for (const char* key : {"fill2", "radial", "gradientAngle", "color2"})
            if (j.contains(key))
                found.push_back(key);
        EXPECT_EQ(found, row.expected);
        if (j.contains("gradientAngle")) {
            EXPECT_EQ(TemplateElement::fromJson(j).gradientAngle, 30);
        }
    }
}

TEST(ElementJson, ReadDefaultsAndLegacyKeys)
{
    // id and type suffice for a read. scrollGap follows the width, which defaults to 100.
    const TemplateElement bare = TemplateElement::fromJson(json::parse(R"({"id":"a","type":"text"})"));
    EXPECT_EQ(bare.color, 0xFFFFFFFFu);
    EXPECT_EQ(bare.align, TextAlign::center);
    EXPECT_EQ(bare.size, 64);
    EXPECT_EQ(bare.font, "Literata");
    EXPECT_EQ(bare.rect, QRectF(0, 0, 100, 100));
    EXPECT_EQ(bare.fit, TextFit::shrink);
    EXPECT_EQ(bare.textCase, TextCase::none);
    EXPECT_EQ(bare.scrollGap, 100);
    EXPECT_EQ(bare.textStroke, 0xFF000000u);
    EXPECT_FALSE(bare.timer);

    auto read = [](const char* text) { return TemplateElement::fromJson(json::parse(text)); };
    EXPECT_EQ(read(R"({"id":"a","upper":true})").textCase, TextCase::upper);
    // With both present, textCase wins over the old upper flag.
    EXPECT_EQ(read(R"({"id":"a","upper":true,"textCase":"lower"})").textCase, TextCase::lower);
    EXPECT_EQ(read(R"({"id":"a","autoFit":false})").fit, TextFit::none);
    // An unknown type name falls back to rect, unlike a value of the wrong JSON kind, which
    // throws.
    EXPECT_EQ(read(R"({"id":"a","type":"hexagon","align":"middle"})").type, ElementType::rect);
    // Numbers out of range are brought within limits and fractions cut: liquid 3 becomes 1, sides
    // 6.8 becomes 6.
    EXPECT_EQ(read(R"({"id":"a","liquid":3})").liquid, 1);
    EXPECT_EQ(read(R"({"id":"a","sides":6.8})").sides, 6);
    EXPECT_EQ(read(R"({"id":"a","scrollSpeed":1e300})").scrollSpeed, TemplateElement::maxScrollSpeed);
    EXPECT_EQ(read(R"({"id":"a","scrollSpeed":-1e300})").scrollSpeed, -TemplateElement::maxScrollSpeed);
    EXPECT_EQ(read(R"({"id":"a","text":"{annonce.message} {agenda.titre} {cantique.numero} {citation.titre}"})").text,
        "{annonces.message} {agendas.tous.titre} {cantiques.numero} {sermons.titre}");
    // The entry 5 is not an object and reads as a default key at 0. Sorting by time then gives 0,
    // 100, 900.
    const TemplateElement sorted = read(R"({"id":"a","keys":[{"at":900},{"at":100},5]})");
    ASSERT_EQ(sorted.keys.size(), 3u);
    EXPECT_EQ(sorted.keys[0].atMs, 0);
    EXPECT_EQ(sorted.keys[2].atMs, 900);

    // A newly built element has its timer on, though the reader assumes off when the key is
    // missing, so a countdown must write it.
    TemplateElement countdown = element(ElementType::text);
    countdown.textFn = TextFn::countdown;
    EXPECT_EQ(countdown.toJson()["timer"], true);
}

TEST(ElementJson, WrongKindsFailTheRead)
{
    // Covers a missing or numeric id, a rect that is too short or a string, values of the wrong
    // kind for a number, flag or list, and an array at the root.
    for (const char* text : {R"({"type":"rect"})", R"({"id":7})", R"({"id":"a","rect":[1,2,3]})",
             R"({"id":"a","rect":"0,0,1,1"})", R"({"id":"a","opacity":"1"})", R"({"id":"a","bold":1})",
             R"({"id":"a","keys":{}})", R"([1])"})
        EXPECT_THROW(TemplateElement::fromJson(json::parse(text)), JsonReadError) << text;
    // A number among the elements fails the whole template, whereas a number among an element's
    // keys reads as a default key.
    EXPECT_THROW(SlideTemplate::fromJson(json::parse(R"({"id":"t","elements":[3]})")), JsonReadError);
    EXPECT_THROW(SlideTemplate::fromJson(json::parse(R"({"name":"x"})")), JsonReadError);
}

TEST(TemplateJson, KeysAndCategory)
{
    SlideTemplate t = slide("abcd1234");
    t.category = QStringLiteral("bible");
    t.folder = QStringLiteral("Dimanche");
    // Read back once first, so its unwritten fields already hold the reader's defaults and the
    // equality below can hold.
    t.elements = {TemplateElement::fromJson(element(ElementType::rect).toJson())};
    const Json j = t.toJson();
    EXPECT_EQ(keysOf(j), (Keys{"id", "name", "background", "alwaysVisible", "category", "folder", "elements"}));
    EXPECT_TRUE(SlideTemplate::fromJson(j) == t);
    // category and folder are left out when unset; the rest is written even at its defaults.
    EXPECT_EQ(keysOf(slide("x").toJson()),
        (Keys{"id", "name", "background", "alwaysVisible", "elements"}));
    EXPECT_FALSE(SlideTemplate::fromJson(json::parse(R"({"id":"x","category":"inconnu"})")).category);
    EXPECT_EQ(SlideTemplate::fromJson(json::parse(R"({"id":"x"})")).name, "Modèle");
}

TEST(TemplateModel, DerivedValues)
{
    const SlideTemplate empty = slide("t");
    EXPECT_EQ(empty.enterMs(), 0);
    EXPECT_EQ(empty.exitMs(), 0);
    EXPECT_FALSE(empty.animated());
    EXPECT_FALSE(empty.hasFields());

    TemplateElement hiddenFade = element(ElementType::rect);
    hiddenFade.hidden = true;
    // Timing counts hidden elements, 300 + 700 = 1000, but a hidden one does not make the template
    // animated.
    hiddenFade.enter = ElementMotion{MotionKind::fade, 700, 300};
    TemplateElement keyed = element(ElementType::text);
    keyed.text = QStringLiteral("{heure}");
    keyed.keys = {MotionKey{0}, MotionKey{1500}};
    keyed.exit = ElementMotion{MotionKind::fade, 400};
    const SlideTemplate t = empty.copyWith({}, {}, std::vector{hiddenFade});
    EXPECT_EQ(t.enterMs(), 1000);
    EXPECT_FALSE(t.animated());
    const SlideTemplate both = t.copyWith({}, {}, std::vector{hiddenFade, keyed});
    // The keyed element's last key at 1500 outlasts the 1000 of the fade, and the longest decides.
    EXPECT_EQ(both.enterMs(), 1500);
    EXPECT_EQ(both.exitMs(), 400);
    EXPECT_TRUE(both.animated());
    EXPECT_TRUE(both.hasFields());
    EXPECT_TRUE(keyed.ticks());

    TemplateElement oneKey = element(ElementType::rect);
    // Looping needs at least two keys to be endless; one key is a still pose.
    oneKey.keysLoop = true;
    oneKey.keys = {MotionKey{100}};
    EXPECT_FALSE(oneKey.endless());
    oneKey.keys.push_back(MotionKey{200});
    EXPECT_TRUE(oneKey.endless());

    TemplateElement radial = element(ElementType::rect);
    radial.fill = 0xFF000000;
    EXPECT_FALSE(radial.hasGradient());
    // radial alone makes a gradient, with fill2 left unset.
    radial.radial = true;
    EXPECT_TRUE(radial.hasGradient());

    TemplateElement styled = element(ElementType::text);
    styled.split = 3;
    // copyWith keeps split at 3 although the edit assigns 9.
    EXPECT_EQ(styled.copyWith([](TemplateElement& e) { e.split = 9, e.type = ElementType::rect, e.size = 10; }).split, 3);
    TemplateElement source = element(ElementType::text);
    source.font = QStringLiteral("Inter"), source.padding = 7, source.text = QStringLiteral("autre");
    const TemplateElement copied = styled.withTextStyleOf(source);
    EXPECT_EQ(copied.font, "Inter");
    EXPECT_EQ(copied.padding, 7);
    // Style is copied but not content: the text stays that of the receiver, which was empty.
    EXPECT_TRUE(copied.text.isEmpty());
}

TEST(TemplateModel, MainLayerAgendaKindBindingAndLabel)
{
    auto text = [](const char* t) {
        TemplateElement e = element(ElementType::text);
        e.text = QString::fromUtf8(t);
        return e;
    };
    // A bare {texte} takes its layer from the category, or citations without one. The field must
    // be the whole text apart from outer spaces, so the Bonjour line has no layer.
    EXPECT_EQ(text("{texte}").mainLayer(std::nullopt), "citations");
    EXPECT_EQ(text("{texte}").mainLayer(QStringLiteral("bible")), "bible");
    EXPECT_EQ(text("  {cantique.texte} ").mainLayer(std::nullopt), "cantiques");
    EXPECT_EQ(text("{sermons.texte}").mainLayer(std::nullopt), "citations");
    EXPECT_EQ(text("{agendas.tous.texte}").mainLayer(std::nullopt), "agenda");
    EXPECT_FALSE(text("{agendas.tous.texte}").agendaKind());
    EXPECT_EQ(text("{agendas.chorale.texte}").agendaKind(), "chorale");
    EXPECT_FALSE(text("Bonjour {texte}").mainLayer(std::nullopt));
    EXPECT_FALSE(element(ElementType::rect).mainLayer(std::nullopt));

    EXPECT_EQ(bindingOf(element(ElementType::video)), ElementBinding::shape);
    EXPECT_EQ(bindingOf(element(ElementType::spectrum)), ElementBinding::audio);
    EXPECT_EQ(bindingOf(text(" {bible.reference} ")), ElementBinding::linked);
    EXPECT_EQ(bindingOf(text("Bienvenue")), ElementBinding::freeText);

    EXPECT_EQ(text("Ligne un\nligne deux").label(), "Ligne un ligne deux");
    // Empty text falls back to a name for the type, while a line break in a label turns into a
    // space.
    EXPECT_EQ(text("").label(), "Texte");
    EXPECT_EQ(element(ElementType::star).label(), "Étoile");
}

TEST(TextCaseApply, TitleCase)
{
    // A word starts after a space, an apostrophe, a hyphen or an opening bracket; the second
    // example adds the guillemet and the curly apostrophe.
    EXPECT_EQ(apply(TextCase::title, QStringLiteral("l'évangile selon jean-marc (extrait)")),
        QStringLiteral("L'Évangile Selon Jean-Marc (Extrait)"));
    EXPECT_EQ(apply(TextCase::title, QStringLiteral("«paix» sur toi’ami")), QStringLiteral("«Paix» Sur Toi’Ami"));
    EXPECT_EQ(apply(TextCase::upper, QStringLiteral("été")), QStringLiteral("ÉTÉ"));
}

} // namespace
