// The built-in announcement library: its order, ids, overlay flags, the studio's derived geometry and size
// thresholds, and that every design survives its JSON form unchanged.
#include "core/json/json.h"
#include "core/models/templates/announcement_presets.h"
#include "core/services/ai/ai_designer.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace sorel;
using sorel::detail::Studio;

namespace {

// The background defaults to true, so only overlays have to state it in the table below.
struct Entry {
    const char* name;
    const char* group;
    bool background = true;
};

// The library in order; `false` marks the overlays drawn over the projection's own background.
const Entry kLibrary[] = {
    {"Bienvenue — Aurore", "Accueil"},
    {"Bienvenue — Nuit bleue", "Accueil"},
    {"Bienvenue — Royal", "Accueil"},
    {"Le culte commence dans", "Accueil"},
    {"Compte à rebours — Nuit", "Accueil"},
    {"À la semaine prochaine", "Accueil"},
    {"Programme du culte", "Programme et infos"},
    {"Programme de la semaine", "Programme et infos"},
    {"Dîmes et offrandes", "Programme et infos"},
    {"Événements à venir", "Programme et infos"},
    {"Message défilant", "Programme et infos", false},
    {"Temps de prière", "Programme et infos"},
    {"Orateur — Nom et titre", "Tiers inférieurs", false},
    {"Orateur — Pastille", "Tiers inférieurs", false},
    {"Thème de la prédication", "Tiers inférieurs", false},
    {"Verset clé", "Tiers inférieurs", false},
    {"Louange — Chorale", "Tiers inférieurs", false},
    {"Rediffusion d'une prédication", "Rediffusion et réseaux"},
    {"En direct sur nos réseaux", "Rediffusion et réseaux"},
    {"Suivez-nous", "Rediffusion et réseaux"},
    {"Podcast — Écoutez la prédication", "Rediffusion et réseaux"},
    {"Bienvenue — Croix dans le ciel", "Accueil"},
    {"Bienvenue — Liquide", "Accueil"},
    {"Bienvenue — Typographie", "Accueil"},
    {"Bienvenue — Verre", "Accueil"},
    {"Bienvenue — Photo et couleur", "Accueil"},
    {"Compte à rebours — Liquide", "Comptes à rebours"},
    {"Compte à rebours — Au-dessus des nuages", "Comptes à rebours"},
    {"Compte à rebours — Minimal clair", "Comptes à rebours"},
    {"Compte à rebours — Ciel étoilé", "Comptes à rebours"},
    {"Compte à rebours — Coin (en ligne)", "Comptes à rebours", false},
    {"Programme de la semaine — Pastilles", "Programme et infos"},
    {"Cette semaine — Rubans", "Programme et infos"},
    {"Action de grâce — Moisson", "Action de grâce"},
    {"Thanks God — Liquide doré", "Action de grâce"},
    {"Action de grâce — Carte", "Action de grâce"},
    {"Action de grâce — Raisins", "Action de grâce"},
    {"Action de grâce — Bandeau (en ligne)", "Action de grâce", false},
    {"Pâques — Il est ressuscité", "Pâques"},
    {"Pâques — Lys", "Pâques"},
    {"Pâques — Aube liquide", "Pâques"},
    {"Pâques — Tulipes", "Pâques"},
    {"Pâques — Panneau droit (en ligne)", "Pâques", false},
    {"Noël — Nuit étoilée", "Noël"},
    {"Noël — Rouge et or", "Noël"},
    {"Noël — Carte de vœux", "Noël"},
    {"Noël — Bandeau (en ligne)", "Noël", false},
    {"Nouvel An — Feu d'artifice", "Nouvel An"},
    {"Nouvel An — Veillée (minuteur)", "Nouvel An"},
    {"Nouvel An — Typographie", "Nouvel An"},
    {"Pentecôte — Feu", "Pentecôte"},
    {"Pentecôte — Souffle", "Pentecôte"},
    {"Sainte-Cène — Raisins", "Sainte-Cène"},
    {"Sainte-Cène — Chapelle", "Sainte-Cène"},
    {"Sainte-Cène — Panneau gauche (en ligne)", "Sainte-Cène", false},
    {"Baptême — Eaux", "Baptême"},
    {"Baptême — Vagues", "Baptême"},
    {"Baptême — Nom du baptisé (en ligne)", "Baptême", false},
    {"Mariage — Cœur", "Mariage et famille"},
    {"Famille — Culte des familles", "Mariage et famille"},
    {"Mariage — Noms des mariés (en ligne)", "Mariage et famille", false},
    {"Jeunesse — Néon", "Jeunesse"},
    {"Jeunesse — Activités du mois", "Jeunesse"},
    {"Jeunesse — Typographie", "Jeunesse"},
    {"Étude biblique — Bible ouverte", "Étude biblique"},
    {"Bible Study — Lecture", "Étude biblique"},
    {"Étude biblique — Défi lecture", "Étude biblique"},
    {"Conférence biblique", "Conférences et séminaires"},
    {"Séminaire — Couples", "Conférences et séminaires"},
    {"Convention — Liquide", "Conférences et séminaires"},
    {"Culte spécial — Thème", "Culte spécial"},
    {"Culte dominical — Orateur", "Culte spécial"},
    {"Culte d'enseignement — Typographie", "Culte spécial"},
    {"Nuit de prière", "Prière et intercession"},
    {"Jeûne et prière", "Prière et intercession"},
    {"Sujet de prière (en ligne)", "Prière et intercession", false},
    {"Moyens de donner — Bandeau bas", "Offrandes et dons", false},
    {"Offrandes — Panneau droit (en ligne)", "Offrandes et dons", false},
    {"Offrandes — Carte", "Offrandes et dons"},
    {"Thank you for coming", "Merci et au revoir"},
    {"Bonne semaine — Couchant", "Merci et au revoir"},
    {"Merci — Typographie", "Merci et au revoir"},
    {"Verset du jour — Croix", "Verset du jour"},
    {"Verset du jour — Verre bleu", "Verset du jour"},
    {"Verset du jour — Papier", "Verset du jour"},
    {"Verset du jour — Panneau gauche (en ligne)", "Verset du jour", false},
    {"Verset du jour — Panneau droit (en ligne)", "Verset du jour", false},
    {"Bienvenue en ligne — Bandeau", "En ligne — Bandeaux et panneaux", false},
    {"Abonnez-vous — Bandeau", "En ligne — Bandeaux et panneaux", false},
    {"Infos défilantes — Bandeau", "En ligne — Bandeaux et panneaux", false},
    {"Annonce — Panneau gauche", "En ligne — Bandeaux et panneaux", false},
    {"Annonce — Panneau droit", "En ligne — Bandeaux et panneaux", false},
};

// Gives p0, p1, p2 and so on. The returned function keeps a reference to the caller's counter,
// which must live as long as the generator does.
IdGenerator counting(int& calls)
{
    return [&calls] { return QStringLiteral("p%1").arg(calls++); };
}

// The counter is static because the Studio keeps its generator after this function returns; a
// local one would be gone by then. Ids therefore run on from one studio to the next within the
// process.
Studio studio()
{
    static int calls = 0;
    return Studio(Kit(counting(calls)));
}

// Compares the whole text, case included, and returns the first match, or null if there is none.
// The pointer leads into t and is valid only while that template lives.
const TemplateElement* withText(const SlideTemplate& t, const QString& text)
{
    for (const TemplateElement& e : t.elements)
        if (e.text == text)
            return &e;
    return nullptr;
}

// The reference points into the vector passed in, so the vector must be kept by the caller. A
// missing name throws, which fails the test with that name instead of returning some other design.
const SlideTemplate& named(const std::vector<SlideTemplate>& all, const char* name)
{
    for (const SlideTemplate& t : all)
        if (t.name == QString::fromUtf8(name))
            return t;
    throw std::runtime_error(name);
}

TEST(AnnouncementPresets, LibraryOrderGroupsAndOverlays)
{
    const std::vector<SlideTemplate> all = announcementPresets();
    const std::vector<SlideTemplate> more = moreAnnouncementPresets();
    // The sizes are checked first and fatally because the loop indexes kLibrary and the second
    // list by position. 21 designs of the first part and 71 of the second make 92.
    ASSERT_EQ(std::size(kLibrary), 92u);
    ASSERT_EQ(all.size(), 92u);
    ASSERT_EQ(more.size(), 71u);
    QStringList groupsSeen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const SlideTemplate& t = all[i];
        EXPECT_EQ(t.name, QString::fromUtf8(kLibrary[i].name)) << i + 1;
        EXPECT_EQ(t.folder, QString::fromUtf8(kLibrary[i].group)) << i + 1;
        EXPECT_EQ(t.background, kLibrary[i].background) << t.name.toStdString();
        EXPECT_TRUE(t.alwaysVisible);
        EXPECT_FALSE(t.category);
        EXPECT_FALSE(t.elements.empty());
        // The first 21 entries belong to the first part, so entry 21 of the whole is entry 0 of
        // the second. Groups are recorded only from here on, which lets "Accueil" come back once
        // after its run in the first part.
        if (i >= 21) {
            EXPECT_EQ(more[i - 21].name, t.name);
            // The second half keeps each group in one run.
            if (groupsSeen.isEmpty() || groupsSeen.back() != t.folder) {
                // Reached only when the group changes. If the new one was already seen, its run
                // had been interrupted.
                EXPECT_FALSE(groupsSeen.contains(t.folder)) << t.folder.toStdString();
                groupsSeen << t.folder;
            }
        }
    }
}

