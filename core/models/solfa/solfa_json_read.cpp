// Reading the JSON form of a score, tolerantly: values of a kind the reader tests fall back to their defaults,
// members of a kind it takes for granted fail the read with JsonReadError, and the document comes out normalised.
#include "core/json/json.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_doc.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel {

namespace {

// French words for the kind of value expected, given to reader.fail so that a refused member is
// named together with what it should have held.
constexpr const char* numberExpected = "un nombre";
constexpr const char* listExpected = "une liste";

// Halves away from zero; out of range saturates (1e300 is the largest int).
int roundedToInt(double value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast to
    // int, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    // The limits are tested on the double, before the cast, because casting a value beyond int's
    // range is undefined. 2.5 passes both tests and gives 3, -2.5 gives -3, 3e9 stops here at
    // 2147483647.
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

int saturatedInt(qint64 value)
{
    // Clamping in 64 bits keeps a large value large: 3000000000 becomes 2147483647, where a plain
    // cast would wrap it to a negative number.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A number member, rounded; absent or null gives nothing, another kind fails the read.
std::optional<int> roundedMember(const json::ObjectReader& reader, const char* key)
{
    const Json* value = reader.find(key);
    if (!value)
        return std::nullopt;
    // fail leaves by exception, so the conversion below only ever sees a number.
    if (!value->is_number())
        reader.fail(key, numberExpected);
    return roundedToInt(value->get<double>());
}

// A number rounded, or a text holding a decimal integer; anything else is absent.
std::optional<int> integerLike(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return roundedToInt(value->get<double>());
    if (!value->is_string())
        return std::nullopt;
    bool ok = false;
    // Parsed in 64 bits so that a text beyond int's range still saturates; one beyond 64 bits
    // fails the parse and counts as absent. " 12 " gives 12, while "12.5" and "" give nothing.
    const qint64 parsed = json::text(value->get_ref<const std::string&>()).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<int>(saturatedInt(parsed)) : std::nullopt;
}

// A map key written in decimal.
std::optional<int> indexKey(const std::string& key)
{
    bool ok = false;
    // A key too large for int is refused here, not saturated as in integerLike: saturating would
    // bring distinct keys together on one entry.
    const int index = json::text(key).toInt(&ok, 10);
    return ok ? std::optional<int>(index) : std::nullopt;
}

std::optional<QString> textOf(const Json* value)
{
    // A null pointer is accepted, so the result of reader.find can be passed on untested.
    if (!value || !value->is_string())
        return std::nullopt;
    return json::text(value->get_ref<const std::string&>());
}

// Legacy files wrote the missing value of the old editor as "$undefined".
std::optional<QString> definedText(const Json* value)
{
    std::optional<QString> text = textOf(value);
    // Empty text counts as missing too. For the segno and the jump of a measure this lets the
    // repeat flags speak when the newer member is there but blank.
    if (text && (text->isEmpty() || *text == u"$undefined"))
        return std::nullopt;
    return text;
}

bool isTrue(const Json* value)
{
    // Only a literal true counts: 1, "true", null and an absent member are all false.
    return value && value->is_boolean() && value->get<bool>();
}

// A cell row or a syllable list: text items stay, any other item is the empty text.
QStringList texts(const Json& list)
{
    QStringList result;
    result.reserve(qsizetype(list.size()));
    // An item of another kind is replaced, not skipped, because the position in the list is the
    // beat: ["d", 5, "m"] must keep "m" on beat 2.
    for (const Json& item : list)
        result.append(item.is_string() ? json::text(item.get_ref<const std::string&>()) : QString());
    return result;
}

// Items that are not text become their JSON text (a voice named 12 is "12").
QString anyAsText(const Json& value)
{
    if (value.is_string())
        return json::text(value.get_ref<const std::string&>());
    return QString::fromUtf8(json::dump(value));
}

// For faults inside nested lists, whose items have no member name that reader.fail could report.
// Like a failed member, it ends the whole read.
[[noreturn]] void failNested(const QString& what)
{
    throw JsonReadError(what);
}

// The result is indexed by verse, then measure, then beat, the order in which solfaSyllable looks
// a syllable up. A measure given as plain text becomes a list of one syllable on beat 0, so the
// verse [["Glo", "ri"], "a"] has two syllables in measure 0 and one in measure 1; an entry of any
// other kind becomes one empty syllable, which keeps the following measures in place.
SolfaVerses readVerses(const Json& verseList)
{
    SolfaVerses verses;
    for (const Json& verse : verseList) {
        QList<QStringList> perMeasure;
        if (verse.is_array()) {
            for (const Json& entry : verse) {
                if (entry.is_array())
                    perMeasure.append(texts(entry));
                else
                    perMeasure.append(QStringList(entry.is_string() ? json::text(entry.get_ref<const std::string&>())
                                                                    : QString()));
            }
        } else if (!verse.is_null()) {
            failNested(QStringLiteral("système : chaque couplet de « lyricsBetween » devrait être une liste"));
        }
        // A null verse arrives here as an empty list and is still added, so the verses after it
        // keep their numbers.
        verses.append(perMeasure);
    }
    return verses;
}

} // namespace

// Gives nothing unless the value is an object with a text code and a numeric beat; the measure
// that asked then drops the mark and reads on. The code is not checked against the mark table, so
// an unknown one is kept.
std::optional<SolfaMark> SolfaMark::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const json::ObjectReader reader(value, QStringLiteral("marque"));
    std::optional<QString> text = reader.optionalText("t");
    const Json* code = reader.find("c");
    const Json* beat = reader.find("b");
    if (!code || !code->is_string() || !beat || !beat->is_number())
        return std::nullopt;
    SolfaMark mark{roundedToInt(beat->get<double>()), json::text(code->get_ref<const std::string&>()), {},
        std::move(text)};
    // Without a numeric "v" the voice stays unset, which is what isSolfaSystemMark tests to place
    // a mark in the marks row.
    if (const Json* voice = reader.find("v"); voice && voice->is_number())
        mark.voice = roundedToInt(voice->get<double>());
    return mark;
}

std::optional<SolfaSlur> SolfaSlur::fromJson(const Json& value)
{
    if (!value.is_array() || value.size() != 3)
        return std::nullopt;
    for (const Json& item : value)
        if (!item.is_number())
            return std::nullopt;
    const SolfaSlur slur{roundedToInt(value[0].get<double>()), roundedToInt(value[1].get<double>()),
        roundedToInt(value[2].get<double>())};
    // Tested after rounding, so the rule holds for the integers that are stored: -0.4 has become 0
    // and passes. A slur that starts and ends on the same beat is kept.
    if (slur.voice < 0 || slur.fromBeat < 0 || slur.toBeat < slur.fromBeat)
        return std::nullopt;
    return slur;
}

SolfaVerseStyle SolfaVerseStyle::fromJson(const Json& value)
{
    // A style of another kind still yields one, since SolfaSystem::fromJson appends one result per
    // list item and a dropped item would shift the styles after it.
    if (!value.is_object())
        return solfaDefaultVerseStyle;
    const auto label = value.find("label");
    const auto bold = value.find("bold");
    // The label goes through textOf, not definedText: an empty label stays an empty text, distinct
    // from no label.
    return {label != value.end() && label->is_string() ? textOf(&*label) : std::nullopt,
        bold != value.end() && isTrue(&*bold)};
}

SolfaTypography SolfaTypography::fromJson(const Json& value)
{
    SolfaTypography typography;
    // Null stands for an absent member, as SolfaDoc::fromJson passes it, and gives the default
    // typography. Any other value that is not an object fails in readObject below.
    if (value.is_null())
        return typography;
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("typographie"));
    // A blank family name falls back to the default; one that is not blank is kept as written,
    // outer spaces included.
    const auto font = [&reader](const char* key, const QString& fallback) {
        const std::optional<QString> text = textOf(reader.find(key));
        return text && !text->trimmed().isEmpty() ? *text : fallback;
    };
    // For flags that are on by default: only a literal false switches them off, so null, 0 or an
    // absent member leave them on.
    const auto falseOnlyWhenFalse = [&reader](const char* key) {
        const Json* v = reader.find(key);
        return !(v && v->is_boolean() && !v->get<bool>());
    };
    // The bounds passed to the sizes are wide open on purpose; limiting them is left to clamped()
    // on return, in one place for every size.
    typography.notesSize = reader.number("notesSize", 11, -1e300, 1e300);
    typography.lyricsSize = reader.number("lyricsSize", 9, -1e300, 1e300);
    typography.lyricsItalic = falseOnlyWhenFalse("lyricsItalic");
    // The numeric weight is reduced to a flag: 700 and 600 are bold, 500 and the default 400 are
    // not.
    typography.notesBold = reader.number("notesWeight", 400, -1e300, 1e300) >= 600;
    typography.notesFont = font("notesFont", typography.notesFont);
    typography.lyricsFont = font("lyricsFont", typography.lyricsFont);
    typography.titleFont = font("titleFont", typography.titleFont);
    typography.titleSize = reader.number("titleSize", 18, -1e300, 1e300);
    typography.titleBold = isTrue(reader.find("titleBold"));
    typography.titleItalic = isTrue(reader.find("titleItalic"));
    typography.infoFont = font("infoFont", typography.infoFont);
    typography.infoSize = reader.number("infoSize", 9, -1e300, 1e300);
    typography.infoItalic = falseOnlyWhenFalse("infoItalic");
    typography.referenceFont = font("referenceFont", typography.referenceFont);
    typography.referenceSize = reader.number("referenceSize", 9, -1e300, 1e300);
    return typography.clamped();
}

