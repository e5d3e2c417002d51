// What a score says beside its notes: chord symbols, dynamics, wedges and words, tempo, bar lines, repeats and
// endings, and a note's fermatas, slurs and articulations, gathered by measure and written into the measures.
#include "core/services/solfa/musicxml_import.h"

#include "core/models/solfa/solfa_marks.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace sorel::musicxml_import::detail {

namespace {

// The Unicode option makes \b and \s go by Unicode classes, so an accented letter beside a word
// counts as part of it and gives no false word edge.
const QRegularExpression::PatternOptions caseless =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Turns a MusicXML kind into the suffix written after the root. "major" is not in the table and
// gives an empty suffix, so a G major chord reads as plain "G"; other kinds outside the table
// leave the bare root as well.
QString quality(const QString& kind)
{
    static const std::map<QString, QString> qualities{{QStringLiteral("minor"), QStringLiteral("m")},
        {QStringLiteral("augmented"), QStringLiteral("aug")}, {QStringLiteral("diminished"), QStringLiteral("dim")},
        {QStringLiteral("dominant"), QStringLiteral("7")}, {QStringLiteral("major-seventh"), QStringLiteral("maj7")},
        {QStringLiteral("minor-seventh"), QStringLiteral("m7")},
        {QStringLiteral("diminished-seventh"), QStringLiteral("dim7")},
        {QStringLiteral("augmented-seventh"), QStringLiteral("aug7")},
        {QStringLiteral("half-diminished"), QStringLiteral("m7b5")},
        {QStringLiteral("major-minor"), QStringLiteral("m(maj7)")}, {QStringLiteral("major-sixth"), QStringLiteral("6")},
        {QStringLiteral("minor-sixth"), QStringLiteral("m6")}, {QStringLiteral("dominant-ninth"), QStringLiteral("9")},
        {QStringLiteral("major-ninth"), QStringLiteral("maj9")}, {QStringLiteral("minor-ninth"), QStringLiteral("m9")},
        {QStringLiteral("dominant-11th"), QStringLiteral("11")}, {QStringLiteral("dominant-13th"), QStringLiteral("13")},
        {QStringLiteral("suspended-second"), QStringLiteral("sus2")},
        {QStringLiteral("suspended-fourth"), QStringLiteral("sus4")}, {QStringLiteral("power"), QStringLiteral("5")}};
    const auto it = qualities.find(kind);
    return it == qualities.end() ? QString() : it->second;
}

// Reads an alter value as a sign, rounded to the nearest semitone with halves away from zero: "1"
// and "0.5" give "#", "-1" gives "b". Zero, a double alteration and text that is no number give an
// empty string, so callers can append the result unchecked.
QString alterationSign(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return {};
    const long rounded = std::lround(value);
    return rounded == 1 ? QStringLiteral("#") : rounded == -1 ? QStringLiteral("b") : QString();
}

// Accepts the pieces only when each one matches the chord pattern, and joins them with single
// spaces. An empty list is no chord, which is how blank words fall through in chordOfWords.
std::optional<QString> chordOfPieces(const QStringList& pieces)
{
    if (pieces.isEmpty())
        return std::nullopt;
    for (const QString& piece : pieces)
        if (!solfaChordRe().match(piece).hasMatch())
            return std::nullopt;
    // A lone piece that is also a known mark stays a mark: readDirection asks for a chord first,
    // so without this test the mark would be lost to the chord row.
    if (pieces.size() == 1 && recognizeSolfaMark(pieces.front()))
        return std::nullopt;
    return pieces.join(u' ');
}

// The first usable tempo wins for the whole import, as later calls return at once. A value that
// cannot be read does not take the place, so a later sound may still set it.
void setTempo(const XmlNode& sound, MeasureTables& tables)
{
    if (tables.tempo || !sound.hasAttribute(QStringLiteral("tempo")))
        return;
    bool ok = false;
    const double tempo = sound.attribute(QStringLiteral("tempo")).trimmed().toDouble(&ok);
    if (ok && std::isfinite(tempo))
        tables.tempo = tempo;
}

// The articulation code of a notation element, empty for one outside the table.
QString articulationCode(const QString& name)
{
    // Several names share one code: spiccato is stored as staccatissimo, accent and strong-accent
    // both as marcato. A note carrying two such names would get the code twice without the check
    // in readNotations.
    static const std::map<QString, QString> codes{{QStringLiteral("staccato"), QStringLiteral("staccato")},
        {QStringLiteral("staccatissimo"), QStringLiteral("staccatissimo")},
        {QStringLiteral("spiccato"), QStringLiteral("staccatissimo")}, {QStringLiteral("tenuto"), QStringLiteral("tenuto")},
        {QStringLiteral("detached-legato"), QStringLiteral("portato")}, {QStringLiteral("accent"), QStringLiteral("marcato")},
        {QStringLiteral("strong-accent"), QStringLiteral("marcato")}, {QStringLiteral("trill-mark"), QStringLiteral("trille")},
        {QStringLiteral("tremolo"), QStringLiteral("tremolo")}};
    const auto it = codes.find(name);
    return it == codes.end() ? QString() : it->second;
}

// The beat, counted from 0, that holds a position in its measure, with T ticks to a beat and n
// beats. Positions outside go to the nearest end: with T = 480 and n = 4, 960 gives 2, 1920 gives
// 3 and -10 gives 0. T must not be zero and n must be at least 1, or the clamp has crossed bounds.
int beatOf(std::int64_t position, double T, int n)
{
    return int(std::clamp<double>(std::floor(double(position) / T), 0, n - 1));
}

} // namespace