TEST(AnnouncementPresets, OneIdCallPerTemplateAndElement)
{
    int calls = 0;
    const std::vector<SlideTemplate> all = announcementPresets(counting(calls));
    QSet<QString> ids;
    int expected = 0;
    for (const SlideTemplate& t : all) {
        ids.insert(t.id);
        // One id for the template itself and one for each of its elements.
        expected += 1 + int(t.elements.size());
        for (const TemplateElement& e : t.elements)
            ids.insert(e.id);
    }
    // The two checks catch different mistakes: an id asked for and thrown away raises the number
    // of calls, and an id used twice lowers the number of distinct ones.
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(ids.size(), expected);

    // The designer builds the library with a constant id.
    for (const SlideTemplate& t : announcementPresets([] { return QStringLiteral("exemple"); })) {
        EXPECT_EQ(t.id, "exemple");
        for (const TemplateElement& e : t.elements)
            ASSERT_EQ(e.id, "exemple");
    }
    // Without a function the ids are fresh short ids.
    const std::vector<SlideTemplate> fresh = announcementPresets();
    EXPECT_EQ(fresh.front().id.size(), 8);
    // A second build draws new ids, so two copies of the same design do not collide.
    EXPECT_NE(fresh.front().id, announcementPresets().front().id);
}

TEST(AnnouncementPresets, TextsHoldNoPlaceholderAndRoundTripThroughJson)
{
    for (const SlideTemplate& t : announcementPresets()) {
        for (const TemplateElement& e : t.elements)
            EXPECT_FALSE(e.text.contains(QLatin1Char('{'))) << t.name.toStdString() << ": " << e.text.toStdString();
        // Writes, reads and writes again, then compares the two texts. A field left out of the
        // first text must come back as the default that is again left out of the second.
        const QByteArray first = json::dump(t.toJson());
        const SlideTemplate back = SlideTemplate::fromJson(json::parse(first));
        // Fields the format leaves out (a plain text's timer, an absent shadow's blur) are not compared; the
        // text compares number forms too, so an integer read back as a real would change it.
        EXPECT_EQ(json::dump(back.toJson()), first) << t.name.toStdString();
    }
}

