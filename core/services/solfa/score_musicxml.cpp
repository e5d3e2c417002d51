/*
 * Turns a stored score into a MusicXML document and reads one back. On export the entry is dumped
 * to JSON, then DocumentWriter writes the headings, embeds that JSON in a named field and has a
 * new PartWriter collect the notes of each voice before writing them. One cache of split cells
 * serves all the voices. Reading decodes the bytes and looks for the embedded JSON: when it is
 * found, the engraved notes play no part in the result; otherwise the MusicXML importer builds the
 * score from them.
 */
#include "core/services/solfa/score_musicxml.h"

#include "core/json/json.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/importers/indented_xml_writer.h"
#include "core/services/importers/plain_xml_scan.h"
#include "core/services/solfa/musicxml_import.h"

#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

namespace {

// Export writes this name and read compares against it exactly. If it changed, files exported
// before would no longer match and would come back as newly imported scores with new dates.
constexpr QLatin1StringView exactField("lasorel-solfa");
// Divisions of a whole note: the document declares 48 to the quarter.
constexpr int wholeDivisions = 192;

bool allowedInXml(char32_t c)
{
    // forbiddenAt passes single UTF-16 units, so the last range is not reached from there;
    // surrogate pairs are accepted before this test.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the forbidden stretch at `at`: 0 when the code point there is allowed, else 1 (a lone surrogate
// is forbidden as well).
qsizetype forbiddenAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    // Both halves of a valid pair answer 0, each by looking at its neighbour, so a caller may step
    // unit by unit without splitting a character: D83D DE00 passes twice, while D83D alone falls
    // through to the last line.
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return 0;
    if (c.isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate())
        return 0;
    return c.isSurrogate() || !allowedInXml(c.unicode()) ? 1 : 0;
}

// The text without the characters XML 1.0 forbids.
QString cleaned(const QString& text)
{
    const char16_t* units = QStringView(text).utf16();
    const qsizetype size = text.size();
    qsizetype at = 0;
    // Most texts hold only characters from space to the surrogates, which are all allowed.
    while (at < size && ((units[at] >= u' ' && units[at] < 0xD800) || !forbiddenAt(text, at)))
        ++at;
    if (at == size)
        return text;
    // The allowed start is copied in one go and only the rest is filtered. The test looks at the
    // original text, so removing a character cannot turn two lone surrogates into an accepted
    // pair.
    QString out = text.left(at);
    for (; at < text.size(); ++at)
        if (!forbiddenAt(text, at))
            out += text.at(at);
    return out;
}

// The stored score's JSON, with the characters XML forbids written as \uXXXX escapes so the copy comes back exact.
// JSON itself escapes the control characters and the text is valid UTF-8, so only U+FFFE and U+FFFF are left.
QByteArray escapedJson(QByteArray json)
{
    if (json.contains('\xEF'))
        json.replace("\xEF\xBF\xBE", "\\ufffe").replace("\xEF\xBF\xBF", "\\uffff");
    return json;
}

// Place of the key on the circle of fifths, sharps positive and flats negative: "D" gives 2, "Eb"
// gives -3. The comparison is exact, and a name outside the table gives 0, the same as C.
int fifthsOf(const QString& key)
{
    static const std::pair<const char16_t*, int> table[] = {{u"C", 0}, {u"G", 1}, {u"D", 2}, {u"A", 3},
        {u"E", 4}, {u"B", 5}, {u"Gb", -6}, {u"Db", -5}, {u"Ab", -4}, {u"Eb", -3}, {u"Bb", -2}, {u"F", -1}};
    for (const auto& [name, fifths] : table)
        if (key == QStringView(name))
            return fifths;
    return 0;
}

// The beat's denominator: the integer after the last "/", 4 when it is none or not positive (a beat of no length
// or of negative length has no divisions).
int timeDenominator(const QString& time)
{
    bool ok = false;
    // Without a slash the section is the whole text, so "6/8" and "8" both give 8, while "3/0" and
    // an empty text give 4.
    const int denominator = time.section(u'/', -1).trimmed().toInt(&ok);
    return ok && denominator > 0 ? denominator : 4;
}

// One note or rest as it will be written. An empty midi is what marks a rest; the pitch fields
// mean something only after spell has set them together with midi.
struct Note {
    std::optional<int> midi;
    // The letter of the step; 0 for a rest.
    char step = 0;
    int alter = 0;
    int octave = 0;
    // In divisions, 48 to the quarter; collect() keeps pieces that round to nothing out.
    int duration = 0;
    bool tieStart = false;
    bool tieStop = false;
    // Verse number and syllable, in verse order.
    std::vector<std::pair<int, QString>> lyrics;
};

Note restOf(int duration)
{
    Note rest;
    rest.duration = duration;
    return rest;
}

// Step, alteration and octave of MIDI number `midi` sung as `syllable` in `key`: every degree takes the letter of
// its scale degree in the key.
void spell(Note& note, int midi, const QString& syllable, const QString& key)
{
    // Only the letter of the key counts here; its accidental comes out in alter. For "Eb" and "m"
    // the tonic is E (2) and the degree 2, so the step is 4, G; MIDI 67 then gives G with alter 0
    // and octave 4.
    static constexpr std::string_view steps = "CDEFGAB";
    static const QString syllables = QStringLiteral("drmfslt");
    static constexpr int naturals[] = {0, 2, 4, 5, 7, 9, 11};
    const char16_t first = key.isEmpty() ? u'\0' : key.at(0).toUpper().unicode();
    // The bound comes before the narrowing to char: without it U+0143 would be cut to 0x43 and
    // taken for a C. An empty key gives the zero character, which is not among the steps either.
    const size_t letter = first < 128 ? steps.find(char(first)) : std::string_view::npos;
    const qsizetype tonic = letter == std::string_view::npos ? -1 : qsizetype(letter);
    const qsizetype degree = syllables.indexOf(syllable);
    // A key letter or syllable that was not found counts as 0, so the index stays within the seven
    // steps.
    const qsizetype step = (std::max<qsizetype>(tonic, 0) + std::max<qsizetype>(degree, 0)) % 7;
    const int x = midi - naturals[step];
    // The division truncates toward zero, so r lies between -11 and 11 and is negative only when x
    // is. Each branch below keeps midi = 12 * (octave + 1) + natural + alter.
    const int q = x / 12;
    const int r = x - 12 * q;
    note.midi = midi;
    note.step = steps[size_t(step)];
    // The pitch lies nearer the same letter one octave up. MIDI 59 on the step C gives q = 4 and r
    // = 11, hence alter -1 and octave 4: a C flat just below middle C.
    if (r > 2) {
        note.alter = r - 12;
        note.octave = q;
    } else if (r >= -2) {
        note.alter = r;
        note.octave = q - 1;
    } else {
        // Reached only for a pitch below the natural of the lowest octave: MIDI 0 on the step B
        // has x = -11, which becomes alter 1 in octave -2.
        note.alter = r + 12;
        note.octave = q - 2;
    }
}

struct Figure {
    int dots = 0;
    bool triplet = false;
    const char* name = nullptr;
};

// Finds the written shape for a length: plain, with one dot (3/2 of the plain length) or as a
// triplet (2/3 of it). The products avoid fractions: 72 is a dotted quarter because 2 * 72 = 3 *
// 48, and 32 a triplet quarter because 3 * 32 = 2 * 48. The three series share no value, so their
// order does not matter. Other lengths, such as 60, give nothing.
std::optional<Figure> figureOf(int duration)
{
    static const std::pair<int, const char*> figures[] = {{192, "whole"}, {96, "half"}, {48, "quarter"},
        {24, "eighth"}, {12, "16th"}, {6, "32nd"}, {3, "64th"}};
    for (const auto& [divisions, name] : figures) {
        if (duration == divisions)
            return Figure{0, false, name};
        if (2 * duration == 3 * divisions)
            return Figure{1, false, name};
        if (3 * duration == 2 * divisions)
            return Figure{0, true, name};
    }
    return std::nullopt;
}

// The notes of one part, measure by measure: a tie in a later measure sets the start flag of a note already
// collected, so nothing is written before the whole part is.
struct PartMeasure {
    int beats = 0;
    // Set when the measure carries its own count, so that the time is written out even if the
    // number equals the one before.
    bool ownBeats = false;
    std::optional<QString> keyChange;
    // The key in force in this measure, with its own change already applied; the notes are spelled
    // by it.
    QString key;
    std::vector<Note> notes;
};

// The pieces of each distinct cell text, split once for the whole document: scores repeat a few cells many times.
class CellPieces {
public:
    // The reference points into the hash, and a later insertion may move the entries. Finish with
    // the pieces before asking for another cell.
    const QList<SolfaCellPart>& of(const QString& cell)
    {
        auto found = pieces_.find(cell);
        if (found == pieces_.end())
            found = pieces_.insert(cell, splitSolfaCell(cell));
        return *found;
    }

private:
    QHash<QString, QList<SolfaCellPart>> pieces_;
};

// Collects the notes of one voice. It holds references to the document and the cell cache, which
// must outlive it, and collect() is to be called once per object because previous_ is not reset at
// its start.
class PartWriter {
public:
    PartWriter(const SolfaDoc& doc, int voice, CellPieces& pieces) : doc_(doc), voice_(voice), pieces_(pieces) {}

