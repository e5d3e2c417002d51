// The last step of the engraving analysis: the whole score as one MusicXML 3.1 partwise text, a single part of one
// or more staves whose durations, 480 divisions to the quarter, carry all the rhythm.
#include "core/services/score_reading/staff_engraving.h"

#include "core/services/solfa/score_musicxml.h"

#include <QDebug>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sorel::detail {

namespace {

// The lowest head of a staff decides its clef; a staff without heads, or heads without pitch, reads as treble.
constexpr int unpitchedDiatonic = 30;
// Both values count diatonic steps. The fallback 30 lies above this limit of 25, so an unpitched
// staff comes out as treble without a case of its own; moving either value past the other would
// turn such staves to bass.
constexpr int lowestTrebleDiatonic = 25;

// Line feeds between the items, as a reader of the raw text expects them; no indentation.
void newline(QXmlStreamWriter& out) { out.writeCharacters(QStringLiteral("\n")); }

void number(QXmlStreamWriter& out, const QString& name, std::int64_t value)
{
    out.writeTextElement(name, QString::number(value));
}

// The sung text of a syllable and whether a hyphen follows it; an empty text is written as no lyric at all.
std::pair<QString, bool> syllableOf(const QString& written)
{
    // Cleaning comes first, so the tests below see the characters that will really be written.
    QString text = xmlCleaned(written);
    const bool hyphen = text.endsWith(u'-');
    // One hyphen is taken off before the readability test, so a syllable made of replacement
    // characters and a hyphen still counts as unreadable.
    if (hyphen)
        text.chop(1);
    // `all_of` is true for an empty range. Without the check for empty text, a blank syllable
    // would be logged as an unreadable one.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == QChar(0xFFFD); })) {
        qWarning().noquote() << QStringLiteral("Syllabe illisible dans la partition PDF, laissée de côté");
        text.clear();
    }
    // A lone "-" comes back as an empty text with the flag set, so callers must test the text
    // before they look at the flag.
    return {text, hyphen};
}

} // namespace

