/*
 * Plays a score on paper: its measures become notes and beats timed in seconds.
 * SolfaTimeline::build flattens the systems into a list of measures, and Walk goes through it with
 * an index that jumps can send back, while PlayExpression carries the running tempo and loudness.
 * On each beat the marks come first, as they set its length, then each voice's tokens add or
 * lengthen events, and last the gradual changes move one step. A Walk serves for one run, which
 * moves its lists out. SolfaTimeline::chordAt stands apart and reads one written position without
 * walking.
 */
#include "core/models/solfa/solfa_timeline.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_marks.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace sorel {
namespace {

// The running tempo and loudness of one walk.
class PlayExpression {
public:
    explicit PlayExpression(const SolfaDoc& doc)
        : baseBpm_(doc.tempo)
        , bpm_(doc.tempo)
    {
        // Tempo marks are heard relative to the score's own tempo: an opening "Andante" on a score set to 100
        // plays at 100, and later marks keep their ratio to it.
        if (!doc.systems.empty() && !doc.systems.front().measures.empty()) {
            for (const SolfaMark& mark : doc.systems.front().measures.front().marks) {
                const SolfaMarkDef* def = mark.beat == 0 ? solfaMarkDef(mark.code) : nullptr;
                if (def && def->bpm && *def->bpm > 0) {
                    // On a score set to 100 that opens with a mark defined at 80, the scale is
                    // 1.25, so a later mark defined at 120 plays at 150.
                    scale_ = double(doc.tempo) / double(*def->bpm);
                    break;
                }
            }
        }
    }

    double level() const { return level_; }
    // The limits keep a beat between 0.1875 and 3.75 seconds and the division away from zero. They
    // apply to this result, not to the stored tempo, which may lie outside them.
    double secondsPerBeat() const { return 60.0 / std::clamp(bpm_, 16.0, 320.0); }

    // Gradual changes spread over `beats` beats, at least one so that Ramp::start never divides by
    // zero. A mark that sets a defined tempo or level stops the ramp running on that value, which
    // would otherwise pull it away again.
    void apply(const SolfaMark& mark, int beats)
    {
        const SolfaMarkDef* def = solfaMarkDef(mark.code);
        if (!def)
            return;
        const int n = std::max(beats, 1);
        const QString& c = mark.code;
        if (def->bpm) {
            bpm_ = *def->bpm * scale_;
            tempo_.beats = 0;
        } else if (def->level) {
            level_ = *def->level;
            levelRamp_.beats = 0;
        } else if (c == u"rit" || c == u"rall") {
            // From 100 over 4 beats the target is 72 and the step -7. As step() runs after a beat,
            // the marked beat still plays at 100 and the next ones at 93, 86, 79 and 72.
            tempo_.start(bpm_, bpm_ * 0.72, n);
        } else if (c == u"allargando") {
            tempo_.start(bpm_, bpm_ * 0.75, n);
            levelRamp_.start(level_, std::min(level_ + 0.12, 1.0), n);
        } else if (c == u"calando") {
            tempo_.start(bpm_, bpm_ * 0.75, n);
            levelRamp_.start(level_, std::max(level_ - 0.2, 0.1), n);
        } else if (c == u"accel" || c == u"stringendo") {
            tempo_.start(bpm_, bpm_ * 1.3, n);
        } else if (c == u"atempo" || c == u"tempoprimo") {
            bpm_ = baseBpm_;
            tempo_.beats = 0;
        } else if (c == u"piumosso") {
            bpm_ *= 1.15;
        } else if (c == u"menomosso") {
            bpm_ *= 0.87;
        } else if (c == u"cresc") {
            levelRamp_.start(level_, std::min(level_ + 0.24, 1.0), n);
        } else if (c == u"decresc" || c == u"dim") {
            levelRamp_.start(level_, std::max(level_ - 0.24, 0.1), n);
        } else if (c == u"subp") {
            level_ = 0.34;
        } else if (c == u"subf") {
            level_ = 0.76;
        } else if (c == u"fp") {
            // Held back until step(), so the marked beat sounds at the old level, raised by the
            // factor accentOf has for this code, and the drop comes on the following beat.
            pendingLevel_ = 0.34;
        } else if (c == u"pf") {
            pendingLevel_ = 0.76;
        }
    }

