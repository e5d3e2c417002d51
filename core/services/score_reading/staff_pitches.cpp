// The pitch and mark steps of the engraving analysis: every head spelt from its clef, the key and the accidentals
// of its measure; curves read as ties or slurs; fermatas and dynamics given to the nearest event.
#include "core/services/score_reading/staff_engraving.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace sorel::detail {

namespace {

// The diatonic number of the pitch on a clef's reference point, or none for another glyph.
std::optional<int> clefNumber(int unicode)
{
    // Diatonic numbers count steps from C of octave 0, seven to an octave: 32 is 4 * 7 + 4, the G
    // of octave 4, and 24 is 3 * 7 + 3, the F of octave 3. `pitchHeads` splits them again the same
    // way.
    switch (unicode) {
    case 0xE050: case 0xE07A: return 32;
    case 0xE052: return 25;
    case 0xE053: return 39;
    case 0xE05C: case 0xE07B: return 28;
    case 0xE062: case 0xE07C: return 24;
    case 0xE064: return 17;
    default: return std::nullopt;
    }
}

std::optional<int> accidentalAlter(int unicode)
{
    // The change in semitones. A natural gives 0, which differs from none: it has to cancel the
    // key signature.
    switch (unicode) {
    case 0xE260: return -1;
    case 0xE261: return 0;
    case 0xE262: return 1;
    case 0xE263: return 2;
    case 0xE264: return -2;
    default: return std::nullopt;
    }
}

constexpr const char* stepNames[] = {"C", "D", "E", "F", "G", "A", "B"};
// Indices into `stepNames` in the order in which a key signature adds its accidentals, so that the
// first `fifths` entries are the altered steps.
constexpr int sharpOrder[] = {3, 0, 4, 1, 5, 2, 6};
constexpr int flatOrder[] = {6, 2, 5, 1, 4, 0, 3};

// Without a clef on the page, the top staff reads as treble and the others as bass.
constexpr int trebleBottomLine = 30;
// The treble value 30 is 4 * 7 + 2, the E of octave 4; 18 is 2 * 7 + 4, the G of octave 2.
constexpr int bassBottomLine = 18;

// Rounds down where plain division rounds towards zero: -1 gives -1 and -8 gives -2. This matches
// the non-negative step in `pitchHeads`, so -1 is the B of octave -1.
int floorDiv7(int n) { return n >= 0 ? n / 7 : -((-n + 6) / 7); }

double centerX(const Char& c) { return (c.left + c.right) / 2; }

const char* wholeWordDynamics(int unicode)
{
    // Glyphs that carry a whole dynamic in one character. Null sends the caller on to the table of
    // single letters.
    switch (unicode) {
    case 0xE52A: return "ppp";
    case 0xE52B: return "pp";
    case 0xE52C: return "mp";
    case 0xE52D: return "mf";
    case 0xE52E: return "pf";
    case 0xE52F: return "ff";
    case 0xE530: return "fff";
    case 0xE534: return "fp";
    case 0xE535: return "fz";
    case 0xE536: return "sf";
    case 0xE539: return "sfz";
    default: return nullptr;
    }
}

const char* letterDynamics(int unicode)
{
    switch (unicode) {
    case 0xE520: return "p";
    case 0xE521: return "m";
    case 0xE522: return "f";
    case 0xE523: return "r";
    case 0xE524: return "s";
    case 0xE525: return "z";
    case 0xE526: return "n";
    default: return nullptr;
    }
}

} // namespace

int Engraving::keyAlter(int step) const
{
    // With `fifths` 2 the steps 3 and 0 (F and C) give 1; with -3 the steps 6, 2 and 5 (B, E and
    // A) give -1. The limit of 7 keeps the index inside the order tables.
    for (int i = 0; i < std::min(7, std::abs(fifths)); ++i)
        if ((fifths > 0 ? sharpOrder : flatOrder)[i] == step)
            return fifths > 0 ? 1 : -1;
    return 0;
}

std::map<const Head*, const Event*> Engraving::headEvents() const
{
    // `emplace` keeps the first entry, so a head shared by several events belongs to the first of
    // them in `events`. The pointers hold as long as `events` and `heads` are not resized.
    std::map<const Head*, const Event*> held;
    for (const Event& event : events)
        for (const Head* head : event.heads)
            held.emplace(head, &event);
    return held;
}