TEST(AnnouncementPresets, DrawnDesignsKeepTheirNumbersCaseAndMotions)
{
    const std::vector<SlideTemplate> all = announcementPresets();
    const SlideTemplate& programme = named(all, "Programme du culte");
    // Row i sits at 215 + 112 * i, enters 120 ms after the row above and leaves 40 ms after it.
    // The last one, 06, is at 775 with delays of 900 and 200.
    for (int i = 0; i < 6; ++i) {
        const TemplateElement* number = withText(programme, QStringLiteral("0%1").arg(i + 1));
        ASSERT_NE(number, nullptr) << i;
        EXPECT_EQ(number->rect, rr(960, 215 + 112 * i, 90, 70));
        EXPECT_EQ(number->enter.delayMs, 300 + 120 * i);
        EXPECT_EQ(number->exit.delayMs, 40 * i);
    }
    // The programme stops at six rows.
    EXPECT_EQ(withText(programme, "07"), nullptr);

    // The capitals are in the stored text itself and are not a matter of display, so a search for
    // the mixed-case spelling finds nothing.
    const SlideTemplate& tithes = named(all, "Dîmes et offrandes");
    EXPECT_NE(withText(tithes, "RÉFÉRENCE"), nullptr);
    EXPECT_NE(withText(tithes, "MOBILE MONEY"), nullptr);
    EXPECT_EQ(withText(tithes, "Référence"), nullptr);

    const SlideTemplate& countdown = named(all, "Le culte commence dans");
    // Found by its place, third from the end; an element added behind it in the design moves this
    // index.
    const TemplateElement& timer = countdown.elements[countdown.elements.size() - 3];
    EXPECT_EQ(timer.textFn, TextFn::countdown);
    EXPECT_EQ(timer.countdownTo, "10:00");
    EXPECT_TRUE(timer.timer);
    EXPECT_EQ(timer.name, "Minuteur");

    // Element 1 is the scrolling text and element 3 the icon, again by position, so the drawing
    // order is part of what is checked.
    const SlideTemplate& band = named(all, "Message défilant");
    EXPECT_TRUE(band.elements[1].scroll);
    EXPECT_EQ(band.elements[1].scrollSpeed, 170);
    EXPECT_EQ(band.elements[3].icon, "bold:notification");

    // A "background off" design draws no full-screen backdrop of its own.
    for (const SlideTemplate& t : all)
        if (!t.background)
            for (const TemplateElement& e : t.elements)
                EXPECT_NE(e.name, "Fond") << t.name.toStdString();
}