    // Once after each beat.
    void step()
    {
        if (pendingLevel_) {
            level_ = *pendingLevel_;
            pendingLevel_.reset();
        }
        tempo_.advance(bpm_);
        levelRamp_.advance(level_);
    }

    // Every running change completed at once (the part of the score skipped before the start).
    void settle()
    {
        if (tempo_.beats > 0)
            bpm_ = tempo_.target;
        if (levelRamp_.beats > 0)
            level_ = levelRamp_.target;
        tempo_.beats = 0;
        levelRamp_.beats = 0;
        pendingLevel_.reset();
    }

private:
    // A linear change in equal steps, one per beat; it is idle when `beats` is 0, which is how
    // apply() cancels it.
    struct Ramp {
        double target = 0;
        double step = 0;
        int beats = 0;
        void start(double current, double to, int n)
        {
            target = to;
            step = (to - current) / n;
            beats = n;
        }
        void advance(double& value)
        {
            if (beats <= 0)
                return;
            value += step;
            // Landing on the target itself removes the rounding error gathered by the additions.
            if (--beats == 0)
                value = target;
        }
    };

    double baseBpm_;
    double scale_ = 1;
    double bpm_;
    double level_ = 0.6;
    Ramp tempo_;
    Ramp levelRamp_;
    std::optional<double> pendingLevel_;
};

// The factors multiply, so "accent" with "tenuto" gives 1.3 x 1.1 = 1.43, and a code outside the
// table counts as 1. Nothing caps the product, so a velocity can exceed 1.
double accentOf(const QStringList& codes)
{
    static const QHash<QString, double> factors = {
        {QStringLiteral("sfz"), 1.6},     {QStringLiteral("sf"), 1.6},      {QStringLiteral("rf"), 1.35},
        {QStringLiteral("fp"), 1.45},     {QStringLiteral("marcato"), 1.4}, {QStringLiteral("accent"), 1.3},
        {QStringLiteral("tenuto"), 1.1},  {QStringLiteral("consord"), 0.7}, {QStringLiteral("ferme"), 0.7},
    };
    double product = 1;
    for (const QString& code : codes)
        product *= factors.value(code, 1.0);
    return product;
}

// One measure in written order with its system and measure numbers. The pointer leads into the
// document, which must stay alive and unchanged during the walk.
struct Entry {
    int sys = 0;
    int meas = 0;
    const SolfaMeasure* measure = nullptr;
    int voices = 1;
};

// A glissando waits for the voice's next note; `detached` when the gliding note was replaced by an ornament, so
// the next note still ends the wait but nothing audible glides.
constexpr qsizetype detached = -1;

class Walk {
public:
    Walk(const SolfaDoc& doc, std::vector<Entry> entries)
        : doc_(doc)
        , entries_(std::move(entries))
        , defaultBeats_(beatsOfTime(doc.time))
        , expression_(doc)
        , key_(doc.key)
    {
    }

