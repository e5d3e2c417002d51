#include "core/services/solfa/score_musicxml.h"

#include "core/json/json.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/solfa/musicxml_import.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

namespace {

const QString exactField = QStringLiteral("lasorel-solfa");
// Divisions of a whole note: the document declares 48 to the quarter.
constexpr int wholeDivisions = 192;

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the forbidden stretch at `at`: 0 when the code point there is allowed, else 1 (a lone surrogate
// is forbidden as well).
qsizetype forbiddenAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return 0;
    if (c.isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate())
        return 0;
    return c.isSurrogate() || !allowedInXml(c.unicode()) ? 1 : 0;
}

// The text with every UTF-16 unit XML 1.0 forbids replaced by `replace(unit)`.
template <typename Replace>
QString withForbiddenReplaced(const QString& text, const Replace& replace)
{
    qsizetype at = 0;
    while (at < text.size() && !forbiddenAt(text, at))
        ++at;
    if (at == text.size())
        return text;
    QString out = text.left(at);
    for (; at < text.size(); ++at) {
        if (forbiddenAt(text, at))
            out += replace(text.at(at));
        else
            out += text.at(at);
    }
    return out;
}

// The text without the characters XML 1.0 forbids.
QString cleaned(const QString& text)
{
    return withForbiddenReplaced(text, [](QChar) { return QString(); });
}

// A JSON text whose characters XML forbids are written as \uXXXX escapes. They stand only inside JSON strings
// (the rest of the text is ASCII), so the escaped text reads as the same value and the copy comes back exact.
QString escapedJson(const QString& json)
{
    return withForbiddenReplaced(
        json, [](QChar c) { return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')); });
}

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
    const int denominator = time.section(u'/', -1).trimmed().toInt(&ok);
    return ok && denominator > 0 ? denominator : 4;
}

struct Note {
    std::optional<int> midi;
    QString step;
    int alter = 0;
    int octave = 0;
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
    static const QString steps = QStringLiteral("CDEFGAB");
    static const QString syllables = QStringLiteral("drmfslt");
    static constexpr int naturals[] = {0, 2, 4, 5, 7, 9, 11};
    const qsizetype tonic = key.isEmpty() ? -1 : steps.indexOf(key.at(0).toUpper());
    const qsizetype degree = syllables.indexOf(syllable);
    const qsizetype step = (std::max<qsizetype>(tonic, 0) + std::max<qsizetype>(degree, 0)) % 7;
    const int x = midi - naturals[step];
    const int q = x / 12;
    const int r = x - 12 * q;
    note.midi = midi;
    note.step = steps.at(step);
    if (r > 2) {
        note.alter = r - 12;
        note.octave = q;
    } else if (r >= -2) {
        note.alter = r;
        note.octave = q - 1;
    } else {
        note.alter = r + 12;
        note.octave = q - 2;
    }
}

struct Figure {
    int dots = 0;
    bool triplet = false;
    const char* name = nullptr;
};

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
    bool ownBeats = false;
    std::optional<QString> keyChange;
    QString key;
    std::vector<Note> notes;
};

class PartWriter {
public:
    PartWriter(const SolfaDoc& doc, int voice) : doc_(doc), voice_(voice) {}

    std::vector<PartMeasure> collect()
    {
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
            measures.push_back(std::move(out));
            PartMeasure& current = measures.back();
            if (voice_ < system.voiceCount(doc_.voiceCount())) {
                for (int beat = 0; beat < current.beats; ++beat)
                    collectBeat(measures, measure, system, at.measure, beat, beatLength);
            } else {
                current.notes.push_back(restOf(beatLength * current.beats));
                previous_ = Previous{measures.size() - 1, 0};
            }
            if (measure.keyChange)
                key = *measure.keyChange;
        }
        return measures;
    }

    int denominator() const { return denominator_; }

private:
    struct Previous {
        size_t measure = 0;
        size_t note = 0;
    };