// The designer shows the model one shareable design (no picture or video, few elements, a field in a text): the
// library's texts are plain, without fields, so none is shown and the prompt stays as without them.
TEST(AnnouncementPresets, TheDesignersExampleFilterSelectsNone)
{
    // The two designers differ only in the library they receive. Equal prompts therefore mean that
    // none of its designs was shown.
    const AiDesigner without({}, {}, {});
    const AiDesigner withLibrary({}, {}, {}, {}, announcementPresets([] { return QStringLiteral("exemple"); }));
    EXPECT_EQ(withLibrary.systemPrompt(), without.systemPrompt());
}

TEST(AnnouncementStudio, KickerAndDetailsAreCentred)
{
    const Studio s = studio();
    // 8 characters give a width of 21 * 8 + 80 = 248, and the left edge is 960 - 248 / 2 = 836.
    // The radius of 29 is half the height of 58, which makes the ends round.
    const std::vector<TemplateElement> kicker = s.kicker("AU CULTE", 0xFFFF4F9A, 640);
    ASSERT_EQ(kicker.size(), 1u);
    EXPECT_EQ(kicker[0].rect, rr(836, 640, 248, 58));
    EXPECT_EQ(kicker[0].radius, 29);
    EXPECT_EQ(kicker[0].enter, mIn(MotionKind::zoomIn, 700, {.amount = 1, .delay = 200, .ease = MotionEase::back}));
    // Width counts UTF-16 units: "PÂQUES" is six wide whatever its UTF-8 length.
    EXPECT_EQ(s.kicker("PÂQUES", 0xFFFFFFFF, 0)[0].rect.width(), 21 * 6 + 80);

    // A detail takes 470 of width and gives two elements, the second 60 to the right of the first.
    // A single one starts at 960 - 235 = 725, and its first element is 20 further in, at 745.
    const std::vector<TemplateElement> one = s.details({{"clock", "09:00"}}, 0xFFFFB648);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].rect.left(), 745);
    EXPECT_EQ(one[1].rect.left(), 805);
    // Three details are 1410 wide and start at 960 - 705 = 255. With two elements per detail,
    // three[4] is the first element of the third one, at 255 + 940 + 20 = 1215.
    const std::vector<TemplateElement> three = s.details({{"calendar", "a"}, {"clock", "b"}, {"location", "c"}}, 0);
    ASSERT_EQ(three.size(), 6u);
    EXPECT_EQ(three[0].rect.left(), 960 - 705 + 20);
    // The row runs from the first detail's left edge to 470 past the last one's, around the middle of the canvas.
    EXPECT_EQ((three[0].rect.left() - 20 + three[4].rect.left() - 20 + 470) / 2, 960);
    EXPECT_EQ(three[4].enter.delayMs, 1800);
    // No details must give no elements, not an empty row.
    EXPECT_TRUE(s.details({}, 0).empty());

    // The thin line over the details is drawn only when there are details.
    const auto lines = [](const SlideTemplate& t) {
        return std::count_if(t.elements.begin(), t.elements.end(),
            [](const TemplateElement& e) { return e.type == ElementType::line; });
    };
    EXPECT_EQ(lines(s.heroPhoto("G", "N", 0xFFFFB648, {}, "K", "ble", "s", "sub", "T")), 0);
    EXPECT_EQ(lines(s.heroPhoto("G", "N", 0xFFFFB648, {{"clock", "1"}}, "K", "ble", "s", "sub", "T")), 1);
}