// Works page by page: clefs and accidentals are collected, accidentals are bound to heads, then
// the heads are spelt from left to right. Events must already hold their heads and measures,
// because a head without an event gets no pitch. `curves` reads the result and may still change
// the alteration of tied heads.
void Engraving::pitchHeads()
{
    const std::map<const Head*, const Event*> held = headEvents();
    for (const Page& page : pages) {
        struct Clef {
            const Char* glyph;
            int number;
            std::optional<StaffRef> staff;
        };
        std::vector<Clef> clefs;
        std::vector<std::pair<const Char*, int>> accidentals;
        for (const Char& c : page.chars) {
            // The staff may be none for a clef away from the staves; such a clef stays in the list
            // but is passed over below.
            if (const auto number = clefNumber(c.unicode))
                clefs.push_back({&c, *number, staffOf(&page, centerX(c), c.originY)});
            else if (const auto alter = accidentalAlter(c.unicode))
                accidentals.emplace_back(&c, *alter);
        }
        std::vector<Head*> onPage;
        for (Head& head : heads)
            if (head.system->page() == &page)
                onPage.push_back(&head);
        // Heads of different systems are mixed in this order. That does no harm, since clefs are
        // matched by system and accidentals by measure; within a measure it lets an accidental act
        // on the heads to its right.
        std::sort(onPage.begin(), onPage.end(),
                  [](const Head* a, const Head* b) { return a->glyph->left < b->glyph->left; });

        for (const auto& [glyph, alter] : accidentals) {
            Head* best = nullptr;
            double bestD = std::numeric_limits<double>::infinity();
            for (Head* head : onPage) {
                const Staff& staff = head->system->staves[size_t(head->staff)];
                const double space = staff.space();
                const double d = head->glyph->left - glyph->right;
                // With a space of 5 points the head may start from 1.5 points before to 20 points
                // after the right edge of the accidental. The check of the plain height is needed
                // too, because a head of another staff can have the same position number.
                if (d / space < -0.3 || d / space > 4 || staff.pos(glyph->originY) != staff.pos(head->glyph->originY)
                    || std::abs(glyph->originY - head->glyph->originY) > 0.3 * space)
                    continue;
                if (d < bestD) {
                    bestD = d;
                    best = head;
                }
            }
            // A head keeps the first accidental it is given; a later glyph nearest to the same
            // head is ignored.
            if (best && !best->alter)
                best->alter = alter;
        }

        // Keyed by measure, staff and diatonic number, so an accidental holds for its own octave
        // and ends with the measure.
        std::map<std::tuple<std::int64_t, int, int>, int> carried;
        for (Head* head : onPage) {
            // A head drawn twice is held by one event only; its copy has no measure and no pitch.
            const auto event = held.find(head);
            if (event == held.end())
                continue;
            const Clef* clef = nullptr;
            // There is no break, so a later matching clef replaces an earlier one and heads to the
            // right of a clef change read by the new clef.
            for (const Clef& candidate : clefs)
                if (candidate.glyph->left < head->glyph->left && candidate.staff
                    && candidate.staff->system == head->system && candidate.staff->staff == head->staff)
                    clef = &candidate;
            // With no clef before the head on its own system, the first clef found on the page for
            // the same staff index serves, whatever its system.
            if (!clef)
                for (const Clef& candidate : clefs)
                    if (candidate.staff && candidate.staff->staff == head->staff) {
                        clef = &candidate;
                        break;
                    }
            int bottomLine = head->staff == 0 ? trebleBottomLine : bassBottomLine;
            // The number of the bottom line is that of the clef less the position of its glyph. A
            // clef of number 32 at position 2 gives 30; a head at position 4 is then 34, step 6 of
            // octave 4, a B.
            if (clef)
                bottomLine = clef->number
                    - clef->staff->system->staves[size_t(clef->staff->staff)].pos(clef->glyph->originY);
            const int n = bottomLine + head->system->staves[size_t(head->staff)].pos(head->glyph->originY);
            const int step = ((n % 7) + 7) % 7;
            const auto key = std::make_tuple(event->second->measure, head->staff, n);
            // Stored before the lookup, so that the head's own accidental applies to itself as
            // well. A stored 0 wins over the key signature.
            if (head->alter)
                carried[key] = *head->alter;
            const auto written = carried.find(key);
            const int alter = written != carried.end() ? written->second : keyAlter(step);
            pitches[head] = Pitch{QString::fromLatin1(stepNames[step]), alter, floorDiv7(n), n};
        }
    }
}