    std::vector<PartMeasure> collect()
    {
        // Divisions in one beat: 48 for a denominator of 4, 24 for 8. The lower bound of 1 matters
        // for huge denominators, where 192 / denominator rounds to 0 and every note would vanish.
        const int beatLength = std::max(1, int(std::lround(double(wholeDivisions) / denominator_)));
        const int timeBeats = beatsOfTime(doc_.time);
        QString key = doc_.key;
        std::vector<PartMeasure> measures;
        for (const SolfaMeasureAt& at : doc_.allMeasures()) {
            const SolfaMeasure& measure = *at.value;
            const SolfaSystem& system = doc_.systems.at(size_t(at.system));
            PartMeasure out;
            out.beats = measure.beatCount(timeBeats);
            out.ownBeats = measure.bc.has_value();
            out.keyChange = measure.keyChange;
            out.key = measure.keyChange.value_or(key);
            // The measure goes into the list before its notes are collected, because collectBeat
            // works on the last one and reaches earlier ones by index. No measure is added while
            // the reference below is in use.
            measures.push_back(std::move(out));
            PartMeasure& current = measures.back();
            if (voice_ < system.voiceCount(doc_.voiceCount())) {
                // Most beats hold one or two notes.
                current.notes.reserve(2 * size_t(current.beats));
                for (int beat = 0; beat < current.beats; ++beat)
                    collectBeat(measures, measure, system, at.measure, beat, beatLength);
            } else {
                // This system has no such voice, so one rest fills the measure, 4 beats of 48
                // giving 192. All parts thus keep the same number of measures.
                current.notes.push_back(restOf(beatLength * current.beats));
                // The rest becomes the previous note, so a tie at the start of a later system
                // finds no pitch to prolong and turns into a rest.
                previous_ = Previous{measures.size() - 1, 0};
            }
            if (measure.keyChange)
                key = *measure.keyChange;
        }
        return measures;
    }