    SolfaTimeline run(std::size_t startIndex)
    {
        // The skipped measures are read in written order, without following jumps or voltas, for
        // the key and the marks that concern no single voice. Nothing is played and no time
        // passes.
        for (std::size_t i = 0; i < startIndex && i < entries_.size(); ++i) {
            const SolfaMeasure& m = *entries_[i].measure;
            for (const SolfaMark& mark : m.marks)
                if (!mark.voice)
                    expression_.apply(mark, 0);
            if (m.keyChange)
                key_ = *m.keyChange;
        }
        expression_.settle();

        // Growing the lists step by step costs more than the walk itself on a long score.
        std::size_t cells = 0;
        for (const Entry& entry : entries_)
            cells += std::size_t(entry.measure->beatCount(defaultBeats_) * entry.voices);
        events_.reserve(cells * 2);
        beats_.reserve(entries_.size() * std::size_t(std::max(defaultBeats_, 1)) * 2);

        QHash<QString, std::size_t> segni;
        // When a name occurs twice, the first sign in written order keeps it.
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (const auto& segno = entries_[i].measure->segno; segno && !segni.contains(*segno))
                segni.insert(*segno, i);

        std::size_t index = startIndex;
        int pass = 1;
        QSet<std::size_t> jumpsTaken;
        // The limit counts skipped voltas as well as played measures, so it bounds the loop
        // whatever the score holds.
        for (int steps = 0; index < entries_.size() && steps < SolfaTimeline::stepLimit; ++steps) {
            const Entry& entry = entries_[index];
            const SolfaMeasure& m = *entry.measure;
            std::size_t next = index + 1;
            // The pass starts at 1 and grows with each jump taken. A measure whose volta has
            // another number is passed over entirely: no time, no key change and no jump of its
            // own.
            if (m.volta && *m.volta != pass) {
                index = next;
                continue;
            }
            if (m.keyChange)
                key_ = *m.keyChange;
            const int beatCount = m.beatCount(defaultBeats_);
            // This is the next measure as written, even if a jump leads elsewhere; it sets how far
            // a gradual change reaches.
            const int nextBeats =
                index + 1 < entries_.size() ? entries_[index + 1].measure->beatCount(defaultBeats_) : 0;
            for (int g = 0; g < beatCount; ++g)
                playBeat(entry, g, beatCount, nextBeats);
            previous_ = &m;
            if (m.restBars && *m.restBars > 0) {
                // A note must not be held across the silence, so a tie that follows finds no note
                // to lengthen.
                forgetLastEvents();
                time_ += beatCount * *m.restBars * expression_.secondsPerBeat();
            }
            // The end sign is ignored on the first pass and stops the walk once a jump has been
            // taken.
            if (m.fine && pass > 1)
                break;
            // Each jump is taken once. When the repeat reaches the same measure again the walk
            // goes straight on; otherwise it would circle until the step limit.
            if (m.jump && !jumpsTaken.contains(index)) {
                jumpsTaken.insert(index);
                forgetLastEvents();
                ++pass;
                if (*m.jump == u"DC") {
                    next = 0;
                } else {
                    // Dropping the first character leaves the sign's name: "DS" gives "S". An
                    // unknown name falls back to the sign "S", and without that to the first
                    // measure.
                    const QString name = m.jump->mid(1);
                    next = segni.value(name, segni.value(QStringLiteral("S"), 0));
                }
            }
            index = next;
        }
        return {std::move(events_), std::move(beats_), time_};
    }

private:
    void forgetLastEvents() { last_.clear(); }

    int voiceOctave(int voice) const { return voice < doc_.voiceOctaves.size() ? doc_.voiceOctaves[voice] : 0; }

    // Plays one beat for each voice of the measure's system. Marks without a voice act on the
    // shared tempo and loudness before the beat's length is read, so a tempo mark already governs
    // its own beat; a voice's own marks reach the notes through `codes`.
    void playBeat(const Entry& entry, int g, int beatCount, int nextBeats)
    {
        const SolfaMeasure& m = *entry.measure;
        QList<SolfaMark> marks;
        for (const SolfaMark& mark : m.marks)
            if (mark.beat == g)
                marks.append(mark);
        bool fermata = m.fermatas.contains(g);
        for (const SolfaMark& mark : marks) {
            // A gradual change lasts to the end of the next measure: on beat index 2 of 4, with 4
            // beats following, it takes 2 + 4 = 6 beats.
            if (!mark.voice)
                expression_.apply(mark, (beatCount - g) + nextBeats);
            fermata = fermata || mark.code == u"fermata";
        }
        const double beatSeconds = expression_.secondsPerBeat();
        // A fermata on one voice holds them all, as the voices share the beat. The undoubled
        // `beatSeconds` is kept for the ornaments, whose speed then does not halve.
        const double length = beatSeconds * (fermata ? 2 : 1);
        beats_.push_back({g, g == 0, length, entry.meas, time_, entry.sys});

        for (int v = 0; v < entry.voices; ++v) {
            QStringList codes;
            for (const SolfaMark& mark : marks)
                if (!mark.voice || *mark.voice == v)
                    codes.append(mark.code);
            bool covered = false;
            bool continues = false;
            // `covered` means that a slur lies over this beat; `continues` means that it also
            // binds the beat to what came before, either from an earlier beat of the measure or
            // from a slur that reached the bar line.
            for (const SolfaSlur& slur : m.slurs) {
                if (slur.voice != v || slur.fromBeat > g || slur.toBeat < g)
                    continue;
                covered = true;
                if (slur.fromBeat < g)
                    continues = true;
                else if (g == 0 && previous_ && slurEndsAtBar(*previous_, v))
                    continues = true;
            }
            const QList<SolfaCellPart>& parts = partsOf(m.cell(v, g));
            double offset = 0;
            for (qsizetype p = 0; p < parts.size(); ++p) {
                const SolfaCellPart& part = parts[p];
                // Fractions are parts of the beat: with a beat of 1 s, two halves start at 0 and
                // 0.5 s and last 0.5 s each.
                const double duration = part.fraction * length;
                const double start = time_ + offset * length;
                playToken(entry, g, v, part.token, start, duration, offset, p == 0, continues, covered, codes,
                          beatSeconds);
                offset += part.fraction;
            }
        }

        // Done after the notes, so the lasting legato starts or ends with the next beat. On the
        // marked beat itself these codes act through `codes`. A staccato also ends a running
        // legato.
        for (const SolfaMark& mark : marks) {
            const bool adds = mark.code == u"legato";
            if (!adds && mark.code != u"nonlegato" && mark.code != u"staccato")
                continue;
            for (int v = 0; v < entry.voices; ++v) {
                if (mark.voice && *mark.voice != v)
                    continue;
                if (adds)
                    legatoVoices_.insert(v);
                else
                    legatoVoices_.remove(v);
            }
        }
        expression_.step();
        time_ += length;
    }

