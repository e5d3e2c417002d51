// The voice and measure steps of the engraving analysis: each event settled in the upper or lower voice of its
// staff, then numbered into the measures of the whole score with its start inside its measure.
#include "core/services/score_reading/staff_notes.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace sorel::detail {

namespace {

// The top staff's space stands for the whole system, so the reaches below are equal on all its
// staves.
double systemSpace(const System* system) { return system->staves.front().space(); }

// A new event where `event` stands, in `voice`, with `heads`; its measure, onset, marks and lyrics start empty.
Event sibling(const Event& event, std::vector<Head*> heads, int voice)
{
    Event made;
    made.system = event.system;
    made.staff = event.staff;
    made.x = event.x;
    made.duration = event.duration;
    made.rest = event.rest;
    made.heads = std::move(heads);
    made.voice = voice;
    return made;
}

} // namespace

// Works in three passes: find the staff indexes that carry two voices, settle each event in turn,
// then append the second halves of shared or split events. It relies on the voice hints from
// `chords`, and must run before `measures`, which groups events by voice.
void Engraving::voices()
{
    int staffCount = 0;
    for (const System& system : systems)
        staffCount = std::max(staffCount, int(system.staves.size()));

    // A staff index carries two voices when up and down stems stand together on it at least twice in the score.
    std::vector<bool> twoVoices(size_t(staffCount), false);
    for (int s = 0; s < staffCount; ++s) {
        std::map<const System*, std::vector<std::pair<double, const Event*>>> lower;
        for (const Event& event : events)
            if (event.staff == s && !event.rest && event.voice == 1)
                lower[event.system].emplace_back(event.x, &event);
        std::map<const System*, XIndex<const Event*>> lowerIndex;
        for (auto& [system, items] : lower)
            lowerIndex.emplace(system, XIndex(std::move(items), lookup_));
        int pairs = 0;
        for (const Event& event : events) {
            if (event.staff != s || event.rest || event.voice != 0)
                continue;
            const auto index = lowerIndex.find(event.system);
            if (index == lowerIndex.end())
                continue;
            // With a space of 5 the reach is 8: a down stem 7 points from an up stem is its
            // partner, one exactly 8 away is not.
            const double reach = 1.6 * systemSpace(event.system);
            bool partner = false;
            index->second.within(event.x - reach, event.x + reach,
                                 [&](const Event* other) { partner = partner || std::abs(other->x - event.x) < reach; });
            pairs += partner ? 1 : 0;
        }
        twoVoices[size_t(s)] = pairs >= 2;
    }

    // Events by system and staff, by x: `busy` reads their voices as the walk leaves them.
    std::map<std::pair<const System*, int>, std::vector<std::pair<double, size_t>>> byStaff;
    // Indexes rather than pointers, so that `busy` can leave out the event itself and read the
    // current voice of the others.
    for (size_t i = 0; i < events.size(); ++i)
        byStaff[{events[i].system, events[i].staff}].emplace_back(events[i].x, i);
    std::map<std::pair<const System*, int>, XIndex<size_t>> near;
    for (auto& [key, items] : byStaff)
        near.emplace(key, XIndex(std::move(items), lookup_));

    std::vector<Event> added;
    const size_t count = events.size();
    for (size_t i = 0; i < count; ++i) {
        Event& event = events[i];
        if (!twoVoices[size_t(event.staff)]) {
            // Overrides the hint as well: on a staff of one voice, down-stemmed notes belong to
            // voice 0 like the rest.
            event.voice = 0;
            continue;
        }
        if (event.voice != -1)
            continue;
        if (event.rest || event.heads.size() == 1) {
            const double reach = 1.2 * systemSpace(event.system);
            const XIndex<size_t>& index = near.at({event.system, event.staff});
            const auto busy = [&](int voice) {
                // Undecided events met earlier in the walk already count with their settled voice;
                // later ones still hold -1 and match neither.
                bool found = false;
                index.within(event.x - reach, event.x + reach, [&](size_t j) {
                    found = found || (j != i && events[j].voice == voice && std::abs(events[j].x - event.x) < reach);
                });
                return found;
            };
            const bool upper = busy(0);
            const bool lower = busy(1);
            // Only one voice is occupied here, so the event fills the other: a rest 3 points from
            // an up-stemmed note, with nothing of voice 1 in reach, goes to voice 1.
            if (upper != lower) {
                event.voice = upper ? 1 : 0;
                continue;
            }
            // Free in both voices, or busy in both: the event sounds in each.
            event.voice = 0;
            // Both events hold the same `Head` pointer, so what later steps write on that head
            // shows in both voices.
            added.push_back(sibling(event, event.heads, 1));
            continue;
        }
        // A stemless chord on a two-voice staff: its highest head above, the others below.
        std::stable_sort(event.heads.begin(), event.heads.end(),
                         [](const Head* a, const Head* b) { return a->glyph->originY > b->glyph->originY; });
        // Copies the lower heads before the resize below drops them. Of three heads, one stays in
        // voice 0 and two go to voice 1.
        added.push_back(sibling(event, std::vector<Head*>(event.heads.begin() + 1, event.heads.end()), 1));
        event.heads.resize(1);
        event.voice = 0;
    }
    // Appended only now, since growing `events` during the walk could invalidate the `event`
    // reference. Pointers to events taken before this step do not survive it.
    events.insert(events.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    std::erase_if(events, [](const Event& event) { return !event.rest && event.heads.empty(); });
}

void Engraving::measures()
{
    // `measureCount` carries on from its last value, so a second run would number the same systems
    // again behind the first.
    if (systemFirstMeasure_)
        throw std::logic_error("the measures of an engraving are numbered once");
    // The ticks of a full measure, 1920 being a whole note: 6/8 gives 6 * 1920 / 8 = 1440.
    const std::int64_t nominal = std::int64_t(beats) * 1920 / beatType;
    std::map<const System*, std::vector<Event*>> bySystem;
    for (Event& event : events)
        bySystem[event.system].push_back(&event);

    std::vector<std::int64_t> firsts;
    for (const System& system : systems) {
        firsts.push_back(measureCount);
        std::vector<double> bars = system.bars;
        const std::vector<Event*>& own = bySystem[&system];
        double rightmost = system.x0();
        for (const Event* event : own)
            rightmost = std::max(rightmost, event->x);
        // Music after the last bar line, or a system without any, gets a closing bar just past the
        // right edge. Bars at 200 and 400 with a note at 450 make three measures; without that
        // note they make two.
        if (bars.empty() || rightmost > bars.back())
            bars.push_back(system.x1() + 1.0);
        const auto barCount = std::int64_t(bars.size());
        for (Event* event : own) {
            // Counts the bars strictly left of the event: with bars at 200 and 400, x = 250 gives
            // 1, the system's second measure. The minimum below keeps an event beyond the last bar
            // in the last measure.
            const auto before = std::int64_t(std::lower_bound(bars.begin(), bars.end(), event->x) - bars.begin());
            event->measure = measureCount + std::min(before, barCount - 1);
        }
        for (double heavy : system.heavyBars) {
            // An exact match is needed, and the heavy bar marks the measure it closes, not the one
            // it opens.
            const auto found = std::find(bars.begin(), bars.end(), heavy);
            if (found != bars.end())
                heavyBarMeasures.insert(measureCount + (found - bars.begin()));
        }
        measureCount += barCount;
    }
    systemFirstMeasure_ = std::move(firsts);

    std::map<std::tuple<std::int64_t, int, int>, size_t> groupOf;
    std::vector<std::vector<Event*>> groups;
    for (Event& event : events) {
        // The map holds positions in `groups`, which stay valid when that vector grows.
        const auto [found, added] = groupOf.try_emplace({event.measure, event.staff, event.voice}, groups.size());
        if (added)
            groups.emplace_back();
        groups[found->second].push_back(&event);
    }
    for (std::vector<Event*>& group : groups) {
        std::stable_sort(group.begin(), group.end(), [](const Event* a, const Event* b) { return a->x < b->x; });
        // A whole rest alone in its voice stands for the full measure whatever the time: in 3/4 it
        // becomes 1440 ticks.
        if (group.size() == 1 && group.front()->rest && group.front()->duration == 1920)
            group.front()->duration = nominal;
        // x gives only the order; the starts come from summed durations. A quarter, a half and a
        // quarter start at 0, 480 and 1440.
        std::int64_t onset = 0;
        for (Event* event : group) {
            event->onset = onset;
            onset += event->duration;
        }
        // The longest voice on any staff sets the measure's length: voices of 1920 and 960 ticks
        // give 1920. A measure without events gets no entry.
        std::int64_t& ticks = measureTicks[group.front()->measure];
        ticks = std::max(ticks, onset);
    }
}

} // namespace sorel::detail
