/*
 * Builds 21 ready-made announcement slides and returns them in one list, followed by those of
 * moreAnnouncementPresets. Each design function takes the shared Kit, starts from one of its
 * backdrops or from an empty list, pushes elements and hands them to the kit's slide call with a
 * title and a group name. The order of the pushes matters, since panels and glows come before the
 * text and icons laid over them. Boxes are x, y, width and height on a 1920 by 1080 slide. The
 * designs do not call each other; announcementPresets runs them all.
 */
#include "core/models/templates/announcement_presets.h"

// The designs name only the kit options that differ from its defaults; the rest keep them on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <array>
#include <tuple>

namespace sorel {

namespace {

using A = TextAlign;
using E = MotionEase;
using K = MotionKind;
using L = LoopKind;
using Elements = std::vector<TemplateElement>;

// Group names, passed as the second argument of slide: six designs here use this one, six
// kProgramme, five kLowerThirds and four kBroadcast. Sharing the constants keeps the spelling
// identical within a group, where a literal typed in a design could start a group of its own by
// mistake.
const QString kWelcome = QStringLiteral("Accueil");
const QString kProgramme = QStringLiteral("Programme et infos");
const QString kLowerThirds = QStringLiteral("Tiers inférieurs");
const QString kBroadcast = QStringLiteral("Rediffusion et réseaux");

// Sample values for the people and channels the designs name by role.
const QString kPastor = QStringLiteral("Pasteur Daniel Mukendi");
// Used by the choir design alone, while the pastor's name appears in speakerName, speakerPill and
// sermonReplay, so changing that one value changes three slides.
const QString kChoir = QStringLiteral("Chorale Voix de Sion");
// Stands beside the first icon in both liveOnline and followUs. Their other account names are
// written in place and have to be kept in step by hand.
const QString kChurch = QStringLiteral("Église Source de Vie");

// The elements enter from the top down, with delays of 200, 300, 900, 1300 and 1600, so an added
// line needs a delay that fits between its neighbours. The options are designated initialisers,
// which C++ accepts only in the order the fields are declared; one written out of order does not
// compile.
SlideTemplate welcomeAurora(const Kit& k)
{
    Elements e = k.aurora();
    e.push_back(k.text("•   CULTE D'ADORATION   •", rr(360, 250, 1200, 60), mIn(K::fade, 900, {.delay = 200}), 30,
        {.color = 0xCCFFE7C2, .exit = mOut(K::fade, 300), .spacing = 10}));
    e.push_back(k.text("BIENVENUE", rr(160, 320, 1600, 280), mIn(K::blur, 1300, {.delay = 300, .ease = E::expo}), 250,
        {.bold = true, .color = 0xFFFFF1D6, .exit = mOut(K::zoomIn, 600), .font = "Bahnschrift", .glow = 0x99FF8A3D,
            .loop = mLoop(L::breathe, 5000, 0.4), .spacing = 8}));
    e.push_back(k.text("Nous sommes heureux de vous accueillir", rr(260, 610, 1400, 90),
        mIn(K::rise, 1000, {.delay = 900}), 58, {.exit = mOut(K::slideDown, 500), .font = "Georgia", .italic = true}));
    // The box has no height; the thickness is the last argument, 4. It is centred on the slide by
    // its numbers: 780 + 360 / 2 = 960.
    e.push_back(k.line(rr(780, 735, 360, 0), 0xFFFFB25B, mIn(K::wipeRight, 900, {.delay = 1300}), 4));
    // The icon and the text after it share a middle line, 860 + 44 / 2 = 855 + 54 / 2 = 882, and a
    // delay of 1600, so they read as one label. The text is left-aligned to begin next to the
    // icon.
    e.push_back(k.icon("clock", rr(640, 860, 44, 44), {.color = 0xFFFFD7A0, .enter = mIn(K::pop, 600, {.delay = 1600})}));
    e.push_back(k.text("LE CULTE COMMENCE BIENTÔT", rr(700, 855, 640, 54), mIn(K::wipeRight, 900, {.delay = 1600}), 30,
        {.align = A::left, .color = 0xFFFFD7A0, .loop = mLoop(L::breathe, 2600), .spacing = 8}));
    return k.slide("Bienvenue — Aurore", kWelcome, std::move(e));
}

// The greeting, the subtitle and the clock are centred through their boxes: 160 + 1600 / 2, 260 +
// 1400 / 2 and 460 + 1000 / 2 all give 960. Changing a width therefore means moving x by half as
// much the other way.
SlideTemplate welcomeNight(const Kit& k)
{
    Elements e = k.night();
    e.push_back(k.text("Bienvenue", rr(160, 300, 1600, 260), mIn(K::zoomOut, 1400, {.ease = E::expo}), 230,
        {.bold = true, .exit = mOut(K::blur, 700), .glow = 0xCCFFFFFF}));
    e.push_back(k.text("dans la maison du Seigneur", rr(260, 570, 1400, 90),
        mIn(K::slideUp, 1000, {.amount = 0.6, .delay = 600}), 60, {.color = 0xFFDCE6FF, .exit = mOut(K::fade, 400)}));
    e.push_back(k.clock(rr(460, 800, 1000, 60), TimeFmt::none, mIn(K::fade, 900, {.delay = 1200}), 40,
        {.color = 0xFFB7C8FF}));
    e.push_back(k.icon("bold:magic_star", rr(1700, 70, 110, 110),
        {.enter = mIn(K::rotate, 1200, {.delay = 400, .ease = E::back}), .loop = mLoop(L::spin, 24000)}));
    return k.slide("Bienvenue — Nuit bleue", kWelcome, std::move(e));
}

SlideTemplate welcomeRoyal(const Kit& k)
{
    Elements e = k.royal();
    e.push_back(k.text("BIENVENUE", rr(160, 270, 1600, 170), mIn(K::blur, 1100), 150,
        {.exit = mOut(K::fade, 400), .spacing = 30}));
    e.push_back(k.text("à notre culte", rr(260, 430, 1400, 220), mIn(K::wipeRight, 1600, {.delay = 600, .ease = E::easeInOut}),
        150, {.color = 0xFFF7D78B, .exit = mOut(K::fade, 400), .font = "Segoe Script", .glow = 0x66F7D78B}));
    // The rule spans 160 to 1760 and the two footers below keep to its ends: the left-aligned text
    // starts at 160, and the right-aligned clock's box ends at 1060 + 700 = 1760.
    e.push_back(k.rect(rr(160, 900, 1600, 2), 0x55FFFFFF, {.enter = mIn(K::wipeRight, 1200, {.delay = 900})}));
    e.push_back(k.text("CULTE D'ADORATION", rr(160, 930, 700, 50), mIn(K::slideRight, 800, {.delay = 1200}), 28,
        {.align = A::left, .spacing = 8}));
    e.push_back(k.clock(rr(1060, 930, 700, 50), TimeFmt::none, mIn(K::slideLeft, 800, {.delay = 1200}), 28,
        {.align = A::right, .upper = true}));
    return k.slide("Bienvenue — Royal", kWelcome, std::move(e));
}

// The ring, the soft disc and the countdown share the centre (960, 590): across, 630 + 330, 680 +
// 280 and 560 + 400; down, 260 + 330, 310 + 280 and 440 + 150. When one of them moves or changes
// size, the others have to follow.
SlideTemplate serviceStartsIn(const Kit& k)
{
    Elements e = k.aurora();
    e.push_back(k.text("LE CULTE COMMENCE DANS", rr(260, 150, 1400, 80), mIn(K::slideDown, 900, {.ease = E::expo}), 52,
        {.color = 0xFFFFE2B8, .exit = mOut(K::slideUp, 500), .spacing = 16}));
    // A fill of 0 is fully transparent, so only the outline is seen and the backdrop stays visible
    // inside the ring.
    e.push_back(k.ellipse(rr(630, 260, 660, 660), 0, mIn(K::zoomIn, 1200, {.delay = 200, .ease = E::back}),
        {.exit = mOut(K::zoomOut, 500), .stroke = 0x40FFFFFF, .strokeWidth = 4}));
    // Both fills are the same white and differ only in the top byte, the opacity, so the radial
    // gradient thins out to nothing instead of ending at a visible edge.
    e.push_back(k.ellipse(rr(680, 310, 560, 560), 0x22FFFFFF, mIn(K::fade, 1400, {.delay = 300}),
        {.fill2 = 0x00FFFFFF, .loop = mLoop(L::pulse, 2000, 0.7), .radial = true}));
    // The dot rests on the ring: its centre is at 1278 + 12 = 1290, which is 330 right of 960, and
    // 330 is the ring's radius. A ring of another size needs the dot placed anew.
    e.push_back(k.ellipse(rr(1278, 578, 24, 24), 0xFFFFB25B, mIn(K::pop, 600, {.delay = 1200}),
        {.loop = mLoop(L::orbit, 6000, 8.25), .shadow = 0xFFFF8A3D}));
    e.push_back(k.countdown(rr(560, 440, 800, 300), "10:00", true, mIn(K::zoomOut, 1100, {.delay = 400, .ease = E::expo}),
        "Bahnschrift", 230, {.exit = mOut(K::blur, 500), .glow = 0x99FF8A3D}));
    e.push_back(k.icon("candle", rr(700, 960, 50, 50), {.color = 0xFFFFD7A0, .enter = mIn(K::fade, 800, {.delay = 1500})}));
    e.push_back(k.text("Préparons nos cœurs pour l'adoration", rr(770, 955, 600, 60),
        mIn(K::typewriter, 1600, {.delay = 1500, .ease = E::linear}), 36,
        {.align = A::left, .color = 0xFFFFE2B8, .font = "Georgia", .italic = true}));
    return k.slide("Le culte commence dans", kWelcome, std::move(e));
}

// The elements are stacked without touching: the title ends at 350, the countdown runs from 360 to
// 720, the bar from 760 to 768, and the notice starts at 820. They also enter in that order, the
// later three with delays of 300, 900 and 1200.
SlideTemplate countdownNight(const Kit& k)
{
    Elements e = k.night();
    e.push_back(k.text("Début du culte", rr(160, 260, 1600, 90), mIn(K::fade, 900), 64, {.color = 0xFFDCE6FF}));
    e.push_back(k.countdown(rr(260, 360, 1400, 360), "10:00", true, mIn(K::flip, 1000, {.delay = 300, .ease = E::back}),
        "Segoe UI", 320, {.exit = mOut(K::zoomIn, 500), .glow = 0xAA5B8CFF}));
    // The radius of 4 is half the bar's height of 8, which rounds its ends completely; a thicker
    // bar needs a larger radius to keep that shape.
    e.push_back(k.rect(rr(810, 760, 300, 8), 0xFF5B8CFF,
        {.enter = mIn(K::wipeRight, 1000, {.delay = 900}), .fill2 = 0xFFB7C8FF, .loop = mLoop(L::breathe, 1800, 1.4),
            .radius = 4}));
    e.push_back(k.text("Merci de mettre votre téléphone en silencieux", rr(360, 820, 1200, 60),
        mIn(K::slideUp, 900, {.amount = 0.5, .delay = 1200}), 34, {.color = 0xFFB7C8FF}));
    return k.slide("Compte à rebours — Nuit", kWelcome, std::move(e));
}

SlideTemplate nextWeek(const Kit& k)
{
    Elements e = k.royal();
    // The title carries its own line break, and its box ends at 230 + 380 = 610, exactly where the
    // next one starts, so a third line could not be given a taller box without moving that one.
    e.push_back(k.text("À LA SEMAINE\nPROCHAINE", rr(260, 230, 1400, 380), mIn(K::slideUp, 1100, {.ease = E::expo}), 150,
        {.bold = true, .exit = mOut(K::slideUp, 600), .lineHeight = 1.05, .spacing = 6}));
    e.push_back(k.text("Soyez bénis", rr(460, 610, 1000, 200), mIn(K::wipeRight, 1400, {.delay = 700, .ease = E::easeInOut}),
        130, {.color = 0xFFF7D78B, .font = "Segoe Script", .glow = 0x55F7D78B}));
    e.push_back(k.text("MERCI D'AVOIR ADORÉ AVEC NOUS", rr(460, 880, 1000, 50), mIn(K::fade, 900, {.delay = 1400}), 28,
        {.color = 0xCCFFFFFF, .spacing = 10}));
    return k.slide("À la semaine prochaine", kWelcome, std::move(e));
}

// A fixed title column on the left ends at x 830, and the loop builds six rows from x 960 on. Rows
// are 112 apart, so the last one (i = 5) starts at y 775 and ends at 845. A seventh would end at
// 957, while the rule of an eighth would fall at 1080, just off the slide.
SlideTemplate serviceProgramme(const Kit& k)
{
    Elements e = k.night();
    e.push_back(k.text("PROGRAMME\nDU CULTE", rr(130, 330, 700, 300), mIn(K::slideRight, 1000, {.ease = E::expo}), 120,
        {.align = A::left, .bold = true, .exit = mOut(K::slideLeft, 500), .font = "Bahnschrift", .lineHeight = 1.0}));
    e.push_back(k.rect(rr(130, 660, 120, 8), 0xFF5B8CFF, {.enter = mIn(K::wipeRight, 700, {.delay = 600}), .radius = 4}));
    e.push_back(k.clock(rr(130, 700, 700, 50), TimeFmt::none, mIn(K::fade, 800, {.delay = 800}), 32,
        {.align = A::left, .color = 0xFFB7C8FF}));
    // The size is written out, so adding a row means raising the 6 as well. More entries than that
    // do not compile, and fewer would leave pairs of null pointers at the end for the loop to pass
    // on as text.
    const std::array<std::pair<const char*, const char*>, 6> items{{{"Prière d'ouverture", "09:00"},
        {"Louange et adoration", "09:15"}, {"Lecture de la Parole", "09:45"}, {"Prédication", "10:00"},
        {"Offrandes et annonces", "11:15"}, {"Bénédiction finale", "11:30"}}};
    for (int i = 0; i < int(items.size()); ++i) {
        const double y = 215 + 112 * i;
        // One exit motion for the number, the title and the time of a row. Its last argument, a
        // delay, grows by 40 per row from 0 to 200, so the rows leave from the top down.
        const ElementMotion out = mOut(K::fade, 300, 1.0, 40 * i);
        // arg pads the number to two digits in base 10 with zeros, so i = 0 shows 01 and i = 5
        // shows 06. The title starts 60 after the number and the time 120 after it, which is the
        // moment the next row's number starts.
        e.push_back(k.text(QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), rr(960, y, 90, 70),
            mIn(K::slideLeft, 700, {.amount = 0.4, .delay = 300 + 120 * i}), 44,
            {.align = A::left, .bold = true, .color = 0xFF5B8CFF, .exit = out, .font = "Bahnschrift"}));
        e.push_back(k.text(items[i].first, rr(1060, y, 560, 70), mIn(K::slideLeft, 700, {.amount = 0.4, .delay = 360 + 120 * i}),
            44, {.align = A::left, .exit = out}));
        e.push_back(k.text(items[i].second, rr(1620, y, 170, 70), mIn(K::fade, 700, {.delay = 420 + 120 * i}), 40,
            {.align = A::right, .color = 0xFFB7C8FF, .exit = out}));
        // The rule lies 81 below the row's top, 11 under its 70 high boxes. It spans all three
        // columns, from 960 to 1790, which is also where the box of the times ends (1620 + 170).
        e.push_back(k.rect(rr(960, 296 + 112 * i, 830, 2), 0x33FFFFFF,
            {.enter = mIn(K::wipeRight, 800, {.delay = 360 + 120 * i}), .exit = mOut(K::fade, 300)}));
    }
    return k.slide("Programme du culte", kProgramme, std::move(e));
}

SlideTemplate weekProgramme(const Kit& k)
{
    Elements e = k.royal();
    e.push_back(k.text("PROGRAMME", rr(160, 70, 1600, 150), mIn(K::blur, 1000), 140,
        {.bold = true, .exit = mOut(K::fade, 400), .font = "Georgia", .glow = 0x88B44BFF, .spacing = 6}));
    e.push_back(k.text("DES CULTES", rr(760, 215, 400, 60), mIn(K::pop, 700, {.delay = 500, .ease = E::back}), 40,
        {.color = 0xFF1B0B45, .fill = 0xFFFF8A3D, .radius = 6, .spacing = 14}));
    // The order of the three texts matters, because the loop unpacks them by position and the
    // compiler cannot tell a day from a title.
    const std::array<std::tuple<const char*, const char*, const char*>, 5> rows{{
        {"MARDI", "17H30", "CULTE D'ENSEIGNEMENT"},
        {"MERCREDI", "17H30", "PRIÈRE ET INTERCESSION"},
        {"VENDREDI", "21H00", "VEILLÉE DE PRIÈRE"},
        {"SAMEDI", "15H00", "RÉPÉTITION DE LA CHORALE"},
        {"DIMANCHE", "09H00", "CULTE D'ADORATION"},
    }};
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& [day, time, title] = rows[i];
        // Rows are 100 high and 125 apart, running from 330 to 830, so the last ends at 930 and
        // leaves 50 above the closing line at 980. A sixth row would start at 955 and run into
        // that line.
        const double y = 330 + 125 * i;
        // The day, time and title boxes sit side by side with gaps of 10: 250 to 580, 590 to 780
        // and 790 to 1670. The row as a whole is centred, (250 + 1670) / 2 = 960, so widening one
        // column means taking the space from another.
        e.push_back(k.text(day, rr(250, y, 330, 100), mIn(K::slideRight, 700, {.amount = 0.6, .delay = 500 + 140 * i}), 54,
            {.align = A::left, .angle = 0, .bold = true, .exit = mOut(K::slideLeft, 400, 0.6, 50 * i), .fill = 0xFFFF6A1A,
                .fill2 = 0xFFFFA43D, .font = "Bahnschrift", .padding = 28}));
        e.push_back(k.text(time, rr(590, y, 190, 100), mIn(K::flip, 600, {.delay = 650 + 140 * i}), 48,
            {.bold = true, .color = 0xFF1B0B45, .exit = mOut(K::fade, 300, 1.0, 50 * i), .fill = 0xFFFFFFFF,
                .font = "Bahnschrift"}));
        // The second fill is the same blue with an opacity of zero, so the band fades away instead
        // of stopping at a hard edge.
        e.push_back(k.text(title, rr(790, y, 880, 100), mIn(K::wipeRight, 800, {.delay = 750 + 140 * i}), 46,
            {.align = A::left, .angle = 0, .exit = mOut(K::slideRight, 400, 0.6, 50 * i), .fill = 0xFF2A1A9E,
                .fill2 = 0x002A1A9E, .font = "Bahnschrift", .padding = 30}));
    }
    // The delay of 1400 follows that of the last title, 750 + 140 * 4 = 1310. With a sixth row
    // that title would start at 1450, after this line, and the delay would have to grow.
    e.push_back(k.text("1 0 0  %   J É S U S - C H R I S T", rr(460, 980, 1000, 50), mIn(K::fade, 900, {.delay = 1400}), 28,
        {.color = 0xCCFFFFFF, .spacing = 6}));
    return k.slide("Programme de la semaine", kProgramme, std::move(e));
}