TEST(AnnouncementStudio, ProgramPillsPitchFollowsTheRowCount)
{
    const Studio s = studio();
    struct Case {
        int rows;
        std::vector<double> tops;
        double height;
        double badge;
    };
    // The pitch is 150 for four rows and 128 for five, and a pill is 22 lower than its pitch. The
    // badge is 24 smaller than the pill, which leaves 12 on either side: 128 - 24 = 104 and 106 -
    // 24 = 82.
    const Case cases[] = {
        {4, {250, 400, 550, 700}, 128, 104},
        {5, {230, 358, 486, 614, 742}, 106, 82},
    };
    for (const Case& c : cases) {
        std::vector<detail::ProgramRow> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back({"MAR", QString::number(i + 4), QStringLiteral("Titre %1").arg(i), "18:00"});
        for (bool ribbons : {false, true}) {
            const SlideTemplate t = s.programPills("G", "N", 0xFF2EC5FF, 0xFF041C3F, 0xFF0A4D8C, rows, "T", ribbons);
            std::vector<double> tops;
            for (const TemplateElement& e : t.elements) {
                // The pills are recognised by their left edge of 800; other rectangles in the
                // design start elsewhere and are passed over.
                if (e.type == ElementType::rect && e.rect.left() == 800) {
                    tops.push_back(e.rect.top());
                    EXPECT_EQ(e.rect.height(), c.height);
                    EXPECT_EQ(e.radius, c.height / 2);
                }
            }
            // Comparing whole lists checks the number of pills and their order as well as their
            // places.
            EXPECT_EQ(tops, c.tops) << c.rows;
            // The day number is i + 4, so MAR 5 is the second row. With five rows its badge is at
            // 358 + 12 = 370.
            const TemplateElement* badge = withText(t, QStringLiteral("MAR\n5"));
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->rect, rr(812, c.tops[1] + 12, c.badge, c.badge));
            const TemplateElement* title = withText(t, "Titre 0");
            ASSERT_NE(title, nullptr);
            // The title starts 22 past a square as wide as the pill is high: 812 + 128 + 22 = 962
            // for four rows, 940 for five.
            EXPECT_EQ(title->rect.left(), 812 + c.height + 22);
            // The ribbons variant puts an effect at the bottom of the stack where the other one
            // has its plain backdrop.
            EXPECT_EQ(t.elements.front().name, ribbons ? "Effet" : "Fond");
        }
    }
}