SolfaMargins SolfaMargins::fromJson(const Json& value)
{
    // All or nothing: a list of three values, or four with one text among them, gives the default
    // margins rather than a mix of read and default sides.
    if (!value.is_array() || value.size() != 4)
        return {};
    for (const Json& item : value)
        if (!item.is_number())
            return {};
    return clamped(value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>());
}

// The measure itself and its voice rows are strict: a wrong kind there fails the whole read. The
// small items, such as fermatas, marks, chords and slurs, are dropped one by one when they cannot
// be read, and the rest of the measure stays.
SolfaMeasure SolfaMeasure::fromJson(const Json& value)
{
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("mesure"));
    SolfaMeasure measure;
    if (std::optional<QString> id = definedText(reader.find("id")))
        measure.id = std::move(*id);
    // The position of a row is its voice. A null row is therefore added as an empty one, so the
    // next voices do not move up.
    for (const Json& row : reader.array("beats")) {
        if (row.is_array())
            measure.beats.append(texts(row));
        else if (row.is_null())
            measure.beats.append(QStringList());
        else
            failNested(QStringLiteral("mesure : chaque voix de « beats » devrait être une liste"));
    }
    measure.bc = integerLike(reader.find("bc"));
    measure.segno = definedText(reader.find("segno"));
    // repeatStart is a fallback: a written segno wins, and {"segno": "$undefined", "repeatStart":
    // true} gives "S". repeatEnd works the same way for the jump below.
    if (!measure.segno && isTrue(reader.find("repeatStart")))
        measure.segno = QStringLiteral("S");
    measure.jump = definedText(reader.find("jump"));
    if (!measure.jump && isTrue(reader.find("repeatEnd")))
        measure.jump = QStringLiteral("DS");
    measure.volta = integerLike(reader.find("volta"));
    measure.fine = isTrue(reader.find("fine"));
    for (const Json& item : reader.array("fermatas"))
        if (const std::optional<int> beat = integerLike(&item))
            measure.fermatas.append(*beat);
    // An unknown key name is ignored, leaving the measure without a key change.
    if (const std::optional<QString> key = textOf(reader.find("keyChange")); key && isSolfaKeyName(*key))
        measure.keyChange = *key;
    if (const std::optional<int> bars = integerLike(reader.find("restBars")))
        measure.restBars = std::min(*bars, restBarsLimit);
    for (const Json& item : reader.array("marks"))
        if (std::optional<SolfaMark> mark = SolfaMark::fromJson(item))
            measure.marks.append(std::move(*mark));
    // Chords are stored by beat, under decimal keys: {"0": "C", "x": "G", "2": ""} keeps only C on
    // beat 0. Leaving empty texts out matters to solfaHasChords, which takes a non-empty map as
    // the sign that a measure has chords.
    if (const Json* chords = reader.find("chords"); chords && chords->is_object()) {
        for (const auto& [key, chord] : chords->items()) {
            const std::optional<int> beat = indexKey(key);
            const std::optional<QString> text = textOf(&chord);
            if (beat && text && !text->isEmpty())
                measure.chords[*beat] = *text;
        }
    }
    // Only these two names are taken over; any other text leaves the barline as the new measure
    // had it.
    if (const std::optional<QString> barline = textOf(reader.find("barline"));
        barline && (*barline == u"double" || *barline == u"end"))
        measure.barline = *barline;
    for (const Json& item : reader.array("slurs"))
        if (const std::optional<SolfaSlur> slur = SolfaSlur::fromJson(item))
            measure.slurs.append(*slur);
    // Text only: a JSON number counts as absent here, whereas the number of the score accepts both
    // kinds.
    measure.number = definedText(reader.find("number"));
    measure.half = integerLike(reader.find("half"));
    return measure;
}