SlideTemplate tithes(const Kit& k)
{
    Elements e = k.ember();
    e.push_back(k.icon("bold:gift", rr(150, 200, 130, 130),
        {.color = 0xFFFFC163, .enter = mIn(K::pop, 800, {.ease = E::back}), .loop = mLoop(L::float_, 3200, 0.6)}));
    e.push_back(k.text("DÎMES ET\nOFFRANDES", rr(140, 360, 900, 300), mIn(K::slideUp, 1000, {.delay = 200, .ease = E::expo}),
        130, {.align = A::left, .bold = true, .color = 0xFFFFF1D6, .exit = mOut(K::slideDown, 500), .font = "Bahnschrift",
            .lineHeight = 1.0}));
    e.push_back(k.text("« Dieu aime celui qui donne avec joie. »\n2 Corinthiens 9:7", rr(140, 700, 900, 140),
        mIn(K::typewriter, 1800, {.delay = 800, .ease = E::linear}), 40,
        {.align = A::left, .color = 0xFFFFD7A0, .font = "Georgia", .italic = true}));
    // The near-white panel covers 1120 to 1780 across and 260 to 820 down. It has to be pushed
    // before the rows, whose dark text lies on it, and its delay of 400 brings it in ahead of the
    // first row at 900.
    e.push_back(k.rect(rr(1120, 260, 660, 560), 0xF2FFFFFF,
        {.enter = mIn(K::slideLeft, 1000, {.delay = 400, .ease = E::expo}), .exit = mOut(K::slideRight, 500), .radius = 28,
            .shadow = 0x66000000}));
    const std::array<std::tuple<const char*, const char*, const char*>, 3> rows{{
        {"bold:call", "Mobile money", "+243 000 000 000"},
        {"card", "Compte bancaire", "0000 0000 0000"},
        {"scan_barcode", "Référence", "Offrande du culte"},
    }};
    // Each row takes 150 and holds an icon with a label and a value to its right. The last value
    // ends at 358 + 300 + 54 = 712, inside the panel; a fourth would end at 862, below the panel's
    // bottom at 820.
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& [icon, label, value] = rows[i];
        e.push_back(k.icon(icon, rr(1180, 330 + 150 * i, 70, 70),
            {.color = 0xFFE2541B, .enter = mIn(K::pop, 600, {.delay = 900 + 150 * i, .ease = E::back})}));
        // Decoding the UTF-8 text before toUpper lets accented letters be raised too, so
        // "Référence" becomes "RÉFÉRENCE"; raising the bytes one by one would miss the é.
        e.push_back(k.text(QString::fromUtf8(label).toUpper(), rr(1280, 320 + 150 * i, 460, 40),
            mIn(K::fade, 600, {.delay = 950 + 150 * i}), 24, {.align = A::left, .color = 0xFF8A5A44, .spacing = 4}));
        e.push_back(k.text(value, rr(1280, 358 + 150 * i, 460, 54), mIn(K::slideLeft, 600, {.amount = 0.2, .delay = 1000 + 150 * i}),
            40, {.align = A::left, .bold = true, .color = 0xFF2A120A}));
    }
    return k.slide("Dîmes et offrandes", kProgramme, std::move(e));
}