// Writes the header, sorts the events into measures, then walks the measures in order, laying down
// each voice from the start of the measure and moving back before the next one. Onsets and
// durations must already be settled, each onset counted from the start of its own measure, and
// `beatType` must not be zero.
QString Engraving::xml(int staffCount) const
{
    // Written by hand: a writer into a QString declares no encoding, and the text is stored as UTF-8.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The writer appends to the declaration already in `text`. `writeStartDocument` is not called,
    // as it would put a second declaration after the first.
    QXmlStreamWriter out(&text);
    out.writeStartElement(QStringLiteral("score-partwise"));
    out.writeAttribute(QStringLiteral("version"), QStringLiteral("3.1"));
    newline(out);
    out.writeStartElement(QStringLiteral("work"));
    out.writeTextElement(QStringLiteral("work-title"), xmlCleaned(title()));
    out.writeEndElement();
    newline(out);
    out.writeStartElement(QStringLiteral("identification"));
    out.writeStartElement(QStringLiteral("creator"));
    out.writeAttribute(QStringLiteral("type"), QStringLiteral("composer"));
    out.writeCharacters(xmlCleaned(composer()));
    out.writeEndElement();
    out.writeEndElement();
    newline(out);
    out.writeStartElement(QStringLiteral("part-list"));
    out.writeStartElement(QStringLiteral("score-part"));
    out.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    out.writeTextElement(QStringLiteral("part-name"), QStringLiteral("Chœur"));
    out.writeEndElement();
    out.writeEndElement();
    newline(out);
    out.writeStartElement(QStringLiteral("part"));
    out.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    newline(out);

    // The pointers lead into `events`, which this const method leaves alone, so they stay valid
    // until the text is finished.
    std::map<std::int64_t, std::vector<const Event*>> byMeasure;
    for (const Event& event : events)
        byMeasure[event.measure].push_back(&event);
    // A whole note is 4 × 480 = 1920 ticks, so 3/4 gives 3 × 1920 / 4 = 1440 and 6/8 gives 6 ×
    // 1920 / 8 = 1440. Multiplying before dividing keeps the result whole for the usual beat
    // types.
    const std::int64_t nominal = std::int64_t(beats) * 1920 / beatType;

    for (std::int64_t m = 0; m < measureCount; ++m) {
        out.writeStartElement(QStringLiteral("measure"));
        out.writeAttribute(QStringLiteral("number"), QString::number(m + 1));
        newline(out);
        // Divisions, key, time, staves and clefs hold until changed, so the first measure states
        // them for the whole part. MusicXML fixes the order of these children: divisions, key,
        // time, staves, clef.
        if (m == 0) {
            out.writeStartElement(QStringLiteral("attributes"));
            number(out, QStringLiteral("divisions"), 480);
            out.writeStartElement(QStringLiteral("key"));
            number(out, QStringLiteral("fifths"), fifths);
            out.writeEndElement();
            out.writeStartElement(QStringLiteral("time"));
            number(out, QStringLiteral("beats"), beats);
            number(out, QStringLiteral("beat-type"), beatType);
            out.writeEndElement();
            number(out, QStringLiteral("staves"), staffCount);
            newline(out);
            for (int s = 0; s < staffCount; ++s) {
                int lowest = unpitchedDiatonic;
                bool any = false;
                // Only the heads of the first system choose the clefs, since a clef is written
                // once for the whole part. Lowest heads of 33 and 24, for example, give 24, which
                // is under 25 and means a bass clef.
                for (const Head& head : heads)
                    if (head.system == &systems.front() && head.staff == s) {
                        const auto pitch = pitches.find(&head);
                        const int diatonic = pitch == pitches.end() ? unpitchedDiatonic : pitch->second.diatonic;
                        // The first head replaces the default instead of being compared with it,
                        // so `lowest` is the true lowest value found on the staff.
                        lowest = any ? std::min(lowest, diatonic) : diatonic;
                        any = true;
                    }
                const bool treble = lowest >= lowestTrebleDiatonic;
                out.writeStartElement(QStringLiteral("clef"));
                out.writeAttribute(QStringLiteral("number"), QString::number(s + 1));
                out.writeTextElement(QStringLiteral("sign"), treble ? QStringLiteral("G") : QStringLiteral("F"));
                // The sign and the line go together: G on the second line is the treble clef, F on
                // the fourth line the bass clef.
                number(out, QStringLiteral("line"), treble ? 2 : 4);
                out.writeEndElement();
                newline(out);
            }
            out.writeEndElement();
            newline(out);
            if (tempo) {
                out.writeStartElement(QStringLiteral("direction"));
                out.writeStartElement(QStringLiteral("direction-type"));
                // A direction must have a direction type with some content. The empty words
                // satisfy that rule without printing anything, while the sound element carries the
                // tempo.
                out.writeEmptyElement(QStringLiteral("words"));
                out.writeEndElement();
                out.writeEmptyElement(QStringLiteral("sound"));
                // An attribute may still follow `writeEmptyElement`, because the tag stays open
                // until the next element or text is written. The tempo is rounded to a whole
                // number, so 92.5 becomes 93.
                out.writeAttribute(QStringLiteral("tempo"), QString::number(std::llround(*tempo)));
                out.writeEndElement();
                newline(out);
            }
        }
        // The dynamics come before any note, while the position is still the start of the measure,
        // so each offset counts from there. Written after the notes, the same offsets would point
        // elsewhere.
        if (const auto found = dynamics.find(m); found != dynamics.end())
            for (const auto& [offset, name] : found->second) {
                out.writeStartElement(QStringLiteral("direction"));
                out.writeStartElement(QStringLiteral("direction-type"));
                out.writeStartElement(QStringLiteral("dynamics"));
                // The name of the dynamic becomes the element name itself, so it has to be a valid
                // MusicXML dynamics element such as p or mf.
                out.writeEmptyElement(name);
                out.writeEndElement();
                out.writeEndElement();
                number(out, QStringLiteral("offset"), offset);
                out.writeEndElement();
                newline(out);
            }

        // The map orders the groups by staff, then by voice, which keeps the output the same from
        // run to run.
        std::map<std::pair<int, int>, std::vector<const Event*>> groups;
        if (const auto found = byMeasure.find(m); found != byMeasure.end())
            for (const Event* event : found->second)
                groups[{event->staff, event->voice}].push_back(event);
        // The position reached in the measure, in ticks. It must follow every backup, forward and
        // note written below, or later notes would land at the wrong time.
        std::int64_t g = 0;
        for (auto& [key, group] : groups) {
            // Goes back by the whole distance covered, so each voice starts from zero. After a
            // voice that reached 1920, for instance, a backup of 1920 is written; the first group
            // needs none.
            if (g > 0) {
                out.writeStartElement(QStringLiteral("backup"));
                number(out, QStringLiteral("duration"), g);
                out.writeEndElement();
                newline(out);
                g = 0;
            }
            // Events with the same onset keep the order they had in `events`, and that order
            // decides which of them is written when they collide.
            std::stable_sort(group.begin(), group.end(),
                             [](const Event* a, const Event* b) { return a->onset < b->onset; });
            // Four numbers are set aside for each staff, so voices 0 to 3 never share a number
            // across staves: staff 1 with voice 1 gives 1 × 4 + 1 + 1 = 6.
            const int voice = key.first * 4 + key.second + 1;
            const int staff = key.first + 1;
            for (const Event* event : group) {
                // A gap inside a voice becomes a forward, not a rest. With 480 reached and the
                // next onset at 960, it moves on by 480.
                if (event->onset > g) {
                    out.writeStartElement(QStringLiteral("forward"));
                    number(out, QStringLiteral("duration"), event->onset - g);
                    number(out, QStringLiteral("voice"), voice);
                    number(out, QStringLiteral("staff"), staff);
                    out.writeEndElement();
                    newline(out);
                    g = event->onset;
                }
                // A voice can only run onward, so an event that starts before the previous one
                // ends is left out: at 480, an onset of 240 is skipped. Writing it would push
                // every later note of the voice to the right.
                if (event->onset < g)
                    continue;
                writeNotes(out, *event, voice, staff);
                // The duration counts once however many heads the event has, because the chord
                // notes after the first do not move the position.
                g += event->duration;
            }
        }
        const auto ticks = measureTicks.find(m);
        // A length recorded for the measure wins over the time signature, which lets a pickup or
        // an irregular measure differ. The floor of 1 keeps the length positive.
        const std::int64_t length = std::max<std::int64_t>(1, ticks == measureTicks.end() ? nominal : ticks->second);
        // Fills the measure after its last group only, as earlier groups end in a backup. A
        // measure without events gets no forward, and one that already runs past its length is not
        // cut.
        if (!groups.empty() && g < length) {
            out.writeStartElement(QStringLiteral("forward"));
            number(out, QStringLiteral("duration"), length - g);
            out.writeEndElement();
            newline(out);
        }
        // The last measure gets the closing bar even if no heavy line was found there.
        if (heavyBarMeasures.count(m) || m + 1 == measureCount) {
            out.writeStartElement(QStringLiteral("barline"));
            out.writeAttribute(QStringLiteral("location"), QStringLiteral("right"));
            out.writeTextElement(QStringLiteral("bar-style"), QStringLiteral("light-heavy"));
            out.writeEndElement();
            newline(out);
        }
        out.writeEndElement();
        newline(out);
    }
    out.writeEndElement();
    newline(out);
    out.writeEndElement();
    newline(out);
    return text;
}