    // Hymns repeat a few cells many times: each text is read once per build.
    const QList<SolfaCellPart>& partsOf(const QString& cell)
    {
        auto found = cellParts_.find(cell);
        if (found == cellParts_.end())
            found = cellParts_.insert(cell, splitSolfaCell(cell));
        // The reference is good until the next insertion into the table; playBeat has finished
        // with one voice's parts before it asks for another's.
        return *found;
    }

    // A slur of this voice that reaches the bar line of the measure played before: it goes on across it.
    bool slurEndsAtBar(const SolfaMeasure& measure, int voice) const
    {
        // Beats count from 0, so in a measure of 4 a slur reaches the bar line when its last beat
        // is 3.
        const int count = measure.beatCount(defaultBeats_);
        return std::any_of(measure.slurs.begin(), measure.slurs.end(),
                           [&](const SolfaSlur& s) { return s.voice == voice && s.toBeat + 1 == count; });
    }

    // A rest ends the voice's current note, a tie lengthens it, and any other token is given a
    // pitch. That note then prolongs the last one, or is appended as a new event.
    void playToken(const Entry& entry, int g, int v, const SolfaToken& token, double start, double duration,
                   double offset, bool firstOfCell, bool continues, bool covered, const QStringList& codes,
                   double beatSeconds)
    {
        const auto lastIt = last_.find(v);
        const bool hasLast = lastIt != last_.end();
        if (token.kind == SolfaTokenKind::rest) {
            last_.remove(v);
            return;
        }
        if (token.kind == SolfaTokenKind::tie) {
            // A tie with no note before it, as after a rest or a jump, stays silent.
            if (hasLast)
                events_[*lastIt].length += duration;
            return;
        }
        const int midi = solfaPitch(token, key_, voiceOctave(v), doc_.transpose);
        // The first note of a cell joins only if the slur comes from before this beat; later notes
        // of the cell need just to lie under it. The note that opens a slur is thus struck afresh.
        const bool joins = hasLast && (continues || (!firstOfCell && covered));
        if (joins) {
            SolfaEvent& previous = events_[*lastIt];
            // The same pitch under a slur acts as a tie: one longer event and no second attack.
            if (previous.midi == midi && !previous.glideTo) {
                previous.length += duration;
                return;
            }
            // Set on the earlier note, since it is that note which must run into this one without
            // a gap.
            previous.legato = true;
        }
        // The waiting glissando now learns its goal, the pitch of this note, and is used up.
        if (const auto pending = glissandi_.find(v); pending != glissandi_.end()) {
            if (*pending != detached)
                events_[*pending].glideTo = midi;
            glissandi_.erase(pending);
        }
        // Only a note at the very start of the beat takes the accent here and the gates and
        // ornaments of articulate(); later notes of the cell have the plain level and the full
        // gate.
        SolfaEvent event{v, midi, start, duration, entry.sys, entry.meas, g,
                         expression_.level() * (offset == 0 ? accentOf(codes) : 1.0),
                         legatoVoices_.contains(v) || codes.contains(QStringLiteral("legato")), std::nullopt, 1.0};
        if (offset == 0) {
            last_.insert(v, articulate(event, codes, token, beatSeconds));
        } else {
            events_.push_back(event);
            // Indices are kept rather than pointers, because appending may move the events.
            last_.insert(v, qsizetype(events_.size()) - 1);
        }
    }