SlideTemplate upcomingEvents(const Kit& k)
{
    Elements e = k.aurora();
    e.push_back(k.text("ÉVÉNEMENTS À VENIR", rr(160, 90, 1600, 140), mIn(K::slideDown, 900, {.ease = E::expo}), 110,
        {.bold = true, .color = 0xFFFFF1D6, .exit = mOut(K::slideUp, 500), .font = "Bahnschrift"}));
    const std::array<std::tuple<const char*, const char*, const char*, const char*>, 3> cards{{
        {"bold:people", "Soirée de la jeunesse", "Vendredi · 18:00", "Grande salle"},
        {"drop", "Baptêmes", "Dimanche · 14:00", "Inscription à l'accueil"},
        {"bold:heart", "Journée de la famille", "Samedi · 10:00", "Parvis de l'église"},
    }};
    for (int i = 0; i < int(cards.size()); ++i) {
        const auto& [icon, title, when, where] = cards[i];
        // Cards are 510 wide and 545 apart, which leaves gaps of 35. They start at 160, 705 and
        // 1250, and the last ends at 1760, so both margins are 160. A fourth would start at 1795
        // and run off the slide.
        const double x = 160 + 545 * i;
        // The content starts 50 inside the card and is at most 420 wide, so it stops 40 short of
        // the card's right edge.
        const double inner = x + 50;
        // Shared by the icon and the three texts of a card, which fade together; the card itself
        // slides away with its own delay of 80 * i.
        const ElementMotion out = mOut(K::fade, 300);
        e.push_back(k.rect(rr(x, 300, 510, 600), 0x26FFFFFF,
            {.enter = mIn(K::slideUp, 900, {.delay = 300 + 180 * i, .ease = E::expo}),
                .exit = mOut(K::slideDown, 400, 1.0, 80 * i), .fill2 = 0x0DFFFFFF, .radius = 30, .stroke = 0x40FFFFFF,
                .strokeWidth = 2}));
        // A radius of 60 on a box of 120 makes the badge round. The last argument of the loop
        // differs from card to card (0, 700, 1400), so the three icons do not float in step.
        e.push_back(k.icon(icon, rr(inner, 350, 120, 120),
            {.color = 0xFFFFB25B, .enter = mIn(K::pop, 700, {.delay = 600 + 180 * i, .ease = E::back}), .exit = out,
                .fill = 0x33FFB25B, .loop = mLoop(L::float_, 3600, 1.0, 700 * i), .padding = 26, .radius = 60}));
        e.push_back(k.text(title, rr(inner, 510, 420, 170), mIn(K::fade, 800, {.delay = 700 + 180 * i}), 58,
            {.align = A::left, .bold = true, .exit = out, .font = "Bahnschrift", .lineHeight = 1.05, .vAlign = -1}));
        e.push_back(k.text(when, rr(inner, 720, 420, 50), mIn(K::fade, 800, {.delay = 800 + 180 * i}), 34,
            {.align = A::left, .color = 0xFFFFD7A0, .exit = out}));
        e.push_back(k.text(where, rr(inner, 780, 420, 50), mIn(K::fade, 800, {.delay = 850 + 180 * i}), 28,
            {.align = A::left, .color = 0xB3FFFFFF, .exit = out}));
    }
    return k.slide("Événements à venir", kProgramme, std::move(e));
}