TEST(AnnouncementStudio, SizeThresholdsCountUtf16Units)
{
    const Studio s = studio();
    // Gives -1 when the text is not found. No expected size is negative, so a missing title fails
    // the comparison without a null pointer being read.
    const auto sizeOf = [](const SlideTemplate& t, const QString& text) {
        const TemplateElement* e = withText(t, text);
        return e ? e->size : -1.0;
    };
    const auto hero = [&](const QString& title) {
        return sizeOf(s.heroPhoto("G", "N", 0xFFFFB648, {}, "K", "ble", "s", "sub", title), title);
    };
    const auto poster = [&](const QString& title) {
        return sizeOf(s.liquidPoster("G", "N", 0xFF000000, 0xFF111111, 0xFF222222, "O", "s", "l", title), title);
    };
    const auto card = [&](const QString& title) {
        return sizeOf(s.glassCard("G", "N", 0xFFFFB648, {}, "B", "top", "body", title), title);
    };
    // The word is also drawn as an outline named "Contour", whose size is not the one under test;
    // the loop passes over it.
    const auto typo = [&](const QString& word) {
        const SlideTemplate t = s.typo("G", "N", 0xFFFF4F9A, 0xFFFFB648, 0xFF14051F, "K", word);
        for (const TemplateElement& e : t.elements)
            if (e.text == word && e.name != "Contour")
                return e.size;
        return -1.0;
    };
    // The timer is looked up by its function and not by its text, because the duration handed in
    // need not be the text that the element stores.
    const auto countdown = [&](const QString& duration) {
        const SlideTemplate t = s.cdLiquid("G", "N", 0xFF16063A, 0xFFB4207A, 0xFFFF8A3D, "b", "t", duration);
        for (const TemplateElement& e : t.elements)
            if (e.textFn == TextFn::countdown)
                return e.size;
        return -1.0;
    };
    struct Case {
        std::function<double(const QString&)> size;
        QString text;
        double expected;
    };
    // The cases come in pairs on either side of a limit, where one more unit makes the text
    // smaller. Six letters, a line break and six letters are 13 units, one too many for the hero
    // title's large size. If bytes were counted, the 12 accented letters would already be 24 and
    // would get the small size.
    const Case cases[] = {
        {hero, "ÉÉÉÉÉÉÉÉÉÉÉÉ", 240},      // 12 units, 24 bytes
        {hero, "ÉÉÉÉÉÉ\nÉÉÉÉÉÉ", 170},    // the line break counts
        {poster, "JOYEUSES PÂQUE", 215},  // 14
        {poster, "JOYEUSES PÂQUES", 170}, // 15
        {card, "123456789012345678", 150},
        {card, "1234567890123456789", 110},
        {typo, "ÉÉÉÉÉÉÉÉÉ", 260},
        {typo, "ÉÉÉÉÉÉÉÉÉÉ", 200},
        {countdown, "10:00", 240},
        {countdown, "1:00:00", 170},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size(c.text), c.expected) << c.text.toStdString();
}

