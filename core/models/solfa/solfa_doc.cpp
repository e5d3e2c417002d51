/*
 * Builds new score parts with their ids and default names, answers questions about cells, voices
 * and measures, and writes the whole graph as JSON. Writing runs from the document down: headJson
 * gives the document's own members, then each system writes its measures, lyrics and verse styles,
 * and each measure its cells and signs. The two copy methods send that JSON back through fromJson,
 * so a member left out of toJson is also lost in copies. The id clock is the state shared by the
 * whole process, and it is atomic.
 */
#include "core/models/solfa/solfa_doc.h"

#include "core/json/json.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_marks.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>

namespace sorel {

namespace {

QString base36(std::uint64_t value)
{
    return QString::number(value, 36);
}

// The time part of the ids: the clock in microseconds, or one more than the last value when the clock gives the
// same or an earlier one, so that no two ids of the process share it.
std::uint64_t nextIdMicroseconds()
{
    static std::atomic<std::uint64_t> last{0};
    // A clock set before 1970 gives a negative count, which would become a huge number in the
    // unsigned type and push all later ids up; it is raised to 0 first.
    const auto now = std::uint64_t(std::max<std::int64_t>(0,
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()));
    std::uint64_t previous = last.load(std::memory_order_relaxed);
    std::uint64_t next = 0;
    // When another thread changes the last value first, the failed exchange reloads `previous` and
    // `next` is computed again. With a last value of 100 and a clock at 100 the result is 101.
    // Relaxed order is enough, since no other data is published through this counter.
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return next;
}

// The UTF-8 of a cell, a syllable or a name, encoded straight into a string of its exact length (short ones stay
// inside the string): a score holds tens of thousands of them. A text with a lone surrogate is left to the
// toolkit's conversion, which replaces it.
std::string utf8Text(const QString& text)
{
    const char16_t* const begin = QStringView(text).utf16();
    const char16_t* const end = begin + text.size();
    size_t length = 0;
    // Counts the bytes first. This pass and the writing pass below must sort the units into the
    // same classes, because the second one writes without checking the end of the string.
    for (const char16_t* unit = begin; unit < end; ++unit) {
        const char16_t c = *unit;
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (!QChar::isSurrogate(c)) {
            length += 3;
        } else if (QChar::isHighSurrogate(c) && unit + 1 < end && QChar::isLowSurrogate(unit[1])) {
            // A surrogate pair is one character of four bytes, so its second unit is skipped here.
            length += 4;
            ++unit;
        } else {
            return json::utf8(text);
        }
    }
    std::string bytes(length, '\0');
    char* at = bytes.data();
    // The leading byte takes the top bits and each following byte six more: "é" is 0xE9, which
    // gives 0xC3 and 0xA9.
    for (const char16_t* unit = begin; unit < end; ++unit) {
        const char16_t c = *unit;
        if (c < 0x80) {
            *at++ = char(c);
        } else if (c < 0x800) {
            *at++ = char(0xC0 | (c >> 6));
            *at++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *at++ = char(0xE0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
            *at++ = char(0x80 | (c & 0x3F));
        } else {
            // The first pass returned early for any lone surrogate, so a low surrogate surely
            // follows and stepping onto it stays inside the text.
            const char32_t code = QChar::surrogateToUcs4(c, *++unit);
            *at++ = char(0xF0 | (code >> 18));
            *at++ = char(0x80 | ((code >> 12) & 0x3F));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
            *at++ = char(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

Json textList(const QStringList& texts)
{
    Json list = Json::array();
    // The value must already be an array for get_ref to give access to its storage; the room
    // avoids moving the texts as the list grows.
    list.get_ref<Json::array_t&>().reserve(size_t(texts.size()));
    for (const QString& text : texts)
        list.push_back(utf8Text(text));
    return list;
}

// An empty object with room for `members` members. An object's members are pairs with a constant key, which its
// vector copies, values and all, each time it grows: an object that holds large values is given its room first.
Json objectWithRoom(size_t members)
{
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(members);
    return object;
}

} // namespace

QString newSolfaId()
{
    // The time part keeps ids apart within the process. The random tail makes a clash unlikely
    // between two processes that read the same microsecond.
    return base36(nextIdMicroseconds()) + base36(QRandomGenerator::global()->bounded(1296u));
}

QString defaultSolfaVoiceName(int index)
{
    static const QStringList names = {QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("T"),
        QStringLiteral("B"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("A1"), QStringLiteral("A2"),
        QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("B1"), QStringLiteral("B2")};
    if (index >= 0 && index < names.size())
        return names.at(index);
    // Index 12 gives "V13". The sum is 64-bit because the largest int plus one would overflow.
    return QStringLiteral("V%1").arg(qint64(index) + 1);
}

// ---- marks, slurs, styles, typography, margins, header styles

QString SolfaMark::label() const
{
    // Tested before the table, so free words are shown as typed; a text mark without words has an
    // empty label.
    if (code == u"text")
        return text.value_or(QString());
    if (const SolfaMarkDef* row = solfaMarkDef(code))
        return row->shortForm;
    return code;
}

Json SolfaMark::toJson() const
{
    Json object = {{"b", beat}, {"c", json::utf8(code)}};
    // A missing key means the mark is for all voices, so it must not be written as 0, which is the
    // first voice.
    if (voice)
        object["v"] = *voice;
    if (text)
        object["t"] = json::utf8(*text);
    return object;
}

size_t qHash(const SolfaMark& mark, size_t seed)
{
    // Covers the same fields as the equality operator, as a hash needs. The has_value flags tell a
    // missing voice from -1 and missing words from empty ones.
    return qHashMulti(seed, mark.beat, mark.code, mark.voice.value_or(-1), mark.voice.has_value(),
        mark.text.value_or(QString()), mark.text.has_value());
}

Json SolfaSlur::toJson() const
{
    // The reader finds the numbers by position, so their order is part of the format.
    return Json::array({voice, fromBeat, toBeat});
}

size_t qHash(const SolfaSlur& slur, size_t seed)
{
    return qHashMulti(seed, slur.voice, slur.fromBeat, slur.toBeat);
}

Json SolfaVerseStyle::toJson() const
{
    // A default style gives an empty object, not nothing: in a system's list it holds the place of
    // its verse.
    Json object = Json::object();
    if (label)
        object["label"] = json::utf8(*label);
    if (bold)
        object["bold"] = true;
    return object;
}

size_t qHash(const SolfaVerseStyle& style, size_t seed)
{
    return qHashMulti(seed, style.label.value_or(QString()), style.label.has_value(), style.bold);
}

Json SolfaTypography::toJson() const
{
    // Unlike most optional members of a score, these are written even at their defaults. The bold
    // flag of the notes is stored as a font weight, 700 or 400.
    return {{"notesSize", notesSize}, {"lyricsSize", lyricsSize}, {"lyricsItalic", lyricsItalic},
        {"notesWeight", notesBold ? 700 : 400}, {"notesFont", json::utf8(notesFont)},
        {"lyricsFont", json::utf8(lyricsFont)}, {"titleFont", json::utf8(titleFont)}, {"titleSize", titleSize},
        {"titleBold", titleBold}, {"titleItalic", titleItalic}, {"infoFont", json::utf8(infoFont)},
        {"infoSize", infoSize}, {"infoItalic", infoItalic}, {"referenceFont", json::utf8(referenceFont)},
        {"referenceSize", referenceSize}};
}

SolfaTypography SolfaTypography::clamped() const
{
    SolfaTypography result = *this;
    // The pointers lead into the copy, so the original keeps its sizes. The title has its own
    // range: 30 stays 30 there, while a notes size of 30 becomes 24.
    for (double* size : {&result.notesSize, &result.lyricsSize, &result.infoSize, &result.referenceSize})
        *size = std::clamp(*size, 5.0, 24.0);
    result.titleSize = std::clamp(result.titleSize, 8.0, 40.0);
    return result;
}

SolfaMargins SolfaMargins::clamped(double left, double top, double right, double bottom)
{
    // Doubling, rounding and halving gives half points: 36.3 becomes 72.6, then 73, then 36.5.
    // Both limits are whole numbers, so rounding after the clamp cannot leave the range.
    const auto side = [](double value) { return std::round(std::clamp(value, 8.0, 113.0) * 2.0) / 2.0; };
    return {side(left), side(top), side(right), side(bottom)};
}

Json SolfaMargins::toJson() const
{
    return Json::array({left, top, right, bottom});
}

size_t qHash(const SolfaMargins& margins, size_t seed)
{
    return qHashMulti(seed, margins.left, margins.top, margins.right, margins.bottom);
}

QString solfaHeaderStyleLabel(SolfaHeaderStyle style)
{
    // There is no default label, so a compiler can warn when a style is added to the enum. The
    // classic style and any value outside the enum reach the last return.
    switch (style) {
    case SolfaHeaderStyle::classic:
        break;
    case SolfaHeaderStyle::signature:
        return QStringLiteral("Signature et titre");
    case SolfaHeaderStyle::aligned:
        return QStringLiteral("Titre à gauche");
    }
    return QStringLiteral("Classique");
}

QString solfaHeaderStyleDescription(SolfaHeaderStyle style)
{
    switch (style) {
    case SolfaHeaderStyle::classic:
        break;
    case SolfaHeaderStyle::signature:
        return QStringLiteral("3/4 devant le titre, référence en gras");
    case SolfaHeaderStyle::aligned:
        return QStringLiteral("Titre à gauche, Do et mesure à droite");
    }
    return QStringLiteral("Titre centré, citation dessous");
}

// ---- measures

SolfaMeasure SolfaMeasure::empty(int voices, int beats)
{
    SolfaMeasure measure;
    // A negative beat count gives empty rows. The voices share this one list until a row is
    // changed, when Qt detaches it.
    const QStringList row(std::max(0, beats), QString());
    for (int v = 0; v < voices; ++v)
        measure.beats.append(row);
    return measure;
}

QString SolfaMeasure::cell(int voice, int beat) const
{
    // Rows may differ in length, so the beat is checked against its own voice's row, and only
    // after the voice is known to exist.
    if (voice < 0 || voice >= beats.size() || beat < 0 || beat >= beats.at(voice).size())
        return {};
    return beats.at(voice).at(beat);
}

int SolfaMeasure::beatCount(int fallback) const
{
    // The fallback is clamped too, so the result can serve as a divisor or a loop limit: 0 gives 1
    // and 16 gives 12.
    return std::clamp(bc.value_or(fallback), 1, 12);
}

QList<SolfaMark> SolfaMeasure::marksAt(int beat, int voice) const
{
    QList<SolfaMark> found;
    // A mark without a voice matches whatever voice is asked for.
    for (const SolfaMark& mark : marks)
        if (mark.beat == beat && (!mark.voice || *mark.voice == voice))
            found.append(mark);
    return found;
}

Json SolfaMeasure::toJson() const
{
    Json rows = Json::array();
    for (const QStringList& row : beats)
        rows.push_back(textList(row));
    // Room for every member below.
    Json object = objectWithRoom(16);
    // The room counts the sixteen keys written below. A new key needs a larger number, or the
    // object may grow and copy the rows it already holds.
    object["id"] = json::utf8(id);
    object["beats"] = std::move(rows);
    if (bc)
        object["bc"] = *bc;
    if (segno)
        object["segno"] = json::utf8(*segno);
    if (jump)
        object["jump"] = json::utf8(*jump);
    if (volta)
        object["volta"] = *volta;
    if (fine)
        object["fine"] = true;
    if (!fermatas.isEmpty()) {
        Json list = Json::array();
        for (int beat : fermatas)
            list.push_back(beat);
        object["fermatas"] = std::move(list);
    }
    if (keyChange)
        object["keyChange"] = json::utf8(*keyChange);
    if (restBars)
        object["restBars"] = *restBars;
    if (!marks.isEmpty()) {
        Json list = Json::array();
        for (const SolfaMark& mark : marks)
            list.push_back(mark.toJson());
        object["marks"] = std::move(list);
    }
    if (!chords.empty()) {
        Json map = Json::object();
        // JSON keys are texts, so the beat index is written in decimal. The map runs in numeric
        // order, which puts beat 2 before beat 10.
        for (const auto& [beat, chord] : chords)
            map[std::to_string(beat)] = json::utf8(chord);
        object["chords"] = std::move(map);
    }
    if (barline)
        object["barline"] = json::utf8(*barline);
    if (!slurs.isEmpty()) {
        Json list = Json::array();
        for (const SolfaSlur& slur : slurs)
            list.push_back(slur.toJson());
        object["slurs"] = std::move(list);
    }
    if (number)
        object["number"] = json::utf8(*number);
    if (half)
        object["half"] = *half;
    return object;
}

SolfaMeasure SolfaMeasure::copy() const
{
    Json object = toJson();
    // Without this the JSON would carry the original's id into the copy, and two measures of a
    // score could share one identity.
    object.erase("id");
    return fromJson(object);
}

// ---- systems

int SolfaSystem::voiceCount(int fallback) const
{
    return std::clamp(voices.value_or(fallback), 1, 12);
}

Json SolfaSystem::toJson() const
{
    Json measureList = Json::array();
    for (const SolfaMeasure& measure : measures)
        measureList.push_back(measure.toJson());
    // Room for every member below.
    Json object = objectWithRoom(8);
    object["id"] = json::utf8(id);
    // Taken from the measures present at the time of writing; the system has no field of that name
    // to keep in step.
    object["maxMeasures"] = measures.size();
    if (voices)
        object["voices"] = *voices;
    object["measures"] = std::move(measureList);
    Json lyricsMap = objectWithRoom(lyrics.size());
    // Nested as voice, verse, measure, syllable. Empty verses and empty measures are written too,
    // because their positions are the only link to the verse number and the measure.
    for (const auto& [voice, verses] : lyrics) {
        Json verseList = Json::array();
        for (const QList<QStringList>& verse : verses) {
            Json perMeasure = Json::array();
            for (const QStringList& syllables : verse)
                perMeasure.push_back(textList(syllables));
            verseList.push_back(std::move(perMeasure));
        }
        lyricsMap[std::to_string(voice)] = std::move(verseList);
    }
    object["lyricsBetween"] = std::move(lyricsMap);
    object["endMarker"] = json::utf8(endMarker);
    // Left out when there are none, while "lyricsBetween" and "endMarker" are written even when
    // empty.
    if (!verseStyles.empty()) {
        Json styles = objectWithRoom(verseStyles.size());
        for (const auto& [voice, list] : verseStyles) {
            Json styleList = Json::array();
            for (const SolfaVerseStyle& style : list)
                styleList.push_back(style.toJson());
            styles[std::to_string(voice)] = std::move(styleList);
        }
        object["verseStyles"] = std::move(styles);
    }
    if (lyricsAbove)
        object["lyricsAbove"] = true;
    return object;
}

// ---- documents

SolfaDoc::SolfaDoc(QString time, QStringList voiceNames)
    : time(std::move(time))
    , voiceNames(std::move(voiceNames))
    , voiceOctaves(defaultVoiceOctaves(this->voiceNames))
{
}

std::shared_ptr<SolfaDoc> SolfaDoc::empty(const QString& title, const QString& time, int voices)
{
    QStringList names;
    for (int v = 0; v < voices; ++v)
        names.append(defaultSolfaVoiceName(v));
    // The constructor derives the octave shifts from the names, so the names must be complete
    // here: S, A, T, B give 0, 0, -1, -1.
    auto doc = std::make_shared<SolfaDoc>(time, names);
    doc->title = title;
    bool ok = false;
    // The document keeps the time as typed and only the number of cells is limited: "16/8" gives
    // measures of twelve beats, and a text without a leading number gives four.
    const int parsed = time.section(u'/', 0, 0).trimmed().toInt(&ok);
    // A time typed by hand may say anything: the empty measures stay within the twelve beats a measure can hold.
    const int beats = ok ? std::clamp(parsed, 1, 12) : 4;
    SolfaSystem system;
    for (int m = 0; m < 4; ++m)
        system.measures.push_back(SolfaMeasure::empty(voices, beats));
    doc->systems.push_back(std::move(system));
    return doc;
}

QList<int> SolfaDoc::defaultVoiceOctaves(const QStringList& names)
{
    QList<int> octaves;
    octaves.reserve(names.size());
    for (const QString& name : names) {
        const QString upper = name.toUpper();
        // One shift per name in the same order, since both lists are indexed by voice. "ténor" and
        // "Basse" give -1, "Alto" gives 0.
        octaves.append(upper.startsWith(u'T') || upper.startsWith(u'B') ? -1 : 0);
    }
    return octaves;
}

QString SolfaDoc::voiceName(int voice) const
{
    if (voice >= 0 && voice < voiceNames.size())
        return voiceNames.at(voice);
    // Past the document's own names this does not fall back on the default ones: voice 4 of a
    // four-voice score is "V5", not "S1".
    return QStringLiteral("V%1").arg(qint64(voice) + 1);
}

std::vector<SolfaMeasureAt> SolfaDoc::allMeasures() const
{
    std::vector<SolfaMeasureAt> all;
    // Counting first lets the list be filled without growing.
    all.reserve(std::size_t(measureCount()));
    for (std::size_t s = 0; s < systems.size(); ++s)
        for (std::size_t m = 0; m < systems[s].measures.size(); ++m)
            all.push_back({int(s), int(m), &systems[s].measures[m]});
    return all;
}

int SolfaDoc::measureCount() const
{
    std::size_t count = 0;
    for (const SolfaSystem& system : systems)
        count += system.measures.size();
    return int(count);
}

bool SolfaDoc::hasSongLink() const
{
    // Both parts are needed, and blanks alone do not count; headJson relies on this to write the
    // pair together or not at all.
    return !songbook.trimmed().isEmpty() && !songGuid.trimmed().isEmpty();
}

QString SolfaDoc::soundingKey() const
{
    // A in a score transposed by 5 sounds in D: 9 + 5 = 14, less 12 is 2. solfaPitch adds the
    // transposition itself, so it takes the written key; with this one the shift would count
    // twice.
    return transposedKey(key, transpose);
}

Json SolfaDoc::toJson() const
{
    // The head comes first and the systems, by far the largest member, are moved in last.
    Json object = headJson();
    Json systemList = Json::array();
    for (const SolfaSystem& system : systems)
        systemList.push_back(system.toJson());
    object["systems"] = std::move(systemList);
    return object;
}

Json SolfaDoc::headJson() const
{
    Json object = {{"title", json::utf8(title)}};
    // For members that may be missing: blanks around the value are removed and a blank value
    // writes no key. Title, author and the other plain texts below are written as they stand.
    const auto putTrimmed = [&object](const char* name, const QString& value) {
        if (const QString trimmed = value.trimmed(); !trimmed.isEmpty())
            object[name] = json::utf8(trimmed);
    };
    putTrimmed("number", number);
    putTrimmed("language", language);
    // Blank themes are dropped one by one, and the key is left out when none remain.
    Json themeList = Json::array();
    for (const QString& theme : themes)
        if (const QString trimmed = theme.trimmed(); !trimmed.isEmpty())
            themeList.push_back(json::utf8(trimmed));
    if (!themeList.empty())
        object["themes"] = std::move(themeList);
    putTrimmed("hymnType", hymnType);
    if (hasSongLink()) {
        object["songbook"] = json::utf8(songbook.trimmed());
        object["songGuid"] = json::utf8(songGuid.trimmed());
    }
    object["author"] = json::utf8(author);
    object["choirInfo"] = json::utf8(choir);
    object["songInfo"] = json::utf8(info);
    object["footerText"] = json::utf8(footer);
    object["do"] = json::utf8(key);
    object["time"] = json::utf8(time);
    // Derived from the list of names, so the count and the names written next to it agree.
    object["voices"] = voiceNames.size();
    object["voiceNames"] = textList(voiceNames);
    Json octaves = Json::array();
    for (int octave : voiceOctaves)
        octaves.push_back(octave);
    object["voiceOctaves"] = std::move(octaves);
    object["tempo"] = tempo;
    object["transpose"] = transpose;
    object["mesPerSys"] = mesPerSys;
    object["sharpSuffix"] = json::utf8(sharpSuffix);
    object["typography"] = typography.toJson();
    if (brace)
        object["brace"] = true;
    if (!margins.isDefault())
        object["margins"] = margins.toJson();
    // The classic style is the default and writes no key, as default margins and a missing brace
    // do above.
    if (headerStyle != SolfaHeaderStyle::classic)
        object["headerStyle"] = json::enumValue(headerStyle);
    return object;
}

// The written form reads back from the value itself: encoding it to text and decoding it again would give the
// same value (the texts are valid UTF-8, the reals are written exactly), at twice the cost for a large score.
std::shared_ptr<SolfaDoc> SolfaDoc::copy() const
{
    // Nothing is erased on the way, unlike in SolfaMeasure::copy, so systems and measures keep
    // their ids. Reading normalises, so the copy of a document not yet normalised, such as one
    // fresh from `empty`, may differ from its source.
    return fromJson(toJson());
}

} // namespace sorel