SlideTemplate scrollingMessage(const Kit& k)
{
    // There is no kit backdrop here, and slide gets false as its last argument. The five lower
    // thirds do the same, while the designs that start from a backdrop leave that argument out.
    Elements e;
    e.push_back(k.rect(rr(0, 950, 1920, 110), 0xF2140C33,
        {.angle = 0, .enter = mIn(K::slideUp, 700, {.amount = 0.8, .ease = E::expo}), .exit = mOut(K::slideDown, 500, 0.8),
            .fill2 = 0xF23A1A9E}));
    // Adjacent literals are joined into one message by the compiler, so the separators and their
    // spaces have to be written inside the strings. The box starts at 330, where the orange label
    // ends, and reaches the slide's right edge, 330 + 1590 = 1920.
    e.push_back(k.text("Bienvenue à tous !   •   Réunion des jeunes samedi à 15h   •   Veillée de prière vendredi à 21h"
                       "   •   Pensez à vous inscrire pour les baptêmes à l'accueil",
        rr(330, 950, 1590, 110), mIn(K::fade, 600, {.delay = 600}), 46,
        {.exit = mOut(K::fade, 300), .scroll = true, .speed = 170}));
    // Pushed after the moving message, so the label lies in front where the two meet at x 330; its
    // icon and caption then have to follow it.
    e.push_back(k.rect(rr(0, 950, 330, 110), 0xFFFF6A1A,
        {.angle = 0, .enter = mIn(K::slideRight, 700, {.delay = 200, .ease = E::expo}), .exit = mOut(K::slideLeft, 500),
            .fill2 = 0xFFFFA43D}));
    e.push_back(k.icon("bold:notification", rr(30, 978, 54, 54),
        {.enter = mIn(K::pop, 500, {.delay = 600}), .loop = mLoop(L::sway, 1200, 3)}));
    e.push_back(k.text("ANNONCE", rr(95, 950, 220, 110), mIn(K::fade, 500, {.delay = 600}), 46,
        {.align = A::left, .bold = true, .font = "Bahnschrift", .spacing = 3}));
    return k.slide("Message défilant", kProgramme, std::move(e), false);
}