TEST(AnnouncementStudio, SplitSidesAndOverlayDesigns)
{
    const Studio s = studio();
    struct Case {
        bool photoLeft;
        double column;
        QRectF dots;
        QRectF photo;
        MotionKind photoEnter;
    };
    // The photo is 900 wide and the dots cover the other 1020, which together fill the 1920 of the
    // canvas. The text column follows the dots: 1030 is 130 past a photo on the left, and 120 is
    // counted from the canvas edge when the photo is on the right. The photo's entrance also
    // depends on its side.
    const Case cases[] = {
        {true, 1030, rr(900, 0, 1020, 1080), rr(0, 0, 900, 1080), MotionKind::wipeRight},
        {false, 120, rr(0, 0, 1020, 1080), rr(1020, 0, 900, 1080), MotionKind::iris},
    };
    for (const Case& c : cases) {
        const SlideTemplate t = s.split("G", "N", 0xFFFFC93C, 0xFF1B0B3A, 0xFF3C1677, "KICK", c.photoLeft,
            {{"calendar", "Tous les dimanches"}}, "louange", "Corps", "Titre");
        EXPECT_EQ(withText(t, "KICK")->rect.left(), c.column);
        EXPECT_EQ(withText(t, "Titre")->rect.left(), c.column);
        // A detail's text is 64 to the right of the column, leaving room for the icon before it.
        EXPECT_EQ(withText(t, "Tous les dimanches")->rect.left(), c.column + 64);
        EXPECT_EQ(t.elements[1].effect, "points");
        // Elements 1 and 2 are the dots and the photo in drawing order, so the photo is painted
        // after the dots.
        EXPECT_EQ(t.elements[1].rect, c.dots);
        EXPECT_EQ(t.elements[2].type, ElementType::image);
        // The caller passes the bare name "louange"; the studio adds the folder and the extension.
        EXPECT_EQ(t.elements[2].imagePath, "asset:assets/photos/louange.jpg");
        EXPECT_EQ(t.elements[2].rect, c.photo);
        EXPECT_EQ(t.elements[2].enter.kind, c.photoEnter);
        EXPECT_TRUE(t.background);
    }
    // The last argument selects dark writing for a light background. The body has the title's
    // colour with an alpha of CC, which is 204 / 255 = 0.8.
    const SlideTemplate light = s.split("G", "N", 0xFF7A9A3A, 0xFFF7F1E8, 0xFFEADFCB, "K", true, {}, "lys", "Corps", "T", false);
    EXPECT_EQ(withText(light, "T")->color, 0xFF1A1410u);
    EXPECT_EQ(withText(light, "Corps")->color, 0xCC1A1410u);

    // A panel on the right is not just a shifted copy: its text is aligned to the right, and
    // element 1 moves to the side facing the middle of the canvas, at 612 for the left panel and
    // at 1300, the panel's own edge, for the right one.
    for (bool left : {true, false}) {
        const SlideTemplate panel = s.sidePanel("G", "N", 0xFF7FD8FF, "F", "K", left, "B", "T", true);
        EXPECT_FALSE(panel.background);
        EXPECT_EQ(panel.elements[0].rect.left(), left ? 0 : 1300);
        EXPECT_EQ(panel.elements[1].rect.left(), left ? 612 : 1300);
        EXPECT_EQ(withText(panel, "T")->align, left ? TextAlign::left : TextAlign::right);
        EXPECT_EQ(withText(panel, "T")->font, "Georgia");
    }
    const SlideTemplate third = s.lowerThird("G", "N", 0xFFFF9F43, 0xFFFFD27A, "bold:heart", "Sous", "Titre");
    EXPECT_FALSE(third.background);
    // The second colour passed in ends the gradient of this element and also serves as the base of
    // the subtitle's colour below.
    EXPECT_EQ(third.elements[1].fill2, 0xFFFFD27Au);
    EXPECT_EQ(third.elements[1].gradientAngle, 45);
    // The subtitle takes the second colour halfway to white.
    EXPECT_EQ(withText(third, "Sous")->color, 0xFFFFE9BDu);
    // Only the alpha changes: 0.35 * 255 = 89.25, rounded to 89, which is 59 in hexadecimal.
    EXPECT_EQ(detail::atOpacity(0xFF123456, 0.35), 0x59123456u);
    // The weight is the share of the second colour: 0.55 * 255 = 140.25, rounded to 140, or 8C in
    // each channel, while the alpha stays full.
    EXPECT_EQ(detail::mixed(0xFF000000, 0xFFFFFFFF, 0.55), 0xFF8C8C8Cu);

    const SlideTemplate poster = s.liquidPoster("G", "N", 0xFF02223F, 0xFF0582CA, 0xFF7FE8FF, "BAPTÊME", "s", "l", "T",
        {.waves = true});
    const TemplateElement* outline = withText(poster, "BAPTÊME");
    ASSERT_NE(outline, nullptr);
    // Two keys make one slow drift from 60 left to 60 right over 12 seconds, without a loop. The
    // count is fatal because both keys are read by index.
    ASSERT_EQ(outline->keys.size(), 2u);
    EXPECT_EQ(outline->keys[0].dx, -60);
    EXPECT_EQ(outline->keys[1].atMs, 12000);
    EXPECT_EQ(outline->keys[1].dx, 60);
    EXPECT_FALSE(outline->keysLoop);
    // The waves option puts its own effect at place 2 of the stack.
    EXPECT_EQ(poster.elements[2].effect, "vagues");
}

} // namespace
