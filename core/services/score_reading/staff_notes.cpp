// The note steps of the engraving analysis: heads placed on their staves, the stems that carry them, the bar lines
// of each system, and the events made of stems, stemless heads and rests with their written durations.
#include "core/services/score_reading/staff_notes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace sorel::detail {

namespace {

constexpr int augmentationDot = 0xE1E7;
// Two neighbouring code points share each number of flags, which is why the count further down is
// half the distance from this one, plus one.
constexpr int firstFlag = 0xE240;
constexpr int lastFlag = 0xE24F;
constexpr int wholeRest = 0xE4E3;
// The duration of a black head before flags or beams shorten it; heads with any other value are
// not searched for either.
constexpr std::int64_t blackTicks = 480;

double centre(const Char& c) { return (c.left + c.right) / 2; }

// Stems and bar lines may lean slightly, so their middle stands for their position.
double midX(const Line& line) { return (line.x0 + line.x1) / 2; }

// `head.staff` is an index into the staves of the head's own system. Measuring in that staff's
// spaces lets one set of limits serve large and small staves.
double spaceOf(const Head& head) { return head.system->staves[size_t(head.staff)].space(); }

// The largest staff space of the systems on a page: windows measured in spaces are wide enough for every staff.
double largestSpace(const std::deque<System>& systems, const Page& page)
{
    // The result stays 0 when the page has no system.
    double space = 0;
    for (const System& system : systems)
        if (system.page() == &page)
            for (const Staff& staff : system.staves)
                space = std::max(space, staff.space());
    return space;
}

// Finds the height of a slanted shape's upper or lower edge at `x`, by drawing a straight line
// between its left and right ends. Heights grow upward, so the top is the larger value.
double edgeAt(const Shape& shape, double x, bool top)
{
    std::optional<double> left;
    std::optional<double> right;
    const auto extreme = [top](std::optional<double>& kept, double y) {
        kept = !kept ? y : top ? std::max(*kept, y) : std::min(*kept, y);
    };
    for (const PdfPoint& p : shape.points) {
        // Points within 0.5 of a side belong to that end, and the highest or lowest of them is
        // kept. A very narrow shape may use one point for both ends.
        if (std::abs(p.x - shape.x0) < 0.5)
            extreme(left, p.y);
        if (std::abs(p.x - shape.x1) < 0.5)
            extreme(right, p.y);
    }
    // Without points at both ends there is no slope to follow, so the bounding box answers. The
    // width test also prevents a division by almost zero.
    if (!left || !right || shape.x1 - shape.x0 < 0.01)
        return top ? shape.y1 : shape.y0;
    // Clamping gives an `x` just outside the shape the height of its nearest end. Halfway between
    // ends at 100 and 104, the result is 102.
    const double t = std::clamp((x - shape.x0) / (shape.x1 - shape.x0), 0.0, 1.0);
    return *left + (*right - *left) * t;
}

} // namespace

double topAt(const Shape& shape, double x) { return edgeAt(shape, x, true); }

double bottomAt(const Shape& shape, double x) { return edgeAt(shape, x, false); }

void Engraving::placeHeads(const Page& page)
{
    for (const Char& c : page.chars) {
        if (!headTicks(c.unicode))
            continue;
        // A head glyph that belongs to no staff is dropped here and takes no part in the later
        // steps. The vertical test uses the glyph's origin, not the middle of its box.
        if (const std::optional<StaffRef> staff = staffOf(&page, centre(c), c.originY))
            heads.push_back(Head{&c, staff->staff, staff->system});
    }
}