SlideTemplate prayerTime(const Kit& k)
{
    Elements e = k.night();
    // The glow is centred at (960, 440), slightly below the candle's middle at 400, and ends at
    // 140 + 600 = 740, the same height as the title's box (580 + 160). It comes first so that both
    // are drawn over it.
    e.push_back(k.ellipse(rr(660, 140, 600, 600), 0x405B8CFF, mIn(K::fade, 2000),
        {.fill2 = 0x005B8CFF, .loop = mLoop(L::pulse, 4000, 2), .radial = true}));
    e.push_back(k.icon("candle", rr(860, 300, 200, 200), {.enter = mIn(K::rise, 1500), .loop = mLoop(L::float_, 4000, 0.5)}));
    e.push_back(k.text("Temps de prière", rr(260, 580, 1400, 160), mIn(K::blur, 1600, {.delay = 500}), 130,
        {.exit = mOut(K::blur, 800), .font = "Georgia", .glow = 0x995B8CFF, .italic = true}));
    e.push_back(k.text("« Priez sans cesse. »  1 Thessaloniciens 5:17", rr(360, 790, 1200, 60),
        mIn(K::fade, 1400, {.delay = 1300}), 38, {.color = 0xFFB7C8FF, .loop = mLoop(L::breathe, 6000, 0.6)}));
    return k.slide("Temps de prière", kProgramme, std::move(e));
}

SlideTemplate speakerName(const Kit& k)
{
    Elements e;
    // The panel starts 150 after the orange bar at its left edge and leaves before it, with exit
    // delays of 200 against 400, so the bar is the first thing in and the last thing out. The
    // second fill is the same dark tone at zero opacity.
    e.push_back(k.rect(rr(120, 820, 1100, 170), 0xE60B1230,
        {.angle = 0, .enter = mIn(K::wipeRight, 900, {.delay = 150, .ease = E::expo}), .exit = mOut(K::fade, 400, 1.0, 200),
            .fill2 = 0x000B1230}));
    e.push_back(k.rect(rr(120, 820, 12, 170), 0xFFFFB25B,
        {.enter = mIn(K::wipeDown, 600, {.ease = E::expo}), .exit = mOut(K::fade, 300, 1.0, 400), .fill2 = 0xFFFF6A1A}));
    // A radius of 45 on a box of 90 makes the badge round. Its middle, 860 + 45 = 905, is also
    // that of the panel, 820 + 170 / 2.
    e.push_back(k.icon("microphone_2", rr(165, 860, 90, 90),
        {.color = 0xFFFFB25B, .enter = mIn(K::pop, 600, {.delay = 400, .ease = E::back}), .exit = mOut(K::pop, 300),
            .fill = 0x26FFB25B, .padding = 20, .radius = 45}));
    e.push_back(k.text(kPastor, rr(285, 835, 900, 90), mIn(K::slideRight, 800, {.amount = 0.4, .delay = 350, .ease = E::expo}),
        70, {.align = A::left, .bold = true, .exit = mOut(K::slideLeft, 400, 0.4), .font = "Bahnschrift"}));
    e.push_back(k.text("PASTEUR PRINCIPAL", rr(287, 920, 900, 50),
        mIn(K::slideRight, 800, {.amount = 0.3, .delay = 500, .ease = E::expo}), 32,
        {.align = A::left, .color = 0xFFFFB25B, .exit = mOut(K::fade, 300), .spacing = 8}));
    return k.slide("Orateur — Nom et titre", kLowerThirds, std::move(e), false);
}