// Lyrics and verse styles are maps from a decimal voice index to a list. An entry with an
// unreadable key, or whose value is not a list, is skipped; a faulty verse inside a list, or a
// faulty measure, fails the read.
SolfaSystem SolfaSystem::fromJson(const Json& value)
{
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("système"));
    SolfaSystem system;
    if (const Json* lyrics = reader.find("lyricsBetween"); lyrics && lyrics->is_object()) {
        for (const auto& [key, verses] : lyrics->items()) {
            const std::optional<int> voice = indexKey(key);
            if (voice && verses.is_array())
                system.lyrics[*voice] = readVerses(verses);
        }
    }
    // Read only when present, so that a system without an id keeps the one it was constructed
    // with.
    if (reader.has("id"))
        system.id = reader.text("id");
    for (const Json& measure : reader.array("measures"))
        system.measures.push_back(SolfaMeasure::fromJson(measure));
    // Left unset when absent, so a system that gives no voice count stays distinct from one that
    // gives a number.
    system.voices = roundedMember(reader, "voices");
    system.endMarker = reader.text("endMarker");
    if (const Json* styles = reader.find("verseStyles"); styles && styles->is_object()) {
        for (const auto& [key, list] : styles->items()) {
            const std::optional<int> voice = indexKey(key);
            if (!voice || !list.is_array())
                continue;
            // The entry is created before the loop, so an empty list still leaves the voice an
            // entry, with no styles in it.
            QList<SolfaVerseStyle>& read = system.verseStyles[*voice];
            for (const Json& style : list)
                read.append(SolfaVerseStyle::fromJson(style));
        }
    }
    system.lyricsAbove = isTrue(reader.find("lyricsAbove"));
    return system;
}

