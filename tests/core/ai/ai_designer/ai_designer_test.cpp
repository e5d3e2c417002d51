// The AI designer: the tolerant reader of answers on a corpus of what models write (wrappers, prose, fences,
// broken numbers and colours) and under random mutation; modifying a template without losing what the model never
// saw; the correction round; the prompts; and a design through a stand-in command-line assistant.
#include "core/services/ai/ai_designer.h"

#include "core/json/json.h"
#include "core/models/templates/effect_kinds.h"

#include "tests/support/ai_test_server.h"
#include "tests/support/fuzz.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

const Json titleElement = Json{{"id", "e1"}, {"type", "text"}, {"rect", {100, 200, 1720, 300}}, {"name", "titre"},
                               {"text", "{texte}"}};

QString answerWith(const Json& elements, Json extra = Json::object())
{
    Json root{{"name", "Essai"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        root[it.key()] = *it;
    root["elements"] = elements;
    return QString::fromUtf8(json::dump(root));
}

// The one element read from an answer holding `element` alone.
TemplateElement only(const Json& element, const AiRequest& request = {})
{
    const SlideTemplate slide = AiDesigner::parseTemplate(answerWith(Json::array({element})), request);
    EXPECT_EQ(slide.elements.size(), 1u);
    return slide.elements.empty() ? TemplateElement() : slide.elements[0];
}

Json with(Json element, const Json& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        element[it.key()] = *it;
    return element;
}

QString formatMessage(const QString& answer, const AiRequest& request = {})
{
    try {
        AiDesigner::parseTemplate(answer, request);
    } catch (const AiFormatError& e) {
        return e.message();
    }
    return u"<lu>"_s;
}

bool allFinite(const Json& value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured())
        return std::all_of(value.begin(), value.end(), [](const Json& item) { return allFinite(item); });
    return true;
}

TEST(AiDesignerParse, findsTheTemplateWhereverTheModelPutIt)
{
    const QString plain = answerWith(Json::array({titleElement}));
    QStringList wrappers{u"template"_s, u"modele"_s, u"model"_s, u"annonce"_s};
    std::sort(wrappers.begin(), wrappers.end());
    int orders = 0;
    do {
        QString wrapped = plain;
        for (const QString& key : wrappers)
            wrapped = u"{\"%1\": %2}"_s.arg(key, wrapped);
        EXPECT_EQ(AiDesigner::parseTemplate(wrapped, {}).name, u"Essai"_s) << wrapped.toStdString();
        ++orders;
    } while (std::next_permutation(wrappers.begin(), wrappers.end()));
    EXPECT_EQ(orders, 24);

    // Only the span from the first "{" to the last "}" is read: a brace in the prose after it spoils the answer.
    const QString prose = u"Voici votre modèle :\n```json\n"_s + plain + u"\n```\nBonne célébration {sic} !"_s;
    EXPECT_TRUE(formatMessage(prose).startsWith(u"JSON mal formé ("_s));
    EXPECT_EQ(AiDesigner::parseTemplate(u"Voici :\n```json\n"_s + plain + u"\n```\nVoilà."_s, {}).name, u"Essai"_s);

    // A top-level "elements" wins over a "template" beside it.
    const QString both = answerWith(Json::array({titleElement}),
                                    Json{{"template", {{"name", "Intérieur"}, {"elements", Json::array({titleElement})}}}});
    EXPECT_EQ(AiDesigner::parseTemplate(both, {}).name, u"Essai"_s);

    struct Case {
        const char* what;
        QString answer;
        QString message;
    };
    QString tenThousand;
    {
        Json many = Json::array();
        for (int i = 0; i < 10'000; ++i)
            many.push_back(with(titleElement, {{"name", "t" + std::to_string(i)}}));
        tenThousand = answerWith(many);
    }
    const Case cases[] = {
        {"no brace", u"Je ne peux pas."_s, u"aucun objet JSON trouvé"_s},
        {"reversed braces", u"} rien {"_s, u"aucun objet JSON trouvé"_s},
        {"broken JSON", u"{\"elements\": [}"_s, u"JSON mal formé ("_s},
        {"zero elements", answerWith(Json::array()), u"« elements » est vide ou absent"_s},
        {"elements not a list", u"{\"elements\": {}}"_s, u"« elements » est vide ou absent"_s},
        {"only images, videos and unknown kinds",
         answerWith(Json::array({with(titleElement, {{"type", "image"}, {"imagePath", "/etc/passwd"}}),
                                 with(titleElement, {{"type", "video"}}), with(titleElement, {{"type", "hologramme"}}),
                                 Json(3), Json("texte")})),
         u"aucun élément utilisable"_s},
        {"a rect of three", answerWith(Json::array({with(titleElement, {{"rect", {1, 2, 3}}})})),
         u"l'élément « titre » n'a pas de rect"_s},
        {"a rect of five", answerWith(Json::array({with(titleElement, {{"rect", {1, 2, 3, 4, 5}}, {"name", ""}})})),
         u"l'élément « e1 » n'a pas de rect"_s},
        {"no rect", answerWith(Json::array({Json{{"type", "star"}}})), u"l'élément « star » n'a pas de rect"_s},
        {"a name that is not a text", answerWith(Json::array({titleElement}), Json{{"name", 5}}),
         u"« name » doit être un texte"_s},
        {"background not a boolean", answerWith(Json::array({titleElement}), Json{{"background", "oui"}}),
         u"« background » doit être true ou false"_s},
        {"a category that is not a text", answerWith(Json::array({titleElement}), Json{{"category", 3}}),
         u"« category » doit être un nom de catégorie"_s},
        {"an element the reader refuses", answerWith(Json::array({with(titleElement, {{"bold", "oui"}})})),
         u"élément « titre » illisible ("_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(formatMessage(c.answer).startsWith(c.message)) << formatMessage(c.answer).toStdString();
    }
    EXPECT_EQ(AiDesigner::parseTemplate(tenThousand, {}).elements.size(), 60u);
}

TEST(AiDesignerParse, clampsAndRepairsWhatAnElementHolds)
{
    // Numbers written as texts that would read as infinite or not a number never reach the template; a literal
    // beyond a double is malformed JSON, worth the correction round.
    const QString wildNumbers = uR"({"elements": [{"type": "polygon", "rect": ["1e999", "inf", "NaN", "-infinity"],
        "sides": "1e999", "opacity": "NaN", "enter": {"kind": "fade", "durationMs": "1e999", "delayMs": "NaN",
        "amount": "inf"}, "loop": {"kind": "spin", "amount": "-1e999"}}]})"_s;
    const TemplateElement wild = AiDesigner::parseTemplate(wildNumbers, {}).elements.at(0);
    EXPECT_TRUE(allFinite(wild.toJson())) << json::dump(wild.toJson()).toStdString();
    EXPECT_EQ(wild.rect, QRectF(0, 0, 1, 1));
    EXPECT_EQ(wild.sides, 5);
    EXPECT_EQ(wild.opacity, 1);
    EXPECT_EQ(wild.enter.durationMs, 700);
    EXPECT_EQ(wild.enter.delayMs, 0);
    EXPECT_EQ(wild.enter.amount, 1);
    EXPECT_EQ(wild.loop.amount, 1);
    EXPECT_TRUE(formatMessage(u"{\"elements\": [{\"type\": \"rect\", \"rect\": [1e999, 0, 1, 1]}]}"_s)
                    .startsWith(u"JSON mal formé ("_s));

    struct Case {
        const char* what;
        Json changes;
        std::function<bool(const TemplateElement&)> holds;
    };
    const Case cases[] = {
        {"rect read from texts and clamped", {{"rect", {"100", "abc", 50, 5000}}},
         [](const TemplateElement& e) { return e.rect == QRectF(100, 0, 50, 2160); }},
        {"rect of huge values", {{"rect", {-1e300, 1e300, 1e300, -5}}},
         [](const TemplateElement& e) { return e.rect == QRectF(-1920, 2160, 3840, 1); }},
        {"a line keeps a zero height", {{"type", "line"}, {"rect", {0, 500, 1920, -4}}},
         [](const TemplateElement& e) { return e.rect.height() == 0; }},
        {"a shape of height 0 gets 1", {{"type", "rect"}, {"rect", {0, 0, 10, 0}}},
         [](const TemplateElement& e) { return e.rect.height() == 1; }},
        {"opacity as a text is removed", {{"opacity", "0.5"}}, [](const TemplateElement& e) { return e.opacity == 1; }},
        {"opacity 3 becomes 1", {{"opacity", 3}}, [](const TemplateElement& e) { return e.opacity == 1; }},
        {"glass keeps the editor's range", {{"glass", 12}}, [](const TemplateElement& e) { return e.glass == 12; }},
        {"glass beyond 60", {{"glass", 500}}, [](const TemplateElement& e) { return e.glass == 60; }},
        {"sides 40", {{"type", "star"}, {"sides", 40}}, [](const TemplateElement& e) { return e.sides == 24; }},
        {"sides 2.7", {{"type", "star"}, {"sides", 2.7}}, [](const TemplateElement& e) { return e.sides == 3; }},
        {"sides 1e300", {{"type", "star"}, {"sides", 1e300}}, [](const TemplateElement& e) { return e.sides == 24; }},
        {"sides as a text", {{"type", "star"}, {"sides", "six"}}, [](const TemplateElement& e) { return e.sides == 5; }},
        {"three-digit fill", {{"fill", "#abc"}}, [](const TemplateElement& e) { return e.fill == 0xFFAABBCC; }},
        {"a colour word is removed", {{"fill", "rouge"}, {"color", "doré"}},
         [](const TemplateElement& e) { return e.fill == 0 && e.color == 0xFFFFFFFF; }},
        {"entry with a text duration", {{"enter", {{"kind", "fade"}, {"durationMs", "1200"}}}},
         [](const TemplateElement& e) {
             return e.enter.kind == MotionKind::fade && e.enter.durationMs == 1200 && e.enter.delayMs == 0
                    && e.enter.amount == 1;
         }},
        {"entry too short", {{"enter", {{"kind", "pop"}, {"durationMs", 20}}}},
         [](const TemplateElement& e) { return e.enter.durationMs == 50; }},
        {"exit that is not an object", {{"exit", "fondu"}},
         [](const TemplateElement& e) { return e.exit.kind == MotionKind::none; }},
        {"loop with a kind only", {{"loop", {{"kind", "pulse"}}}},
         [](const TemplateElement& e) {
             return e.loop.kind == LoopKind::pulse && e.loop.periodMs == 3000 && e.loop.amount == 1
                    && e.loop.delayMs == 0;
         }},
        {"unknown icon", {{"type", "icon"}, {"icon", "licorne"}},
         [](const TemplateElement& e) { return e.icon == u"star_1"_s; }},
        {"known icon", {{"type", "icon"}, {"icon", "book_1"}}, [](const TemplateElement& e) { return e.icon == u"book_1"_s; }},
        {"unknown effect", {{"type", "effect"}, {"effect", "feu"}},
         [](const TemplateElement& e) { return e.effect == u"liquide"_s; }},
        {"unknown spectrum style and palette", {{"type", "spectrum"}, {"spectrumStyle", "laser"}, {"palette", 4}},
         [](const TemplateElement& e) { return e.spectrumStyle == u"barres"_s && e.palette == u"or"_s; }},
        {"a text that is a number", {{"text", 42}}, [](const TemplateElement& e) { return e.text == u"42"_s; }},
        {"a blank font", {{"font", "  "}}, [](const TemplateElement& e) { return e.font == u"Literata"_s; }},
        {"what a designed element never has",
         {{"imagePath", "/home/u/x.png"}, {"locked", true}, {"hidden", true}, {"keys", {{{"atMs", 0}}}}},
         [](const TemplateElement& e) { return e.imagePath.isEmpty() && !e.locked && !e.hidden && e.keys.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemplateElement e = only(with(titleElement, c.changes));
        EXPECT_TRUE(c.holds(e)) << json::dump(e.toJson()).toStdString();
        EXPECT_NE(e.id, u"e1"_s);
    }
}

TEST(AiDesignerParse, readsColoursInEveryFormModelsWrite)
{
    struct Case {
        Json value;
        std::optional<json::Argb> colour;
    };
    const Case cases[] = {
        {"#FF102030", 0xFF102030},  {"  #80102030 ", 0x80102030}, {"0x80102030", 0x80102030},
        {"102030", 0xFF102030},     {"#abc", 0xFFAABBCC},         {"ABC", 0xFFAABBCC},
        {"#", std::nullopt},        {"0x", std::nullopt},         {"#abcd", std::nullopt},
        {"#abcde", std::nullopt},   {"#1234567", std::nullopt},   {"#123456789", std::nullopt},
        {"#12 3456", std::nullopt}, {"#GG0000", std::nullopt},    {"#+12345", std::nullopt},
        {"0x#123456", std::nullopt}, {"", std::nullopt},          {4278190335u, 0xFF0000FF},
        {-1, 0xFFFFFFFF},           {1e300, std::nullopt},        {12.9, 12},
        {true, std::nullopt},       {Json::array({255, 0, 0}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(json::dump(c.value).toStdString());
        if (c.value == Json(1e300))
            EXPECT_TRUE(AiDesigner::parseColor(c.value).has_value()); // some 32 bits, and no undefined conversion
        else
            EXPECT_EQ(AiDesigner::parseColor(c.value), c.colour);
    }
}

TEST(AiDesignerParse, decidesTheTemplateFieldsFromTheRequestFirst)
{
    const QString answer = answerWith(Json::array({titleElement}),
                                      Json{{"name", "  "}, {"alwaysVisible", false}, {"category", "cantiques"},
                                           {"background", false}});
    AiRequest announcement;
    announcement.announcement = true;
    const SlideTemplate a = AiDesigner::parseTemplate(answer, announcement);
    EXPECT_EQ(a.name, u"Annonce IA"_s);
    EXPECT_TRUE(a.alwaysVisible);
    EXPECT_FALSE(a.category);
    EXPECT_FALSE(a.background);

    AiRequest bible;
    bible.category = ProjectionLayer::bible;
    const SlideTemplate b = AiDesigner::parseTemplate(answer, bible);
    EXPECT_EQ(b.category, u"bible"_s);
    EXPECT_EQ(b.name, u"Modèle IA"_s);

    const SlideTemplate free = AiDesigner::parseTemplate(answer, {});
    EXPECT_EQ(free.category, u"cantiques"_s);
    EXPECT_EQ(AiDesigner::parseTemplate(answerWith(Json::array({titleElement}), Json{{"category", "lune"}}), {}).category,
              std::nullopt);

    SlideTemplate base;
    base.id = u"base0001"_s;
    base.name = u"Mon modèle"_s;
    base.category = u"citations"_s;
    base.folder = u"Dimanche"_s;
    base.alwaysVisible = true;
    AiRequest modify;
    modify.base = base;
    const SlideTemplate m = AiDesigner::parseTemplate(answer, modify);
    EXPECT_EQ(m.id, u"base0001"_s);
    EXPECT_EQ(m.name, u"Mon modèle"_s);
    EXPECT_EQ(m.category, u"citations"_s);
    EXPECT_EQ(m.folder, u"Dimanche"_s);
    EXPECT_FALSE(m.alwaysVisible);

    // Two designs made at once still differ in every id.
    const SlideTemplate x = AiDesigner::parseTemplate(answer, {});
    const SlideTemplate y = AiDesigner::parseTemplate(answer, {});
    EXPECT_NE(x.id, y.id);
    EXPECT_NE(x.elements[0].id, y.elements[0].id);
    EXPECT_TRUE(x.id.startsWith(u"ia"_s));
}

TEST(AiDesignerParse, neverCrashesNorYieldsANonFiniteNumberUnderMutation)
{
    const Json elements = Json::array(
        {Json{{"id", "e1"}, {"type", "rect"}, {"rect", {0, 0, 1920, 1080}}, {"fill", "#FF1E2A44"}, {"fill2", "#FF000000"},
              {"gradientAngle", 90}, {"glass", 12}, {"enter", {{"kind", "fade"}, {"durationMs", 700}}}},
         Json{{"id", "e2"}, {"type", "text"}, {"rect", {120, 700, 1680, 260}}, {"text", "{texte}"}, {"size", 72},
              {"color", "#FFFFFFFF"}, {"lineHeight", 1.2}, {"loop", {{"kind", "float"}, {"periodMs", 4000}}}},
         Json{{"id", "e3"}, {"type", "star"}, {"rect", {80, 80, 120, 120}}, {"sides", 6}, {"rotation", 15}},
         Json{{"id", "e4"}, {"type", "icon"}, {"rect", {1700, 80, 120, 120}}, {"icon", "book_1"}},
         Json{{"id", "e5"}, {"type", "effect"}, {"rect", {0, 0, 1920, 1080}}, {"effect", "etoiles"}, {"speed", 1.5}}});
    const QByteArray valid = json::dump(Json{{"name", "Verset"}, {"background", true}, {"elements", elements}});
    std::mt19937 random(138);
    int read = 0;
    for (int round = 0; round < 20'000; ++round) {
        const QByteArray bytes = test::mutated(valid, random);
        try {
            const SlideTemplate slide = AiDesigner::parseTemplate(QString::fromUtf8(bytes), {});
            ++read;
            ASSERT_FALSE(slide.elements.empty());
            for (const TemplateElement& e : slide.elements) {
                ASSERT_TRUE(std::isfinite(e.rect.x()) && std::isfinite(e.rect.y()) && std::isfinite(e.rect.width())
                            && std::isfinite(e.rect.height()))
                    << bytes.toStdString();
                ASSERT_TRUE(allFinite(e.toJson())) << bytes.toStdString();
            }
        } catch (const AiFormatError&) {
        }
    }
    EXPECT_GT(read, 1000); // the mutations still leave many readable answers
}

// A designer over the loopback server, with API-key access to both providers.
struct OverServer {
    test::AiTestServer server;
    AiSettings settings = AiSettings().copyWith(std::nullopt, std::nullopt,
                                                {{{AiProvider::claude, u"sk-ant-SECRET"_s}, {AiProvider::openai, u"sk-oa-SECRET"_s}}});
    AiDesigner designer() const
    {
        AiEndpoints endpoints{server.base(), server.base()};
        return AiDesigner(settings, webTransport(), {}, endpoints);
    }
};

QString failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AiException& e) {
        return e.message();
    } catch (const SorelError& e) {
        return u"autre : "_s + e.message();
    }
    return u"<aucune erreur>"_s;
}

TEST(AiDesignerDesign, modifyingKeepsWhatTheModelNeverSawOrCannotWrite)
{
    const auto element = [](const char* id, ElementType type, const char* path = "") {
        TemplateElement e(QString::fromLatin1(id), type, QRectF(10, 10, 300, 200));
        e.imagePath = QString::fromUtf8(path);
        return e;
    };
    SlideTemplate base;
    base.id = u"base0138"_s;
    base.name = u"Accueil"_s;
    base.folder = u"Fêtes"_s;
    base.elements = {element("img1", ElementType::image, "/home/marie/Images/eglise.jpg"),
                     element("img2", ElementType::image, "/home/marie/Images/croix.png"),
                     element("vid1", ElementType::video, "/home/marie/Vidéos/fond.mp4"), element("txt1", ElementType::text),
                     element("lock", ElementType::rect), element("hide", ElementType::ellipse)};
    base.elements[3].text = u"Bienvenue"_s;
    base.elements[3].keys = {MotionKey{0, 0, 0, 1, 0, 1, MotionEase::linear}, MotionKey{900, 40, 0, 1.2, 0, 1, MotionEase::easeOut}};
    base.elements[4].locked = true;
    base.elements[5].hidden = true;

    OverServer over;
    const Json answer{{"name", "Accueil doré"},
                      {"elements",
                       {Json{{"id", "img1"}, {"type", "image"}, {"rect", {0, 0, 1920, 1080}}, {"imagePath", "/etc/passwd"}},
                        Json{{"id", "img2"}, {"type", "image"}, {"rect", {0, 0, 400, 400}}},
                        Json{{"id", "vid1"}, {"type", "video"}, {"rect", {0, 0, 960, 540}}},
                        Json{{"id", "txt1"}, {"type", "text"}, {"rect", {100, 400, 1720, 200}}, {"text", "Bienvenue"},
                             {"color", "#FFD4AF37"}, {"keys", Json::array()}},
                        Json{{"id", "lock"}, {"type", "rect"}, {"rect", {0, 900, 1920, 180}}, {"locked", false}},
                        Json{{"id", "hide"}, {"type", "ellipse"}, {"rect", {0, 0, 50, 50}}},
                        Json{{"id", "hide"}, {"type", "ellipse"}, {"rect", {60, 0, 50, 50}}},
                        Json{{"id", "nouveau"}, {"type", "image"}, {"rect", {0, 0, 50, 50}}, {"imagePath", "/etc/shadow"}},
                        Json{{"id", "txt1"}, {"type", "video"}, {"rect", {0, 0, 50, 50}}}}}};
    over.server.answer(test::AiScriptedAnswer::claudeText(QString::fromUtf8(json::dump(answer))));
    AiRequest request;
    request.prompt = u"  Mets le titre en doré  "_s;
    request.base = base;
    const SlideTemplate result = test::await(over.designer().design(request, AiProvider::claude));

    EXPECT_EQ(result.id, u"base0138"_s);
    EXPECT_EQ(result.folder, u"Fêtes"_s);
    EXPECT_EQ(result.name, u"Accueil doré"_s);
    ASSERT_EQ(result.elements.size(), 7u); // the made-up image and the text turned video are dropped
    const auto& e = result.elements;
    EXPECT_EQ(e[0].id, u"img1"_s);
    EXPECT_EQ(e[0].imagePath, u"/home/marie/Images/eglise.jpg"_s);
    EXPECT_EQ(e[0].rect, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(e[1].imagePath, u"/home/marie/Images/croix.png"_s);
    EXPECT_EQ(e[2].type, ElementType::video);
    EXPECT_EQ(e[2].imagePath, u"/home/marie/Vidéos/fond.mp4"_s);
    EXPECT_EQ(e[3].id, u"txt1"_s);
    EXPECT_EQ(e[3].color, 0xFFD4AF37);
    EXPECT_EQ(e[3].keys, base.elements[3].keys);
    EXPECT_TRUE(e[4].locked);
    EXPECT_EQ(e[5].id, u"hide"_s);
    EXPECT_TRUE(e[5].hidden);
    EXPECT_NE(e[6].id, u"hide"_s); // a base id given twice is kept once
    EXPECT_FALSE(e[6].hidden);

    ASSERT_EQ(over.server.requests().size(), 1u);
    const QByteArray sent = over.server.requests()[0].body;
    EXPECT_FALSE(sent.contains("imagePath"));
    EXPECT_FALSE(sent.contains("/home/marie"));
    const Json user = over.server.requests()[0].json()["messages"][0];
    EXPECT_TRUE(QString::fromStdString(user["content"]).endsWith(u"\n\nDemande : Mets le titre en doré"_s));
}

TEST(AiDesignerDesign, givesAnUnreadableAnswerOneCorrectionRound)
{
    struct Case {
        const char* what;
        std::vector<test::AiScriptedAnswer> answers;
        AiProvider provider;
        int requests;
        QString failure; // empty: a template comes back
    };
    const QString good = answerWith(Json::array({titleElement}));
    const QString wrongType = answerWith(Json::array({titleElement}), Json{{"background", "oui"}});
    const Case cases[] = {
        {"read at the second attempt",
         {test::AiScriptedAnswer::claudeText(u"Désolé, voici une idée."_s), test::AiScriptedAnswer::claudeText(good)},
         AiProvider::claude, 2, {}},
        {"a top-level field of the wrong type gets the round",
         {test::AiScriptedAnswer::openaiContent(wrongType), test::AiScriptedAnswer::openaiContent(good)},
         AiProvider::openai, 2, {}},
        {"unreadable twice",
         {test::AiScriptedAnswer::claudeText(u"rien"_s), test::AiScriptedAnswer::claudeText(u"{\"elements\": []}"_s)},
         AiProvider::claude, 2, u"La réponse n'est pas un modèle valide : « elements » est vide ou absent"_s},
        {"a refused key ends at once",
         {test::AiScriptedAnswer::json(401, Json::object())},
         AiProvider::claude, 1, u"Clé API refusée (401). Vérifiez-la dans Paramètres › Assistant IA."_s},
        {"an answer that is not JSON is not retried",
         {test::AiScriptedAnswer{200, "pas du json", {}, 0, 0, false, false}},
         AiProvider::openai, 1, u"autre : "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverServer over;
        for (const test::AiScriptedAnswer& a : c.answers)
            over.server.answer(a);
        AiRequest request;
        request.prompt = u"Verset"_s;
        const QString message = failure([&] { test::await(over.designer().design(request, c.provider)); });
        if (c.failure.isEmpty())
            EXPECT_EQ(message, u"<aucune erreur>"_s);
        else
            EXPECT_TRUE(message.startsWith(c.failure)) << message.toStdString();
        ASSERT_EQ(int(over.server.requests().size()), c.requests);
        if (c.requests == 2) {
            const Json second = over.server.requests()[1].json();
            const Json& messages = c.provider == AiProvider::claude ? second["messages"] : second["messages"];
            const std::size_t first = c.provider == AiProvider::claude ? 0 : 1; // after the system message
            ASSERT_EQ(messages.size(), first + 3);
            EXPECT_EQ(messages[first + 1]["role"], "assistant");
            const QString correction = QString::fromStdString(messages[first + 2]["content"]);
            EXPECT_TRUE(correction.startsWith(u"Ta réponse n'est pas utilisable : "_s)) << correction.toStdString();
            EXPECT_TRUE(correction.endsWith(u". Renvoie uniquement le JSON corrigé du modèle, sans texte autour."_s));
        }
        EXPECT_FALSE(message.contains(u"SECRET"_s));
    }

    OverServer keyless;
    keyless.settings = AiSettings().copyWith(std::nullopt, std::nullopt, std::nullopt, {{{AiProvider::openai, AiAccess::apiKey}}});
    const QString noKey = failure([&] { test::await(keyless.designer().design(AiRequest{u"x"_s}, AiProvider::openai)); });
    EXPECT_EQ(noKey, u"Aucune clé API pour ChatGPT (OpenAI). Ajoutez-la dans Paramètres › Assistant IA."_s);
    EXPECT_EQ(keyless.server.connections(), 0);
}

TEST(AiDesignerPrompt, isWrittenFromTheLiveTables)
{
    const QString prompt = AiDesigner(AiSettings(), webTransport(), {}).systemPrompt();
    const QString golden = QString::fromUtf8(test::readFile(QStringLiteral(SOREL_TEST_DATA "/system_prompt.txt")));
    if (prompt != golden) {
        QFile out(QDir::temp().filePath(u"system_prompt.actual.txt"_s));
        if (out.open(QIODevice::WriteOnly))
            out.write(prompt.toUtf8());
        ADD_FAILURE() << "the prompt differs from data/system_prompt.txt; written to " << out.fileName().toStdString();
    }
    EXPECT_TRUE(prompt.contains(u"glass 0…60 (8 à 20 pour du verre dépoli)"_s));
    EXPECT_TRUE(prompt.contains(u"\"font\": \"Literata\""_s));
    for (const EffectKind& kind : effectKinds())
        EXPECT_TRUE(prompt.contains(QString::fromLatin1(kind.key))) << kind.key;
    EXPECT_TRUE(prompt.endsWith(u"Pas plus de 25 éléments.\n"_s));

    // The example is the first design that can be shown: no file, at most 25 elements, a field in a text.
    const auto design = [](const char* name, ElementType type, const char* text, int count = 1) {
        SlideTemplate t;
        t.id = u"exemple"_s;
        t.name = QString::fromLatin1(name);
        for (int i = 0; i < count; ++i) {
            TemplateElement e(u"x%1"_s.arg(i), type, QRectF(0, 0, 10, 10));
            e.text = QString::fromUtf8(text);
            e.fill = 0x80FF0000;
            e.imagePath = u"/home/u/a.png"_s;
            t.elements.push_back(e);
        }
        return t;
    };
    std::vector<SlideTemplate> examples{design("avec image", ElementType::image, "{heure}"),
                                        design("sans champ", ElementType::text, "Bonjour"),
                                        design("trop grand", ElementType::text, "{heure}", 26),
                                        design("partageable", ElementType::text, "{annonces.message}")};
    const QString withExample = AiDesigner(AiSettings(), webTransport(), {}, {}, examples).systemPrompt();
    EXPECT_TRUE(withExample.startsWith(prompt.chopped(1)));
    const QString tail = withExample.mid(prompt.size() - 1);
    EXPECT_TRUE(tail.startsWith(u"\n\nExemple (annonce existante de l'application) :\n{\"id\":\"exemple\",\"name\":\"partageable\""_s))
        << tail.toStdString();
    EXPECT_TRUE(tail.contains(u"\"fill\":\"#80FF0000\""_s));
    EXPECT_FALSE(tail.contains(u"imagePath"_s));
    EXPECT_TRUE(tail.endsWith(u"}\n"_s));
}

TEST(AiDesignerPrompt, writesTheUserPromptForEachKindOfRequest)
{
    AiRequest announcement{u"  Bienvenue  "_s, true};
    EXPECT_EQ(AiDesigner::userPrompt(announcement),
              u"Crée une annonce animée (alwaysVisible : true, sans catégorie ; textes écrits directement, ou "
              "{annonces.message}, {annonces.compte}, {heure}, {date}).\n\nDemande : Bienvenue"_s);
    AiRequest free{u"Sobre"_s};
    EXPECT_EQ(AiDesigner::userPrompt(free), u"Crée un modèle valable pour toutes les catégories (zone principale : "
                                            "{texte}, titre : {titre}).\n\nDemande : Sobre"_s);
    AiRequest quotes{u"Sobre"_s, false, ProjectionLayer::citations};
    EXPECT_EQ(AiDesigner::userPrompt(quotes), u"Crée un modèle de la catégorie « citations » (Citations (sermons)), dont "
                                              "la zone principale reçoit le texte projeté.\n\nDemande : Sobre"_s);
    SlideTemplate base;
    base.id = u"b1"_s;
    TemplateElement e(u"e1"_s, ElementType::rect, QRectF(0, 0, 10, 10));
    e.fill = 0xFF1E2A44;
    e.imagePath = u"/home/u/a.png"_s;
    base.elements = {e};
    AiRequest modify{u"Plus clair"_s, false, ProjectionLayer::bible, base};
    const QString text = AiDesigner::userPrompt(modify);
    EXPECT_TRUE(text.startsWith(u"Modifie ce modèle existant (garde ce qui n'est pas concerné par la demande) :\n\n{\"id\":\"b1\""_s));
    EXPECT_TRUE(text.contains(u"\"fill\":\"#FF1E2A44\""_s));
    EXPECT_FALSE(text.contains(u"/home/u"_s));
    EXPECT_TRUE(text.endsWith(u"}\n\nDemande : Plus clair"_s));
}

TEST(AiDesignerDesign, asksTheSignedInAssistantWithAccountAccess)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(u"bin"_s);
    QDir(root.path()).mkpath(u"home"_s);
    const QByteArray path = qgetenv("PATH");
    const QByteArray home = qgetenv("HOME");
    qputenv("PATH", root.filePath(u"bin"_s).toUtf8());
    qputenv("HOME", root.filePath(u"home"_s).toUtf8());
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("HOME", home);
    });
    // The stand-in answers its first question with prose and its second with a template, and keeps each input.
    const auto result = [](const QString& text) {
        return json::dump(Json{{"type", "result"}, {"result", text.toStdString()}, {"is_error", false}});
    };
    test::writeFile(root.filePath(u"answer1"_s), result(u"Je propose un fond bleu."_s));
    test::writeFile(root.filePath(u"answer2"_s), result(answerWith(Json::array({titleElement}))));
    const QString script = uR"(#!/bin/sh
dir='%1'
n=$(/bin/cat "$dir/count" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "$dir/count"
/bin/cat > "$dir/input$n"
/bin/cat "$dir/answer$n"
)"_s.arg(root.path());
    const QString program = root.filePath(u"bin/claude"_s);
    test::writeFile(program, script.toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const AiSettings settings = AiSettings().copyWith(std::nullopt, std::nullopt, std::nullopt,
                                                      {{{AiProvider::claude, AiAccess::account}}});
    const AiDesigner designer(settings, webTransport(), AiDesigner::cliAskThrough(AiCli()));
    const SlideTemplate slide = test::await(designer.design(AiRequest{u"Accueil"_s, true}, AiProvider::claude));
    EXPECT_EQ(slide.name, u"Essai"_s);
    EXPECT_TRUE(slide.alwaysVisible);
    EXPECT_TRUE(test::readFile(root.filePath(u"input1"_s)).startsWith("Crée une annonce animée"));
    const QString second = QString::fromUtf8(test::readFile(root.filePath(u"input2"_s)));
    EXPECT_TRUE(second.startsWith(u"Demande :\nCrée une annonce animée"_s)) << second.toStdString();
    EXPECT_TRUE(second.contains(u"\n\n---\n\nTa réponse précédente :\nJe propose un fond bleu.\n\n---\n\nDemande :\nTa réponse "
                                "n'est pas utilisable : aucun objet JSON trouvé."_s))
        << second.toStdString();

    // A missing assistant says so in the assistants' own words.
    QFile::remove(program);
    const QString missing = failure([&] { test::await(designer.design(AiRequest{u"Accueil"_s}, AiProvider::claude)); });
    EXPECT_TRUE(missing.startsWith(u"Claude Code n'est pas installé"_s)) << missing.toStdString();
}

} // namespace
} // namespace sorel
