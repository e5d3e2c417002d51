/*
 * Estimates the room that notes, chords and lyrics ask for by counting characters, with no font
 * metrics, and answers small questions about marks, syllables and header texts. solfaBeatNeeds
 * does the measuring: each beat takes the widest of its demands, solfaSystemNeed sums those
 * widths, and solfaTypicalSystemNeed picks a middle one among the sums. The functions only read
 * the score they are given, and nothing is kept between calls except constant expressions and font
 * names.
 */
#include "core/models/solfa/solfa_layout.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_marks.h"
#include "core/models/solfa/solfa_text.h"

#include <algorithm>

namespace sorel {

namespace {

// Assumed mean width of a character as a share of the font size: 10 characters at 11 points count
// 57.2 points.
constexpr double characterWidth = 0.52;

// A letter a to z only, lower-cased: how font names are compared.
QString fontKey(const QString& name)
{
    // Spaces, digits and punctuation drop out, so "Times New Roman" and "TimesNewRoman" give the
    // same key.
    QString key;
    for (const QChar c : name.toLower())
        if (c >= u'a' && c <= u'z')
            key.append(c);
    return key;
}

} // namespace

double solfaTextWidth(const QString& text, double size)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts twice.
    return double(text.size()) * size * characterWidth;
}

QList<QList<double>> solfaBeatNeeds(const SolfaDoc& doc, int systemIndex)
{
    QList<QList<double>> needs;
    if (systemIndex < 0 || std::size_t(systemIndex) >= doc.systems.size())
        return needs;
    const SolfaSystem& system = doc.systems[std::size_t(systemIndex)];
    const double ns = doc.typography.notesSize;
    const double ls = doc.typography.lyricsSize;
    const double gap = 0.55 * ns;
    const int voices = doc.voiceCount();
    const int timeBeats = beatsOfTime(doc.time);
    for (std::size_t m = 0; m < system.measures.size(); ++m) {
        const SolfaMeasure& measure = system.measures[m];
        const int b = measure.beatCount(timeBeats);
        // The floor keeps an empty beat usable: 16.5 points at a note size of 11.
        QList<double> widths(b, 1.5 * ns);
        for (int i = 0; i < b; ++i) {
            for (int v = 0; v < voices; ++v) {
                // The widest voice sets the beat; beats after the first add the gap. At 11 points
                // "d.r" on beat 1 asks for 17.16 + 6.05 + 4 = 27.21.
                const double need = solfaTextWidth(measure.cell(v, i), ns) + (i > 0 ? gap : 0.0) + 4;
                widths[i] = std::max(widths[i], need);
            }
            if (const auto chord = measure.chords.find(i); chord != measure.chords.end())
                widths[i] = std::max(widths[i], solfaTextWidth(chord->second, ns) + 6);
        }
        for (const auto& [voice, verses] : system.lyrics) {
            for (const QList<QStringList>& verse : verses) {
                // A verse may cover fewer measures than the system has.
                if (m >= std::size_t(verse.size()))
                    continue;
                const QStringList& syllables = verse.at(qsizetype(m));
                const int end = std::min(b, int(syllables.size()));
                for (int i = 0; i < end;) {
                    int next = i + 1;
                    // A syllable may spread over the blank beats after it, so its width is shared
                    // among them: at 9 points "Seigneur" needs 37.44 + 6 = 43.44, or 14.48 on each
                    // of three beats when two blanks follow. Charging it all to one beat would
                    // widen the measure for nothing.
                    while (next < end && syllables.at(next).trimmed().isEmpty())
                        ++next;
                    const double share = (solfaTextWidth(syllables.at(i), ls) + 6) / double(next - i);
                    for (int k = i; k < next; ++k)
                        widths[k] = std::max(widths[k], share);
                    i = next;
                }
            }
        }
        needs.append(widths);
    }
    return needs;
}

double solfaSystemNeed(const SolfaDoc& doc, int systemIndex)
{
    double sum = 0;
    for (const QList<double>& measure : solfaBeatNeeds(doc, systemIndex))
        for (double width : measure)
            sum += width;
    return sum;
}