    int denominator() const { return denominator_; }

private:
    // Indexes rather than a pointer, since both vectors may move their contents as they grow.
    struct Previous {
        size_t measure = 0;
        size_t note = 0;
    };

    void collectBeat(std::vector<PartMeasure>& measures, const SolfaMeasure& measure, const SolfaSystem& system,
        int measureInSystem, int beat, int beatLength)
    {
        PartMeasure& current = measures.back();
        // One cell may hold several pieces, each with its fraction of the beat; they follow one
        // another in the part in this order.
        const QList<SolfaCellPart>& pieces = pieces_.of(measure.cell(voice_, beat));
        for (qsizetype j = 0; j < pieces.size(); ++j) {
            const SolfaCellPart& piece = pieces.at(j);
            // Half of a 48-division beat gives 24, a third gives 16. A piece that rounds to 0 is
            // skipped, since a MusicXML duration must be positive, and previous_ stays on the note
            // before it.
            const int duration = int(std::lround(piece.fraction * beatLength));
            if (duration <= 0)
                continue;
            // Valid only until the push_back below, which may move the notes of the current
            // measure.
            Note* held = previous_ ? &measures.at(previous_->measure).notes.at(previous_->note) : nullptr;
            Note note;
            // A tie needs a sounding note before it, possibly in an earlier measure. At the start
            // of the part or after a rest it falls to the last branch and becomes a rest of the
            // same length.
            if (piece.token.kind == SolfaTokenKind::tie && held && held->midi) {
                held->tieStart = true;
                // The copy keeps the pitch and spelling of the held note, even across a key
                // change. The start flag is cleared on the copy and set again only if another tie
                // follows, so the middle of a chain ends up with both flags. Syllables stay on the
                // first note.
                note = *held;
                note.duration = duration;
                note.tieStart = false;
                note.tieStop = true;
                note.lyrics.clear();
            } else if (piece.token.kind == SolfaTokenKind::note) {
                const int midi = solfaPitch(piece.token, current.key, doc_.voiceOctaves.value(voice_, 0), 0);
                spell(note, midi, piece.token.syllable, current.key);
                note.duration = duration;
                // Lyrics are stored one syllable per beat, so only a note that opens the beat can
                // carry them.
                if (j == 0)
                    addLyrics(note, system, measureInSystem, beat);
            } else {
                note = restOf(duration);
            }
            current.notes.push_back(std::move(note));
            previous_ = Previous{measures.size() - 1, current.notes.size() - 1};
        }
    }