// Searches depth first in document order, so a match nested in an early child comes before a later
// sibling. The node itself is not tested. The pointer leads into the given tree and lasts only as
// long as that tree is left unchanged.
const XmlNode* firstDescendant(const XmlNode& node, const QString& name)
{
    for (const XmlNode& child : node.children) {
        if (child.isText)
            continue;
        if (child.qualifiedName == name)
            return &child;
        if (const XmlNode* found = firstDescendant(child, name))
            return found;
    }
    return nullptr;
}

// Looks at direct children only, unlike firstDescendant, so an element of the same name deeper
// down cannot be taken for the one meant.
const XmlNode* childNamed(const XmlNode& node, const QString& name)
{
    for (const XmlNode& child : node.children)
        if (!child.isText && child.qualifiedName == name)
            return &child;
    return nullptr;
}

// Joins the text of the whole subtree in document order, untrimmed; an element without text gives
// an empty string.
QString innerText(const XmlNode& node)
{
    if (node.isText)
        return node.value;
    // Most elements with text hold it alone.
    if (node.children.size() == 1 && node.children.front().isText)
        return node.children.front().value;
    QString text;
    for (const XmlNode& child : node.children)
        text += innerText(child);
    return text;
}

// A missing child and an empty one look the same here, both giving an empty string; callers that
// must tell them apart use childNamed.
QString childText(const XmlNode& node, const QString& name)
{
    const XmlNode* child = childNamed(node, name);
    return child ? innerText(*child) : QString();
}

// The place of an element in ticks: the cursor plus the element's own offset child, both in the
// file's divisions, scaled to ticks. With 2 divisions to a quarter, cursor 4 and offset -2 give
// one quarter. A missing or non-integer offset counts as 0. The result can be negative, which
// beatOf later brings back to beat 0. at.divisions must not be zero.
std::int64_t offsetTicks(const XmlNode& element, const Position& at)
{
    bool ok = false;
    std::int64_t offset = childText(element, QStringLiteral("offset")).trimmed().toLongLong(&ok);
    if (!ok)
        offset = 0;
    // Bounded so that the product below stays inside 64 bits.
    constexpr std::int64_t bound = std::int64_t(1) << 40;
    // The inner clamp comes before the addition, so a huge offset in the file cannot overflow the
    // sum; the outer one bounds the sum itself.
    const std::int64_t position = std::clamp(at.cursor + std::clamp(offset, -bound, bound), -bound, bound);
    // Multiplying first keeps fractions of a quarter: 1 division out of 2 gives half a quarter,
    // where dividing first would give 0.
    return position * ticksPerQuarter / at.divisions;
}