SlideTemplate speakerPill(const Kit& k)
{
    Elements e;
    // The radius of 60 is half the height of 120, which turns the panel into a pill. The coloured
    // disc keeps 12 from its left, top and bottom edges (572, 892 and 988 against 560, 880 and
    // 1000), so a panel of another height needs a disc of another size.
    e.push_back(k.rect(rr(560, 880, 800, 120), 0xF2FFFFFF,
        {.enter = mIn(K::zoomIn, 700, {.ease = E::back}), .exit = mOut(K::zoomIn, 400), .radius = 60, .shadow = 0x66000000}));
    e.push_back(k.ellipse(rr(572, 892, 96, 96), 0xFF6C3BFF, mIn(K::pop, 600, {.delay = 250, .ease = E::back}),
        {.exit = mOut(K::fade, 200), .fill2 = 0xFF2E5BFF}));
    // Centred on the disc at (620, 940). The delay of 450 lets the disc, which starts at 250, come
    // up first.
    e.push_back(k.icon("bold:microphone_2", rr(596, 916, 48, 48), {.enter = mIn(K::fade, 400, {.delay = 450})}));
    e.push_back(k.text(kPastor, rr(690, 892, 640, 56), mIn(K::wipeRight, 700, {.delay = 350}), 46,
        {.align = A::left, .bold = true, .color = 0xFF14102E, .exit = mOut(K::fade, 200), .font = "Bahnschrift"}));
    e.push_back(k.text("Message du jour", rr(690, 945, 640, 40), mIn(K::wipeRight, 700, {.delay = 500}), 28,
        {.align = A::left, .color = 0xFF6C3BFF, .exit = mOut(K::fade, 200)}));
    return k.slide("Orateur — Pastille", kLowerThirds, std::move(e), false);
}

SlideTemplate sermonTheme(const Kit& k)
{
    Elements e;
    // The band reaches the bottom of the slide, 760 + 320 = 1080, and goes from fully transparent
    // to a dark tone, so the light text gets contrast without a solid panel. Its exit is held back
    // by 300 so that the text starts to leave before its ground does.
    e.push_back(k.rect(rr(0, 760, 1920, 320), 0,
        {.enter = mIn(K::fade, 800), .exit = mOut(K::fade, 500, 1.0, 300), .fill2 = 0xD9050816}));
    e.push_back(k.text("THÈME DU JOUR", rr(130, 800, 300, 50), mIn(K::wipeRight, 600, {.delay = 200}), 26,
        {.bold = true, .color = 0xFF14102E, .exit = mOut(K::fade, 300), .fill = 0xFFFFB25B, .radius = 6, .spacing = 6}));
    e.push_back(k.text("Marcher par la foi", rr(126, 860, 1500, 120),
        mIn(K::slideUp, 900, {.amount = 0.4, .delay = 350, .ease = E::expo}), 100,
        {.align = A::left, .bold = true, .exit = mOut(K::slideDown, 400, 0.4), .font = "Bahnschrift"}));
    // The icon and the reference share a middle line, 990 + 22 = 984 + 28 = 1012, and a delay of
    // 700.
    e.push_back(k.icon("book_1", rr(130, 990, 44, 44), {.color = 0xFFFFD7A0, .enter = mIn(K::fade, 600, {.delay = 700})}));
    e.push_back(k.text("Hébreux 11:1-6", rr(186, 984, 800, 56), mIn(K::typewriter, 900, {.delay = 700, .ease = E::linear}),
        36, {.align = A::left, .color = 0xFFFFD7A0, .exit = mOut(K::fade, 300)}));
    return k.slide("Thème de la prédication", kLowerThirds, std::move(e), false);
}

SlideTemplate keyVerse(const Kit& k)
{
    Elements e;
    // The panel spans 160 to 1760; the star keeps 40 from its left edge and the verse's box ends
    // 40 from its right, at 300 + 1420 = 1720. That box ends at 930 and the reference starts at
    // 935, so a longer verse needs a smaller size or a new layout.
    e.push_back(k.rect(rr(160, 780, 1600, 230), 0xE6140C33,
        {.angle = 0, .enter = mIn(K::slideUp, 800, {.amount = 0.5, .ease = E::expo}), .exit = mOut(K::slideDown, 500, 0.5),
            .fill2 = 0xE62A1A6E, .radius = 24}));
    e.push_back(k.icon("bold:magic_star", rr(200, 820, 70, 70),
        {.color = 0xFFF7D78B, .enter = mIn(K::rotate, 800, {.delay = 300, .ease = E::back}), .loop = mLoop(L::pulse, 2400)}));
    e.push_back(k.text("« Ta parole est une lampe à mes pieds, et une lumière sur mon sentier. »", rr(300, 800, 1420, 130),
        mIn(K::fade, 900, {.delay = 300}), 50,
        {.align = A::left, .exit = mOut(K::fade, 300), .font = "Georgia", .italic = true}));
    e.push_back(k.text("PSAUME 119:105", rr(300, 935, 900, 50), mIn(K::slideRight, 700, {.amount = 0.3, .delay = 700}), 30,
        {.align = A::left, .color = 0xFFF7D78B, .spacing = 8}));
    return k.slide("Verset clé", kLowerThirds, std::move(e), false);
}