    void addLyrics(Note& note, const SolfaSystem& system, int measureInSystem, int beat) const
    {
        const auto verses = system.lyrics.find(voice_);
        if (verses == system.lyrics.end())
            return;
        note.lyrics.reserve(size_t(verses->second.size()));
        for (qsizetype w = 0; w < verses->second.size(); ++w) {
            const QList<QStringList>& perMeasure = verses->second.at(w);
            // The rows may be shorter than the score; a verse with no entry for this beat is
            // passed over while later verses are still tried.
            if (measureInSystem >= perMeasure.size() || beat >= perMeasure.at(measureInSystem).size())
                continue;
            const QString syllable = cleaned(perMeasure.at(measureInSystem).at(beat)).trimmed();
            // The number comes from the verse's place in the list, so verse 2 stays 2 where verse
            // 1 has no syllable.
            if (!syllable.isEmpty())
                note.lyrics.emplace_back(int(w) + 1, syllable);
        }
    }

    const SolfaDoc& doc_;
    const int voice_;
    CellPieces& pieces_;
    // Initialised from doc_, which must therefore stay declared above it.
    const int denominator_ = timeDenominator(doc_.time);
    // The last note or rest collected, kept across beats, measures and systems; empty until the
    // first one.
    std::optional<Previous> previous_;
};

class DocumentWriter {
public:
    explicit DocumentWriter(size_t expectedBytes) : xml_(expectedBytes) {}

    // MusicXML fixes the order of these blocks: work, identification, part list, parts. An entry
    // without a document still gets an empty title and its JSON, so it can be read back.
    QByteArray write(const ScoreEntry& entry, const QByteArray& json)
    {
        xml_.startDocument();
        xml_.startElement("score-partwise");
        xml_.attribute("version", "4.0");
        xml_.startElement("work");
        xml_.textElement("work-title", entry.doc ? cleaned(entry.doc->title) : QString());
        xml_.endElement();
        writeIdentification(entry, json);
        if (entry.doc) {
            const SolfaDoc& doc = *entry.doc;
            xml_.startElement("part-list");
            for (int v = 0; v < doc.voiceCount(); ++v) {
                xml_.startElement("score-part");
                xml_.attribute("id", partId(v));
                xml_.textElement("part-name", cleaned(doc.voiceName(v)));
                xml_.endElement();
            }
            xml_.endElement();
            for (int v = 0; v < doc.voiceCount(); ++v)
                writePart(doc, v);
        }
        return xml_.endDocument();
    }

private:
    // The same id must appear in the part list and on the part itself, which is how MusicXML links
    // them; voice 0 gives "P1".
    static std::string partId(int voice) { return "P" + std::to_string(voice + 1); }

    void writeIdentification(const ScoreEntry& entry, const QByteArray& json)
    {
        xml_.startElement("identification");
        const QString author = entry.doc ? cleaned(entry.doc->author).trimmed() : QString();
        if (!author.isEmpty()) {
            xml_.startElement("creator");
            xml_.attribute("type", "composer");
            xml_.characters(author);
            xml_.endElement();
        }
        xml_.startElement("encoding");
        xml_.textElement("software", "Sorel");
        xml_.endElement();
        xml_.startElement("miscellaneous");
        xml_.startElement("miscellaneous-field");
        xml_.attribute("name", std::string_view(exactField.data(), size_t(exactField.size())));
        // The bytes go in as dumped, already UTF-8 and without the two characters that escapedJson
        // replaced. Trimming or cleaning them here could change the stored copy.
        xml_.characters(std::string_view(json.constData(), size_t(json.size())));
        xml_.endElement();
        xml_.endElement();
        xml_.endElement();
    }