// Looks at each thin upright line of the page and keeps those with heads at one end, linking stem
// and heads both ways. The heads of the page must be placed before, and must stay where they are
// in memory afterwards, because `stemHeads_` holds pointers to them.
std::vector<const Stem*> Engraving::stems(const Page& page)
{
    std::vector<std::pair<double, size_t>> byLeft; // the page's heads by their glyph's left, with their index
    // The index knows only left edges, so the widest head tells how far back to look for one whose
    // right edge touches the stem.
    double widest = 0;
    for (size_t i = 0; i < heads.size(); ++i)
        if (heads[i].system->page() == &page) {
            byLeft.emplace_back(heads[i].glyph->left, i);
            widest = std::max(widest, heads[i].glyph->right - heads[i].glyph->left);
        }
    std::vector<const Stem*> found;
    if (byLeft.empty())
        return found;
    double smallest = std::numeric_limits<double>::infinity();
    for (const System& system : systems)
        if (system.page() == &page)
            for (const Staff& staff : system.staves)
                smallest = std::min(smallest, staff.space());
    // The window uses the largest staff so that no head is missed; the exact test inside then uses
    // each head's own staff.
    const double reach = 0.35 * largestSpace(systems, page);
    const XIndex<size_t> index(std::move(byLeft), lookup_);

    for (const Line& line : page.lines) {
        const double width = line.x1 - line.x0;
        const double length = line.y1 - line.y0;
        // No head's staff is smaller than the page's smallest: a shorter line (a dot drawn as a line) needs no look.
        if (width >= 0.3 || width >= length || line.thickness > 1.5 || length <= smallest)
            continue;
        const double x = midX(line);
        std::vector<size_t> attached;
        // With a reach of 1.75, a widest head of 6 and a line at 100, the window runs from 92.25
        // to 101.75, which includes a head from 94 to 100 standing left of its stem.
        index.within(x - reach - widest, x + reach, [&](size_t i) {
            const Head& head = heads[i];
            const double space = spaceOf(head);
            // Both sides count, because an upward stem usually stands at the right of its head and
            // a downward one at the left.
            const bool near = std::abs(x - head.glyph->right) < 0.35 * space || std::abs(x - head.glyph->left) < 0.35 * space;
            if (length > space && length < 14 * space && near && head.glyph->originY >= line.y0 - 0.6 * space
                && head.glyph->originY <= line.y1 + 0.6 * space)
                attached.push_back(i);
        });
        if (attached.empty())
            continue;
        // The index delivers heads by position; sorting brings back their order in `heads`, so the
        // first one, whose staff gives the measures below, does not depend on the lookup.
        std::sort(attached.begin(), attached.end());
        double highest = -std::numeric_limits<double>::infinity();
        double lowest = std::numeric_limits<double>::infinity();
        for (size_t i : attached) {
            highest = std::max(highest, heads[i].glyph->originY);
            lowest = std::min(lowest, heads[i].glyph->originY);
        }
        const double above = line.y1 - highest;
        const double below = lowest - line.y0;
        // The stem points to the side where it reaches further past the heads. A line from 100 to
        // 117 with its head at 100 has 17 above and 0 below, so it goes up.
        const bool up = above > below;
        const double space = spaceOf(heads[attached.front()]);
        // The short side must end close to a head. With a space of 5, a line from 90 to 120
        // crossing a head at 105 leaves 15 on both sides, more than 3.5, and is no stem.
        if (std::abs(up ? below : above) > 0.7 * space)
            continue;
        // The address of this record is the key in `stemHeads_` and is also kept by the heads, so
        // records must not move once added.
        const Stem* stem = &stemRecords_.emplace_back(Stem{&line, up});
        std::vector<Head*>& carried = stemHeads_[stem];
        for (size_t i : attached) {
            // A head may receive several stems, as when two voices share one note; it then belongs
            // to the event of each stem.
            heads[i].stems.push_back(stem);
            carried.push_back(&heads[i]);
        }
        found.push_back(stem);
    }
    return found;
}