// Builds the chord as root, sign, suffix and optional bass: root B altered by -1, kind
// minor-seventh and bass A altered by -1 give "Bbm7/Ab". Without a root step there is no chord; a
// bass without a step is simply left out.
std::optional<QString> chordOfHarmony(const XmlNode& harmony)
{
    const XmlNode* root = childNamed(harmony, QStringLiteral("root"));
    const XmlNode* step = root ? childNamed(*root, QStringLiteral("root-step")) : nullptr;
    const QString rootStep = step ? innerText(*step).trimmed() : QString();
    if (rootStep.isEmpty())
        return std::nullopt;
    QString kindText;
    // The kind's text attribute, when present, is taken as written, even if empty; the table
    // serves only when the attribute is absent.
    if (const XmlNode* kind = childNamed(harmony, QStringLiteral("kind")))
        kindText = kind->hasAttribute(QStringLiteral("text")) ? kind->attribute(QStringLiteral("text"))
                                                              : quality(innerText(*kind).trimmed());
    QString chord = rootStep + alterationSign(childText(*root, QStringLiteral("root-alter"))) + kindText;
    if (const XmlNode* bass = childNamed(harmony, QStringLiteral("bass"))) {
        const QString bassStep = childText(*bass, QStringLiteral("bass-step")).trimmed();
        if (!bassStep.isEmpty())
            chord += QStringLiteral("/") + bassStep + alterationSign(childText(*bass, QStringLiteral("bass-alter")));
    }
    return chord;
}