    void writePart(const SolfaDoc& doc, int voice)
    {
        PartWriter part(doc, voice, pieces_);
        const std::vector<PartMeasure> measures = part.collect();
        xml_.startElement("part");
        xml_.attribute("id", partId(voice));
        for (size_t i = 0; i < measures.size(); ++i) {
            const PartMeasure& measure = measures[i];
            const bool first = i == 0;
            xml_.startElement("measure");
            // Counted from 1 through the whole part, whatever the system, so a measure has the
            // same number in each part.
            xml_.attribute("number", int(i + 1));
            // A time holds until the next one, so it is written again wherever the beat count changes.
            const bool beatsChanged = !first && measure.beats != measures[i - 1].beats;
            // The first measure must set divisions, key, time and clef. Later ones get attributes
            // only on a change: with beat counts 4, 4, 3 the third measure has them and the second
            // does not, unless it has its own count or a new key.
            if (first || measure.keyChange || measure.ownBeats || beatsChanged)
                writeAttributes(doc, voice, measure, first, part.denominator());
            // The key note and the tempo concern the whole score, so they are written once, in the
            // first part.
            if (first && voice == 0)
                writeDirection(doc);
            for (const Note& note : measure.notes)
                writeNote(note);
            xml_.endElement();
        }
        xml_.endElement();
    }

    // The schema wants divisions, key, time and clef in this order. The time is written on each
    // call, so a key change repeats it.
    void writeAttributes(const SolfaDoc& doc, int voice, const PartMeasure& measure, bool first, int denominator)
    {
        xml_.startElement("attributes");
        // The unit of each duration in the part, 192 / 4 = 48. It has to agree with the beat
        // length used by collect().
        if (first)
            xml_.textElement("divisions", wholeDivisions / 4);
        if (first || measure.keyChange) {
            xml_.startElement("key");
            xml_.textElement("fifths", fifthsOf(measure.key));
            xml_.endElement();
        }
        xml_.startElement("time");
        xml_.textElement("beats", measure.beats);
        xml_.textElement("beat-type", denominator);
        xml_.endElement();
        if (first)
            writeClef(doc, voice);
        xml_.endElement();
    }

    void writeClef(const SolfaDoc& doc, int voice)
    {
        xml_.startElement("clef");
        // The clef is chosen by the voice's name: a first letter B in either case gives the F
        // clef. Other voices take the G clef, and any negative octave, -2 as well as -1, is shown
        // as one octave down.
        if (doc.voiceName(voice).toUpper().startsWith(u'B')) {
            xml_.textElement("sign", "F");
            xml_.textElement("line", "4");
        } else {
            xml_.textElement("sign", "G");
            xml_.textElement("line", "2");
            if (doc.voiceOctaves.value(voice, 0) < 0)
                xml_.textElement("clef-octave-change", "-1");
        }
        xml_.endElement();
    }

    void writeDirection(const SolfaDoc& doc)
    {
        xml_.startElement("direction");
        xml_.attribute("placement", "above");
        xml_.startElement("direction-type");
        xml_.textElement("words", QStringLiteral("Do = ") + doc.key);
        xml_.endElement();
        xml_.emptyElement("sound");
        xml_.attribute("tempo", doc.tempo);
        xml_.endElement();
    }

    // Serves both "tie", which states the sound, and "tied", which states the drawn curve; a held
    // note needs the two. The attribute follows emptyElement because it belongs to the element
    // just opened.
    void writeTie(std::string_view element, std::string_view type)
    {
        xml_.emptyElement(element);
        xml_.attribute("type", type);
    }

    // The order of the children is fixed by the schema: pitch or rest, duration, ties, voice,
    // type, dots, time modification, notations, lyrics. Moving a block makes the document invalid.
    void writeNote(const Note& note)
    {
        xml_.startElement("note");
        if (!note.midi) {
            xml_.emptyElement("rest");
        } else {
            xml_.startElement("pitch");
            // A view of one character inside the note. It is a real letter here because spell sets
            // step and midi together.
            xml_.textElement("step", std::string_view(&note.step, 1));
            if (note.alter != 0)
                xml_.textElement("alter", note.alter);
            xml_.textElement("octave", note.octave);
            xml_.endElement();
        }
        xml_.textElement("duration", note.duration);
        if (note.tieStop)
            writeTie("tie", "stop");
        if (note.tieStart)
            writeTie("tie", "start");
        xml_.textElement("voice", "1");
        // A length without a figure gets no type; its duration still states the exact time.
        if (const std::optional<Figure> figure = figureOf(note.duration)) {
            xml_.textElement("type", figure->name);
            for (int d = 0; d < figure->dots; ++d)
                xml_.emptyElement("dot");
            if (figure->triplet) {
                // Three notes in the time of two: the 32 divisions of a triplet quarter are 2/3 of
                // 48.
                xml_.startElement("time-modification");
                xml_.textElement("actual-notes", "3");
                xml_.textElement("normal-notes", "2");
                xml_.endElement();
            }
        }
        if (note.tieStop || note.tieStart) {
            xml_.startElement("notations");
            if (note.tieStop)
                writeTie("tied", "stop");
            if (note.tieStart)
                writeTie("tied", "start");
            xml_.endElement();
        }
        for (const auto& [verse, syllable] : note.lyrics) {
            xml_.startElement("lyric");
            xml_.attribute("number", verse);
            xml_.textElement("syllabic", "single");
            xml_.textElement("text", syllable);
            xml_.endElement();
        }
        xml_.endElement();
    }