SlideTemplate choir(const Kit& k)
{
    Elements e;
    // Turns the layout of speakerName round to the right: the transparent fill comes first and the
    // dark one second, the bar stands at the right edge (1792 + 8 = 1080 + 720 = 1800), and both
    // texts are right-aligned in boxes that end at 1760.
    e.push_back(k.rect(rr(1080, 830, 720, 150), 0x00140C33,
        {.angle = 0, .enter = mIn(K::wipeRight, 800, {.ease = E::expo}), .exit = mOut(K::fade, 400, 1.0, 200),
            .fill2 = 0xE6140C33}));
    e.push_back(k.rect(rr(1792, 830, 8, 150), 0xFFB44BFF, {.enter = mIn(K::wipeDown, 500), .exit = mOut(K::fade, 300)}));
    e.push_back(k.text(kChoir, rr(1100, 845, 660, 76), mIn(K::slideLeft, 800, {.amount = 0.3, .delay = 250, .ease = E::expo}),
        60, {.align = A::right, .bold = true, .exit = mOut(K::slideRight, 400, 0.3), .font = "Bahnschrift"}));
    // The icon has a fixed place, while the caption after it is right-aligned in a box from 1490
    // to 1760, so a shorter caption widens the gap between the two and the icon has to be moved by
    // hand.
    e.push_back(k.icon("music", rr(1440, 922, 40, 40), {.color = 0xFFD9A8FF, .enter = mIn(K::pop, 500, {.delay = 500})}));
    e.push_back(k.text("LOUANGE ET ADORATION", rr(1490, 917, 270, 50), mIn(K::fade, 600, {.delay = 500}), 24,
        {.align = A::right, .color = 0xFFD9A8FF, .spacing = 4}));
    return k.slide("Louange — Chorale", kLowerThirds, std::move(e), false);
}

SlideTemplate sermonReplay(const Kit& k)
{
    Elements e = k.aurora();
    e.push_back(k.text("●  REDIFFUSION", rr(140, 120, 360, 64), mIn(K::pop, 600, {.ease = E::back}), 30,
        {.bold = true, .color = 0xFFFF6B6B, .fill = 0x33FF3B3B, .loop = mLoop(L::breathe, 1600, 1.2), .radius = 32,
            .spacing = 4}));
    e.push_back(k.text("La foi qui déplace\nles montagnes", rr(140, 220, 1000, 300),
        mIn(K::slideUp, 1000, {.amount = 0.5, .delay = 200, .ease = E::expo}), 110,
        {.align = A::left, .bold = true, .color = 0xFFFFF1D6, .exit = mOut(K::slideUp, 500, 0.5), .font = "Bahnschrift",
            .lineHeight = 1.0}));
    // First of two icon and text rows, 80 apart. Within a row the middles agree, 560 + 25 = 553 +
    // 32 = 585, and both parts share a delay: 700 here, 850 in the next row.
    e.push_back(k.icon("microphone_2", rr(140, 560, 50, 50), {.color = 0xFFFFD7A0, .enter = mIn(K::fade, 600, {.delay = 700})}));
    e.push_back(k.text(kPastor, rr(205, 553, 800, 64), mIn(K::slideRight, 700, {.amount = 0.3, .delay = 700}), 44,
        {.align = A::left}));
    e.push_back(k.icon("calendar", rr(140, 640, 50, 50), {.color = 0xFFFFD7A0, .enter = mIn(K::fade, 600, {.delay = 850})}));
    e.push_back(k.text("Culte du dimanche", rr(205, 633, 800, 64), mIn(K::slideRight, 700, {.amount = 0.3, .delay = 850}), 40,
        {.align = A::left, .color = 0xCCFFFFFF}));
    // This spectrum, the disc and the microphone share the centre (1480, 460): 1180 + 300, 1355 +
    // 125 and 1420 + 60 across. They are pushed from back to front, so the disc covers the
    // spectrum's middle. The spin loop belongs to the spectrum alone, and the microphone stays
    // upright.
    e.push_back(k.spectrum(rr(1180, 160, 600, 600), "anneau", "aube", mIn(K::zoomIn, 1200, {.delay = 300, .ease = E::back}),
        mOut(K::fade, 400), mLoop(L::spin, 30000)));
    e.push_back(k.ellipse(rr(1355, 335, 250, 250), 0xFF1B1140, mIn(K::pop, 800, {.delay = 400, .ease = E::back}),
        {.fill2 = 0xFF3A1C5C, .stroke = 0x66FFB25B, .strokeWidth = 3}));
    e.push_back(k.icon("bold:microphone_2", rr(1420, 400, 120, 120),
        {.color = 0xFFFFB25B, .enter = mIn(K::fade, 600, {.delay = 800}), .loop = mLoop(L::pulse, 1400)}));
    // Fills the full width down to the bottom edge, 790 + 290 = 1080. The loop argument is left
    // out here, unlike in the call above.
    e.push_back(k.spectrum(rr(0, 790, 1920, 290), "miroir", "aube", mIn(K::wipeRight, 1400, {.delay = 600, .ease = E::easeInOut}),
        mOut(K::fade, 500)));
    return k.slide("Rediffusion d'une prédication", kBroadcast, std::move(e));
}