    void collectBeat(std::vector<PartMeasure>& measures, const SolfaMeasure& measure, const SolfaSystem& system,
        int measureInSystem, int beat, int beatLength)
    {
        PartMeasure& current = measures.back();
        const QList<SolfaCellPart> pieces = splitSolfaCell(measure.cell(voice_, beat));
        for (qsizetype j = 0; j < pieces.size(); ++j) {
            const SolfaCellPart& piece = pieces.at(j);
            const int duration = int(std::lround(piece.fraction * beatLength));
            if (duration <= 0)
                continue;
            Note* held = previous_ ? &measures.at(previous_->measure).notes.at(previous_->note) : nullptr;
            Note note;
            if (piece.token.kind == SolfaTokenKind::tie && held && held->midi) {
                held->tieStart = true;
                note = *held;
                note.duration = duration;
                note.tieStart = false;
                note.tieStop = true;
                note.lyrics.clear();
            } else if (piece.token.kind == SolfaTokenKind::note) {
                const int midi = solfaPitch(piece.token, current.key, doc_.voiceOctaves.value(voice_, 0), 0);
                spell(note, midi, piece.token.syllable, current.key);
                note.duration = duration;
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
        for (qsizetype w = 0; w < verses->second.size(); ++w) {
            const QList<QStringList>& perMeasure = verses->second.at(w);
            if (measureInSystem >= perMeasure.size() || beat >= perMeasure.at(measureInSystem).size())
                continue;
            const QString syllable = cleaned(perMeasure.at(measureInSystem).at(beat)).trimmed();
            if (!syllable.isEmpty())
                note.lyrics.emplace_back(int(w) + 1, syllable);
        }
    }

    const SolfaDoc& doc_;
    const int voice_;
    const int denominator_ = timeDenominator(doc_.time);
    std::optional<Previous> previous_;
};

class DocumentWriter {
public:
    explicit DocumentWriter(QIODevice* out) : xml_(out)
    {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(2);
    }

    void write(const ScoreEntry& entry)
    {
        xml_.writeStartDocument();
        xml_.writeStartElement(QStringLiteral("score-partwise"));
        xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
        xml_.writeStartElement(QStringLiteral("work"));
        xml_.writeTextElement(QStringLiteral("work-title"), entry.doc ? cleaned(entry.doc->title) : QString());
        xml_.writeEndElement();
        writeIdentification(entry);
        if (entry.doc) {
            const SolfaDoc& doc = *entry.doc;
            xml_.writeStartElement(QStringLiteral("part-list"));
            for (int v = 0; v < doc.voiceCount(); ++v) {
                xml_.writeStartElement(QStringLiteral("score-part"));
                xml_.writeAttribute(QStringLiteral("id"), partId(v));
                xml_.writeTextElement(QStringLiteral("part-name"), cleaned(doc.voiceName(v)));
                xml_.writeEndElement();
            }
            xml_.writeEndElement();
            for (int v = 0; v < doc.voiceCount(); ++v)
                writePart(doc, v);
        }
        xml_.writeEndDocument();
    }

private:
    static QString partId(int voice) { return QStringLiteral("P%1").arg(voice + 1); }

    void writeIdentification(const ScoreEntry& entry)
    {
        xml_.writeStartElement(QStringLiteral("identification"));
        const QString author = entry.doc ? cleaned(entry.doc->author).trimmed() : QString();
        if (!author.isEmpty()) {
            xml_.writeStartElement(QStringLiteral("creator"));
            xml_.writeAttribute(QStringLiteral("type"), QStringLiteral("composer"));
            xml_.writeCharacters(author);
            xml_.writeEndElement();
        }
        xml_.writeStartElement(QStringLiteral("encoding"));
        xml_.writeTextElement(QStringLiteral("software"), QStringLiteral("Sorel"));
        xml_.writeEndElement();
        xml_.writeStartElement(QStringLiteral("miscellaneous"));
        xml_.writeStartElement(QStringLiteral("miscellaneous-field"));
        xml_.writeAttribute(QStringLiteral("name"), exactField);
        xml_.writeCharacters(escapedJson(QString::fromUtf8(json::dump(entry.toJson()))));
        xml_.writeEndElement();
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    void writePart(const SolfaDoc& doc, int voice)
    {
        PartWriter part(doc, voice);
        const std::vector<PartMeasure> measures = part.collect();
        xml_.writeStartElement(QStringLiteral("part"));
        xml_.writeAttribute(QStringLiteral("id"), partId(voice));
        for (size_t i = 0; i < measures.size(); ++i) {
            const PartMeasure& measure = measures[i];
            const bool first = i == 0;
            xml_.writeStartElement(QStringLiteral("measure"));
            xml_.writeAttribute(QStringLiteral("number"), QString::number(i + 1));
            // A time holds until the next one, so it is written again wherever the beat count changes.
            const bool beatsChanged = !first && measure.beats != measures[i - 1].beats;
            if (first || measure.keyChange || measure.ownBeats || beatsChanged)
                writeAttributes(doc, voice, measure, first, part.denominator());
            if (first && voice == 0)
                writeDirection(doc);
            for (const Note& note : measure.notes)
                writeNote(note);
            xml_.writeEndElement();
        }
        xml_.writeEndElement();
    }

    void writeAttributes(const SolfaDoc& doc, int voice, const PartMeasure& measure, bool first, int denominator)
    {
        xml_.writeStartElement(QStringLiteral("attributes"));
        if (first)
            xml_.writeTextElement(QStringLiteral("divisions"), QString::number(wholeDivisions / 4));
        if (first || measure.keyChange) {
            xml_.writeStartElement(QStringLiteral("key"));
            xml_.writeTextElement(QStringLiteral("fifths"), QString::number(fifthsOf(measure.key)));
            xml_.writeEndElement();
        }
        xml_.writeStartElement(QStringLiteral("time"));
        xml_.writeTextElement(QStringLiteral("beats"), QString::number(measure.beats));
        xml_.writeTextElement(QStringLiteral("beat-type"), QString::number(denominator));
        xml_.writeEndElement();
        if (first)
            writeClef(doc, voice);
        xml_.writeEndElement();
    }

    void writeClef(const SolfaDoc& doc, int voice)
    {
        xml_.writeStartElement(QStringLiteral("clef"));
        if (doc.voiceName(voice).toUpper().startsWith(u'B')) {
            xml_.writeTextElement(QStringLiteral("sign"), QStringLiteral("F"));
            xml_.writeTextElement(QStringLiteral("line"), QStringLiteral("4"));
        } else {
            xml_.writeTextElement(QStringLiteral("sign"), QStringLiteral("G"));
            xml_.writeTextElement(QStringLiteral("line"), QStringLiteral("2"));
            if (doc.voiceOctaves.value(voice, 0) < 0)
                xml_.writeTextElement(QStringLiteral("clef-octave-change"), QStringLiteral("-1"));
        }
        xml_.writeEndElement();
    }

    void writeDirection(const SolfaDoc& doc)
    {
        xml_.writeStartElement(QStringLiteral("direction"));
        xml_.writeAttribute(QStringLiteral("placement"), QStringLiteral("above"));
        xml_.writeStartElement(QStringLiteral("direction-type"));
        xml_.writeTextElement(QStringLiteral("words"), QStringLiteral("Do = ") + doc.key);
        xml_.writeEndElement();
        xml_.writeEmptyElement(QStringLiteral("sound"));
        xml_.writeAttribute(QStringLiteral("tempo"), QString::number(doc.tempo));
        xml_.writeEndElement();
    }

    void writeTie(const QString& element, const QString& type)
    {
        xml_.writeEmptyElement(element);
        xml_.writeAttribute(QStringLiteral("type"), type);
    }

    void writeNote(const Note& note)
    {
        static const QString tie = QStringLiteral("tie");
        static const QString tied = QStringLiteral("tied");
        static const QString stop = QStringLiteral("stop");
        static const QString start = QStringLiteral("start");
        xml_.writeStartElement(QStringLiteral("note"));
        if (!note.midi) {
            xml_.writeEmptyElement(QStringLiteral("rest"));
        } else {
            xml_.writeStartElement(QStringLiteral("pitch"));
            xml_.writeTextElement(QStringLiteral("step"), note.step);
            if (note.alter != 0)
                xml_.writeTextElement(QStringLiteral("alter"), QString::number(note.alter));
            xml_.writeTextElement(QStringLiteral("octave"), QString::number(note.octave));
            xml_.writeEndElement();
        }
        xml_.writeTextElement(QStringLiteral("duration"), QString::number(note.duration));
        if (note.tieStop)
            writeTie(tie, stop);
        if (note.tieStart)
            writeTie(tie, start);
        xml_.writeTextElement(QStringLiteral("voice"), QStringLiteral("1"));
        if (const std::optional<Figure> figure = figureOf(note.duration)) {
            xml_.writeTextElement(QStringLiteral("type"), QString::fromLatin1(figure->name));
            for (int d = 0; d < figure->dots; ++d)
                xml_.writeEmptyElement(QStringLiteral("dot"));
            if (figure->triplet) {
                xml_.writeStartElement(QStringLiteral("time-modification"));
                xml_.writeTextElement(QStringLiteral("actual-notes"), QStringLiteral("3"));
                xml_.writeTextElement(QStringLiteral("normal-notes"), QStringLiteral("2"));
                xml_.writeEndElement();
            }
        }
        if (note.tieStop || note.tieStart) {
            xml_.writeStartElement(QStringLiteral("notations"));
            if (note.tieStop)
                writeTie(tied, stop);
            if (note.tieStart)
                writeTie(tied, start);
            xml_.writeEndElement();
        }
        for (const auto& [verse, syllable] : note.lyrics) {
            xml_.writeStartElement(QStringLiteral("lyric"));
            xml_.writeAttribute(QStringLiteral("number"), QString::number(verse));
            xml_.writeTextElement(QStringLiteral("syllabic"), QStringLiteral("single"));
            xml_.writeTextElement(QStringLiteral("text"), syllable);
            xml_.writeEndElement();
        }
        xml_.writeEndElement();
    }

    QXmlStreamWriter xml_;
};

[[noreturn]] void failUnreadable(const QString& detail)
{
    throw ScoreMusicXmlError(boundedText(QStringLiteral("Partition MusicXML illisible : %1").arg(detail)));
}

ScoreEntry exactEntry(const QString& field)
{
    try {
        const Json value = json::parse(field.toUtf8());
        if (!value.is_object())
            throw ScoreMusicXmlError(QStringLiteral("Le champ lasorel-solfa n'est pas un objet JSON."));
        return ScoreEntry::fromJson(value);
    } catch (const JsonReadError& error) {
        failUnreadable(error.message());
    }
}

} // namespace

QString xmlCleaned(const QString& text) { return cleaned(text); }

QString ScoreMusicXml::exportScore(const ScoreEntry& entry)
{
    // Written as UTF-8 bytes: the writer then names the encoding in its declaration, and appending to bytes
    // costs less than to a string this large.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    DocumentWriter(&out).write(entry);
    return QString::fromUtf8(bytes);
}

ScoreEntry ScoreMusicXml::read(const QByteArray& bytes, const QString& id)
{
    const QString text = MusicXmlImporter::decode(bytes);
    // The whole document is read, not only up to the field: a file broken further on is no score either.
    QXmlStreamReader xml(text);
    std::optional<QString> field;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && !field
            && xml.name() == QLatin1String("miscellaneous-field")
            && xml.attributes().value(QLatin1String("name")) == exactField)
            field = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (xml.hasError())
        failUnreadable(QStringLiteral("%1 (ligne %2, colonne %3)")
                           .arg(xml.errorString())
                           .arg(xml.lineNumber())
                           .arg(xml.columnNumber()));
    if (field)
        return exactEntry(*field);
    const ScoreTime now = ScoreTime::now();
    ScoreEntry entry;
    entry.id = id;
    entry.doc = MusicXmlImporter::parse(text).doc;
    entry.doc->normalized();
    entry.created = now;
    entry.updated = now;
    return entry;
}

} // namespace sorel