    IndentedXmlWriter xml_;
    CellPieces pieces_;
};

// Marked noreturn so that exactEntry may end in its catch block without returning a value.
[[noreturn]] void failUnreadable(const QString& detail)
{
    throw ScoreMusicXmlError(boundedText(QStringLiteral("Partition MusicXML illisible : %1").arg(detail)));
}

ScoreEntry exactEntry(const QString& field)
{
    // Parsing and rebuilding the entry share the try block, so a JsonReadError from either reaches
    // the caller as a ScoreMusicXmlError.
    try {
        const Json value = json::parse(field.toUtf8());
        if (!value.is_object())
            throw ScoreMusicXmlError(QStringLiteral("Le champ lasorel-solfa n'est pas un objet JSON."));
        return ScoreEntry::fromJson(value);
    } catch (const JsonReadError& error) {
        failUnreadable(error.message());
    }
}

// The text of the first exact copy in document order, read by the full XML reader; nothing when there is none.
std::optional<QString> fullyReadField(const QString& text)
{
    QXmlStreamReader xml(text);
    std::optional<QString> field;
    // The loop goes on after the field is found, since only reading to the end shows an error
    // further down. The test on field keeps the first copy when there are several.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && !field
            && xml.name() == QLatin1StringView("miscellaneous-field")
            && xml.attributes().value(QLatin1StringView("name")) == exactField)
            field = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (xml.hasError())
        failUnreadable(QStringLiteral("%1 (ligne %2, colonne %3)")
                           .arg(xml.errorString())
                           .arg(xml.lineNumber())
                           .arg(xml.columnNumber()));
    return field;
}

} // namespace

QString xmlCleaned(const QString& text) { return cleaned(text); }

QString ScoreMusicXml::exportScore(const ScoreEntry& entry)
{
    const QByteArray json = escapedJson(json::dump(entry.toJson()));
    // The notes take about twice the bytes of the JSON, written in XML; the rest is room for the writer's look
    // ahead, so that the buffer is not grown near its end.
    return QString::fromUtf8(DocumentWriter(size_t(json.size()) * 4).write(entry, json));
}

ScoreEntry ScoreMusicXml::read(const QByteArray& bytes, const QString& id)
{
    const QString text = MusicXmlImporter::decode(bytes);
    const auto imported = [&id](std::shared_ptr<SolfaDoc> doc) {
        // Taken once, so that the created and updated times of a new entry are equal.
        const ScoreTime now = ScoreTime::now();
        ScoreEntry entry;
        entry.id = id;
        entry.doc = std::move(doc);
        entry.doc->normalized();
        entry.created = now;
        entry.updated = now;
        return entry;
    };
    // A document that never names the copy's element holds no copy: written plainly, it is imported from the one
    // tree read of it.
    const QLatin1StringView fieldElement("miscellaneous-field");
    // A plain text search, so the name may also turn up where there is no such element; that only
    // sends the document down the longer path. So does a text for which no plain tree can be made.
    if (!text.contains(fieldElement))
        if (const std::optional<XmlNode> tree = plainXmlTree(text, XmlBlankTexts::drop))
            return imported(MusicXmlImporter::parse(*tree).doc);
    // The whole document is read, not only up to the field: a file broken further on is no score either. A text
    // written plainly, as every export is, takes one quick pass; any other goes through the full reader.
    PlainXmlScan scan = scanPlainXml(text, fieldElement, QLatin1StringView("name"), exactField);
    // When the scan finds the text is not plain, its field is ignored and the full reader decides,
    // both on the field and on whether the XML is well formed.
    const std::optional<QString> field = scan.plain ? std::move(scan.field) : fullyReadField(text);
    if (field)
        return exactEntry(*field);
    // Reached when the element's name occurs but no field bears the expected name, or when the
    // text was not plain enough for the quick import above.
    return imported(MusicXmlImporter::parse(text).doc);
}

} // namespace sorel