// Reads each curve first as a tie with a tight vertical reach, then as a tie that runs on into the
// next system, and last as a slur with a wider reach. Needs the pitches from `pitchHeads`, since a
// tie is told from a slur by the diatonic numbers of its ends.
void Engraving::curves()
{
    const auto firstEventOf = [&](const Head* head, std::optional<int> voice) -> Event* {
        for (Event& event : events)
            if ((!voice || event.voice == *voice)
                && std::find(event.heads.begin(), event.heads.end(), head) != event.heads.end())
                return &event;
        return nullptr;
    };
    struct Pending {
        int staff;
        int diatonic;
        int alter;
    };
    // Ties left open at the end of a system, to be closed in the next one. This relies on
    // `systems` being in reading order.
    std::vector<Pending> pending;
    for (const System& system : systems) {
        std::vector<Head*> here;
        // Heads without a pitch are left out, so the later `pitches[head]` lookups find an entry
        // and do not insert an empty one.
        for (Head& head : heads)
            if (head.system == &system && pitches.count(&head))
                here.push_back(&head);
        // An open tie ends at the leftmost head of the same staff and diatonic number. That head
        // takes over the alteration, as an accidental holds through a tie although a new measure
        // has begun.
        for (const Pending& tie : pending) {
            Head* leftmost = nullptr;
            for (Head* head : here)
                if (head->staff == tie.staff && pitches[head].diatonic == tie.diatonic
                    && (!leftmost || head->glyph->left < leftmost->glyph->left))
                    leftmost = head;
            if (leftmost) {
                leftmost->tieStop = true;
                pitches[leftmost].alter = tie.alter;
            }
        }
        // A tie that found no head is dropped here too, rather than tried again a system later.
        pending.clear();

        const double space = system.staves.front().space();
        const double lowest = system.staves.back().bottom;
        const double highest = system.staves.front().top;
        const auto near = [&](PdfPoint point, bool start, double factor) -> Head* {
            Head* best = nullptr;
            double bestScore = std::numeric_limits<double>::infinity();
            for (Head* head : here) {
                const double s = system.staves[size_t(head->staff)].space();
                const double centre = centerX(*head->glyph);
                // How far the tip lies from the centre of the head towards the inside of the
                // curve. With a space of 5 points it may be 4 points outside to 12.5 points
                // inside, and with factor 1.6 up to 8 points above or below.
                const double e = start ? point.x - centre : centre - point.x;
                const double g = std::abs(point.y - head->glyph->originY);
                if (e < -0.8 * s || e > 2.5 * s || g > factor * s)
                    continue;
                // Height counts double, so that among the notes of a chord the one level with the
                // tip wins over one that is merely closer in x.
                const double score = std::abs(e) + 2 * g;
                if (score < bestScore) {
                    bestScore = score;
                    best = head;
                }
            }
            return best;
        };
        for (const Shape& curve : system.page()->curves) {
            // The curves belong to the whole page, so those far above or below this system are
            // left to the others.
            if (curve.y1 < lowest - 10 * space || curve.y0 > highest + 8 * space)
                continue;
            if (curve.x1 - curve.x0 < 0.8 * space || curve.y1 - curve.y0 > 4 * space)
                continue;
            PdfPoint leftEnd = curve.points.front();
            PdfPoint rightEnd = curve.points.front();
            // The tips are the points of smallest and largest x, as the outline may start anywhere
            // and run in either direction.
            for (const PdfPoint& point : curve.points) {
                if (point.x < leftEnd.x)
                    leftEnd = point;
                if (point.x > rightEnd.x)
                    rightEnd = point;
            }
            Head* left = near(leftEnd, true, 1.6);
            Head* right = near(rightEnd, false, 1.6);
            // The alterations are not compared: after a bar line the right head was spelt from the
            // key again. An F sharp tied into a measure without a sharp becomes sharp there by the
            // assignment below.
            if (left && right && left != right && left->staff == right->staff
                && pitches[left].diatonic == pitches[right].diatonic) {
                left->tieStart = true;
                right->tieStop = true;
                pitches[right].alter = pitches[left].alter;
                continue;
            }
            // A tip within 3 spaces of the system's right edge with no head to end on is taken as
            // a tie to the next system.
            if (left && !right && rightEnd.x > system.x1() - 3 * space) {
                left->tieStart = true;
                pending.push_back({left->staff, pitches[left].diatonic, pitches[left].alter});
                continue;
            }
            // An end that has a head keeps it. For a missing one the vertical reach grows from 1.6
            // to 4.5 spaces, while the horizontal limits stay the same.
            if (!left)
                left = near(leftEnd, true, 4.5);
            if (!right)
                right = near(rightEnd, false, 4.5);
            if (!left || !right || left == right)
                continue;
            Event* first = firstEventOf(left, std::nullopt);
            if (!first)
                continue;
            // A head can be held by events of two voices, so the voice of the start is preferred
            // for the end; any voice serves if that one does not hold the head.
            Event* second = firstEventOf(right, first->voice);
            if (!second)
                second = firstEventOf(right, std::nullopt);
            // Two heads of one chord share an event, and a slur from an event to itself is not
            // recorded.
            if (second && second != first) {
                first->slurStart = true;
                second->slurStop = true;
            }
        }
    }
}