// Writes one note element for each head, or a single one for a rest. The first note stands for the
// whole event and alone carries its slurs, fermata and lyrics. The children follow the order
// MusicXML demands, so new ones cannot be added just anywhere.
void Engraving::writeNotes(QXmlStreamWriter& out, const Event& event, int voice, int staff) const
{
    std::vector<const Head*> ordered(event.heads.begin(), event.heads.end());
    const auto diatonicOf = [&](const Head* head) {
        const auto pitch = pitches.find(head);
        // The zero only gives the sort something to compare; a head without pitch ends in the
        // exception below, not in the text.
        return pitch == pitches.end() ? 0 : pitch->second.diatonic;
    };
    // The highest head comes first and so becomes the note that carries the event's marks. Heads
    // of equal height keep their order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Head* a, const Head* b) { return diatonicOf(a) > diatonicOf(b); });
    // A single null head makes the loop below run once and take the rest branch.
    if (event.rest)
        ordered.assign(1, nullptr);
    for (size_t i = 0; i < ordered.size(); ++i) {
        const Head* head = ordered[i];
        const bool first = i == 0;
        out.writeStartElement(QStringLiteral("note"));
        // This marks the note as sounding together with the one before it, and it has to come
        // before the pitch.
        if (!first)
            out.writeEmptyElement(QStringLiteral("chord"));
        if (!head) {
            out.writeEmptyElement(QStringLiteral("rest"));
        } else {
            const auto pitch = pitches.find(head);
            // A missing pitch stops the whole export, since a note element with neither pitch nor
            // rest would not be valid.
            if (pitch == pitches.end())
                throw std::logic_error("a head without pitch");
            out.writeStartElement(QStringLiteral("pitch"));
            out.writeTextElement(QStringLiteral("step"), pitch->second.step);
            if (pitch->second.alter != 0)
                number(out, QStringLiteral("alter"), pitch->second.alter);
            number(out, QStringLiteral("octave"), pitch->second.octave);
            out.writeEndElement();
        }
        number(out, QStringLiteral("duration"), event.duration);
        const bool tieStop = head && head->tieStop;
        const bool tieStart = head && head->tieStart;
        // `tie` describes the sound and `tied`, further down, the drawn curve, so both are
        // written. A head in the middle of a chain of ties has a stop and a start, with the stop
        // first.
        for (const auto& [tied, type] : {std::pair{tieStop, QStringLiteral("stop")}, {tieStart, QStringLiteral("start")}})
            if (tied) {
                out.writeEmptyElement(QStringLiteral("tie"));
                out.writeAttribute(QStringLiteral("type"), type);
            }
        number(out, QStringLiteral("voice"), voice);
        number(out, QStringLiteral("staff"), staff);
        // Tied heads need notations on any note of the chord, the other marks on the first only.
        // Testing beforehand avoids an empty notations element.
        const bool marked = first && (event.slurStart || event.slurStop || event.fermata);
        if (tieStop || tieStart || marked) {
            out.writeStartElement(QStringLiteral("notations"));
            for (const auto& [tied, type] :
                 {std::pair{tieStop, QStringLiteral("stop")}, {tieStart, QStringLiteral("start")}})
                if (tied) {
                    out.writeEmptyElement(QStringLiteral("tied"));
                    out.writeAttribute(QStringLiteral("type"), type);
                }
            if (first)
                for (const auto& [slur, type] : {std::pair{event.slurStart, QStringLiteral("start")},
                                                 {event.slurStop, QStringLiteral("stop")}})
                    if (slur) {
                        out.writeEmptyElement(QStringLiteral("slur"));
                        out.writeAttribute(QStringLiteral("type"), type);
                    }
            if (first && event.fermata)
                out.writeEmptyElement(QStringLiteral("fermata"));
            out.writeEndElement();
        }
        // A chord is sung once, so the other heads must not repeat the syllable.
        if (first)
            for (const auto& [verse, written] : event.lyrics) {
                const auto [syllable, hyphen] = syllableOf(written);
                if (syllable.isEmpty())
                    continue;
                out.writeStartElement(QStringLiteral("lyric"));
                out.writeAttribute(QStringLiteral("number"), QString::number(verse));
                // The hyphen has been cut from the text and lives on only in this value: "Ky-" is
                // written as begin with the text "Ky".
                out.writeTextElement(QStringLiteral("syllabic"), hyphen ? QStringLiteral("begin") : QStringLiteral("single"));
                out.writeTextElement(QStringLiteral("text"), syllable);
                out.writeEndElement();
            }
        out.writeEndElement();
        newline(out);
    }
}

} // namespace sorel::detail
