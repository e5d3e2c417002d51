// The entry points of the MusicXML import: the bytes of a file read as text, the parts and measures read into
// voice streams, the sung voices chosen, and the document assembled with its lyrics and notes for the user.
#include "core/services/solfa/musicxml_import.h"

#include "core/io/capped_zip.h"
#include "core/services/importers/import_format_error.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace sorel {

using namespace musicxml_import::detail;

namespace {

// 64 shifted by 20 bits is 64 MiB, the limit for one unpacked entry.
constexpr std::int64_t maxMxlEntryBytes = std::int64_t(64) << 20;
constexpr std::int64_t maxMxlEntries = 2000;
constexpr std::int64_t maxMxlRatio = 200;
// Tied to the table of voice names in parse(), which has rows for one to four voices; a higher
// limit needs more rows there.
constexpr int maxVoices = 4;
// Verse rows cost one cell per beat of every measure: without a bound, a file of many distinct verse numbers and
// many measures would ask for their product. No hymn comes near it.
constexpr int maxVerses = 50;

// Callers count on this not returning: after a failed check they use the pointer or optional
// without testing it again.
[[noreturn]] void failUnreadable(const QString& detail)
{
    throw ImportFormatError(boundedText(QStringLiteral("MusicXML illisible : %1").arg(detail)));
}

// The text of bytes in the encoding their byte-order mark or XML declaration names, else UTF-8.
QString decodeText(const QByteArray& bytes)
{
    // skip is the length of the byte-order mark, which must not reach the XML reader as text.
    const auto decoded = [&](QStringConverter::Encoding encoding, qsizetype skip) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        return QString(decoder(QByteArrayView(bytes).sliced(skip)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decoded(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decoded(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return decoded(QStringConverter::Utf16BE, 2);
    // UTF-16 without a mark is recognised by its opening characters. The length is given because
    // the literal contains zero bytes, at which a plain string would end.
    if (bytes.startsWith(QByteArrayView("<\0?\0", 4)))
        return decoded(QStringConverter::Utf16LE, 0);
    if (bytes.startsWith(QByteArrayView("\0<\0?", 4)))
        return decoded(QStringConverter::Utf16BE, 0);
    static const QRegularExpression declared(QStringLiteral("^<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)"));
    // The declaration is plain ASCII in the encodings left at this point, so reading the head as
    // Latin-1 is enough to find the name.
    const QString head = QString::fromLatin1(bytes.left(200));
    const QString encoding = declared.match(head).captured(1).toLower();
    if (encoding == QStringLiteral("iso-8859-1") || encoding == QStringLiteral("latin1")
        || encoding == QStringLiteral("latin-1"))
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(bytes);
}

// The XML of a text, or the failure of a MusicXML that is not well-formed.
XmlNode parsedXml(const QString& text, XmlBlankTexts blanks)
{
    try {
        return parseXmlTree(text, {}, blanks);
    } catch (const ImportFormatError& error) {
        // The reader's own opening words are removed, since failUnreadable() puts its own in front
        // and the user would read the same thing twice.
        static const QRegularExpression readerPrefix(QStringLiteral("^Fichier XML illisible : "));
        failUnreadable(error.message().remove(readerPrefix));
    }
}

// The score named by the container's first `rootfile`; null when it names none or an entry that is not there.
const ZipEntry* rootfileEntry(const QByteArray& containerBytes, const std::vector<ZipEntry>& entries)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(containerBytes);
    // Bytes that are not UTF-8 stop the import here, as a damaged path could name no entry.
    if (utf8.hasError())
        failUnreadable(QStringLiteral("META-INF/container.xml n'est pas en UTF-8."));
    const XmlNode container = parsedXml(text, XmlBlankTexts::drop);
    const QString rootfileName = QStringLiteral("rootfile");
    // firstDescendant() is asked about what lies below the root, so the root itself is tested
    // first.
    const XmlNode* rootfile =
        container.qualifiedName == rootfileName ? &container : firstDescendant(container, rootfileName);
    if (!rootfile || !rootfile->hasAttribute(QStringLiteral("full-path")))
        return nullptr;
    const QString fullPath = rootfile->attribute(QStringLiteral("full-path"));
    const auto named = std::find_if(entries.begin(), entries.end(),
        [&](const ZipEntry& entry) { return !entry.isFolder && entry.name == fullPath; });
    // The pointer leads into the caller's vector and is good for as long as that vector is.
    return named == entries.end() ? nullptr : &*named;
}

// Finds the score inside a compressed file. The entry named by META-INF/container.xml comes first;
// without a usable name, the first .xml or .musicxml entry outside META-INF is taken.
QByteArray scoreEntryOfContainer(const QByteArray& bytes)
{
    ZipLimits limits;
    limits.maxEntryBytes = maxMxlEntryBytes;
    limits.maxEntries = maxMxlEntries;
    // What all entries may unpack to: 200 times the container, so that a small file cannot claim much memory.
    limits.maxTotalBytes = std::max<std::int64_t>(bytes.size(), 1) * maxMxlRatio;
    try {
        CappedZipReader zip(bytes, limits);
        const auto readEntry = [&](const ZipEntry& entry) {
            // The listed size is checked before unpacking starts. With a container of 100,000
            // bytes the total limit is 20,000,000, which is then stricter than the 64 MiB for one
            // entry.
            if (entry.size > limits.maxEntryBytes || entry.size > limits.maxTotalBytes)
                throw ImportFormatError(QStringLiteral("Archive .mxl trop grande."));
            return zip.read(entry);
        };
        const std::vector<ZipEntry>& entries = zip.entries();
        const ZipEntry* chosen = nullptr;
        const auto container = std::find_if(entries.begin(), entries.end(), [](const ZipEntry& entry) {
            return !entry.isFolder && entry.name == QStringLiteral("META-INF/container.xml");
        });
        if (container != entries.end())
            chosen = rootfileEntry(readEntry(*container), entries);
        // Reached when there is no container file, or when it names no entry found in the archive.
        if (!chosen) {
            const auto first = std::find_if(entries.begin(), entries.end(), [](const ZipEntry& entry) {
                return !entry.isFolder && !entry.name.startsWith(QStringLiteral("META-INF"))
                    && (entry.name.endsWith(QStringLiteral(".xml")) || entry.name.endsWith(QStringLiteral(".musicxml")));
            });
            if (first == entries.end())
                throw ImportFormatError(QStringLiteral("Archive .mxl sans partition MusicXML."));
            chosen = &*first;
        }
        return readEntry(*chosen);
    } catch (const ZipReadError& error) {
        // Zip failures are turned into the import's own error type, so callers have one kind to
        // handle.
        throw ImportFormatError(boundedText(QStringLiteral("Archive .mxl illisible : %1").arg(error.message())));
    }
}

// Spaces around the number are accepted; empty text, a decimal such as 3.5 or a number too large
// for 64 bits gives nothing.
std::optional<std::int64_t> integerOf(const QString& text)
{
    bool ok = false;
    const std::int64_t value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A duration or position in divisions as ticks: rounded, halves away from zero.
std::int64_t noteTicks(std::int64_t divisionsValue, std::int64_t divisions)
{
    // The bound keeps the scaled result within what llround can return. divisions must not be 0;
    // readMeasure() starts from 1 and accepts positive values alone.
    constexpr std::int64_t bound = std::int64_t(1) << 40;
    const std::int64_t value = std::clamp(divisionsValue, -bound, bound);
    if (divisions == ticksPerQuarter)
        return value;
    return std::llround(double(value) * ticksPerQuarter / double(divisions));
}

// Gives the midi number with C4 at 60: F sharp 4 is 4 * 12 + 5 + 1 + 12 = 66. The written letter
// and alteration are kept beside it, because solfaOf() names the degree from the letter, and F
// sharp and G flat share a number.
Pitch readPitch(const XmlNode& pitch)
{
    static const QString letters = QStringLiteral("CDEFGAB");
    static constexpr int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    static const QString stepName = QStringLiteral("step");
    static const QString octaveName = QStringLiteral("octave");
    static const QString alterName = QStringLiteral("alter");
    // The first step, octave and alter, in one pass.
    const XmlNode* stepNode = nullptr;
    const XmlNode* octaveNode = nullptr;
    const XmlNode* alterNode = nullptr;
    for (const XmlNode& child : pitch.children) {
        if (child.isText)
            continue;
        if (!stepNode && child.qualifiedName == stepName)
            stepNode = &child;
        else if (!octaveNode && child.qualifiedName == octaveName)
            octaveNode = &child;
        else if (!alterNode && child.qualifiedName == alterName)
            alterNode = &child;
    }
    const QString step = stepNode ? innerText(*stepNode).trimmed() : QString();
    // A missing step or octave ends the import, whereas a missing alter counts as 0 below.
    if (step.isEmpty() || !octaveNode)
        failUnreadable(QStringLiteral("une hauteur de note n'a pas de pas ou pas d'octave."));
    if (step.size() != 1 || !letters.contains(step.front()))
        failUnreadable(QStringLiteral("pas de note « %1 » inconnu.").arg(step));
    const std::optional<std::int64_t> octave = integerOf(innerText(*octaveNode));
    if (!octave)
        failUnreadable(QStringLiteral("octave « %1 » non entière.").arg(innerText(*octaveNode).trimmed()));
    bool ok = false;
    const double alterValue = alterNode ? innerText(*alterNode).trimmed().toDouble(&ok) : 0;
    // Text such as nan or inf converts without an error, hence the test for a finite value.
    // Fractions go to the nearest whole semitone, halves away from zero: 0.5 becomes 1.
    const int alter = ok && std::isfinite(alterValue) ? int(std::clamp<double>(std::round(alterValue), -12, 12)) : 0;
    // The octave is held to -1 through 10 before the multiplication, so an absurd number in the
    // file cannot overflow the int.
    const int clampedOctave = int(std::clamp<std::int64_t>(*octave, -1, 10));
    return {clampedOctave * 12 + semitones[letters.indexOf(step.front())] + alter + 12, step.front(), alter};
}

QString fixOcr(QString text)
{
    static const QRegularExpression capitalI(QStringLiteral("(^|[\\s(])I(?=[aeéèêiouy'’])"));
    text.replace(capitalI, QStringLiteral("\\1l"));
    return text == QStringLiteral("oil") ? QStringLiteral("où") : text;
}

// Stores one syllable per verse number on the note. carriesLyrics is raised by any text that is
// not blank and is not lowered here, so the caller sets it to false first.
void readLyrics(const XmlNode& note, bool scanned, XNote& target, bool& carriesLyrics)
{
    static const QString lyricName = QStringLiteral("lyric");
    static const QString textName = QStringLiteral("text");
    static const QString elisionName = QStringLiteral("elision");
    static const QString syllabicName = QStringLiteral("syllabic");
    static const QString numberName = QStringLiteral("number");
    for (const XmlNode& lyric : note.children) {
        if (lyric.isText || lyric.qualifiedName != lyricName)
            continue;
        // The texts, the first syllabic and whether there is an elision, in one pass. Most lyrics have one text.
        QString text;
        QStringList more;
        int textCount = 0;
        const XmlNode* syllabic = nullptr;
        bool elision = false;
        for (const XmlNode& child : lyric.children) {
            if (child.isText)
                continue;
            if (child.qualifiedName == textName) {
                const QString piece = innerText(child);
                carriesLyrics = carriesLyrics || !QStringView(piece).trimmed().isEmpty();
                if (textCount++ == 0)
                    text = piece;
                else
                    more.push_back(piece);
            } else if (child.qualifiedName == syllabicName) {
                syllabic = syllabic ? syllabic : &child;
            } else if (child.qualifiedName == elisionName) {
                elision = true;
            }
        }
        if (!more.isEmpty()) {
            more.prepend(text);
            // Several texts under one note become one syllable, tied by an undertie when the file
            // marks an elision and simply run together otherwise.
            text = more.join(elision ? QStringLiteral("‿") : QString());
        }
        // Skipped before anything is stored, so a blank lyric does not replace a syllable already
        // read for that verse.
        if (QStringView(text).trimmed().isEmpty())
            continue;
        bool ok = false;
        const int verse = lyric.attributes.value(numberName).trimmed().toInt(&ok);
        // Done before the hyphen is added, because fixOcr() compares the whole text.
        if (scanned)
            text = fixOcr(text);
        const QString syllabicText = syllabic ? innerText(*syllabic) : QString();
        // The hyphen shows that the word goes on with the next syllable.
        if (syllabicText == QStringLiteral("begin") || syllabicText == QStringLiteral("middle"))
            text += u'-';
        // A missing or non-numeric verse number counts as verse 1. When two lyrics of a note share
        // a number, the later one stays.
        target.lyrics[ok ? verse : 1] = text;
    }
}

// What the reading of the parts gathers.
struct Reading {
    // One stream for each combination of part, staff and voice, in order of first appearance.
    // partOfStream runs parallel to it and streamOfKey gives the index, so the three grow
    // together.
    std::vector<std::vector<XNote>> streams;
    QHash<QString, int> streamOfKey;
    std::vector<int> partOfStream;
    // In ticks, by measure index: the longest length found among the parts.
    std::vector<std::int64_t> measureLengths;
    MeasureTables tables;
    // The first key signature met in the score; later ones are not read.
    std::optional<int> fifths;
    int beats = 4;
    int beatType = 4;
    // Parts with at least one lyric that is not blank; parse() uses them to tell sung parts from
    // accompaniment.
    std::set<int> lyricParts;
    int measureCount = 0;
};

// The children of a note that its reading looks at: the first of each name, whether a tie stops, and whether
// there are notations and lyrics, found in one pass.
struct NoteChildren {
    const XmlNode* grace = nullptr;
    const XmlNode* cue = nullptr;
    const XmlNode* duration = nullptr;
    const XmlNode* staff = nullptr;
    const XmlNode* voice = nullptr;
    const XmlNode* chord = nullptr;
    const XmlNode* pitch = nullptr;
    const XmlNode* notations = nullptr;
    const XmlNode* lyric = nullptr;
    bool tieStop = false;

    explicit NoteChildren(const XmlNode& note)
    {
        // Each wanted name with its length and first letter, which tell most names apart before the compare.
        struct Wanted {
            QString name;
            // Points to the member that receives the child. It is null for tie, which sets a flag
            // and keeps no node.
            const XmlNode* NoteChildren::*first;
            qsizetype size = name.size();
            char16_t letter = name.front().unicode();
        };
        static const Wanted wanted[] = {{QStringLiteral("grace"), &NoteChildren::grace},
            {QStringLiteral("cue"), &NoteChildren::cue}, {QStringLiteral("duration"), &NoteChildren::duration},
            {QStringLiteral("staff"), &NoteChildren::staff}, {QStringLiteral("voice"), &NoteChildren::voice},
            {QStringLiteral("chord"), &NoteChildren::chord}, {QStringLiteral("pitch"), &NoteChildren::pitch},
            {QStringLiteral("notations"), &NoteChildren::notations}, {QStringLiteral("lyric"), &NoteChildren::lyric},
            {QStringLiteral("tie"), nullptr}};
        static const QString type = QStringLiteral("type");
        static const QString stop = QStringLiteral("stop");
        for (const XmlNode& child : note.children) {
            if (child.isText)
                continue;
            const QString& name = child.qualifiedName;
            const qsizetype size = name.size();
            const char16_t letter = size > 0 ? name.constData()->unicode() : u'\0';
            for (const Wanted& each : wanted) {
                if (each.size != size || each.letter != letter || name != each.name)
                    continue;
                if (!each.first)
                    tieStop = tieStop || child.attribute(type) == stop;
                else if (!(this->*each.first))
                    this->*each.first = &child;
                break;
            }
        }
    }
};

// The stream the last note went to, by what picks it.
struct StreamKey {
    int part = 0;
    QString staff;
    QString voice;
    int stream = 0;
};

// Reads one measure of one part into the streams. Time is a cursor in divisions: notes and forward
// elements advance it, and backup takes it back so that another voice can be laid over the same
// time. divisions is passed by reference because a value stays in force in later measures of the
// part until another is given.
void readMeasure(const XmlNode& measure, int index, int part, bool scanned, std::int64_t& divisions, Reading& reading)
{
    std::int64_t cursor = 0;
    // The farthest point the cursor reached. The cursor's last position would not do, as a backup
    // may have moved it to a shorter voice.
    std::int64_t furthest = 0;
    // Points into a stream's vector, which may move when it grows. It is set again right after
    // each push, so it leads to the newest note.
    XNote* last = nullptr;
    std::optional<StreamKey> lastStream;
    const auto position = [&] { return Position{index, cursor, divisions}; };
    for (const XmlNode& child : measure.children) {
        if (child.isText)
            continue;
        const QString& name = child.value;
        if (name == QStringLiteral("attributes")) {
            if (const XmlNode* node = childNamed(child, QStringLiteral("divisions"))) {
                if (const std::optional<std::int64_t> value = integerOf(innerText(*node))) {
                    // Durations are divided by this value, so 0 ends the import. A negative one is
                    // ignored and the previous value stays.
                    if (*value == 0)
                        failUnreadable(QStringLiteral("divisions nulles."));
                    if (*value > 0)
                        divisions = *value;
                }
            }
            if (const XmlNode* key = childNamed(child, QStringLiteral("key")); key && !reading.fifths)
                if (const std::optional<std::int64_t> value = integerOf(childText(*key, QStringLiteral("fifths"))))
                    reading.fifths = int(std::clamp<std::int64_t>(*value, -99, 99));
            // The time signature comes from the first measure; if several parts state one there,
            // the last part read decides. For a sum such as 3+2 the first number is used.
            if (const XmlNode* time = childNamed(child, QStringLiteral("time")); time && index == 0) {
                const QString beatsText = childText(*time, QStringLiteral("beats")).section(u'+', 0, 0);
                // A time of 0 or fewer beats has no beat length: it reads as no time at all.
                if (const std::optional<std::int64_t> value = integerOf(beatsText); value && *value > 0 && *value <= 99)
                    reading.beats = int(*value);
                if (const std::optional<std::int64_t> value = integerOf(childText(*time, QStringLiteral("beat-type")));
                    value && *value > 0 && *value <= 128)
                    reading.beatType = int(*value);
            }
        } else if (name == QStringLiteral("backup") || name == QStringLiteral("forward")) {
            const std::int64_t amount = std::clamp<std::int64_t>(
                integerOf(childText(child, QStringLiteral("duration"))).value_or(0), -(std::int64_t(1) << 40),
                std::int64_t(1) << 40);
            // The sum is bounded as well as the step, so a long run of forward elements cannot
            // overflow the cursor.
            cursor = std::clamp<std::int64_t>(cursor + (name == QStringLiteral("backup") ? -amount : amount),
                -(std::int64_t(1) << 40), std::int64_t(1) << 40);
        } else if (name == QStringLiteral("note")) {
            const NoteChildren parts(child);
            // Grace and cue notes take no time here. They leave the cursor alone and do not become
            // the note that a following chord member joins.
            if (parts.grace || parts.cue)
                continue;
            const std::int64_t duration = std::clamp<std::int64_t>(
                integerOf(parts.duration ? innerText(*parts.duration) : QString()).value_or(0), 0,
                std::int64_t(1) << 40);
            const QString staff = parts.staff ? innerText(*parts.staff).trimmed() : QStringLiteral("1");
            const QString voice = parts.voice ? innerText(*parts.voice).trimmed() : QStringLiteral("1");
            // A chord member adds its pitch to the previous note and takes neither a new entry nor
            // more time. One with no note before it in the measure is treated as an ordinary note.
            if (!parts.chord || !last) {
                // Most notes follow one of the same stream.
                if (!lastStream || lastStream->part != part || lastStream->staff != staff
                    || lastStream->voice != voice) {
                    // The staff is part of the key, so equal voice numbers on two staves stay
                    // separate streams.
                    const QString key = QStringLiteral("%1/%2/%3").arg(part).arg(staff, voice);
                    auto found = reading.streamOfKey.find(key);
                    if (found == reading.streamOfKey.end()) {
                        found = reading.streamOfKey.insert(key, int(reading.streams.size()));
                        reading.streams.emplace_back();
                        reading.partOfStream.push_back(part);
                    }
                    lastStream = StreamKey{part, staff, voice, *found};
                }
                XNote note;
                note.measure = index;
                note.start = noteTicks(cursor, divisions);
                note.duration = noteTicks(duration, divisions);
                note.part = part;
                auto& stream = reading.streams[size_t(lastStream->stream)];
                stream.push_back(std::move(note));
                last = &stream.back();
                cursor = std::min(cursor + duration, std::int64_t(1) << 40);
            }
            // A rest brings no pitch, and an empty list is how later steps recognise it.
            if (parts.pitch)
                last->pitches.push_back(readPitch(*parts.pitch));
            // The tie end can be given by a tie child or by a tied element deeper down. On a
            // chord, one tied pitch marks the whole note as held.
            last->tieStop = last->tieStop || parts.tieStop;
            forEachDescendant(child, QStringLiteral("tied"), [&](const XmlNode& tied) {
                if (tied.attribute(QStringLiteral("type")) == QStringLiteral("stop"))
                    last->tieStop = true;
            });
            // NoteChildren keeps the first notations element alone, so its presence triggers a
            // second walk that reads them all.
            if (parts.notations)
                for (const XmlNode& notations : child.children)
                    if (!notations.isText && notations.qualifiedName == QStringLiteral("notations"))
                        readNotations(notations, scanned, *last);
            if (parts.lyric) {
                bool carries = false;
                readLyrics(child, scanned, *last, carries);
                if (carries)
                    reading.lyricParts.insert(part);
            }
        } else if (name == QStringLiteral("harmony")) {
            // These elements have no length of their own and take the cursor's place, so their
            // position among the notes gives their time.
            readHarmony(child, position(), reading.tables);
        } else if (name == QStringLiteral("direction")) {
            readDirection(child, position(), scanned, reading.tables);
        } else if (name == QStringLiteral("sound")) {
            readSound(child, position(), reading.tables);
        } else if (name == QStringLiteral("barline")) {
            readBarline(child, position(), reading.tables);
        } else {
            // Elements not listed above do not move the cursor, so there is nothing to compare.
            continue;
        }
        furthest = std::max(furthest, cursor);
    }
    closeMeasure(index, reading.tables);
    if (int(reading.measureLengths.size()) <= index)
        reading.measureLengths.resize(size_t(index) + 1, 0);
    // Parts may differ in length for the same measure, and the longest wins. With 960 ticks to a
    // quarter, 6 divisions at 2 per quarter make 2880 ticks.
    reading.measureLengths[size_t(index)] = std::max(reading.measureLengths[size_t(index)], noteTicks(furthest, divisions));
}

// A possible voice of the result: a whole stream, or the top or bottom line of a stream with
// chords. sounding counts its pitched notes and mean is their average midi number; the first
// decides which voices stay, the second their order.
struct Candidate {
    int stream = 0;
    bool lyricsHere = false;
    double mean = 0;
    int sounding = 0;
    // These entries point to notes inside Reading::streams, so the streams must stay unchanged
    // once candidates exist.
    std::vector<VoiceNote> notes;
};

// What the score says of itself, gathered in one walk over the whole document.
struct ScoreHeader {
    QStringList partNames;
    // The two title nodes are borrowed from the XML tree, which has to outlive the header.
    const XmlNode* workTitle = nullptr;
    const XmlNode* movementTitle = nullptr;
    // The printed text with the largest font size, used as the title when the score names none.
    QString largestCredit;
    double largestCreditSize = 0;
    std::optional<QString> author;
    bool minor = false;

    // Walks the tree in document order, so the first title or author kept is the first one in the
    // file.
    void gather(const XmlNode& node)
    {
        for (const XmlNode& child : node.children) {
            if (child.isText)
                continue;
            const QString& name = child.qualifiedName;
            // The names looked for are of 4 ("mode"), 7, 10, 12 and 14 letters: most elements are passed on their
            // length and first letter.
            const qsizetype size = name.size();
            // Elements passed here are still searched for children. A new name tested below is
            // found only if its length is let through by this condition.
            if ((size != 4 && size != 7 && size != 10 && size != 12 && size != 14)
                || (size == 4 && name.constData()->unicode() != u'm')) {
                gather(child);
                continue;
            }
            if (name == QStringLiteral("score-part")) {
                // Added even when empty, so that the position in the list keeps matching the
                // part's index. Lower case suits the instrument pattern in parse().
                partNames.push_back(childText(child, QStringLiteral("part-name")).toLower());
            } else if (name == QStringLiteral("work-title")) {
                workTitle = workTitle ? workTitle : &child;
            } else if (name == QStringLiteral("movement-title")) {
                movementTitle = movementTitle ? movementTitle : &child;
            } else if (name == QStringLiteral("credit-words")) {
                bool ok = false;
                const double size = child.attribute(QStringLiteral("font-size")).toDouble(&ok);
                const QString text = innerText(child).trimmed();
                // The comparison is strict, so the first of several credits of equal size stays; a
                // credit without a numeric size is passed over.
                if (ok && size > largestCreditSize && !text.isEmpty()) {
                    largestCreditSize = size;
                    largestCredit = text;
                }
            } else if (name == QStringLiteral("creator")) {
                // The first creator who is not marked as lyricist is kept, including one without a
                // type.
                if (!author && child.attribute(QStringLiteral("type")) != QStringLiteral("lyricist"))
                    author = innerText(child).trimmed();
            } else if (name == QStringLiteral("mode")) {
                minor = minor || innerText(child).trimmed() == QStringLiteral("minor");
            }
            gather(child);
        }
    }

    // A blank title does not count and the next source is tried. The result may be empty, in which
    // case parse() puts in its own title.
    QString title() const
    {
        for (const XmlNode* node : {workTitle, movementTitle})
            if (node && !innerText(*node).trimmed().isEmpty())
                return innerText(*node).trimmed();
        return largestCredit;
    }
};

QString signatureText(int fifths)
{
    if (fifths < 0)
        return QStringLiteral("%1 ♭").arg(-fifths);
    if (fifths > 0)
        return QStringLiteral("%1 ♯").arg(fifths);
    return QStringLiteral("sans altération");
}

} // namespace

QString MusicXmlImporter::decode(const QByteArray& bytes)
{
    // PK opens a zip file, so the content is a compressed score and not XML text.
    if (bytes.size() > 2 && bytes.startsWith("PK"))
        return decodeText(scoreEntryOfContainer(bytes));
    return decodeText(bytes);
}

QString MusicXmlImporter::noNotesMessage() { return QStringLiteral("Aucune note dans ce MusicXML."); }

SolfaImportResult MusicXmlImporter::parse(const QString& text, const QString& sharpSuffix, bool scanned)
{
    return parse(parsedXml(text, XmlBlankTexts::drop), sharpSuffix, scanned);
}

// Turns the tree into a document in stages: read the parts into streams, drop the accompaniment,
// split chords into lines, keep at most four voices, write the beats, then attach lyrics and notes
// for the user. Later stages hold pointers into the streams, so these are filled completely first.
SolfaImportResult MusicXmlImporter::parse(const XmlNode& root, const QString& sharpSuffix, bool scanned)
{
    const QString partwise = QStringLiteral("score-partwise");
    const XmlNode* score = root.qualifiedName == partwise ? &root : firstDescendant(root, partwise);
    if (!score)
        throw ImportFormatError(QStringLiteral("Seul le MusicXML « partwise » est pris en charge (export standard)."));

    Reading reading;
    int part = 0;
    for (const XmlNode& partNode : score->children) {
        if (partNode.isText || partNode.qualifiedName != QStringLiteral("part"))
            continue;
        // Divisions belong to a part, so each starts again at 1 and does not inherit the last
        // value of the part before.
        std::int64_t divisions = 1;
        int index = 0;
        // Measures are matched between parts by their position and not by any number written in
        // the file.
        for (const XmlNode& measure : partNode.children)
            if (!measure.isText && measure.qualifiedName == QStringLiteral("measure"))
                readMeasure(measure, index++, part, scanned, divisions, reading);
        reading.measureCount = std::max(reading.measureCount, index);
        ++part;
    }
    if (reading.streams.empty())
        throw ImportFormatError(MusicXmlImporter::noNotesMessage());

    // Without a key signature the score is read as having no sharps or flats, which makes C the
    // tonic.
    const int fifths = reading.fifths.value_or(0);
    const Key key = keyOfSignature(fifths);
    ScoreHeader header;
    header.gather(*score);
    const QStringList& partNames = header.partNames;

    QStringList notes;
    const auto hasChord = [](const std::vector<XNote>& stream) {
        return std::any_of(stream.begin(), stream.end(), [](const XNote& note) { return note.pitches.size() >= 2; });
    };
    // How many voices the parts with lyrics can supply. A stream with chords will be split and
    // counts for two, so two chordal staves with words make four.
    int lyricVoices = 0;
    for (size_t s = 0; s < reading.streams.size(); ++s)
        if (reading.lyricParts.count(reading.partOfStream[s]))
            lyricVoices += hasChord(reading.streams[s]) ? 2 : 1;
    static const QRegularExpression instrument(QStringLiteral(
        "piano|orgue|organ|guitar|guitare|clavier|keyboard|accomp|synth|basse? él|violon|flûte|flute"));
    std::vector<int> used;
    for (size_t s = 0; s < reading.streams.size(); ++s) {
        const int streamPart = reading.partOfStream[s];
        const QString partName = streamPart < partNames.size() ? partNames.at(streamPart) : QString();
        const bool instrumental = !partName.isEmpty() && instrument.match(partName).hasMatch();
        // Parts without words are left out when the parts with words already supply four voices.
        // If the soprano alone carries the text, the count stays below four and the other parts
        // are kept.
        const bool unsung = !reading.lyricParts.empty() && !reading.lyricParts.count(streamPart) && lyricVoices >= 4;
        if (!instrumental && !unsung)
            used.push_back(int(s));
    }
    if (!used.empty() && used.size() < reading.streams.size())
        notes.push_back(
            QStringLiteral("Accompagnement instrumental laissé de côté : seules les parties chantées sont transcrites."));
    // The filter may reject everything, as with a score for piano alone; then all streams are
    // used.
    if (used.empty()) {
        used.resize(reading.streams.size());
        std::iota(used.begin(), used.end(), 0);
    }

    std::vector<Candidate> candidates;
    for (const int s : used) {
        const std::vector<XNote>& stream = reading.streams[size_t(s)];
        // One chord anywhere splits the stream into two lines, the highest pitches and the lowest;
        // pitches between them are not transcribed. A note with a single pitch goes to both lines.
        const bool split = hasChord(stream);
        const bool lyrics = std::any_of(stream.begin(), stream.end(), [](const XNote& note) { return !note.lyrics.empty(); });
        for (int j = 0; j < (split ? 2 : 1); ++j) {
            Candidate candidate;
            candidate.stream = s;
            // Of two split lines the lower one alone takes the lyrics, so that the words are not
            // written twice.
            candidate.lyricsHere = lyrics && (!split || j == 1);
            double sum = 0;
            for (const XNote& note : stream) {
                if (note.pitches.empty()) {
                    // Rests stay in the list without a pitch; beatCell() needs them to end a held
                    // note with an empty symbol.
                    candidate.notes.push_back({&note, std::nullopt});
                    continue;
                }
                // The position is counted from the highest pitch down. symbolOf() sorts the same
                // way, and the two orders must agree.
                const int index = j == 0 ? 0 : int(note.pitches.size()) - 1;
                std::vector<int> midis;
                for (const Pitch& pitch : note.pitches)
                    midis.push_back(pitch.midi);
                std::stable_sort(midis.begin(), midis.end(), std::greater<>());
                sum += midis[size_t(index)];
                ++candidate.sounding;
                candidate.notes.push_back({&note, index});
            }
            // A line of rests has no average pitch, and leaving here also avoids dividing by 0.
            if (candidate.sounding == 0)
                continue;
            candidate.mean = sum / candidate.sounding;
            candidates.push_back(std::move(candidate));
        }
    }
    // A score of rests alone has no voice to write.
    if (candidates.empty())
        throw ImportFormatError(MusicXmlImporter::noNotesMessage());
    // The message gives the number found, so it is written before the list is cut.
    if (int(candidates.size()) > maxVoices)
        notes.push_back(QStringLiteral("%1 voix trouvées : les %2 plus nettes sont gardées.")
                            .arg(candidates.size())
                            .arg(maxVoices));
    // First by number of sounding notes, to choose which voices remain, then by average pitch so
    // that the highest comes first. The names below are given by position, so this last order
    // decides who is called soprano or bass.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.sounding > b.sounding; });
    if (int(candidates.size()) > maxVoices)
        candidates.resize(maxVoices);
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.mean > b.mean; });

    static const QList<QStringList> namesByCount{{QStringLiteral("S")}, {QStringLiteral("S"), QStringLiteral("A")},
        {QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("B")},
        {QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("B")}};
    const int voiceCount = int(candidates.size());
    // There are between one and four voices at this point, so the index stays within the table.
    const QStringList voiceNames = namesByCount.at(voiceCount - 1);
    QList<int> octaves = SolfaDoc::defaultVoiceOctaves(voiceNames);
    // With one or two voices the names say little about the range, so the average pitch decides:
    // below 57, the A under middle C, the voice is written from the lower octave. An average of 52
    // gives -1.
    if (voiceCount <= 2)
        for (int v = 0; v < voiceCount; ++v)
            octaves[v] = candidates[size_t(v)].mean < 57 ? -1 : 0;

    // Ticks in one beat: 960 for a quarter, 480 for an eighth.
    const double T = 3840.0 / reading.beatType;
    const int measureCount = std::max(reading.measureCount, int(reading.measureLengths.size()));
    reading.measureLengths.resize(size_t(measureCount), 0);
    // Each voice's notes by measure index.
    std::vector<std::vector<std::vector<VoiceNote>>> byMeasure(
        static_cast<size_t>(measureCount), std::vector<std::vector<VoiceNote>>(static_cast<size_t>(voiceCount)));
    std::vector<std::vector<VoiceNote>> voiceNotes;
    for (int v = 0; v < voiceCount; ++v) {
        voiceNotes.push_back(candidates[size_t(v)].notes);
        for (const VoiceNote& event : candidates[size_t(v)].notes)
            if (event.note->measure >= 0 && event.note->measure < measureCount)
                byMeasure[size_t(event.note->measure)][size_t(v)].push_back(event);
    }
    std::vector<SolfaMeasure> measures;
    std::vector<int> beatCounts;
    for (int m = 0; m < measureCount; ++m) {
        // The length actually found sets the number of beats, rounded up and held to 1 through 12.
        // In quarters, 2880 ticks give 3 beats, a pickup of 960 gives 1, and an empty measure
        // still gets 1.
        const int n = int(std::clamp<double>(std::ceil(double(reading.measureLengths[size_t(m)]) / T), 1, 12));
        SolfaMeasure measure = SolfaMeasure::empty(voiceCount, n);
        for (int v = 0; v < voiceCount; ++v)
            for (int k = 0; k < n; ++k)
                measure.beats[v][k] = beatCell(byMeasure[size_t(m)][size_t(v)], k * T, T, key, octaves[v], sharpSuffix);
        // The count is recorded on the measure when it departs from the time signature, as in a
        // pickup.
        if (n != reading.beats)
            measure.bc = n;
        writeMeasureTables(measure, m, n, T, reading.tables, byMeasure[size_t(m)]);
        measures.push_back(std::move(measure));
        beatCounts.push_back(n);
    }
    addSlurs(measures, voiceNotes, T, reading.beats);

    SolfaSystem system;
    std::vector<SolfaVerses> kept;
    for (int v = 0; v < voiceCount; ++v) {
        if (!candidates[size_t(v)].lyricsHere)
            continue;
        // The set sorts the verses by number, which becomes their order in the document.
        std::set<int> verseNumbers;
        for (const VoiceNote& event : voiceNotes[size_t(v)])
            for (const auto& [verse, lyric] : event.note->lyrics)
                verseNumbers.insert(verse);
        // Removes from the end, so the lowest verse numbers are the ones kept.
        while (int(verseNumbers.size()) > maxVerses)
            verseNumbers.erase(std::prev(verseNumbers.end()));
        SolfaVerses verses;
        for (const int verse : verseNumbers) {
            QList<QStringList> rows;
            for (int m = 0; m < measureCount; ++m) {
                // One cell for each beat of the measure, matching the number of beats written for
                // the notes.
                QStringList row(beatCounts[size_t(m)]);
                for (const VoiceNote& event : byMeasure[size_t(m)][size_t(v)]) {
                    const auto found = event.note->lyrics.find(verse);
                    if (found == event.note->lyrics.end())
                        continue;
                    // A syllable goes to the beat in which its note starts: 1440 / 960 is 1.5, so
                    // beat 1 counting from 0. The upper limit catches notes past the twelfth beat,
                    // where the measure was cut.
                    const int beat = int(std::clamp<double>(std::floor(double(event.note->start) / T), 0,
                        beatCounts[size_t(m)] - 1));
                    // Syllables that fall in the same beat share its cell, separated by a space.
                    row[beat] = row[beat].isEmpty() ? found->second : row[beat] + u' ' + found->second;
                }
                rows.push_back(row);
            }
            verses.push_back(rows);
        }
        // Words identical to those of a voice already handled are left out, so a text repeated
        // under several voices appears once, with the highest of them.
        if (verses.isEmpty() || std::find(kept.begin(), kept.end(), verses) != kept.end())
            continue;
        kept.push_back(verses);
        system.lyrics[v] = verses;
    }
    system.measures = std::move(measures);

    auto doc = std::make_shared<SolfaDoc>(QStringLiteral("%1/%2").arg(reading.beats).arg(reading.beatType), voiceNames);
    const QString title = header.title();
    doc->title = title.isEmpty() ? QStringLiteral("Partition transcrite") : title;
    doc->author = header.author.value_or(QString());
    doc->key = key.name;
    doc->voiceOctaves = octaves;
    // The tempo is scaled from quarters to the beat of the signature: 60 with a beat type of 8
    // becomes 120. The result is held to 30 through 240, and 90 stands in when the score gives
    // none.
    doc->tempo = reading.tables.tempo
        ? int(std::clamp<double>(std::round(*reading.tables.tempo * reading.beatType / 4.0), 30, 240))
        : 90;
    doc->sharpSuffix = sharpSuffix;
    doc->systems.push_back(std::move(system));
    // All measures were put in one system; this lays them out anew, and the loop below works on
    // the systems that result.
    doc->reflow(4);
    for (SolfaSystem& each : doc->systems) {
        // A verse may have no words within one system. Such verses are collected first, because
        // removing them during the walk would change the lists being walked.
        std::vector<std::pair<int, int>> blank;
        for (const auto& [voice, verses] : each.lyrics)
            for (int verse = 0; verse < verses.size(); ++verse)
                if (std::all_of(verses[verse].begin(), verses[verse].end(), [](const QStringList& row) {
                        return std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
                    }))
                    blank.emplace_back(voice, verse);
        // Goes from the last to the first, so that removing a verse does not shift the numbers of
        // those still to be removed.
        for (auto it = blank.rbegin(); it != blank.rend(); ++it)
            each.removeVerse(it->first, it->second);
    }

    const bool minor = header.minor;
    // The key is announced when there is something to explain; a score without sharps or flats and
    // without a minor mode gets no message.
    if (fifths != 0 || minor)
        notes.push_back(QStringLiteral("Armure : %1 → Do = %2%3.")
                            .arg(signatureText(fifths), key.name,
                                minor ? QStringLiteral(" (mineur écrit en mode de la)") : QString()));

    SolfaImportResult result;
    result.doc = std::move(doc);
    result.keyFound = true;
    result.timeFound = true;
    result.notes = notes;
    return result;
}

} // namespace sorel