    // Gates, tenuto and glissando from the voice's codes, then the first ornament replaces the note by several.
    // The index of the last event appended.
    qsizetype articulate(SolfaEvent event, const QStringList& codes, const SolfaToken& token, double beatSeconds)
    {
        bool glides = false;
        // When several codes set a gate, the last in the order of the marks wins.
        for (const QString& code : codes) {
            if (code == u"staccato")
                event.gate = 0.45;
            else if (code == u"staccatissimo")
                event.gate = 0.25;
            else if (code == u"portato")
                event.gate = 0.8;
            else if (code == u"nonlegato" || code == u"marcato")
                event.gate = 0.85;
            else if (code == u"pizz")
                event.gate = 0.3;
            else if (code == u"tenuto")
                event.legato = true;
            else if (code == u"glissando")
                glides = true;
        }
        static const QStringList ornaments = {QStringLiteral("trille"), QStringLiteral("tremolo"),
            QStringLiteral("mordant"), QStringLiteral("appoggiature"), QStringLiteral("acciaccature")};
        QString ornament;
        // With several ornaments, this list's order decides, not that of the marks.
        for (const QString& name : ornaments) {
            if (codes.contains(name)) {
                ornament = name;
                break;
            }
        }
        if (ornament.isEmpty()) {
            events_.push_back(event);
            const qsizetype at = qsizetype(events_.size()) - 1;
            if (glides)
                glissandi_.insert(event.voice, at);
            return at;
        }
        if (glides)
            glissandi_.insert(event.voice, detached);

        const double s = event.start;
        const double l = event.length;
        // Just short of the end, so that rounding cannot leave a sliver of a note. With a 1 s note
        // and steps of 0.125 the loop adds seven pieces, and the closing one fills 0.875 to 1.
        const double e = s + l - 0.000001;
        const int midi = event.midi;
        // The neighbour above is a semitone away from m and t, where the major scale has its half
        // steps, and a whole tone from the others.
        const int upper = midi + (token.syllable == u"m" || token.syllable == u"t" ? 1 : 2);
        // Each piece keeps the voice, the velocity and the place in the score of the note it
        // replaces.
        const auto add = [&](int pitch, double at, double length, bool legato, double gate) {
            SolfaEvent piece = event;
            piece.midi = pitch;
            piece.start = at;
            piece.length = length;
            piece.legato = legato;
            piece.gate = gate;
            piece.glideTo.reset();
            events_.push_back(piece);
        };
        if (ornament == u"trille" || ornament == u"tremolo") {
            const bool trill = ornament == u"trille";
            // Eight pieces to the beat for a trill and four for a tremolo, but none shorter than
            // 0.06 s: at 320 beats a minute an eighth would be about 0.023 s.
            const double d = std::max(beatSeconds / (trill ? 8 : 4), 0.06);
            double t = s;
            bool up = false;
            while (t + d < e) {
                add(trill && up ? upper : midi, t, d, trill, 1);
                up = !up;
                t += d;
            }
            // The closing piece is the main note and takes exactly the time left. A note too short
            // for two pieces is this one alone.
            add(midi, t, s + l - t, event.legato, 1);
        } else if (ornament == u"mordant") {
            // The quarter limit leaves the main note at least half the length. For 1 s at one beat
            // a second the pieces last 0.125, 0.125 and 0.75 s.
            const double d = std::min(beatSeconds / 8, l / 4);
            add(midi, s, d, true, 1);
            add(upper, s + d, d, true, 1);
            add(midi, s + 2 * d, l - 2 * d, event.legato, event.gate);
        } else if (ornament == u"appoggiature") {
            add(upper, s, l / 2, true, 1);
            add(midi, s + l / 2, l / 2, event.legato, 1);
        } else {
            // The short note takes a tenth of a beat but at most a third of the note, so the main
            // note keeps two thirds or more.
            const double d = std::min(beatSeconds / 10, l / 3);
            add(upper, s, d, true, 1);
            add(midi, s + d, l - d, event.legato, 1);
        }
        // A later tie or slur then acts on the ornament's last piece.
        return qsizetype(events_.size()) - 1;
    }