SlideTemplate liveOnline(const Kit& k)
{
    Elements e = k.royal();
    e.push_back(k.text("●  EN DIRECT", rr(760, 150, 400, 80), mIn(K::pop, 700, {.ease = E::back}), 44,
        {.bold = true, .fill = 0xFFE53935, .font = "Bahnschrift", .loop = mLoop(L::pulse, 1200), .radius = 40, .spacing = 4}));
    e.push_back(k.text("Suivez le culte en ligne", rr(160, 270, 1600, 160), mIn(K::blur, 1000, {.delay = 300}), 120,
        {.bold = true, .exit = mOut(K::fade, 400), .font = "Bahnschrift"}));
    e.push_back(k.text("Partagez le direct autour de vous", rr(360, 430, 1200, 70), mIn(K::fade, 900, {.delay = 700}), 48,
        {.color = 0xFFF7D78B, .font = "Georgia", .italic = true}));
    const std::array<std::pair<const char*, QString>, 4> tiles{{{"reseau:facebook", kChurch},
        {"reseau:youtube", QStringLiteral("@SourceDeVieTV")}, {"instagram", QStringLiteral("@eglise.sourcedevie")},
        {"reseau:tiktok", QStringLiteral("@sdv")}}};
    // Each caption is centred under its tile although the boxes differ: the tile's middle is 330 +
    // 75 = 405, the caption's 255 + 150 = 405, and both move by 330 per step. Caption boxes are
    // 300 wide and leave only 30 to the next, so a long account name needs a smaller size.
    for (int i = 0; i < int(tiles.size()); ++i) {
        e.push_back(k.icon(tiles[i].first, rr(330 + 330 * i, 600, 150, 150),
            {.enter = mIn(K::pop, 700, {.delay = 900 + 150 * i, .ease = E::back}), .exit = mOut(K::zoomIn, 300, 1.0, 60 * i),
                .fill = 0x26FFFFFF, .loop = mLoop(L::float_, 3000, 0.5, 400 * i), .padding = 30, .radius = 40}));
        e.push_back(k.text(tiles[i].second, rr(255 + 330 * i, 780, 300, 50), mIn(K::fade, 600, {.delay = 1000 + 150 * i}), 30,
            {.exit = mOut(K::fade, 300)}));
    }
    return k.slide("En direct sur nos réseaux", kBroadcast, std::move(e));
}

SlideTemplate followUs(const Kit& k)
{
    Elements e = k.ember();
    e.push_back(k.text("RESTONS\nCONNECTÉS", rr(130, 300, 820, 330), mIn(K::slideRight, 1000, {.ease = E::expo}), 140,
        {.align = A::left, .bold = true, .color = 0xFFFFF1D6, .exit = mOut(K::slideLeft, 500), .font = "Bahnschrift",
            .lineHeight = 1.0}));
    e.push_back(k.text("Messages, annonces et directs\ntoute la semaine", rr(130, 660, 820, 120),
        mIn(K::fade, 900, {.delay = 500}), 40, {.align = A::left, .color = 0xFFFFD7A0}));
    const std::array<std::pair<const char*, QString>, 5> rows{{{"reseau:facebook", kChurch},
        {"reseau:youtube", QStringLiteral("Source de Vie TV")}, {"instagram", QStringLiteral("@eglise.sourcedevie")},
        {"reseau:telegram", QStringLiteral("t.me/sourcedevie")}, {"global", QStringLiteral("www.sourcedevie.org")}}};
    for (int i = 0; i < int(rows.size()); ++i) {
        // The icon and the text share this y and a height of 80, which keeps them level. The fifth
        // row ends at 810; up to seven fit on the slide, the seventh ending at 250 + 720 + 80 =
        // 1050.
        const double y = 250 + 120 * i;
        // The text follows its icon by 50 and each row the one before by 130, so the last text
        // starts at 450 + 520 = 970.
        e.push_back(k.icon(rows[i].first, rr(1080, y, 80, 80),
            {.color = 0xFFFFB25B, .enter = mIn(K::pop, 600, {.delay = 400 + 130 * i, .ease = E::back})}));
        e.push_back(k.text(rows[i].second, rr(1190, y, 620, 80), mIn(K::slideLeft, 700, {.amount = 0.3, .delay = 450 + 130 * i}),
            44, {.align = A::left, .exit = mOut(K::fade, 300)}));
    }
    return k.slide("Suivez-nous", kBroadcast, std::move(e));
}

SlideTemplate podcast(const Kit& k)
{
    Elements e = k.night();
    e.push_back(k.spectrum(rr(0, 300, 1920, 480), "barres", "ciel", mIn(K::fade, 1200)));
    // A veil over the whole slide, clear in the middle and dark towards the edges. Its place in
    // the order matters: it dims the backdrop and the spectrum, but not the icon and the lines
    // pushed after it.
    e.push_back(k.rect(rr(0, 0, 1920, 1080), 0x00050B2E, {.fill2 = 0xCC050B2E, .radial = true}));
    e.push_back(k.icon("reseau:podcast", rr(880, 190, 160, 160),
        {.enter = mIn(K::pop, 800, {.ease = E::back}), .loop = mLoop(L::pulse, 1600)}));
    e.push_back(k.text("ÉCOUTEZ LA PRÉDICATION", rr(160, 420, 1600, 140),
        mIn(K::slideUp, 1000, {.amount = 0.5, .delay = 300, .ease = E::expo}), 110,
        {.bold = true, .exit = mOut(K::fade, 400), .font = "Bahnschrift", .glow = 0xAA5B8CFF}));
    e.push_back(k.text("Disponible en podcast sur toutes les plateformes", rr(310, 580, 1300, 70),
        mIn(K::fade, 900, {.delay = 800}), 44, {.color = 0xFFB7C8FF}));
    return k.slide("Podcast — Écoutez la prédication", kBroadcast, std::move(e));
}

} // namespace

std::vector<SlideTemplate> announcementPresets(const IdGenerator& ids)
{
    // One kit serves the 21 designs and uses the same generator that is passed to
    // moreAnnouncementPresets below.
    const Kit k(ids);
    std::vector<SlideTemplate> list;
    // Only a capacity that spares reallocations while templates are added; the list still grows
    // correctly if the number of presets changes.
    list.reserve(92);
    // This list decides which designs are offered and in what order, group by group. A new design
    // function has no effect until it is named here, and it needs exactly this signature, or the
    // type of the braced list cannot be deduced.
    for (SlideTemplate (*design)(const Kit&) : {welcomeAurora, welcomeNight, welcomeRoyal, serviceStartsIn, countdownNight,
             nextWeek, serviceProgramme, weekProgramme, tithes, upcomingEvents, scrollingMessage, prayerTime, speakerName,
             speakerPill, sermonTheme, keyVerse, choir, sermonReplay, liveOnline, followUs, podcast})
        list.push_back(design(k));
    std::vector<SlideTemplate> more = moreAnnouncementPresets(ids);
    // The move iterators hand over the contents of each template instead of copying its elements;
    // `more` keeps only moved-from values and is not read again.
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return list;
}

} // namespace sorel

#pragma GCC diagnostic pop