// The voice count and names are read first because the constructor takes them; the other members
// then overwrite the defaults of that new score. A JsonReadError from any depth passes straight
// through, so a caller gets a whole score or none.
std::shared_ptr<SolfaDoc> SolfaDoc::fromJson(const Json& value)
{
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("partition"));
    // Absent gives 4, 0 gives 1 and 40 gives 12; the names below are fitted to this count.
    const int voices = std::clamp(roundedMember(reader, "voices").value_or(4), 1, 12);
    QStringList names;
    for (const Json& name : reader.array("voiceNames"))
        names.append(anyAsText(name));
    // Padded, then cut, so there is exactly one name per voice: with 4 voices, two names gain the
    // defaults for positions 2 and 3, and six names lose the last two.
    while (names.size() < voices)
        names.append(defaultSolfaVoiceName(int(names.size())));
    names.resize(voices);

    auto doc = std::make_shared<SolfaDoc>(QStringLiteral("4/4"), names);
    if (const Json* octaves = reader.find("voiceOctaves")) {
        if (!octaves->is_array())
            reader.fail("voiceOctaves", listExpected);
        // The constructor's octaves go first, otherwise the ones read would be added after them.
        doc->voiceOctaves.clear();
        for (const Json& octave : *octaves) {
            if (!octave.is_null() && !octave.is_number())
                reader.fail("voiceOctaves", "une liste de nombres");
            // Null means no shift, and numbers are held between -3 and 3: 5 becomes 3.
            doc->voiceOctaves.append(octave.is_null() ? 0 : std::clamp(roundedToInt(octave.get<double>()), -3, 3));
        }
    }
    if (const std::optional<QString> key = textOf(reader.find("do")); key && isSolfaKeyName(*key))
        doc->key = *key;
    doc->title = reader.text("title", QStringLiteral("Sans titre"));
    // Both 12 and " 12 " end up as the text "12".
    if (const Json* number = reader.find("number")) {
        if (number->is_number())
            doc->number = QString::fromUtf8(json::dump(*number));
        else
            doc->number = reader.text("number").trimmed();
    }
    doc->language = reader.text("language").trimmed();
    // A value that is not a list is ignored, as are items that are blank or not text; the themes
    // kept are trimmed.
    if (const Json* themes = reader.find("themes"); themes && themes->is_array())
        for (const Json& theme : *themes)
            if (const std::optional<QString> text = textOf(&theme); text && !text->trimmed().isEmpty())
                doc->themes.append(text->trimmed());
    doc->hymnType = reader.text("hymnType").trimmed();
    doc->songbook = textOf(reader.find("songbook")).value_or(QString()).trimmed();
    doc->songGuid = textOf(reader.find("songGuid")).value_or(QString()).trimmed();
    doc->author = reader.text("author");
    doc->choir = reader.text("choirInfo");
    doc->info = reader.text("songInfo");
    doc->footer = reader.text("footerText");
    if (const std::optional<QString> time = textOf(reader.find("time")); time && isSolfaTime(*time))
        doc->time = *time;
    // Rounded before clamping: 89.5 gives 90, 500 gives 240 and an absent tempo 90.
    doc->tempo = std::clamp(roundedMember(reader, "tempo").value_or(90), 30, 240);
    doc->transpose = std::clamp(roundedMember(reader, "transpose").value_or(0), -12, 12);
    doc->mesPerSys = std::clamp(roundedMember(reader, "mesPerSys").value_or(4), 1, 12);
    if (textOf(reader.find("sharpSuffix")).value_or(QString()) == QLatin1String("e"))
        doc->sharpSuffix = QStringLiteral("e");
    // An absent member is passed on as a null Json, which SolfaTypography::fromJson reads as the
    // defaults. The margins below use the same device.
    const Json* typography = reader.find("typography");
    doc->typography = SolfaTypography::fromJson(typography ? *typography : Json());
    for (const Json& system : reader.array("systems"))
        doc->systems.push_back(SolfaSystem::fromJson(system));
    doc->brace = isTrue(reader.find("brace"));
    const Json* margins = reader.find("margins");
    doc->margins = SolfaMargins::fromJson(margins ? *margins : Json());
    // An unknown style name gives classic, while an absent one leaves the style the score was
    // constructed with.
    if (const std::optional<QString> style = textOf(reader.find("headerStyle")))
        doc->headerStyle = json::enumFromName<SolfaHeaderStyle>(json::utf8(*style)).value_or(SolfaHeaderStyle::classic);
    // Comes last because it works on the filled score; members set after it would escape
    // normalisation.
    doc->normalized();
    return doc;
}

} // namespace sorel