double solfaTypicalSystemNeed(const SolfaDoc& doc)
{
    if (doc.systems.empty())
        return 0;
    std::vector<double> needs;
    for (std::size_t s = 0; s < doc.systems.size(); ++s)
        needs.push_back(solfaSystemNeed(doc, int(s)));
    std::sort(needs.begin(), needs.end());
    // With four systems this is the third smallest need. One overfull system hardly moves it,
    // where it would pull up a mean.
    return needs[needs.size() / 2];
}

bool isSolfaCellMark(const SolfaMark& mark)
{
    const SolfaMarkDef* def = solfaMarkDef(mark.code);
    // A code outside the table has no row and so is not a cell mark.
    return def && (def->kind == SolfaMarkKind::articulation || def->kind == SolfaMarkKind::ornament);
}

bool isSolfaSystemMark(const SolfaMark& mark)
{
    return !mark.voice && !isSolfaCellMark(mark);
}

bool solfaHasSystemMarks(const SolfaSystem& system)
{
    return std::any_of(system.measures.begin(), system.measures.end(), [](const SolfaMeasure& measure) {
        return std::any_of(measure.marks.begin(), measure.marks.end(), isSolfaSystemMark);
    });
}

bool solfaHasChords(const SolfaSystem& system)
{
    return std::any_of(system.measures.begin(), system.measures.end(),
        [](const SolfaMeasure& measure) { return !measure.chords.empty(); });
}

QString solfaSyllable(const SolfaSystem& system, int voice, int verse, int measure, int beat)
{
    const auto it = system.lyrics.find(voice);
    if (it == system.lyrics.end() || verse < 0 || verse >= it->second.size())
        return {};
    const QList<QStringList>& measures = it->second.at(verse);
    if (measure < 0 || measure >= measures.size())
        return {};
    // value gives an empty text for a beat outside the list.
    return measures.at(measure).value(beat);
}

QString solfaFontFamily(const QString& pdfFontName)
{
    static const QRegularExpression subsetTag = solfaRegex(QStringLiteral("^[A-Z]{6}\\+"));
    static const QRegularExpression styleStart = solfaRegex(QStringLiteral("[-,]"));
    static const QRegularExpression wordJoin = solfaRegex(QStringLiteral("([a-z])([A-Z])"));
    static const QRegularExpression makerSuffix = solfaRegex(QStringLiteral("\\s*(PS|MT|PSMT)$"));
    static const QStringList families = {QStringLiteral("Book Antiqua"), QStringLiteral("Times New Roman"),
        QStringLiteral("Brush Script MT"), QStringLiteral("Garamond"), QStringLiteral("Georgia"),
        QStringLiteral("Cambria"), QStringLiteral("Calibri"), QStringLiteral("Arial"), QStringLiteral("Segoe UI"),
        QStringLiteral("Literata")};
    QString name = pdfFontName;
    name.remove(subsetTag);
    // Keeps what precedes the first hyphen or comma: "Garamond-Bold" gives "Garamond".
    const QString base = name.section(styleStart, 0, 0).trimmed();
    if (const QString key = fontKey(base); !key.isEmpty())
        for (const QString& family : families)
            if (key.startsWith(fontKey(family)))
                return family;
    QString spaced = base;
    // Reached for fonts outside the list. Words are separated first, then the suffix goes:
    // "MyriadMT" becomes "Myriad MT", then "Myriad".
    spaced.replace(wordJoin, QStringLiteral("\\1 \\2"));
    spaced.remove(makerSuffix);
    return spaced.trimmed();
}

std::pair<QString, QString> splitSolfaInfo(const QString& info)
{
    // The first group is lazy so that a book's leading digit goes to the reference: "Louange 1
    // Jean 4:7-8" gives "Louange" and "1 Jean 4:7-8".
    static const QRegularExpression reference = solfaRegex(QStringLiteral(
        "^(.*?)\\s*((?:[1-3]\\s?)?\\p{Lu}[\\p{L}.]*\\s+\\d+\\s*[:.,]\\s*\\d+(?:\\s*[-\u2013]\\s*\\d+)?)\\s*$"));
    const QString text = info.trimmed();
    const QRegularExpressionMatch match = reference.match(text);
    if (!match.hasMatch())
        return {text, QString()};
    return {match.captured(1).trimmed(), match.captured(2).trimmed()};
}

} // namespace sorel