// Tries to read direction words as one or more chords. Text in angle brackets is first put in
// round ones, so "C<7>" becomes "C(7)". Words of a clean file are tried as written and then
// mended; scanned words are tried only in mended form.
std::optional<QString> chordOfWords(const QString& words, bool scanned)
{
    static const QRegularExpression angled(QStringLiteral("<([^>]*)>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression oneAfterLetter(QStringLiteral("(?<=[A-Za-z])1"));
    QString text = words;
    text.replace(angled, QStringLiteral("(\\1)"));
    const QStringList raw = text.split(blanks, Qt::SkipEmptyParts);
    // A clean file's "C13" is a chord as written; only a scan mistakes o for 0 and l for 1.
    if (!scanned)
        if (const std::optional<QString> chord = chordOfPieces(raw))
            return chord;
    QStringList mended;
    for (QString piece : raw) {
        // Zeros must be mended before ones, because a 1 is changed only after a letter: "S01"
        // becomes "So1" and then "Sol". In the other order the 1 would still follow a digit and
        // stay.
        piece.replace(u'0', u'o');
        piece.replace(oneAfterLetter, QStringLiteral("l"));
        mended.push_back(piece);
    }
    return chordOfPieces(mended);
}

std::optional<QString> jumpOfWords(const QString& words)
{
    // The lookarounds refuse a letter on either side, so "D.C.", "DC" and "D. C." match but the
    // same letters inside a longer word do not.
    static const QRegularExpression capo(
        QStringLiteral("(?<!\\p{L})D\\.?\\s?C\\.?(?!\\p{L})|da\\s+capo"), caseless);
    static const QRegularExpression segno(
        QStringLiteral("(?<!\\p{L})D\\.?\\s?S\\.?(?!\\p{L})|dal\\s+segno"), caseless);
    // Segno is tested first, so words naming both jumps give "DS".
    if (segno.match(words).hasMatch())
        return QStringLiteral("DS");
    if (capo.match(words).hasMatch())
        return QStringLiteral("DC");
    return std::nullopt;
}

// "Fine" alone marks the end point, while in "D.C. al Fine" it names where the jump leads, so
// words containing "al fine" do not count.
bool isFineWords(const QString& words)
{
    static const QRegularExpression fine(QStringLiteral("\\bfine\\b"), caseless);
    static const QRegularExpression alFine(QStringLiteral("al\\s+fine"), caseless);
    return fine.match(words).hasMatch() && !alFine.match(words).hasMatch();
}

// Tells readDirection that the words speak of a repeat, so that "D.C. al Fine" is recorded as a
// jump and not shown a second time as a text mark.
bool namesRepeat(const QString& words)
{
    static const QRegularExpression repeat(
        QStringLiteral("(?<!\\p{L})D\\.?\\s?[CS]\\.?(?!\\p{L})|fine|segno|capo"), caseless);
    return repeat.match(words).hasMatch();
}

// Adds the chord of a harmony element to its measure's row. The first chord at a given tick wins,
// whether it came from a harmony or from words in readDirection, so a chord written both ways
// appears once.
void readHarmony(const XmlNode& harmony, const Position& at, MeasureTables& tables)
{
    const std::optional<QString> chord = chordOfHarmony(harmony);
    if (!chord)
        return;
    const std::int64_t position = offsetTicks(harmony, at);
    auto& row = tables.chords[at.measure];
    if (std::none_of(row.begin(), row.end(), [position](const auto& entry) { return entry.first == position; }))
        row.emplace_back(position, *chord);
}

// Files what one direction says under its measure, all of it at a single position. Dynamics and
// wedges become marks; the words become a chord, a known mark or plain text, in that order, and
// are searched separately for jumps and a fine.
void readDirection(const XmlNode& direction, const Position& at, bool scanned, MeasureTables& tables)
{
    const std::int64_t position = offsetTicks(direction, at);
    auto& marks = tables.marks[at.measure];
    // Beat 0 is a placeholder: the tick position is kept beside the mark, and writeMeasureTables
    // sets the beat once the measure's beat length is known. The missing voice makes these marks
    // belong to the whole measure, unlike articulations.
    const auto addMark = [&](const QString& code, std::optional<QString> text = std::nullopt) {
        marks.emplace_back(position, SolfaMark{0, code, std::nullopt, std::move(text)});
    };
    QStringList wordTexts;
    forEachDescendant(direction, QStringLiteral("words"), [&](const XmlNode& words) {
        wordTexts.push_back(innerText(words));
    });
    // Words split over several elements are read as one phrase, so "D.C." followed by "al Fine" is
    // a jump and not also a fine.
    const QString words = wordTexts.join(u' ');
    forEachDescendant(direction, QStringLiteral("dynamics"), [&](const XmlNode& dynamics) {
        for (const XmlNode& child : dynamics.children) {
            if (child.isText)
                continue;
            // An ordinary dynamic is named by its element, such as f or pp, while other-dynamics
            // carries it as text. What recognizeSolfaMark does not know is dropped.
            const QString text = child.value == QStringLiteral("other-dynamics") ? innerText(child) : child.value;
            if (const SolfaMarkDef* def = recognizeSolfaMark(text))
                addMark(def->code);
        }
    });
    forEachDescendant(direction, QStringLiteral("wedge"), [&](const XmlNode& wedge) {
        const QString type = wedge.attribute(QStringLiteral("type"));
        if (type == QStringLiteral("crescendo"))
            addMark(QStringLiteral("cresc"));
        else if (type == QStringLiteral("diminuendo"))
            addMark(QStringLiteral("decresc"));
    });
    const QString trimmed = words.trimmed();
    // The chord test must precede the text branch, otherwise chords typed as words would end up as
    // text marks.
    if (const std::optional<QString> chord = chordOfWords(trimmed, scanned)) {
        auto& row = tables.chords[at.measure];
        if (std::none_of(row.begin(), row.end(), [position](const auto& entry) { return entry.first == position; }))
            row.emplace_back(position, *chord);
    } else if (!trimmed.isEmpty() && !namesRepeat(trimmed)) {
        if (const SolfaMarkDef* def = recognizeSolfaMark(trimmed))
            addMark(def->code);
        else
            addMark(QStringLiteral("text"), trimmed);
    }
    // Fields are written only when something is found, so a later direction in the same measure
    // does not erase an earlier jump or fine.
    Repeats& record = tables.repeats[at.measure];
    if (const std::optional<QString> jump = jumpOfWords(words))
        record.jump = jump;
    if (isFineWords(words))
        record.fine = true;
    if (firstDescendant(direction, QStringLiteral("segno")))
        record.segno = QStringLiteral("S");
    if (const XmlNode* sound = firstDescendant(direction, QStringLiteral("sound")))
        setTempo(*sound, tables);
}

// The mere presence of the fine attribute counts, whatever its value, while dacapo must be "yes".
void readSound(const XmlNode& sound, const Position& at, MeasureTables& tables)
{
    setTempo(sound, tables);
    if (sound.attribute(QStringLiteral("dacapo")) == QStringLiteral("yes"))
        tables.repeats[at.measure].jump = QStringLiteral("DC");
    if (sound.hasAttribute(QStringLiteral("fine")))
        tables.repeats[at.measure].fine = true;
}

// Reads style, repeat and ending of one bar line. Repeat signs share the fields of the worded
// jumps: a forward repeat is stored as segno "S" and a backward one as jump "DS", so whichever is
// read last in a measure stands.
void readBarline(const XmlNode& barline, const Position& at, MeasureTables& tables)
{
    // A left bar line's style is ignored, since the measure has one barline field and it describes
    // the closing bar. A bar line without a location counts as a right one.
    if (barline.attribute(QStringLiteral("location")) != QStringLiteral("left")) {
        const QString style = childText(barline, QStringLiteral("bar-style")).trimmed();
        if (style == QStringLiteral("light-heavy") || style == QStringLiteral("heavy"))
            tables.barlines[at.measure] = QStringLiteral("end");
        else if (style == QStringLiteral("light-light"))
            tables.barlines[at.measure] = QStringLiteral("double");
    }
    if (const XmlNode* repeat = childNamed(barline, QStringLiteral("repeat"))) {
        const QString direction = repeat->attribute(QStringLiteral("direction"));
        if (direction == QStringLiteral("forward"))
            tables.repeats[at.measure].segno = QStringLiteral("S");
        else if (direction == QStringLiteral("backward"))
            tables.repeats[at.measure].jump = QStringLiteral("DS");
    }
    if (const XmlNode* ending = childNamed(barline, QStringLiteral("ending"))) {
        static const QRegularExpression cut(QStringLiteral("[\\s,]+"));
        const QString numberText = ending->hasAttribute(QStringLiteral("number"))
            ? ending->attribute(QStringLiteral("number"))
            : QStringLiteral("1");
        // Only the first number of a list is kept: "1, 2" gives 1. An empty or unreadable number
        // gives none, and a start with no number leaves no ending open.
        const QStringList pieces = numberText.split(cut, Qt::SkipEmptyParts);
        bool ok = false;
        const int value = pieces.isEmpty() ? 0 : pieces.front().toInt(&ok);
        const std::optional<int> number = ok ? std::optional<int>(value) : std::nullopt;
        // An ending is carried over measures in tables.ending. If number 1 starts in measure 4 and
        // stops in measure 6, the start marks 4, closeMeasure marks 5, and the stop marks 6 before
        // clearing the open ending.
        if (ending->attribute(QStringLiteral("type")) == QStringLiteral("start")) {
            tables.ending = number;
            if (number)
                tables.repeats[at.measure].volta = number;
        } else {
            if (tables.ending)
                tables.repeats[at.measure].volta = tables.ending;
            tables.ending.reset();
        }
    }
}

// Adds a note's notations to what it already holds. Slur starts and stops are counted apart, since
// one note may end a slur and begin another; addSlurs pairs them later.
void readNotations(const XmlNode& notations, bool scanned, XNote& note)
{
    for (const XmlNode& child : notations.children) {
        if (child.isText)
            continue;
        if (child.qualifiedName == QStringLiteral("fermata")) {
            note.fermata = true;
        } else if (child.qualifiedName == QStringLiteral("slur")) {
            const QString type = child.attribute(QStringLiteral("type"));
            note.slurStarts += type == QStringLiteral("start");
            note.slurStops += type == QStringLiteral("stop");
        } else if (child.qualifiedName == QStringLiteral("articulations")
            || child.qualifiedName == QStringLiteral("ornaments")) {
            for (const XmlNode& mark : child.children) {
                if (mark.isText)
                    continue;
                const QString code = articulationCode(mark.value);
                if (code.isEmpty() || note.articulations.contains(code))
                    continue;
                // On a scan both staccato codes are dropped, which takes in spiccato as well since
                // it maps to staccatissimo.
                if (scanned && (code == QStringLiteral("staccato") || code == QStringLiteral("staccatissimo")))
                    continue;
                note.articulations.push_back(code);
            }
        }
    }
}

// Gives the open ending to a measure that has no number of its own. It has to run after the
// measure's bar lines are read, so that a number set by readBarline is kept and an ending that
// stopped there is already cleared.
void closeMeasure(int measure, MeasureTables& tables)
{
    if (!tables.ending)
        return;
    Repeats& record = tables.repeats[measure];
    if (!record.volta)
        record.volta = tables.ending;
}

// Moves what was gathered for one measure into the model, turning ticks into beats with beatOf; n
// is the measure's beat count and T the ticks in a beat. A measure absent from a table keeps its
// present values. The outer index of voiceNotesOfMeasure is the voice number.
void writeMeasureTables(SolfaMeasure& measure, int index, int n, double T, const MeasureTables& tables,
    const std::vector<std::vector<VoiceNote>>& voiceNotesOfMeasure)
{
    if (const auto it = tables.repeats.find(index); it != tables.repeats.end()) {
        measure.segno = it->second.segno;
        measure.jump = it->second.jump;
        measure.volta = it->second.volta;
        measure.fine = it->second.fine;
    }
    if (const auto it = tables.barlines.find(index); it != tables.barlines.end())
        measure.barline = it->second;
    // A beat holds one chord, so of two in the same beat the later in the row stays: with T = 480,
    // chords at 0 and 240 both fall on beat 0 and the second remains.
    if (const auto it = tables.chords.find(index); it != tables.chords.end())
        for (const auto& [position, chord] : it->second)
            measure.chords[beatOf(position, T, n)] = chord;
    if (const auto it = tables.marks.find(index); it != tables.marks.end()) {
        for (const auto& [position, mark] : it->second) {
            // The beat is set before the duplicate check, so equal marks at different ticks of one
            // beat merge into one.
            SolfaMark placed = mark;
            placed.beat = beatOf(position, T, n);
            if (!measure.marks.contains(placed))
                measure.marks.push_back(placed);
        }
    }
    for (int voice = 0; voice < int(voiceNotesOfMeasure.size()); ++voice) {
        for (const VoiceNote& event : voiceNotesOfMeasure[size_t(voice)]) {
            const int beat = beatOf(event.note->start, T, n);
            if (event.note->fermata && !measure.fermatas.contains(beat))
                measure.fermatas.push_back(beat);
            for (const QString& code : event.note->articulations)
                measure.marks.push_back(SolfaMark{beat, code, voice, std::nullopt});
        }
    }
    // Voices are visited one after another, so beats can arrive out of order: beat 3 from voice 0
    // and beat 1 from voice 1 are stored as 1, 3.
    std::sort(measure.fermatas.begin(), measure.fermatas.end());
}

// Pairs slur starts and stops within each voice and cuts a slur into one piece per measure. With 4
// beats a measure, a slur from measure 2 beat 3 to measure 4 beat 1 gives 3-3, 0-3 and 0-1. Each
// voice's notes must be in time order. A slur still open at the voice's end is not written.
void addSlurs(std::vector<SolfaMeasure>& measures, const std::vector<std::vector<VoiceNote>>& voices, double T,
    int timeBeats)
{
    const auto beatsOf = [&](int index) { return measures[size_t(index)].beatCount(timeBeats); };
    for (int voice = 0; voice < int(voices.size()); ++voice) {
        // Measure and beat of the open slur's first note. Only one can be open in a voice: a start
        // met meanwhile is ignored, and the first stop closes it.
        std::optional<std::pair<int, int>> open;
        for (const VoiceNote& event : voices[size_t(voice)]) {
            const int e = event.note->measure;
            if (e < 0 || e >= int(measures.size()))
                continue;
            const int b = beatOf(event.note->start, T, beatsOf(e));
            // The stop is handled before the start, so a note that ends one slur and begins the
            // next does both.
            if (open && event.note->slurStops > 0) {
                const auto [s, f] = *open;
                for (int l = s; l <= e; ++l) {
                    const int from = l == s ? f : 0;
                    const int to = l == e ? b : beatsOf(l) - 1;
                    // A slur that begins and ends within one beat has no width in beats and is
                    // left out; one crossing a bar keeps even a single-beat piece.
                    if (s == e && to <= from)
                        continue;
                    measures[size_t(l)].slurs.push_back(SolfaSlur{voice, from, std::max(from, to)});
                }
                open.reset();
            }
            if (event.note->slurStarts > 0 && !open)
                open = std::pair{e, b};
        }
    }
}

} // namespace sorel::musicxml_import::detail