    const SolfaDoc& doc_;
    std::vector<Entry> entries_;
    int defaultBeats_;
    PlayExpression expression_;
    QString key_;
    double time_ = 0;
    std::vector<SolfaEvent> events_;
    std::vector<SolfaBeat> beats_;
    // By voice, the index in events_ of the note a tie or slur would continue; a voice that rests
    // has no entry.
    QHash<int, qsizetype> last_;
    QHash<int, qsizetype> glissandi_;
    QSet<int> legatoVoices_;
    // The measure played last, which after a jump is not the one written before; null until one
    // has been played.
    const SolfaMeasure* previous_ = nullptr;
    QHash<QString, QList<SolfaCellPart>> cellParts_;
};

} // namespace

SolfaTimeline SolfaTimeline::build(const SolfaDoc& doc, std::optional<int> fromSystem, std::optional<int> onlySystem)
{
    std::vector<Entry> entries;
    const int docVoices = doc.voiceCount();
    for (std::size_t s = 0; s < doc.systems.size(); ++s) {
        // With a single system the list holds its measures alone, so jumps and signs are resolved
        // within it.
        if (onlySystem && int(s) != *onlySystem)
            continue;
        const SolfaSystem& system = doc.systems[s];
        const int voices = system.voiceCount(docVoices);
        for (std::size_t m = 0; m < system.measures.size(); ++m)
            entries.push_back({int(s), int(m), &system.measures[m], voices});
    }
    std::size_t start = 0;
    if (fromSystem && !onlySystem) {
        // If no system is that far on, the start stays past the end and nothing is played.
        // Otherwise the earlier measures remain in the list for their marks and as goals for
        // jumps.
        start = entries.size();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].sys >= *fromSystem) {
                start = i;
                break;
            }
        }
    }
    return Walk(doc, std::move(entries)).run(start);
}

QList<int> SolfaTimeline::chordAt(const SolfaDoc& doc, int system, int measure, int beat)
{
    // A position outside the score gives an empty chord.
    if (system < 0 || system >= int(doc.systems.size()))
        return {};
    const SolfaSystem& sys = doc.systems[std::size_t(system)];
    if (measure < 0 || measure >= int(sys.measures.size()))
        return {};
    const SolfaMeasure& m = sys.measures[std::size_t(measure)];
    if (beat < 0 || beat >= m.beatCount(beatsOfTime(doc.time)))
        return {};
    QString key = doc.key;
    // The key is that of the last change written up to and including this measure, found without
    // following repeats.
    for (int s = 0; s <= system; ++s) {
        const auto& measures = doc.systems[std::size_t(s)].measures;
        const int last = s == system ? measure : int(measures.size()) - 1;
        for (int i = 0; i <= last; ++i)
            if (measures[std::size_t(i)].keyChange)
                key = *measures[std::size_t(i)].keyChange;
    }
    QList<int> chord;
    const int voices = sys.voiceCount(doc.voiceCount());
    for (int v = 0; v < voices; ++v) {
        const int octave = v < doc.voiceOctaves.size() ? doc.voiceOctaves[v] : 0;
        // A cell that holds no note and opens with a tie sends the search one beat back, as far as
        // the bar line. A voice that rests adds nothing, so the chord can have fewer notes than
        // there are voices.
        for (int g = beat; g >= 0; --g) {
            const QList<SolfaCellPart> parts = splitSolfaCell(m.cell(v, g));
            const auto note = std::find_if(parts.begin(), parts.end(),
                                           [](const SolfaCellPart& p) { return p.token.kind == SolfaTokenKind::note; });
            if (note != parts.end()) {
                chord.append(solfaPitch(note->token, key, octave, doc.transpose));
                break;
            }
            if (parts.isEmpty() || parts.front().token.kind != SolfaTokenKind::tie)
                break;
        }
    }
    return chord;
}

} // namespace sorel