// Collects the bar positions of each system on the page, from left to right. The stems must be
// found first, since on a system of one staff a long stem can look just like a bar line.
void Engraving::barlines(const Page& page, const std::vector<const Stem*>& stems)
{
    std::unordered_set<const Line*> stemLines;
    for (const Stem* stem : stems)
        stemLines.insert(stem->line);
    for (System& system : systems) {
        if (system.page() != &page)
            continue;
        const double space = system.staves.front().space();
        const double left = system.x0();
        const double right = system.x1();
        struct Candidate {
            double x;
            double thickness;
            std::vector<bool> spanned; // by staff index
        };
        std::vector<Candidate> candidates;
        for (const Line& line : page.lines) {
            const double width = line.x1 - line.x0;
            // Thickness is allowed up to 1.2 spaces so that the thick line of a final bar passes,
            // although the line itself must have almost no horizontal extent.
            if (width >= 0.3 || width >= line.y1 - line.y0 || line.thickness > 1.2 * space || stemLines.count(&line))
                continue;
            const double x = midX(line);
            if (x < left - 1 || x > right + 1)
                continue;
            std::vector<bool> spanned;
            // The line has to cover the staff from bottom to top, with 0.3 of slack for lines that
            // end slightly short.
            for (const Staff& staff : system.staves)
                spanned.push_back(line.y0 <= staff.bottom + 0.3 && line.y1 >= staff.top - 0.3);
            if (std::find(spanned.begin(), spanned.end(), true) != spanned.end())
                candidates.push_back({x, line.thickness, std::move(spanned)});
        }
        // Merging compares a line only with the one just before it, so the order by position is
        // required.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.x < b.x; });
        std::vector<Candidate> merged;
        for (Candidate& c : candidates) {
            // A line drawn twice, or once per staff, is one line.
            if (!merged.empty() && c.x - merged.back().x < 1.2) {
                Candidate& last = merged.back();
                // Pieces add up: one line through the first staff and one through the second, at
                // the same place, count together as a line through both.
                for (size_t s = 0; s < c.spanned.size(); ++s)
                    c.spanned[s] = c.spanned[s] || last.spanned[s];
                // The later position is kept, so the next line is measured from the last one
                // merged, and the greatest thickness survives.
                last = {c.x, std::max(c.thickness, last.thickness), std::move(c.spanned)};
            } else {
                merged.push_back(std::move(c));
            }
        }
        // A bar line closes a measure of every staff: a line through some staves only (a stray stroke, a line of a
        // drawing) would cut the measures of the others.
        std::vector<Candidate> taken;
        for (Candidate& c : merged)
            if (std::find(c.spanned.begin(), c.spanned.end(), false) == c.spanned.end())
                taken.push_back(std::move(c));
        for (size_t i = 0; i < taken.size(); ++i) {
            const Candidate& c = taken[i];
            // The line that opens a system closes no measure. It stays in `taken`, however, and is
            // still the neighbour of the next line.
            if (c.x - left < 0.5 * space)
                continue;
            const bool heavy = c.thickness > 0.3 * space;
            // Lines closer than 1.2 spaces form one bar. The test for no bars yet covers a line
            // that follows the skipped opening line closely and must still count.
            if (i == 0 || c.x - taken[i - 1].x >= 1.2 * space || system.bars.empty()) {
                system.bars.push_back(c.x);
                if (heavy)
                    system.heavyBars.insert(c.x);
            } else if (heavy) {
                // The second line of a double or final bar.
                system.heavyBars.insert(system.bars.back());
            }
        }
    }
}