Event* Engraving::nearestEvent(const System* system, int staff, double x, bool after)
{
    Event* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    const double space = system->staves.front().space();
    for (Event& event : events) {
        // With `after` set, events more than one space to the left of x are ruled out. The result
        // is null when no event of that staff is left; at equal distance the earlier one in
        // `events` stays.
        if (event.system != system || event.staff != staff || (after && event.x < x - space))
            continue;
        const double distance = std::abs(event.center() - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &event;
        }
    }
    return best;
}

// Fermatas are given to an event as they are met; dynamics are gathered per page first, because
// one word may be spread over several glyphs. Both need the events with their staves and x, and
// dynamics their measures and onsets.
void Engraving::marks()
{
    for (const Page& page : pages) {
        std::vector<const Char*> candidates;
        for (const Char& c : page.chars) {
            if (c.unicode >= 0xE4C0 && c.unicode <= 0xE4CF) {
                if (const auto staff = staffOf(&page, centerX(c), c.originY))
                    if (Event* event = nearestEvent(staff->system, staff->staff, centerX(c)))
                        event->fermata = true;
            } else if (c.unicode >= 0xE520 && c.unicode <= 0xE54F) {
                candidates.push_back(&c);
            }
        }
        // The loop has no step of its own: `i` jumps past the letters that were joined to the
        // first glyph.
        for (size_t i = 0; i < candidates.size();) {
            const Char* first = candidates[i];
            const char* word = wholeWordDynamics(first->unicode);
            // A glyph in neither table gives a null pointer, which Qt turns into an empty string;
            // if no letter follows, it is skipped below.
            QString text = QString::fromLatin1(word ? word : letterDynamics(first->unicode));
            const Char* previous = first;
            size_t next = i + 1;
            for (; next < candidates.size(); ++next) {
                const Char* c = candidates[next];
                const char* letter = letterDynamics(c->unicode);
                // Letters join when their baselines differ by less than 1 point and the gap to the
                // previous glyph is under 2 points: s, f and z set side by side become "sfz".
                if (!letter || std::abs(c->originY - first->originY) >= 1.0 || c->left - previous->right >= 2.0)
                    break;
                text += QString::fromLatin1(letter);
                previous = c;
            }
            i = next;
            if (text.isEmpty())
                continue;
            const auto staff = staffOf(&page, centerX(*first), first->originY);
            if (!staff)
                continue;
            // A dynamic acts from its place onwards, hence the search with `after` from the left
            // edge of its first glyph; a fermata takes the nearest event on either side.
            if (const Event* event = nearestEvent(staff->system, staff->staff, first->left, true))
                dynamics[event->measure].emplace_back(event->onset, text);
        }
    }
}

} // namespace sorel::detail
