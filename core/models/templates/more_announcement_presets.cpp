/*
 * Builds a ready-made collection of French announcement slides: welcomes, countdowns, feasts,
 * verses, giving, and bands or panels for online use. moreAnnouncementPresets makes one Kit and
 * one Studio on top of it, then calls Studio's designs with texts, colours and photo names, and
 * returns the slides in list order. Each design collects template elements from the kit in a local
 * list, backgrounds first and texts after, and hands that list to kit_.slide. Some designs take
 * their content as arguments and serve many slides; others take none and carry their own texts.
 * Positions are fixed numbers on a 1920 by 1080 canvas, and entrance delays are chosen so that the
 * parts of a slide arrive one after another.
 */
#include "core/models/templates/announcement_presets.h"

// The designs name only the kit options that differ from its defaults; the rest keep them on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorel {

namespace detail {

namespace {

using A = TextAlign;
using E = MotionEase;
using K = MotionKind;
using L = LoopKind;
using Elements = std::vector<TemplateElement>;

// Colours are packed as alpha, red, green, blue from the top byte down, as the shifts in channel
// and atOpacity rely on. The leading FF makes this white opaque; a colour written without an alpha
// byte would be fully transparent.
constexpr json::Argb kWhite = 0xFFFFFFFF;
// The frame that the literal coordinates in the designs are measured against; the 960 used for
// centring is half its width. Changing this rectangle alone would resize backgrounds and leave the
// texts where they are.
const QRectF kCanvas(0, 0, 1920, 1080);

// Takes `more` by value so that a temporary list from the kit can be moved in, and then moves each
// element out of it. The order is kept, which matters because the designs rely on backgrounds
// preceding texts.
void addAll(Elements& list, Elements more)
{
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Returns a signed int on purpose: mixed subtracts one channel from another, and with the unsigned
// colour type a negative difference would wrap round. For 0xFF14051F a shift of 16 gives 0x14,
// which is 20.
int channel(json::Argb c, int shift) { return int((c >> shift) & 0xFF); }

} // namespace

// Replaces the alpha of the colour and does not multiply it, so a colour that was already
// translucent loses its former alpha. With opacity 0.35 an opaque 0xFFFFB648 becomes 0x59FFB648.
json::Argb atOpacity(json::Argb color, double opacity)
{
    // Clamping first keeps the alpha within one byte, so the shift below cannot lose bits. lround
    // rounds halves away from zero: 0.5 gives 127.5 and so 128, or 0x80.
    const auto alpha = json::Argb(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    // The mask clears the old alpha byte before the new one is put in; without it the two would be
    // merged bit by bit.
    return (alpha << 24) | (color & 0x00FFFFFFu);
}

// Blends channel by channel, from `a` at t = 0 to `b` at t = 1. Halfway from 0xFFFFC93C to white,
// green goes from 201 to 228 and blue from 60 to 157.5, rounded to 158, which gives 0xFFFFE49E.
json::Argb mixed(json::Argb a, json::Argb b, double t)
{
    json::Argb out = 0;
    // Alpha (shift 24) is blended like the other channels, so mixing an opaque colour with a
    // translucent one gives a partly translucent result.
    for (int shift : {24, 16, 8, 0}) {
        // `t` itself is not limited, so a value outside 0 to 1 runs past either colour. The clamp
        // on the next line then stops a channel from going below 0 or spilling into its
        // neighbour's byte.
        const double v = channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t;
        out |= json::Argb(std::lround(std::clamp(v, 0.0, 255.0))) << shift;
    }
    return out;
}

// Makes the small coloured label pill, centred on the canvas at the height `top`. Its width is
// estimated from the text length and not measured, and there is no upper limit, so a very long
// text gives a pill wider than the canvas.
std::vector<TemplateElement> Studio::kicker(const QString& text, json::Argb color, double top, int delay) const
{
    // 21 units per character plus 80 of room at the ends. "AU CULTE" has 8 characters, so the
    // width is 248 and the pill runs from 836 to 1084. size() counts UTF-16 units, so an accented
    // letter typed as a single character counts once.
    const double width = 21.0 * double(text.size()) + 80;
    return kit_.pill(text, rr(960 - width / 2, top, width, 58), mIn(K::zoomIn, 700, {.delay = delay, .ease = E::back}),
        color);
}

// Lays the icon and text pairs in one centred row near the bottom of the slide. An empty list
// yields no elements, so callers can append the result without a check.
std::vector<TemplateElement> Studio::details(const Details& details, json::Argb color) const
{
    Elements e;
    // Each pair takes a column 470 wide, and the row starts half its total width left of centre.
    // Three pairs start at 255 and end at 1665; four run from 20 to 1900, and a fifth would push
    // the row off both sides.
    const double x0 = 960 - 470.0 * double(details.size()) / 2;
    for (int i = 0; i < int(details.size()); ++i) {
        // Inside its column the icon covers 20 to 64 and the text 80 to 450, leaving 20 free at
        // either side. That equal margin is what keeps the row visually centred.
        const double x = x0 + 470 * i;
        e.push_back(kit_.icon(details[i].first, rr(x + 20, 889, 44, 44),
            {.color = color, .enter = mIn(K::pop, 600, {.delay = 1500 + 150 * i, .ease = E::back})}));
        e.push_back(kit_.text(details[i].second, rr(x + 80, 885, 370, 52),
            mIn(K::slideLeft, 700, {.amount = 0.3, .delay = 1500 + 150 * i}), 32,
            {.align = A::left, .color = 0xE6FFFFFF, .exit = mOut(K::fade, 300)}));
    }
    return e;
}

// A photo slide with a very large title crossed by a slanted script line, then a subtitle and an
// optional row of details. The many neighbouring QString parameters are told apart by position
// alone: kicker, photo, script, subtitle, title. A swapped pair still compiles.
SlideTemplate Studio::heroPhoto(const QString& group, const QString& name, json::Argb accent, const Details& details,
    const QString& kicker, const QString& photo, const QString& script, const QString& subtitle, const QString& title,
    bool particles) const
{
    Elements e = kit_.photoBg(photo, 0x40000000, 0xF2050505);
    // The glow's box starts 300 left of the canvas and ends 340 below it, so its soft shape is cut
    // by the edges and never shows as a complete blob.
    e.push_back(kit_.glow(rr(-300, 520, 1400, 900), atOpacity(accent, 0.35), mLoop(L::drift, 18000, 2)));
    // Added here so that the particles come after the photo and glow but before the texts in the
    // list.
    if (particles)
        e.push_back(kit_.effect("particules", kCanvas, kWhite, accent, 0xFFBFD7FF, 0.6));
    // `this->` is required: the QString parameter `kicker` hides the method of the same name. The
    // same holds for `details` further down.
    addAll(e, this->kicker(kicker, accent, 190));
    // The size depends on the length because the box is fixed: "BIENVENUE" (9 characters) gets
    // 240, "IL EST RESSUSCITÉ" (17) gets 170. Options in braces are designated initialisers, which
    // C++ requires in the order the struct declares its fields, so a new one must be inserted at
    // its place.
    e.push_back(kit_.text(title, rr(80, 300, 1760, 290), mIn(K::blur, 1300, {.delay = 300, .ease = E::expo}),
        title.size() <= 12 ? 240 : 170,
        {.exit = mOut(K::zoomIn, 600), .font = "Franklin Gothic Medium Cond", .lineHeight = 0.95, .shade = 0x99000000,
            .spacing = 3}));
    // The script box starts at 520 while the title box ends at 590, so this line overlaps the foot
    // of the title. It therefore has to come after the title in the list.
    e.push_back(kit_.text(script, rr(360, 520, 1200, 190), mIn(K::wipeRight, 1400, {.delay = 900, .ease = E::easeInOut}),
        120, {.color = accent, .exit = mOut(K::fade, 400), .font = "Segoe Script", .glow = atOpacity(accent, 0.6),
            .rotation = -5}));
    e.push_back(kit_.text(subtitle, rr(200, 730, 1520, 70), mIn(K::letters, 1500, {.delay = 1300}), 36,
        {.color = 0xD9FFFFFF, .exit = mOut(K::fade, 400)}));
    // The short rule separates the subtitle from the details row, so it is left out when there is
    // no row. The rectangle has no height; the thickness is the final 3.
    if (!details.empty())
        e.push_back(kit_.line(rr(860, 850, 200, 0), accent, mIn(K::wipeRight, 700, {.delay = 1500}), 3));
    addAll(e, this->details(details, accent));
    // kit_.slide takes the name before the group, the opposite of the Studio methods' own order.
    // Both are QStrings, so the compiler would not notice them exchanged.
    return kit_.slide(name, group, std::move(e));
}

// A moving colour background with a huge outlined word behind the title. `outline` is that
// background word, `script` the slanted line, `line` the small sentence below and `title` the main
// word, which comes last of the four texts.
SlideTemplate Studio::liquidPoster(const QString& group, const QString& name, json::Argb c1, json::Argb c2,
    json::Argb c3, const QString& outline, const QString& script, const QString& line, const QString& title,
    LiquidOptions options) const
{
    Elements e = kit_.liquid(c1, c2, c3, 1.0);
    // The waves cover the bottom 380 units of the canvas, behind the sentence at 760 and the bar
    // at 870, so they must be added before them.
    if (options.waves)
        e.push_back(kit_.effect("vagues", rr(0, 700, 1920, 380), atOpacity(c2, 0.7), atOpacity(c3, 0.6),
            atOpacity(kWhite, 0.3)));
    // Held in a variable because its key frames have to be set before it joins the list. The box
    // reaches 200 beyond both sides of the canvas, more than the 60 units of glide each way.
    TemplateElement word = kit_.hollow(outline, rr(-200, 170, 2320, 520), 0x40FFFFFF, mIn(K::fade, 2000),
        mOut(K::fade, 500), 430, 2.5);
    // A slow sideways glide over twelve seconds, once.
    word.keys = {MotionKey{.atMs = 0, .dx = -60}, MotionKey{.atMs = 12000, .dx = 60}};
    // The glide starts at -60 and stops at 60, so its two ends do not meet and it is not suited to
    // repeating.
    word.keysLoop = false;
    e.push_back(std::move(word));
    // Placed between the outlined word and the title, so the confetti falls behind the texts that
    // matter.
    if (options.confetti)
        e.push_back(kit_.effect("confettis", kCanvas, c3, kWhite, c2, 0.7));
    // Up to 14 characters get size 215, so "THANK YOU GOD" (13) is large and "JOYEUSES PÂQUES"
    // (15) falls to 170. The gradient's second colour is c3 pulled 55 % towards white: 0xFFFFD36B
    // gives 0xFFFFEBBC, which ties the title to the palette yet keeps it pale.
    e.push_back(kit_.text(title, rr(80, 330, 1760, 240), mIn(K::liquid, 1400, {.delay = 300}), title.size() <= 14 ? 215 : 170,
        {.exit = mOut(K::blur, 600), .font = "Franklin Gothic Medium Cond", .gradient = mixed(c3, kWhite, 0.55),
            .shade = 0x66000000, .spacing = 4}));
    e.push_back(kit_.text(script, rr(360, 545, 1200, 180), mIn(K::wipeRight, 1300, {.delay = 1000, .ease = E::easeInOut}),
        110, {.exit = mOut(K::fade, 400), .font = "Segoe Script", .glow = atOpacity(c3, 0.7), .rotation = -4}));
    e.push_back(kit_.text(line, rr(260, 760, 1400, 70), mIn(K::words, 1400, {.delay = 1500}), 36,
        {.color = 0xE6FFFFFF, .exit = mOut(K::fade, 400), .spacing = 1}));
    // A small bar centred on 960. The radius 3 is half its height, which makes the ends fully
    // round; change both together.
    e.push_back(kit_.rect(rr(900, 870, 120, 6), c3,
        {.angle = 0, .enter = mIn(K::stretch, 900, {.delay = 1700, .ease = E::back}), .fill2 = kWhite, .radius = 3}));
    return kit_.slide(name, group, std::move(e));
}

// Writes the same word three times in bands 300 high, 330 apart: outlined at the top and bottom,
// filled in the middle. `accent` colours the upper copy and `accent2` the lower, while the middle
// one runs from one to the other.
SlideTemplate Studio::typo(const QString& group, const QString& name, json::Argb accent, json::Argb accent2,
    json::Argb base, const QString& kicker, const QString& word) const
{
    // Up to 9 characters get 260, so "BIENVENUE" just fits the large size, and "BONNE ANNÉE" (11)
    // gets 200. The three copies share this value so that they stay identical in width.
    const double size = word.size() <= 9 ? 260 : 200;
    Elements e;
    // The second ground colour is the base moved a quarter of the way to the accent, so that the
    // ground picks up the slide's tint and stays dark. Base 0xFF14051F with accent 0xFFFF4F9A
    // gives 0xFF4F183E.
    e.push_back(kit_.rect(kCanvas, base, {.angle = 60, .fill2 = mixed(base, accent, 0.25), .name = "Fond"}));
    // This effect is given a single colour; the two zeros fill the second and third colour places
    // so that 1.4 and 0.5 land in the arguments after them.
    e.push_back(kit_.effect("lignes", kCanvas, atOpacity(kWhite, 0.05), 0, 0, 1.4, 0.5));
    e.push_back(kit_.glow(rr(-300, -200, 1300, 1100), atOpacity(accent, 0.35), mLoop(L::drift, 16000, 2)));
    e.push_back(kit_.glow(rr(1000, 400, 1200, 1000), atOpacity(accent2, 0.25), mLoop(L::float_, 13000, 2)));
    // The boxes run from -100 to 2020, wider than the canvas but still centred on 960, which gives
    // long words extra room.
    e.push_back(kit_.hollow(word, rr(-100, 60, 2120, 300), atOpacity(accent, 0.5),
        mIn(K::slideRight, 1400, {.amount = 1.5, .ease = E::expo}), mOut(K::slideLeft, 600), size, 2));
    e.push_back(kit_.text(word, rr(-100, 390, 2120, 300), mIn(K::glitch, 1200, {.delay = 300}), size,
        {.angle = 0, .color = accent, .exit = mOut(K::glitch, 600), .font = "Impact", .gradient = accent2,
            .lineHeight = 1.0}));
    // Mirrors the upper copy: it enters by sliding left and leaves to the right, so the two
    // outlines cross the slide in opposite directions.
    e.push_back(kit_.hollow(word, rr(-100, 720, 2120, 300), atOpacity(accent2, 0.5),
        mIn(K::slideLeft, 1400, {.amount = 1.5, .ease = E::expo}), mOut(K::slideRight, 600), size, 2));
    // The pill covers 640 to 698, over the foot of the middle band and clear of the lower one at
    // 720. The delay of 1200 holds it back until the word is under way.
    addAll(e, this->kicker(kicker, kWhite, 640, 1200));
    return kit_.slide(name, group, std::move(e));
}

// Puts a glass card with four centred texts over a background chosen by the caller, who builds it
// with the kit (a photo or a liquid ground). The text order is badge, top, body, title, although
// the title is shown above the body.
SlideTemplate Studio::glassCard(const QString& group, const QString& name, json::Argb accent,
    std::vector<TemplateElement> backdrop, const QString& badge, const QString& top, const QString& body,
    const QString& title) const
{
    // The backdrop's elements become the start of the list, so they precede the card. The caller's
    // list is taken by value, and moving it avoids copying the elements.
    Elements e = std::move(backdrop);
    // The card is centred exactly on the canvas, at 960 by 540, and ends at 930. Its fill is very
    // faint, 0x1F falling to 0x0A of 255, so the backdrop stays visible through it. The texts
    // below are placed by canvas coordinates and do not follow if the card is moved.
    e.push_back(kit_.rect(rr(330, 150, 1260, 780), 0x1FFFFFFF,
        {.angle = 120, .enter = mIn(K::zoomIn, 1000, {.amount = 0.4, .delay = 150, .ease = E::back}),
            .exit = mOut(K::zoomOut, 500), .fill2 = 0x0AFFFFFF, .glass = 26, .name = "Carte", .radius = 56,
            .shadow = 0x66000000, .stroke = 0x59FFFFFF, .strokeWidth = 2}));
    e.push_back(kit_.text(top, rr(380, 225, 1160, 50), mIn(K::fade, 800, {.delay = 600}), 28,
        {.bold = true, .color = accent, .exit = mOut(K::fade, 300), .spacing = 8}));
    // Up to 18 characters get size 150; "THANK YOU FOR COMING!" has 21 and gets 110. The box ends
    // at 550, just above the body at 560, so a larger size has little room to grow.
    e.push_back(kit_.text(title, rr(400, 290, 1120, 260), mIn(K::rise, 1000, {.amount = 1.5, .delay = 700}),
        title.size() <= 18 ? 150 : 110,
        {.exit = mOut(K::fade, 300), .font = "Franklin Gothic Medium Cond", .lineHeight = 1.0, .spacing = 2}));
    e.push_back(kit_.text(body, rr(420, 560, 1080, 200), mIn(K::letters, 1800, {.delay = 1100}), 44,
        {.color = 0xE6FFFFFF, .exit = mOut(K::fade, 300), .font = "Georgia", .italic = true, .lineHeight = 1.3}));
    // No `this->` is needed because the parameter is called `badge` and nothing hides the method.
    // At 800 to 858 the pill stays inside the card, and its delay of 1700 makes it the last part
    // to arrive.
    addAll(e, kicker(badge, accent, 800, 1700));
    return kit_.slide(name, group, std::move(e));
}

// Half photo, half text, with the photo on either side. `photoLeft` picks the side and `dark` the
// ink colour; `dark` does not change the ground, so the caller must pass light base colours when
// it is false, as the "Pâques — Lys" slide does.
SlideTemplate Studio::split(const QString& group, const QString& name, json::Argb accent, json::Argb base1,
    json::Argb base2, const QString& kicker, bool photoLeft, const Details& details, const QString& photo,
    const QString& body, const QString& title, bool dark) const
{
    // Left edge of the text column. With the photo at 0 to 900 the text starts at 1030; with the
    // photo at 1020 to 1920 it starts at 120, and the 790 wide title ends at 910, short of the
    // photo.
    const double x = photoLeft ? 1030 : 120;
    const json::Argb ink = dark ? kWhite : 0xFF1A1410;
    // The body uses the same two inks as the title at 0xCC, which is 80 % opacity, so it reads as
    // secondary without a further colour.
    const json::Argb bodyInk = dark ? 0xCCFFFFFF : 0xCC1A1410;
    Elements e;
    e.push_back(kit_.rect(kCanvas, base1, {.angle = 45, .fill2 = base2, .name = "Fond"}));
    // The dots fill exactly the part of the canvas that the photo leaves free. They are white on a
    // dark ground and near black on a light one, at an alpha of 20 out of 255 in both cases.
    e.push_back(kit_.effect("points", photoLeft ? rr(900, 0, 1020, 1080) : rr(0, 0, 1020, 1080),
        atOpacity(dark ? kWhite : 0xFF111111, 0.08), 0, 0, 0.8, 0.4));
    e.push_back(kit_.image(photo, photoLeft ? rr(0, 0, 900, 1080) : rr(1020, 0, 900, 1080),
        mIn(photoLeft ? K::wipeRight : K::iris, 1300, {.ease = E::easeInOut})));
    // A ring, not a disc: the fill is 0, fully transparent, and the stroke alone is seen. It
    // straddles the photo's inner edge (760 to 1020 across 900, or 900 to 1160 across 1020), so it
    // must follow the photo in the list.
    e.push_back(kit_.ellipse(photoLeft ? rr(760, 120, 260, 260) : rr(900, 120, 260, 260), 0,
        mIn(K::zoomIn, 900, {.delay = 800, .ease = E::back}),
        {.loop = mLoop(L::float_, 7000), .stroke = accent, .strokeWidth = 4}));
    // Here the kicker is plain text in the column and not the pill made by the method of that
    // name.
    e.push_back(kit_.text(kicker, rr(x, 230, 780, 50), mIn(K::slideLeft, 800, {.amount = 0.4, .delay = 500}), 28,
        {.align = A::left, .bold = true, .color = accent, .exit = mOut(K::fade, 300), .spacing = 8}));
    // Unlike the other large titles this one has a fixed size whatever its length, so callers
    // break it by hand with "\n", into up to three lines in the slides below.
    e.push_back(kit_.text(title, rr(x, 290, 790, 340), mIn(K::skew, 1000, {.amount = 0.4, .delay = 650, .ease = E::expo}),
        92, {.align = A::left, .color = ink, .exit = mOut(K::slideLeft, 500, 0.5), .font = "Segoe UI Black",
            .lineHeight = 1.0}));
    e.push_back(kit_.rect(rr(x, 650, 140, 8), accent, {.enter = mIn(K::wipeRight, 700, {.delay = 1000}), .radius = 4}));
    e.push_back(kit_.text(body, rr(x, 680, 780, 110), mIn(K::fade, 900, {.delay = 1200}), 36,
        {.align = A::left, .color = bodyInk, .exit = mOut(K::fade, 300), .vAlign = -1}));
    // Details are stacked 62 apart here instead of in a row. The fourth text ends at 1044 and a
    // fifth would end at 1106, below the canvas, so four is the limit. Icon and text share a
    // middle line, 832 for the first.
    for (int i = 0; i < int(details.size()); ++i) {
        e.push_back(kit_.icon(details[i].first, rr(x, 810 + 62 * i, 44, 44),
            {.color = accent, .enter = mIn(K::pop, 500, {.delay = 1400 + 150 * i, .ease = E::back})}));
        e.push_back(kit_.text(details[i].second, rr(x + 64, 806 + 62 * i, 700, 52),
            mIn(K::slideLeft, 700, {.amount = 0.3, .delay = 1400 + 150 * i}), 32,
            {.align = A::left, .color = ink, .exit = mOut(K::fade, 300)}));
    }
    return kit_.slide(name, group, std::move(e));
}

// A countdown inside a glass circle. Mind the order of the texts: `bottom`, the line under the
// digits, comes before `top`, the heading. `duration` is text such as "1:00:00".
SlideTemplate Studio::cdLiquid(const QString& group, const QString& name, json::Argb c1, json::Argb c2, json::Argb c3,
    const QString& bottom, const QString& top, const QString& duration) const
{
    Elements e = kit_.liquid(c1, c2, c3, 0.8);
    e.push_back(kit_.effect("particules", kCanvas, kWhite, c3, kWhite, 0.5));
    e.push_back(kit_.text(top, rr(160, 140, 1600, 70), mIn(K::letters, 1400), 40,
        {.bold = true, .color = 0xE6FFFFFF, .exit = mOut(K::fade, 400), .spacing = 12}));
    // The circle is 800 across with its centre at 960 by 640. The digits' box, 480 to 800, is
    // centred on the same point and just as wide, so the two must be moved together.
    e.push_back(kit_.ellipse(rr(560, 240, 800, 800), 0x14FFFFFF, mIn(K::zoomIn, 1200, {.amount = 0.5, .delay = 200, .ease = E::back}),
        {.exit = mOut(K::zoomOut, 500), .glass = 24, .loop = mLoop(L::pulse, 4000, 0.3), .stroke = 0x59FFFFFF,
            .strokeWidth = 3}));
    // This dot is centred at 1355 by 640, on the circle's rim at its right-hand side (1360), from
    // where the orbit loop moves it. It has to be moved along with the circle.
    e.push_back(kit_.ellipse(rr(1340, 625, 30, 30), c3, mIn(K::pop, 600, {.delay = 1200}),
        {.loop = mLoop(L::orbit, 9000, 10), .shadow = c3}));
    // A duration of up to 5 characters such as "10:00" gets size 240; "1:00:00" has 7 and gets 170
    // so that the hours still fit the circle.
    e.push_back(kit_.countdown(rr(560, 480, 800, 320), duration, false, mIn(K::blur, 1100, {.delay = 400, .ease = E::expo}),
        "Franklin Gothic Medium Cond", duration.size() <= 5 ? 240 : 170,
        {.exit = mOut(K::zoomIn, 500), .glow = atOpacity(c3, 0.6), .gradient = mixed(c3, kWhite, 0.5)}));
    e.push_back(kit_.text(bottom, rr(560, 790, 800, 60), mIn(K::fade, 900, {.delay = 1300}), 38,
        {.color = 0xE6FFFFFF, .exit = mOut(K::fade, 300), .font = "Georgia", .italic = true}));
    return kit_.slide(name, group, std::move(e));
}

// A programme with the title on the left and one glass pill per row on the right, each holding a
// round date badge, a title and a time. With no rows the loop does nothing and the background and
// title remain.
SlideTemplate Studio::programPills(const QString& group, const QString& name, json::Argb accent, json::Argb base1,
    json::Argb base2, const std::vector<ProgramRow>& rows, const QString& title, bool ribbons) const
{
    const int n = int(rows.size());
    // The distance between rows, from which the other row sizes are derived. Up to four rows get
    // 150, more get 128. Eight rows take 1024 of the 1080 units; nine would need 1152 and run off
    // the canvas.
    const double pitch = n <= 4 ? 150 : 128;
    // Subtracting 22 leaves that much gap between pills, so they are 128 or 106 high.
    const double height = pitch - 22;
    // The badge is 24 smaller than the pill, which leaves 12 above and below it and matches the
    // offset of 12 used when it is placed.
    const double badge = pitch - 46;
    Elements e;
    // Two alternative grounds: ribbons, or a gradient with blurred lights and a vignette. Either
    // way the ground is complete before the title and rows are added.
    if (ribbons) {
        addAll(e, kit_.ribbons(base1, base2, atOpacity(accent, 0.6)));
    } else {
        e.push_back(kit_.rect(kCanvas, base1, {.angle = 30, .fill2 = base2, .name = "Fond"}));
        e.push_back(kit_.effect("bokeh", kCanvas, atOpacity(accent, 0.35), atOpacity(kWhite, 0.2), base2, 0.6, 0.5));
        e.push_back(kit_.vignette(0x99000000));
    }
    e.push_back(kit_.text(title, rr(100, 300, 640, 360), mIn(K::skew, 1100, {.amount = 0.5, .ease = E::expo}), 120,
        {.align = A::left, .exit = mOut(K::slideLeft, 500), .font = "Franklin Gothic Medium Cond",
            .gradient = mixed(accent, kWhite, 0.4), .lineHeight = 0.95}));
    e.push_back(kit_.rect(rr(100, 680, 160, 10), accent, {.enter = mIn(K::wipeRight, 700, {.delay = 600}), .radius = 5}));
    for (int i = 0; i < n; ++i) {
        const ProgramRow& row = rows[std::size_t(i)];
        // Centres the block of rows vertically. The 10 makes up for nearly half of the 22 gap
        // included after the last pill. Five rows start at 230 and the last pill ends at 848,
        // leaving 232 below.
        const double y = (1080 - n * pitch) / 2 + 10 + i * pitch;
        // Half the height as radius gives the pill its round ends. Each row enters 140 later than
        // the one above and leaves 60 later, so the list builds up and clears from the top.
        e.push_back(kit_.rect(rr(800, y, 1020, height), 0x26FFFFFF,
            {.enter = mIn(K::slideLeft, 800, {.amount = 0.6, .delay = 300 + 140 * i, .ease = E::expo}),
                .exit = mOut(K::slideRight, 400, 0.6, 60 * i), .glass = 12, .radius = height / 2, .stroke = 0x33FFFFFF,
                .strokeWidth = 1.5}));
        // Day and date share one text element on two lines, and its fill with a radius of half the
        // side turns it into the round badge. The badge starts 150 after its pill, so the pill is
        // already moving in.
        e.push_back(kit_.text(row.day + QLatin1Char('\n') + row.date, rr(812, y + 12, badge, badge),
            mIn(K::pop, 600, {.delay = 450 + 140 * i, .ease = E::back}), 34,
            {.color = 0xFF111111, .exit = mOut(K::fade, 300), .fill = accent, .font = "Franklin Gothic Medium Cond",
                .lineHeight = 0.95, .radius = badge / 2}));
        // Starting a full pitch right of the badge's left edge leaves 46 after the badge in both
        // layouts. The title ends at 1582 or 1560, before the time column at 1640.
        e.push_back(kit_.text(row.title, rr(812 + pitch, y, 620, height), mIn(K::fade, 700, {.delay = 500 + 140 * i}), 40,
            {.align = A::left, .exit = mOut(K::fade, 300), .font = "Segoe UI Black"}));
        e.push_back(kit_.text(row.time, rr(1640, y, 150, height), mIn(K::fade, 700, {.delay = 550 + 140 * i}), 48,
            {.align = A::right, .color = accent, .exit = mOut(K::fade, 300), .font = "Franklin Gothic Medium Cond"}));
    }
    return kit_.slide(name, group, std::move(e));
}

// A band at the lower left with an icon tile on its left end. It draws no full background, and so
// passes false as the last argument of slide, as do the other designs that leave most of the
// canvas empty.
SlideTemplate Studio::lowerThird(const QString& group, const QString& name, json::Argb color, json::Argb color2,
    const QString& icon, const QString& subtitle, const QString& title) const
{
    Elements e;
    // The tile enters first and this band wipes out from it 250 later. On the way out the order
    // turns round: texts at once, the band after 150 and the tile after 300.
    e.push_back(kit_.rect(rr(80, 815, 1180, 180), 0xD90B0F1E,
        {.angle = 0, .enter = mIn(K::wipeRight, 900, {.delay = 250, .ease = E::easeInOut}),
            .exit = mOut(K::wipeRight, 500, 1.0, 150), .fill2 = 0xB30B0F1E, .glass = 18, .name = "Bandeau", .radius = 30,
            .shadow = 0x80000000}));
    // Same corner, height and radius as the band, so the tile covers its left end exactly. The
    // padding of 48 on both sides leaves 84 of the 180 units for the icon.
    TemplateElement tile = kit_.icon(icon, rr(80, 815, 180, 180),
        {.enter = mIn(K::pop, 700, {.ease = E::back}), .exit = mOut(K::zoomOut, 400, 1.0, 300), .fill = color,
            .loop = mLoop(L::heartbeat, 2400, 0.6), .padding = 48, .radius = 30});
    // The second colour and the gradient angle are set on the element itself after the kit has
    // made it, which is why the tile is held in a variable and moved into the list afterwards.
    tile.fill2 = color2;
    tile.gradientAngle = 45;
    e.push_back(std::move(tile));
    // Both texts start 35 right of the tile and end at 1235, 25 short of the band's end.
    e.push_back(kit_.text(title, rr(295, 838, 940, 76), mIn(K::slideLeft, 800, {.amount = 0.5, .delay = 600, .ease = E::expo}),
        50, {.align = A::left, .exit = mOut(K::fade, 300), .font = "Segoe UI Black"}));
    e.push_back(kit_.text(subtitle, rr(295, 912, 940, 60), mIn(K::fade, 800, {.delay = 900}), 32,
        {.align = A::left, .color = mixed(color2, kWhite, 0.5), .exit = mOut(K::fade, 300)}));
    return kit_.slide(name, group, std::move(e), false);
}

// A full-height panel on the left or right edge. `left` chooses the side, the text alignment and
// the slide directions together. `serif` switches the title and body to Georgia, with a bold,
// slightly smaller title and an italic body; the verse slides use it.
SlideTemplate Studio::sidePanel(const QString& group, const QString& name, json::Argb accent, const QString& footer,
    const QString& kicker, bool left, const QString& body, const QString& title, bool serif) const
{
    // Left edge of the panel: 0, or 1300 so that its 620 units end at 1920. The texts are placed
    // at a + 60 and 500 wide, which leaves 60 on both sides of them.
    const double a = left ? 0 : 1300;
    const A align = left ? A::left : A::right;
    Elements e;
    // For the right-hand panel the gradient is turned by 180 degrees and the directions are
    // swapped, so it is a mirror image: each panel enters from its own edge and goes back to it.
    e.push_back(kit_.rect(rr(a, 0, 620, 1080), 0xE6070B18,
        {.angle = left ? 0.0 : 180.0, .enter = mIn(left ? K::slideRight : K::slideLeft, 900, {.amount = 2, .ease = E::expo}),
            .exit = mOut(left ? K::slideLeft : K::slideRight, 600, 2), .fill2 = 0x99070B18, .glass = 22,
            .name = "Panneau"}));
    // The accent strip lies on the panel's inner edge, the one facing the middle of the canvas:
    // 612 to 620 on the left, 1300 to 1308 on the right.
    e.push_back(kit_.rect(rr(left ? 612 : 1300, 0, 8, 1080), accent,
        {.enter = mIn(K::wipeDown, 1000, {.delay = 400}), .exit = mOut(K::fade, 300), .fill2 = atOpacity(accent, 0.1),
            .name = "Filet"}));
    e.push_back(kit_.effect("points", rr(a, 0, 612, 300), atOpacity(kWhite, 0.1), 0, 0, 1.2, 0.3));
    e.push_back(kit_.text(kicker, rr(a + 60, 330, 500, 46), mIn(K::fade, 700, {.delay = 700}), 26,
        {.align = align, .bold = true, .color = accent, .exit = mOut(K::fade, 300), .spacing = 6}));
    // The four texts are stacked in fixed boxes: kicker to 376, title 385 to 605, body 620 to 920,
    // footer from 950. A longer title does not push the body down.
    e.push_back(kit_.text(title, rr(a + 60, 385, 500, 220), mIn(K::rise, 900, {.amount = 1.4, .delay = 850}), serif ? 70 : 76,
        {.align = align, .bold = serif, .exit = mOut(K::fade, 300), .font = serif ? "Georgia" : "Segoe UI Black",
            .lineHeight = 1.05}));
    e.push_back(kit_.text(body, rr(a + 60, 620, 500, 300), mIn(K::letters, 1600, {.delay = 1100}), 38,
        {.align = align, .color = 0xE6FFFFFF, .exit = mOut(K::fade, 300), .font = serif ? "Georgia" : "Segoe UI",
            .italic = serif, .lineHeight = 1.35, .vAlign = -1}));
    e.push_back(kit_.text(footer, rr(a + 60, 950, 500, 50), mIn(K::fade, 700, {.delay = 1800}), 28,
        {.align = align, .color = accent, .exit = mOut(K::fade, 300)}));
    return kit_.slide(name, group, std::move(e), false);
}

// A small countdown pill in the lower right corner, 60 units from both edges, with its texts built
// in.
SlideTemplate Studio::cdCorner() const
{
    Elements e;
    e.push_back(kit_.rect(rr(1360, 880, 500, 140), 0xD90B0F1E,
        {.enter = mIn(K::pop, 700, {.ease = E::back}), .exit = mOut(K::zoomOut, 400), .glass = 16, .radius = 70,
            .stroke = 0x40FFFFFF, .strokeWidth = 1.5}));
    e.push_back(kit_.icon("timer_1", rr(1395, 912, 76, 76), {.color = 0xFFFFC93C, .loop = mLoop(L::heartbeat, 2000)}));
    e.push_back(kit_.text("DÉBUT DANS", rr(1490, 900, 340, 40), mIn(K::fade, 500, {.delay = 300}), 24,
        {.align = A::left, .bold = true, .color = 0xFFFFC93C, .spacing = 4}));
    TemplateElement count = kit_.countdown(rr(1490, 935, 340, 70), "10:00", false, mIn(K::fade, 500, {.delay = 400}),
        "Franklin Gothic Medium Cond", 62);
    // The countdown is made without options, so its alignment is set here. It starts at 1490 like
    // the label above, and left alignment keeps the two flush whatever the width of the digits.
    count.align = A::left;
    e.push_back(std::move(count));
    // The group is written out again here and must match, letter for letter, the name held in
    // `countdowns` by moreAnnouncementPresets, or this slide would carry a different group from
    // its neighbours. The other designs without arguments repeat their group in the same way.
    return kit_.slide("Compte à rebours — Coin (en ligne)", "Comptes à rebours", std::move(e), false);
}

// A countdown over a starry gradient. The aurora is limited to the top 700 units and uses
// translucent colours, so the stars added before it still show through.
SlideTemplate Studio::cdStars() const
{
    Elements e;
    e.push_back(kit_.rect(kCanvas, 0xFF02030F, {.fill2 = 0xFF0B1442, .name = "Fond"}));
    e.push_back(kit_.effect("etoiles", kCanvas, kWhite, 0xFFFFD27A, 0xFF9FD8FF));
    e.push_back(kit_.effect("aurore", rr(0, 0, 1920, 700), 0x8C2EF2A0, 0x807B5CFF, 0x662EC5FF, 1.0, 0.7));
    e.push_back(kit_.text("Début du culte dans", rr(160, 300, 1600, 90), mIn(K::wipeRight, 1400, {.ease = E::easeInOut}), 70,
        {.color = 0xFFBFD7FF, .exit = mOut(K::fade, 300), .font = "Segoe Script"}));
    e.push_back(kit_.countdown(rr(260, 400, 1400, 330), "10:00", false, mIn(K::blur, 1300, {.delay = 400, .ease = E::expo}),
        "Segoe UI Light", 280, {.exit = mOut(K::blur, 500), .glow = 0x995B8CFF}));
    e.push_back(kit_.clock(rr(460, 780, 1000, 56), TimeFmt::hm, mIn(K::fade, 900, {.delay = 1200}), 32,
        {.color = 0xB3FFFFFF, .spacing = 4}));
    return kit_.slide("Compte à rebours — Ciel étoilé", "Comptes à rebours", std::move(e));
}

// The one countdown on a light ground. Each text therefore names a dark colour, where designs on
// dark grounds often leave the colour to the kit's default; a text added here needs its own as
// well.
SlideTemplate Studio::cdMinimal() const
{
    Elements e;
    e.push_back(kit_.rect(kCanvas, 0xFFF6F2EA, {.fill2 = 0xFFEDE6D8, .name = "Fond"}));
    e.push_back(kit_.effect("grille", kCanvas, 0x14000000, 0, 0, 0.8, 0.3));
    e.push_back(kit_.text("LE CULTE COMMENCE DANS", rr(160, 260, 1600, 60), mIn(K::letters, 1200), 34,
        {.color = 0xFF7A6A55, .exit = mOut(K::fade, 300), .spacing = 16}));
    e.push_back(kit_.countdown(rr(160, 330, 1600, 380), "10:00", false, mIn(K::rise, 1200, {.amount = 2, .delay = 300}),
        "Segoe UI Light", 360, {.color = 0xFF1A1410, .exit = mOut(K::fade, 400)}));
    e.push_back(kit_.rect(rr(860, 740, 200, 4), 0xFFC8553D, {.enter = mIn(K::stretch, 800, {.delay = 900, .ease = E::back})}));
    e.push_back(kit_.text("Préparons nos cœurs pour l'adoration", rr(260, 780, 1400, 70), mIn(K::fade, 900, {.delay = 1100}),
        42, {.color = 0xFF5A4A3A, .exit = mOut(K::fade, 300), .font = "Georgia", .italic = true}));
    return kit_.slide("Compte à rebours — Minimal clair", "Comptes à rebours", std::move(e));
}

SlideTemplate Studio::cdPhoto() const
{
    Elements e = kit_.photoBg("mer_de_nuages", 0x33000000, 0xCC000000);
    e.push_back(kit_.text("DÉBUT DU CULTE DANS", rr(160, 230, 1600, 70), mIn(K::slideDown, 900, {.amount = 0.5, .ease = E::expo}),
        42, {.bold = true, .color = 0xFFFFD27A, .exit = mOut(K::fade, 300), .spacing = 14}));
    // The panel and the digits have the same rectangle, which keeps the digits centred on the
    // glass; change both at once. The panel unfolds from 200 and the digits flip in from 500, once
    // it is partly open.
    e.push_back(kit_.rect(rr(460, 330, 1000, 420), 0x1AFFFFFF,
        {.enter = mIn(K::unfold, 900, {.delay = 200, .ease = E::back}), .exit = mOut(K::unfold, 500), .glass = 30,
            .radius = 60, .stroke = 0x4DFFFFFF, .strokeWidth = 2}));
    e.push_back(kit_.countdown(rr(460, 330, 1000, 420), "10:00", false, mIn(K::flip, 1000, {.delay = 500, .ease = E::back}),
        "Impact", 300, {.exit = mOut(K::blur, 400), .spacing = 6}));
    e.push_back(kit_.text("Merci de prendre place et de mettre votre téléphone en silencieux", rr(260, 800, 1400, 60),
        mIn(K::fade, 900, {.delay = 1200}), 34, {.color = 0xD9FFFFFF, .exit = mOut(K::fade, 300)}));
    return kit_.slide("Compte à rebours — Au-dessus des nuages", "Comptes à rebours", std::move(e));
}

// A band along the bottom with a yellow heading tile and three ways of giving side by side.
SlideTemplate Studio::givingBar() const
{
    Elements e;
    e.push_back(kit_.rect(rr(60, 830, 1800, 190), 0xE6120A2A,
        {.angle = 0, .enter = mIn(K::unfold, 800, {.ease = E::back}), .exit = mOut(K::unfold, 500), .fill2 = 0xCC2A0F4A,
            .glass = 18, .name = "Bandeau", .radius = 28}));
    e.push_back(kit_.text("MOYENS\nDE DONNER", rr(90, 845, 360, 160), mIn(K::pop, 700, {.delay = 300, .ease = E::back}), 58,
        {.color = 0xFF111111, .exit = mOut(K::fade, 300), .fill = 0xFFFFC93C, .font = "Franklin Gothic Medium Cond",
            .lineHeight = 0.95, .radius = 20}));
    // Each entry holds an icon name, a label and a value, in the order in which the loop unpacks
    // them.
    const std::vector<std::array<QString, 3>> columns{
        {"wallet", "MOBILE MONEY", "+243 000 000 000"},
        {"card", "BANQUE", "0000 0000 0000 0000"},
        {"home_2", "SUR PLACE", "Au fond de la salle"},
    };
    // Columns are 450 apart: icons at 500, 950 and 1400, with the last value ending at 1850, just
    // inside the band's end at 1860. A fourth column would start at 1850, so adding one means a
    // smaller step.
    for (int i = 0; i < int(columns.size()); ++i) {
        const auto& [icon, label, value] = columns[std::size_t(i)];
        // Within a column the icon starts first, the label 50 later and the value 150 later, and
        // each column follows the one before by 180.
        e.push_back(kit_.icon(icon, rr(500 + 450 * i, 880, 70, 70),
            {.color = 0xFFFFC93C, .enter = mIn(K::pop, 600, {.delay = 500 + 180 * i, .ease = E::back})}));
        e.push_back(kit_.text(label, rr(590 + 450 * i, 865, 340, 46), mIn(K::slideUp, 600, {.amount = 0.3, .delay = 550 + 180 * i}),
            26, {.align = A::left, .bold = true, .color = 0xFFFFC93C, .exit = mOut(K::fade, 300), .spacing = 3}));
        e.push_back(kit_.text(value, rr(590 + 450 * i, 910, 360, 56), mIn(K::slideUp, 600, {.amount = 0.3, .delay = 650 + 180 * i}),
            32, {.align = A::left, .exit = mOut(K::fade, 300)}));
    }
    return kit_.slide("Moyens de donner — Bandeau bas", "Offrandes et dons", std::move(e), false);
}

// A verse set large at the left over a photo, with its reference below.
SlideTemplate Studio::verseHero() const
{
    Elements e = kit_.photoBg("croix_ciel", 0x99000000, 0xD9000000, 0);
    e.push_back(kit_.icon("quote_up", rr(140, 170, 110, 110), {.color = 0xFFFFC27A, .enter = mIn(K::pop, 700, {.ease = E::back})}));
    e.push_back(kit_.text("VERSET DU JOUR", rr(280, 200, 900, 50), mIn(K::fade, 800, {.delay = 300}), 28,
        {.align = A::left, .bold = true, .color = 0xFFFFC27A, .exit = mOut(K::fade, 300), .spacing = 10}));
    e.push_back(kit_.text("Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque croit en lui ne "
                          "périsse point, mais qu'il ait la vie éternelle.",
        rr(140, 320, 1250, 480), mIn(K::words, 2600, {.delay = 600}), 62,
        {.align = A::left, .exit = mOut(K::fade, 400), .font = "Georgia", .lineHeight = 1.3}));
    // The rule and the reference start at 2500 and 2600, shortly before the word-by-word entrance
    // of the verse ends at 600 + 2600 = 3200. A longer entrance for the verse calls for later
    // delays here.
    e.push_back(kit_.rect(rr(140, 840, 90, 6), 0xFFFFC27A, {.enter = mIn(K::wipeRight, 600, {.delay = 2500}), .radius = 3}));
    e.push_back(kit_.text("JEAN 3:16", rr(260, 815, 900, 60), mIn(K::slideLeft, 800, {.amount = 0.3, .delay = 2600}), 48,
        {.align = A::left, .color = 0xFFFFC27A, .exit = mOut(K::fade, 300), .font = "Franklin Gothic Medium Cond",
            .spacing = 4}));
    return kit_.slide("Verset du jour — Croix", "Verset du jour", std::move(e));
}

SlideTemplate Studio::verseGlass() const
{
    Elements e = kit_.liquid(0xFF0A1F6B, 0xFF2B5BCF, 0xFF6AE3FF, 0.6);
    e.push_back(kit_.icon("book_1", rr(910, 150, 100, 100),
        {.enter = mIn(K::pop, 700, {.ease = E::back}), .loop = mLoop(L::float_, 5000)}));
    // The text element is its own card: the fill, glass and radius belong to it, so no separate
    // rectangle is needed. The padding of 60 leaves 960 by 300 units for the words.
    e.push_back(kit_.text("Mes brebis entendent ma voix ; je les connais, et elles me suivent.", rr(420, 300, 1080, 420),
        mIn(K::zoomIn, 1100, {.amount = 0.3, .delay = 300, .ease = E::back}), 64,
        {.exit = mOut(K::fade, 400), .fill = 0x26FFFFFF, .glass = 24, .lineHeight = 1.25, .padding = 60, .radius = 40}));
    e.push_back(kit_.text("Jean 10:27", rr(760, 760, 400, 60), mIn(K::fade, 800, {.delay = 1200}), 36,
        {.color = 0xE6FFFFFF, .exit = mOut(K::fade, 300)}));
    return kit_.slide("Verset du jour — Verre bleu", "Verset du jour", std::move(e));
}

// A verse on a sheet of paper tilted by 4 degrees, with a blue disc showing from behind its upper
// left corner.
SlideTemplate Studio::versePaper() const
{
    Elements e;
    e.push_back(kit_.rect(kCanvas, 0xFF14110F, {.angle = 60, .fill2 = 0xFF2A221C, .name = "Fond"}));
    e.push_back(kit_.effect("bokeh", kCanvas, 0x40FF9F43, 0x30FFFFFF, 0x25FF6B6B, 0.6, 0.4));
    // Comes before the sheet in the list, because the sheet overlaps it from 620 by 200 onwards.
    e.push_back(kit_.ellipse(rr(560, 150, 160, 160), 0xFF3B2BD9, mIn(K::pop, 700, {.delay = 600, .ease = E::back})));
    // The tilt of -4 is repeated on the quote mark, the verse and the reference. Each element
    // carries its own rotation, so a new angle has to be given to all four.
    e.push_back(kit_.rect(rr(620, 200, 760, 760), 0xFFFBFAF7,
        {.enter = mIn(K::drop, 1000, {.amount = 0.4, .ease = E::back}), .exit = mOut(K::drop, 500, 0.4), .name = "Papier",
            .rotation = -4, .shadow = 0x99000000}));
    // What lies on the sheet turns with it.
    TemplateElement quote = kit_.icon("bold:quote_up", rr(680, 260, 110, 110),
        {.color = 0xFF111111, .enter = mIn(K::fade, 600, {.delay = 700})});
    quote.rotation = -4;
    e.push_back(std::move(quote));
    e.push_back(kit_.text("Qu'on célèbre la force du roi qui aime la justice ! Tu affermis la droiture, tu exerces en Jacob "
                          "la justice et l'équité.",
        rr(690, 380, 620, 420), mIn(K::words, 1800, {.delay = 900}), 44,
        {.align = A::left, .color = 0xFF111111, .exit = mOut(K::fade, 300), .font = "Segoe UI Black", .lineHeight = 1.2,
            .rotation = -4}));
    e.push_back(kit_.text("Psaumes 99:4", rr(1020, 820, 330, 76), mIn(K::slideLeft, 700, {.amount = 0.3, .delay = 2300, .ease = E::back}),
        34, {.angle = 0, .color = 0xFF111111, .exit = mOut(K::fade, 300), .fill = 0xFFFFA62B, .fill2 = 0xFFFF7A1A,
            .font = "Segoe UI Black", .radius = 10, .rotation = -4}));
    return kit_.slide("Verset du jour — Papier", "Verset du jour", std::move(e));
}

// A strip along the bottom edge with a fixed label and a scrolling line. The three elements share
// the same top, 985, and height, 95, so that together they end exactly at 1080.
SlideTemplate Studio::ticker() const
{
    Elements e;
    e.push_back(kit_.rect(rr(0, 985, 1920, 95), 0xE60B0F1E,
        {.enter = mIn(K::slideUp, 700, {.amount = 0.6, .ease = E::expo}), .exit = mOut(K::slideDown, 500, 0.6), .glass = 16,
            .name = "Bandeau"}));
    // The scrolling box starts at 300, beyond the label, which ends at 280. The label also follows
    // it in the list.
    e.push_back(kit_.text("Culte d'enseignement vendredi à 16:30  •  Nuit de prière vendredi à 21:00  •  Réunion de la "
                          "jeunesse samedi à 15:00  •  Partagez ce direct autour de vous",
        rr(300, 985, 1620, 95), mIn(K::fade, 600, {.delay = 500}), 40,
        {.exit = mOut(K::fade, 300), .scroll = true, .speed = 140}));
    e.push_back(kit_.text("INFOS", rr(0, 985, 280, 95), mIn(K::slideRight, 700, {.amount = 0.6, .delay = 200, .ease = E::expo}),
        40, {.angle = 0, .color = 0xFF111111, .exit = mOut(K::slideLeft, 400, 0.6), .fill = 0xFFFFC93C, .fill2 = 0xFFFF8A3D,
            .font = "Segoe UI Black", .spacing = 4}));
    return kit_.slide("Infos défilantes — Bandeau", "En ligne — Bandeaux et panneaux", std::move(e), false);
}

} // namespace detail

// Returns the whole collection as new values, with slides of the same group next to each other.
// The position in the list is the sole ordering given here, so a new slide belongs beside the
// others of its group.
std::vector<SlideTemplate> moreAnnouncementPresets(const IdGenerator& ids)
{
    // The same kit serves the Studio and the backdrops built directly below for the glass cards,
    // so the elements of a slide all come from one kit, made with the caller's `ids`.
    const Kit kit(ids);
    const detail::Studio s(kit);
    const QString welcome = QStringLiteral("Accueil");
    const QString countdowns = QStringLiteral("Comptes à rebours");
    const QString programme = QStringLiteral("Programme et infos");
    const QString thanks = QStringLiteral("Action de grâce");
    const QString easter = QStringLiteral("Pâques");
    const QString christmas = QStringLiteral("Noël");
    const QString newYear = QStringLiteral("Nouvel An");
    const QString pentecost = QStringLiteral("Pentecôte");
    const QString communion = QStringLiteral("Sainte-Cène");
    const QString baptism = QStringLiteral("Baptême");
    const QString family = QStringLiteral("Mariage et famille");
    const QString youth = QStringLiteral("Jeunesse");
    const QString study = QStringLiteral("Étude biblique");
    const QString conferences = QStringLiteral("Conférences et séminaires");
    const QString special = QStringLiteral("Culte spécial");
    const QString prayer = QStringLiteral("Prière et intercession");
    const QString giving = QStringLiteral("Offrandes et dons");
    const QString farewell = QStringLiteral("Merci et au revoir");
    const QString verse = QStringLiteral("Verset du jour");
    const QString online = QStringLiteral("En ligne — Bandeaux et panneaux");
    // Used by the lower-third slide with the couple's names. The wedding photo slide writes the
    // names itself because it needs a line break between them, so a change has to be made in both
    // places.
    const QString couple = QStringLiteral("Joël & Esther");

    std::vector<SlideTemplate> list;
    // Equal to the number of slides added below. It merely reserves room: a different count would
    // still work, at the cost of a reallocation or some unused space.
    list.reserve(71);
    list.push_back(s.heroPhoto(welcome, "Bienvenue — Croix dans le ciel", 0xFFFFB648,
        {{"clock", "09:00 — 12:00"}, {"location", "Temple central"}}, "CULTE DU DIMANCHE", "croix_ciel", "à la maison",
        "Entrez dans sa présence avec des louanges", "BIENVENUE"));
    list.push_back(s.liquidPoster(welcome, "Bienvenue — Liquide", 0xFF2A0E61, 0xFFE0457B, 0xFF2EC5FF, "WELCOME", "au culte",
        "Nous sommes heureux de vous voir", "BIENVENUE"));
    list.push_back(s.typo(welcome, "Bienvenue — Typographie", 0xFFFF4F9A, 0xFFFFB648, 0xFF14051F, "AU CULTE", "BIENVENUE"));
    list.push_back(s.glassCard(welcome, "Bienvenue — Verre", 0xFF6AE3FF, kit.liquid(0xFF0B2A6F, 0xFF1E62FF, 0xFF6AE3FF, 0.7),
        "CULTE D'ADORATION", "DIMANCHE MATIN", "Que la paix du Seigneur soit avec vous.\nInstallez-vous, le culte va commencer.",
        "BIENVENUE"));
    list.push_back(s.split(welcome, "Bienvenue — Photo et couleur", 0xFFFFC93C, 0xFF1B0B3A, 0xFF3C1677, "BIENVENUE", true,
        {{"calendar", "Tous les dimanches"}, {"clock", "09:00"}, {"location", "Grande salle"}}, "louange",
        "Chaque dimanche, une famille qui loue Dieu.", "Ensemble\npour adorer"));
    list.push_back(s.cdLiquid(countdowns, "Compte à rebours — Liquide", 0xFF16063A, 0xFFB4207A, 0xFFFF8A3D,
        "Préparons nos cœurs", "LE CULTE COMMENCE DANS"));
    list.push_back(s.cdPhoto());
    list.push_back(s.cdMinimal());
    list.push_back(s.cdStars());
    list.push_back(s.cdCorner());
    // Each row is day, date, title, time. Five rows select the tighter pitch of 128; the four rows
    // of the next slide get 150.
    list.push_back(s.programPills(programme, "Programme de la semaine — Pastilles", 0xFF2EC5FF, 0xFF041C3F, 0xFF0A4D8C,
        {{"MAR", "04", "Réunion des mamans", "16:00"}, {"MER", "05", "Partage et étude biblique", "17:30"},
            {"VEN", "07", "Jeûne et prière", "09:00"}, {"SAM", "08", "Réunion de la jeunesse", "15:00"},
            {"DIM", "09", "Culte dominical", "09:00"}},
        "PROGRAMME\nDE LA SEMAINE"));
    list.push_back(s.programPills(programme, "Cette semaine — Rubans", 0xFFFF7A59, 0xFF2B0A3D, 0xFF7A1F6B,
        {{"MAR", "04", "Étude biblique", "18:00"}, {"JEU", "06", "Soirée de prière", "18:30"},
            {"SAM", "08", "Jeunesse en feu", "15:00"}, {"DIM", "09", "Culte d'adoration", "09:00"}},
        "CETTE\nSEMAINE", true));
    list.push_back(s.heroPhoto(thanks, "Action de grâce — Moisson", 0xFFFFC15E,
        {{"calendar", "Dimanche de la moisson"}, {"clock", "09:00"}}, "CULTE D'ACTION DE GRÂCE", "ble", "Merci Seigneur",
        "Rendez grâces en toutes choses — 1 Thessaloniciens 5:18", "ACTION DE GRÂCE"));
    list.push_back(s.liquidPoster(thanks, "Thanks God — Liquide doré", 0xFF2B1600, 0xFFC27C0E, 0xFFFFD36B, "MERCI",
        "pour tout", "Célébrons ensemble la fidélité de Dieu", "THANK YOU GOD"));
    list.push_back(s.glassCard(thanks, "Action de grâce — Carte", 0xFFFFB648, kit.photoBg("feuilles", 0x66000000, 0xCC1A0A00),
        "CULTE D'ACTION DE GRÂCE", "PSAUME 107:1", "Car il est bon,\ncar sa miséricorde dure à toujours !",
        "LOUEZ L'ÉTERNEL"));
    list.push_back(s.split(thanks, "Action de grâce — Raisins", 0xFFC9A0FF, 0xFF1E0B2B, 0xFF4A1A55, "ACTION DE GRÂCE", false,
        {{"calendar", "Dimanche de la moisson"}, {"gift", "Apportez vos prémices"}}, "raisins",
        "Venez présenter au Seigneur les fruits de l'année.", "Un cœur\nreconnaissant"));
    list.push_back(s.lowerThird(thanks, "Action de grâce — Bandeau (en ligne)", 0xFFFF9F43, 0xFFFFD27A, "bold:heart",
        "Merci de vous joindre à nous en direct", "Culte d'action de grâce"));
    list.push_back(s.heroPhoto(easter, "Pâques — Il est ressuscité", 0xFFFFD27A,
        {{"calendar", "Dimanche de Pâques"}, {"clock", "09:00"}}, "PÂQUES", "colline_couchant", "Alléluia",
        "Il n'est point ici, il est ressuscité — Luc 24:6", "IL EST RESSUSCITÉ"));
    // The final false asks for dark ink, which the two light base colours need. The wedding slide
    // makes the same choice.
    list.push_back(s.split(easter, "Pâques — Lys", 0xFF7A9A3A, 0xFFF7F1E8, 0xFFEADFCB, "PÂQUES", true,
        {{"calendar", "Dimanche de Pâques"}, {"clock", "Culte à 09:00"}}, "lys",
        "Célébrons ensemble la victoire de Jésus-Christ sur la mort.", "Le tombeau\nest vide", false));
    list.push_back(s.liquidPoster(easter, "Pâques — Aube liquide", 0xFF3A0F4F, 0xFFFF7A8A, 0xFFFFD27A, "PÂQUES",
        "Christ est vivant", "Célébrons la résurrection du Seigneur", "JOYEUSES PÂQUES"));
    list.push_back(s.glassCard(easter, "Pâques — Tulipes", 0xFFFFB3C7, kit.photoBg("tulipes", 0x55000000, 0xCC1A0010),
        "CULTE DE PÂQUES", "MATTHIEU 28:6", "Il n'est point ici ;\nil est ressuscité, comme il l'avait dit.", "HE IS RISEN"));
    list.push_back(s.sidePanel(easter, "Pâques — Panneau droit (en ligne)", 0xFFFFD27A, "Luc 24:6", "JOYEUSES PÂQUES", false,
        "Merci de célébrer la résurrection avec nous en direct.", "Il est\nressuscité !"));
    list.push_back(s.heroPhoto(christmas, "Noël — Nuit étoilée", 0xFFFFD27A, {{"calendar", "25 décembre"}, {"clock", "10:00"}},
        "CULTE DE NOËL", "voie_lactee", "Emmanuel", "Un Sauveur vous est né — Luc 2:11", "JOYEUX NOËL", true));
    // The last argument sets a single option by name, and the other one keeps its default; the
    // baptism poster turns on the waves in the same way.
    list.push_back(s.liquidPoster(christmas, "Noël — Rouge et or", 0xFF3D0710, 0xFFB3122E, 0xFFFFC857, "NOËL", "Gloire à Dieu",
        "Paix sur la terre aux hommes qu'il agrée", "JOYEUX NOËL", {.confetti = true}));
    list.push_back(s.glassCard(christmas, "Noël — Carte de vœux", 0xFFFFD27A, kit.liquid(0xFF3D0710, 0xFF8C1022, 0xFFFFD27A, 0.7),
        "CULTE DE NOËL", "LUC 2:14", "Gloire à Dieu au plus haut des cieux,\net paix sur la terre !", "JOYEUX NOËL"));
    list.push_back(s.lowerThird(christmas, "Noël — Bandeau (en ligne)", 0xFFE53935, 0xFFFFD27A, "bold:star_1",
        "Joyeux Noël à tous ceux qui nous suivent", "Culte de Noël en direct"));
    list.push_back(s.heroPhoto(newYear, "Nouvel An — Feu d'artifice", 0xFFFFC93C, {{"calendar", "31 décembre"}, {"clock", "22:00"}},
        "NOUVEL AN", "feu_artifice", "avec Dieu", "Voici, je fais toutes choses nouvelles — Apocalypse 21:5", "BONNE ANNÉE",
        true));
    // A countdown filed under the New Year group and not with the other countdowns. Its one-hour
    // duration has 7 characters and so gets the smaller digits.
    list.push_back(s.cdLiquid(newYear, "Nouvel An — Veillée (minuteur)", 0xFF050A2E, 0xFF3A2BFF, 0xFFFFD27A,
        "Entrons dans la nouvelle année avec Dieu", "VEILLÉE DE PRIÈRE — NOUVEL AN DANS", "1:00:00"));
    list.push_back(s.typo(newYear, "Nouvel An — Typographie", 0xFFFFC93C, 0xFF7B5CFF, 0xFF0A0820, "NOUVEL AN", "BONNE ANNÉE"));
    list.push_back(s.liquidPoster(pentecost, "Pentecôte — Feu", 0xFF2A0500, 0xFFE0401B, 0xFFFFB443, "FEU", "Esprit Saint",
        "Ils furent tous remplis du Saint-Esprit", "PENTECÔTE"));
    list.push_back(s.heroPhoto(pentecost, "Pentecôte — Souffle", 0xFFFF8A3D, {{"calendar", "Dimanche de Pentecôte"}},
        "PENTECÔTE", "nuages_dores", "viens, Esprit", "Vous recevrez une puissance — Actes 1:8", "LE SOUFFLE DE DIEU"));
    list.push_back(s.split(communion, "Sainte-Cène — Raisins", 0xFFD9A8FF, 0xFF1A0A1F, 0xFF3D1240, "SAINTE-CÈNE", true,
        {{"calendar", "Premier dimanche du mois"}, {"clock", "09:00"}}, "raisins",
        "Examinons nos cœurs et approchons-nous de la table du Seigneur.", "Faites ceci\nen mémoire\nde moi"));
    list.push_back(s.glassCard(communion, "Sainte-Cène — Chapelle", 0xFFF7D78B, kit.photoBg("chapelle", 0x66000000, 0xCC0A0500),
        "CULTE DE SAINTE-CÈNE", "1 CORINTHIENS 11:26", "Vous annoncez la mort du Seigneur,\njusqu'à ce qu'il vienne.",
        "LA SAINTE-CÈNE"));
    list.push_back(s.sidePanel(communion, "Sainte-Cène — Panneau gauche (en ligne)", 0xFFD9A8FF, "1 Corinthiens 11:24",
        "SAINTE-CÈNE", true, "Prenons ensemble le pain et la coupe, où que vous soyez.", "En mémoire\nde lui"));
    list.push_back(s.heroPhoto(baptism, "Baptême — Eaux", 0xFF6AE3FF, {{"calendar", "Dimanche · 14:00"}, {"location", "Bassin de l'église"}},
        "CULTE DE BAPTÊME", "mer_calme", "vie nouvelle", "Ensevelis avec lui par le baptême — Romains 6:4", "BAPTÊME"));
    list.push_back(s.liquidPoster(baptism, "Baptême — Vagues", 0xFF02223F, 0xFF0582CA, 0xFF7FE8FF, "BAPTÊME", "né de nouveau",
        "Inscriptions auprès des anciens", "BAPTÊME D'EAU", {.waves = true}));
    list.push_back(s.lowerThird(baptism, "Baptême — Nom du baptisé (en ligne)", 0xFF0582CA, 0xFF7FE8FF, "drop",
        "Baptisé ce jour au nom du Père, du Fils et du Saint-Esprit", "Nom du baptisé"));
    list.push_back(s.split(family, "Mariage — Cœur", 0xFFC8553D, 0xFFFBF4EE, 0xFFF1E2D6, "MARIAGE", false,
        {{"calendar", "Samedi 14 juin"}, {"location", "Temple central"}}, "coeur",
        "Unis devant Dieu pour s'aimer et se chérir.", QStringLiteral("Joël\n& Esther"), false));
    list.push_back(s.glassCard(family, "Famille — Culte des familles", 0xFFFFB648, kit.liquid(0xFF2B0A3D, 0xFFE0457B, 0xFFFFB648, 0.7),
        "CULTE DES FAMILLES", "JOSUÉ 24:15", "Moi et ma maison,\nnous servirons l'Éternel.", "MOI ET MA MAISON"));
    list.push_back(s.lowerThird(family, "Mariage — Noms des mariés (en ligne)", 0xFFC8553D, 0xFFFFC2A8, "bold:heart",
        "Unis ce jour devant Dieu", couple));
    list.push_back(s.liquidPoster(youth, "Jeunesse — Néon", 0xFF0B0033, 0xFFFF2E9A, 0xFF2EF2FF, "YOUTH", "pour Jésus",
        "Louange, partage et jeux chaque samedi", "JEUNESSE EN FEU"));
    list.push_back(s.programPills(youth, "Jeunesse — Activités du mois", 0xFF2EF2A0, 0xFF061A2B, 0xFF0B4D5C,
        {{"SAM", "05", "Louange et partage", "15:00"}, {"SAM", "12", "Sortie au parc", "10:00"},
            {"SAM", "19", "Soirée jeux bibliques", "15:00"}, {"SAM", "26", "Veillée de la jeunesse", "18:00"}},
        "ACTIVITÉS\nDU MOIS", true));
    list.push_back(s.typo(youth, "Jeunesse — Typographie", 0xFF2EF2FF, 0xFFFF2E9A, 0xFF070B1F, "CHAQUE SAMEDI", "JEUNESSE"));
    list.push_back(s.heroPhoto(study, "Étude biblique — Bible ouverte", 0xFFFFC27A, {{"calendar", "Mercredi"}, {"clock", "17:30"}},
        "ENSEIGNEMENT", "bible_ouverte", "la Parole", "Ta parole est une lampe à mes pieds — Psaume 119:105",
        "ÉTUDE BIBLIQUE"));
    list.push_back(s.split(study, "Bible Study — Lecture", 0xFF6AE3FF, 0xFF061A33, 0xFF0B3566, "ÉTUDE BIBLIQUE", true,
        {{"calendar", "Chaque mercredi"}, {"clock", "17:30"}, {"location", "Salle annexe"}}, "lecture_bible",
        "Lisons, méditons et partageons la Parole ensemble.", "Grandir\ndans la Parole"));
    list.push_back(s.glassCard(study, "Étude biblique — Défi lecture", 0xFFFFC93C, kit.photoBg("pages", 0x66000000, 0xD9050505),
        "DÉFI DE LECTURE", "ÉTUDE BIBLIQUE", "Un chapitre par jour,\nensemble, du 1er au 20 du mois.", "20 JOURS DANS LA BIBLE"));
    list.push_back(s.heroPhoto(conferences, "Conférence biblique", 0xFF7B9CFF,
        {{"calendar", "Samedi 18 mai"}, {"clock", "15:00"}, {"location", "Grande salle"}}, "CONFÉRENCE BIBLIQUE", "concert",
        "vos questions", "Soyez toujours prêts à rendre compte de l'espérance — 1 Pierre 3:15", "QUESTIONS & RÉPONSES"));
    list.push_back(s.split(conferences, "Séminaire — Couples", 0xFFFF7A59, 0xFF2A0F14, 0xFF5A1F2A, "SÉMINAIRE POUR COUPLES",
        true, {{"calendar", "Samedi · 09:00"}, {"location", "Salle polyvalente"}}, "coeur",
        "Une journée pour fonder votre foyer sur le roc.", "Bâtir un foyer\nsolide"));
    list.push_back(s.liquidPoster(conferences, "Convention — Liquide", 0xFF04122E, 0xFF3A2BFF, 0xFF2EC5FF, "ENSEMBLE",
        "trois jours de grâce", "Enseignements, louange et prière pour toute l'église", "CONVENTION ANNUELLE"));
    list.push_back(s.heroPhoto(special, "Culte spécial — Thème", 0xFFFF4F9A, {{"calendar", "Dimanche"}, {"clock", "09:00"}},
        "CULTE SPÉCIAL", "bokeh_nuit", "de vainqueur", "Je puis tout par celui qui me fortifie — Philippiens 4:13",
        "ATTITUDE"));
    list.push_back(s.split(special, "Culte dominical — Orateur", 0xFFFFB648, 0xFF140C05, 0xFF3A220C, "CULTE DOMINICAL", false,
        {{"calendar", "Dimanche · 09:00"}, {"location", "Temple central"}}, "chapelle",
        "Prédication du Pasteur Daniel Mukendi.", "Au seuil\nd'un nouveau défi"));
    list.push_back(s.typo(special, "Culte d'enseignement — Typographie", 0xFF6AE3FF, 0xFFFFC93C, 0xFF06121F,
        "CULTE D'ENSEIGNEMENT", "ENSEIGNEMENT"));
    list.push_back(s.heroPhoto(prayer, "Nuit de prière", 0xFF9FB8FF, {{"calendar", "Vendredi"}, {"clock", "21:00 — 05:00"}},
        "VEILLÉE", "etoiles", "veillons", "Veillez et priez — Matthieu 26:41", "NUIT DE PRIÈRE", true));
    list.push_back(s.glassCard(prayer, "Jeûne et prière", 0xFFB7C8FF, kit.liquid(0xFF050A2E, 0xFF2B3A8C, 0xFFB7C8FF, 0.6),
        "TROIS JOURS DE CONSÉCRATION", "ÉSAÏE 58:6",
        "Voici le jeûne auquel je prends plaisir :\ndétache les chaînes de la méchanceté.", "JEÛNE ET PRIÈRE"));
    list.push_back(s.lowerThird(prayer, "Sujet de prière (en ligne)", 0xFF5B8CFF, 0xFFB7C8FF, "bold:candle",
        "Unissons-nous dans la prière où que vous soyez", "Prions pour les malades"));
    list.push_back(s.givingBar());
    list.push_back(s.sidePanel(giving, "Offrandes — Panneau droit (en ligne)", 0xFFFFC93C, "2 Corinthiens 9:7", "OFFRANDES",
        false, "Vous pouvez donner en ligne par mobile money ou par virement.", "Donner\navec joie"));
    list.push_back(s.glassCard(giving, "Offrandes — Carte", 0xFFFFC93C, kit.liquid(0xFF120604, 0xFFB4461A, 0xFFFFC93C, 0.7),
        "DÎMES ET OFFRANDES", "2 CORINTHIENS 9:7",
        "Que chacun donne comme il l'a résolu en son cœur,\nsans tristesse ni contrainte.",
        "DIEU AIME CELUI QUI DONNE AVEC JOIE"));
    list.push_back(s.glassCard(farewell, "Thank you for coming", 0xFFFFB648,
        kit.photoBg("couchant_nuages", 0x55000000, 0xCC140800), "À DIMANCHE PROCHAIN", "MERCI D'ÊTRE VENUS",
        "Que l'Éternel te bénisse et te garde !\nBonne semaine à tous.", "THANK YOU FOR COMING!"));
    list.push_back(s.heroPhoto(farewell, "Bonne semaine — Couchant", 0xFFFF9F43,
        {{"calendar", "Prochain culte dimanche"}, {"clock", "09:00"}}, "MERCI ET AU REVOIR", "arbre_couchant", "soyez bénis",
        "L'Éternel gardera ton départ et ton arrivée — Psaume 121:8", "BONNE SEMAINE"));
    list.push_back(s.typo(farewell, "Merci — Typographie", 0xFFFFB648, 0xFFFF4F9A, 0xFF1A0A05, "À LA SEMAINE PROCHAINE",
        "MERCI"));
    list.push_back(s.verseHero());
    list.push_back(s.verseGlass());
    list.push_back(s.versePaper());
    // For verses the reference goes in the title place and the verse in the body, with the
    // greeting as footer. Of the two flags, the first chooses the left side and the last one the
    // serif style.
    list.push_back(s.sidePanel(verse, "Verset du jour — Panneau gauche (en ligne)", 0xFF7FD8FF, "Bon culte à tous",
        "VERSET DU JOUR", true, "L'Éternel est mon berger : je ne manquerai de rien.", "Psaume 23:1", true));
    list.push_back(s.sidePanel(verse, "Verset du jour — Panneau droit (en ligne)", 0xFFFFD27A, "Bon culte à tous",
        "VERSET DU JOUR", false, "Je puis tout par celui qui me fortifie.", "Philippiens 4:13", true));
    list.push_back(s.lowerThird(online, "Bienvenue en ligne — Bandeau", 0xFF2EC5FF, 0xFF6AE3FF, "reseau:live",
        "Merci de partager ce direct autour de vous", "Bienvenue à ceux qui nous suivent en ligne"));
    list.push_back(s.lowerThird(online, "Abonnez-vous — Bandeau", 0xFFE53935, 0xFFFF8A80, "reseau:youtube",
        "Activez les notifications pour ne manquer aucun direct", "Abonnez-vous à notre chaîne"));
    list.push_back(s.ticker());
    list.push_back(s.sidePanel(online, "Annonce — Panneau gauche", 0xFF2EC5FF, "Salle annexe · 18:00", "ANNONCE", true,
        "Tous les responsables de départements sont attendus samedi après le culte.", "Réunion des\nresponsables"));
    list.push_back(s.sidePanel(online, "Annonce — Panneau droit", 0xFFFFB648, "Bienvenue à tous", "CETTE SEMAINE", false,
        "Mardi : étude biblique\nVendredi : nuit de prière\nDimanche : culte à 09:00", "Programme"));
    return list;
}

} // namespace sorel

#pragma GCC diagnostic pop