// Builds events from stems, then from stemless heads, then lengthens them by their dots, and
// lastly adds the rests. It goes through all heads and pages, so it must run once, after the stems
// of every page are known: a second call would add the stemless notes and rests again and count
// the dots twice.
void Engraving::chords(const std::vector<const Stem*>& stems)
{
    struct PageIndexes {
        XIndex<const Char*> flags;
        XIndex<const Shape*> shapes;
        double widestShape = 0;
    };
    std::map<const Page*, PageIndexes> indexes;
    // The indexes of a page are built when first asked for. A map keeps its entries in place, so a
    // returned reference stays good when another page is added.
    const auto indexOf = [&](const Page* page) -> const PageIndexes& {
        auto found = indexes.find(page);
        if (found != indexes.end())
            return found->second;
        std::vector<std::pair<double, const Char*>> flags;
        for (const Char& c : page->chars)
            if (c.unicode >= firstFlag && c.unicode <= lastFlag)
                flags.emplace_back(c.originX, &c);
        std::vector<std::pair<double, const Shape*>> shapes;
        double widest = 0;
        for (const Shape& shape : page->shapes) {
            shapes.emplace_back(shape.x0, &shape);
            widest = std::max(widest, shape.x1 - shape.x0);
        }
        return indexes
            .emplace(page, PageIndexes{XIndex(std::move(flags), lookup_), XIndex(std::move(shapes), lookup_), widest})
            .first->second;
    };

    // Events from here on belong to this call, and only they are lengthened by dots below.
    const size_t firstEvent = events.size();
    // Stemmed notes and chords.
    for (const Stem* stem : stems) {
        const std::vector<Head*>& carried = stemHeads_.at(stem);
        const Head& first = *carried.front();
        const double space = spaceOf(first);
        const Line& line = *stem->line;
        const double x = midX(line);
        std::int64_t duration = 0;
        for (const Head* head : carried)
            duration = std::max(duration, *headTicks(head->glyph->unicode));
        if (duration == blackTicks) {
            const PageIndexes& page = indexOf(first.system->page());
            // Flags and beams sit at the end away from the heads, which depends on the direction
            // of the stem.
            const double end = stem->up ? line.y1 : line.y0;
            int count = 0;
            page.flags.within(x - 0.7 * space, x + 0.7 * space, [&](const Char* flag) {
                // One flag glyph already stands for its full number of flags, so the largest is
                // taken, not the sum: a glyph 2 or 3 places after the first means two flags.
                if (std::abs(flag->originX - x) < 0.7 * space && std::abs(flag->originY - end) < 1.6 * space)
                    count = std::max(count, (flag->unicode - firstFlag) / 2 + 1);
            });
            // Beams are counted only if no flag was found. The window starts further left by the
            // widest shape, because a beam may begin long before this stem.
            if (count == 0)
                page.shapes.within(x - 0.4 - page.widestShape, x + 0.4, [&](const Shape* shape) {
                    if (x < shape->x0 - 0.4 || x > shape->x1 + 0.4 || shape->x1 - shape->x0 < 0.8 * space)
                        return;
                    // The middle of the beam is taken at the stem itself, so a slanted beam is
                    // judged by its height there.
                    const double middle = (topAt(*shape, x) + bottomAt(*shape, x)) / 2;
                    // Stacked beams lie from the end of the stem back towards the heads, hence 3.2
                    // spaces on that side and only 0.3 beyond the end.
                    const bool meets = stem->up ? middle >= line.y1 - 3.2 * space && middle <= line.y1 + 0.3 * space
                                                : middle >= line.y0 - 0.3 * space && middle <= line.y0 + 3.2 * space;
                    count += meets ? 1 : 0;
                });
            // Each flag or beam halves the duration: 480 becomes 240 with one and 120 with two.
            // Beyond four the value stays at 30.
            duration = blackTicks >> std::min(count, 4);
        }
        Event event;
        event.system = first.system;
        event.staff = first.staff;
        event.x = x;
        event.duration = duration;
        for (Head* head : carried) {
            // The same note drawn twice is one head.
            const bool repeated = std::any_of(event.heads.begin(), event.heads.end(), [&](const Head* taken) {
                // Neighbouring steps of the staff are half a space apart, so a limit of a quarter
                // merges copies but keeps the two notes of a second.
                return std::abs(taken->glyph->originY - head->glyph->originY) < 0.25 * space;
            });
            if (!repeated)
                event.heads.push_back(head);
        }
        // Stems up give voice 0, stems down voice 1; this is what separates two voices on one
        // staff.
        event.voice = stem->up ? 0 : 1;
        events.push_back(std::move(event));
    }

    // Stemless notes: heads close together on one staff make one event. Sorted by left, every head before the
    // opening one is grouped already, so the group lies after it.
    std::vector<Head*> stemless;
    for (Head& head : heads)
        if (head.stems.empty())
            stemless.push_back(&head);
    std::stable_sort(stemless.begin(), stemless.end(),
                     [](const Head* a, const Head* b) { return a->glyph->left < b->glyph->left; });
    std::vector<bool> grouped(stemless.size(), false);
    for (size_t i = 0; i < stemless.size(); ++i) {
        if (grouped[i])
            continue;
        Head* opening = stemless[i];
        const double space = spaceOf(*opening);
        Event event;
        event.system = opening->system;
        event.staff = opening->staff;
        event.x = centre(*opening->glyph);
        event.duration = *headTicks(opening->glyph->unicode);
        // Without a stem nothing here tells the voice, and -1 leaves it undecided.
        event.voice = -1;
        event.heads.push_back(opening);
        grouped[i] = true;
        for (size_t j = i + 1; j < stemless.size(); ++j) {
            const Head* other = stemless[j];
            // Stopping early is possible because the heads are sorted by left edge. The other
            // lookup mode goes through them all, and the exact test below gives the same groups.
            if (lookup_ == Lookup::windowed && other->glyph->left - opening->glyph->left >= 0.6 * space)
                break;
            // The distance is measured from the opening head, not from the last one added, so a
            // row of close heads cannot grow into one wide chord.
            if (!grouped[j] && other->system == opening->system && other->staff == opening->staff
                && std::abs(other->glyph->left - opening->glyph->left) < 0.6 * space) {
                grouped[j] = true;
                event.heads.push_back(stemless[j]);
            }
        }
        events.push_back(std::move(event));
    }

    // Augmentation dots, each to the nearest head on its left at its height.
    std::map<const Page*, std::vector<const Char*>> dotsByPage;
    for (const Page& page : pages) {
        // The entry is made even for a page without dots, and the rests below read the same lists.
        std::vector<const Char*>& dots = dotsByPage[&page];
        for (const Char& c : page.chars)
            if (c.unicode == augmentationDot)
                dots.push_back(&c);
        std::stable_sort(dots.begin(), dots.end(), [](const Char* a, const Char* b) { return a->left < b->left; });
        if (dots.empty())
            continue;
        std::vector<std::pair<double, size_t>> byRight;
        for (size_t i = 0; i < heads.size(); ++i)
            if (heads[i].system->page() == &page)
                byRight.emplace_back(heads[i].glyph->right, i);
        const double space = largestSpace(systems, page);
        const XIndex<size_t> index(std::move(byRight), lookup_);
        for (const Char* dot : dots) {
            std::optional<std::pair<double, size_t>> best; // (distance, head index)
            // The window is the exact test turned round: a dot may overlap its head by 0.2 spaces
            // or follow it by up to 3.5.
            index.within(dot->left - 3.5 * space, dot->left + 0.2 * space, [&](size_t i) {
                const Head& head = heads[i];
                const double headSpace = spaceOf(head);
                const double distance = dot->left - head.glyph->right;
                if (distance < -0.2 * headSpace || distance > 3.5 * headSpace
                    || std::abs(head.glyph->originY - dot->originY) > 0.8 * headSpace)
                    return;
                // At equal distance the head with the lower index wins, whatever order the index
                // visits them in.
                if (!best || std::pair(distance, i) < *best)
                    best = std::pair(distance, i);
            });
            // Two dots in a row can both choose the same head, and that is how a double dot is
            // counted.
            if (best)
                heads[best->second].dots += 1;
        }
    }
    // Durations change only after all pages have been counted, and once per event, by the head
    // with the most dots. One dot turns 480 into 720, two turn it into 840.
    for (size_t e = firstEvent; e < events.size(); ++e) {
        int dots = 0;
        for (const Head* head : events[e].heads)
            dots = std::max(dots, head->dots);
        // Multiplying comes first because the division drops the remainder: 30 × 7 / 4 gives 52,
        // while 30 / 4 × 7 would give 49.
        if (dots >= 2)
            events[e].duration = events[e].duration * 7 / 4;
        else if (dots == 1)
            events[e].duration = events[e].duration * 3 / 2;
    }

    // Rests, with a dot at most, and a voice from their height on the staff.
    for (const Page& page : pages) {
        const std::vector<const Char*>& dots = dotsByPage[&page];
        std::vector<std::pair<double, const Char*>> byLeft;
        for (const Char* dot : dots)
            byLeft.emplace_back(dot->left, dot);
        const XIndex<const Char*> dotIndex(std::move(byLeft), lookup_);
        for (const Char& c : page.chars) {
            const std::optional<std::int64_t> ticks = restTicks(c.unicode);
            if (!ticks)
                continue;
            // A rest glyph that belongs to no staff makes no event.
            const std::optional<StaffRef> ref = staffOf(&page, centre(c), c.originY);
            if (!ref)
                continue;
            const Staff& staff = ref->system->staves[size_t(ref->staff)];
            const double space = staff.space();
            bool dotted = false;
            dotIndex.within(c.right - 0.2 * space, c.right + 2 * space, [&](const Char* dot) {
                const double distance = dot->left - c.right;
                // The height limit is 1.5 spaces, looser than the 0.8 used for heads, as the
                // origin of a rest glyph need not be level with its dot.
                if (distance > -0.2 * space && distance < 2 * space && std::abs(dot->originY - c.originY) < 1.5 * space)
                    dotted = true;
            });
            const int position = staff.pos(c.originY);
            const bool whole = c.unicode == wholeRest;
            Event event;
            event.system = ref->system;
            event.staff = ref->staff;
            event.x = centre(c);
            event.duration = dotted ? *ticks * 3 / 2 : *ticks;
            event.rest = true;
            // High rests go to voice 0 and low ones to voice 1, while those near the middle stay
            // undecided. The limits for a whole rest are one step higher: at position 6 it is
            // undecided, where a shorter rest already belongs to voice 0.
            event.voice = position >= (whole ? 7 : 6) ? 0 : position <= (whole ? 3 : 2) ? 1 : -1;
            events.push_back(std::move(event));
        }
    }
}

} // namespace sorel::detail
