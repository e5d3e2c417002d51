/*
 * Turns one system of a sol-fa score into text, rule and curve items at fixed coordinates. The
 * constructor settles the measurements first, from the typography and the beat needs: row tops,
 * the gap above the rows and the points per unit of need. build() then places labels, braces and
 * measures, and each measure works down through its rows to single cells. Width is shared out by
 * weight twice, among the measures of the system and among the beats or syllables of a row. The
 * page-fit factor repeats the constructor's height formulas, so the two must change together.
 */
#include "core/services/solfa/solfa_system_layout.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/models/solfa/solfa_marks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sorel {

namespace {

constexpr double labelColumnWidth = 18;
constexpr double braceWidth = 7;
constexpr double markRowHeight = 11;
constexpr double bandHeight = 13;
constexpr double rowPadding = 3;
constexpr double cellPadding = 2;
constexpr double underlineWidth = 0.6;
constexpr double barWidth = 0.8;

// Round(10 x need), at least 1.
double flexOf(double need)
{
    // The floor keeps a beat without need from collapsing to no width: a need of 0.04 rounds to 0
    // and weighs 1, while 1.26 weighs 13.
    return std::max(1.0, std::round(10 * need));
}

// The left edges and widths of children sharing `width` from `left` in proportion to their weights.
std::vector<std::pair<double, double>> shares(double left, double width, const std::vector<double>& weights)
{
    // Weights 10 and 30 over a width of 80 from 5 give (5, 20) and (25, 60). A zero total still
    // yields one entry per weight, each of width 0, so callers can index the result like their
    // weights.
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<std::pair<double, double>> out;
    double x = left;
    for (double weight : weights) {
        const double w = total > 0 ? width * weight / total : 0;
        out.emplace_back(x, w);
        x += w;
    }
    return out;
}

// Joins the measure's signs in a fixed order: segno, key change, Fine, jump. The code S gives a
// bare §, and a longer code keeps what follows its first character, so S2 gives §2. A measure
// without signs gives an empty string, which text() drops.
QString bandText(const SolfaMeasure& measure, int transpose)
{
    QStringList parts;
    if (measure.segno)
        parts << QStringLiteral("§") + (*measure.segno == u"S" ? QString() : measure.segno->mid(1));
    if (measure.keyChange)
        parts << QStringLiteral("Do = ") + transposedKey(*measure.keyChange, transpose);
    if (measure.fine)
        parts << QStringLiteral("Fine");
    if (measure.jump)
        parts << (*measure.jump == u"DC" ? QStringLiteral("D.C.") : QStringLiteral("D.S."));
    return parts.join(QStringLiteral("  "));
}

// Marks stacked over one note. Fermatas belong to the beat and not to a voice, so they are shown
// over voice 0 alone; a mark that names no voice goes there too, which keeps it from being
// repeated on each voice row.
QString cellMarks(const SolfaMeasure& measure, int voice, int beat)
{
    QStringList symbols;
    if (voice == 0 && measure.fermatas.contains(beat))
        symbols << solfaPdfSymbol(QStringLiteral("fermata"));
    for (const SolfaMark& mark : measure.marks)
        if (mark.beat == beat && isSolfaCellMark(mark) && (mark.voice ? *mark.voice == voice : voice == 0))
            symbols << solfaPdfSymbol(mark.code);
    return symbols.join(u' ');
}

// A brace's outline in a box `height` high whose top-left corner is `origin`; `right` mirrors it.
QPainterPath bracePath(QPointF origin, double height, bool right)
{
    // The points below are written with y running upward, 1 at the top of the box and 0 at the
    // bottom, and `at` flips them into page coordinates. The tip lies at x 0 halfway up and both
    // ends at x braceWidth, so the unmirrored brace opens to the right, towards the measures.
    const double c = braceWidth / 2;
    const auto at = [&](double x, double y) {
        return QPointF(origin.x() + (right ? braceWidth - x : x), origin.y() + height - y * height);
    };
    QPainterPath path(at(braceWidth, 1));
    path.cubicTo(at(c, 1), at(c, 0.95), at(c, 0.88));
    path.lineTo(at(c, 0.6));
    path.cubicTo(at(c, 0.53), at(2.1, 0.5), at(0, 0.5));
    path.cubicTo(at(2.1, 0.5), at(c, 0.47), at(c, 0.4));
    path.lineTo(at(c, 0.12));
    path.cubicTo(at(c, 0.05), at(c, 0), at(braceWidth, 0));
    return path;
}

// Sizes in points worked out once from the typography. `perNeed` is the estimated number of points
// that one unit of beat need receives.
struct Metrics {
    double notesSize = 0;
    double lyricsSize = 0;
    double separator = 0;
    double perNeed = 0;
    double noteRow = 0;
    double lyricRow = 0;
    double chordRow = 0;
};

// A group of beats of one display row: its first beat, the beats it covers and its text.
struct Group {
    int beat = 0;
    int count = 1;
    QString text;
};

// Lays out a single system and is used once: build() moves the collected items out. It holds
// references to the document and the labels, so both must outlive it.
class SystemLayout {
public:
    SystemLayout(const SolfaDoc& doc, int index, const QStringList& labels, const SolfaTypography& typography,
        double typicalNeed, const SolfaSystemFaces& faces)
        : doc_(doc)
        , system_(doc.systems.at(std::size_t(index)))
        , index_(index)
        , labels_(labels)
        , faces_(faces)
        , needs_(solfaBeatNeeds(doc, index))
        , rows_(system_.rows(doc.voiceCount()))
        , markRow_(solfaHasSystemMarks(system_))
        , chordRow_(solfaHasChords(system_))
    {
        m_.notesSize = typography.notesSize;
        m_.lyricsSize = typography.lyricsSize;
        m_.separator = 0.55 * m_.notesSize;
        m_.noteRow = 1.45 * m_.notesSize;
        m_.lyricRow = 1.55 * m_.lyricsSize;
        m_.chordRow = 1.2 * m_.notesSize;
        double total = 0;
        for (const QList<double>& measure : needs_)
            total += std::accumulate(measure.begin(), measure.end(), 0.0);
        // A system with little music is not stretched over the full width: below 0.75 of the
        // typical need, the rest becomes blank filler. With a typical need of 40 and a total of
        // 12, the filler is 18 and the music takes about 12/30 of the room.
        filler_ = std::max(0.0, 0.75 * typicalNeed - total);
        width_ = a4WidthPt - doc.margins.left - doc.margins.right;
        const double fixed = labelColumnWidth + (doc.brace ? 2 * braceWidth : 0);
        // The 6 points per measure are rowPadding on both sides of its rows.
        const double room = width_ - fixed - 6.0 * double(system_.measures.size());
        m_.perNeed = total + filler_ > 0 ? room / (total + filler_) : 0;
        // measure() steps down through the same three heights, mark row, band and chord row,
        // before the note rows begin. A height changed here must change there as well, or chords
        // and marks will no longer sit right above the rows.
        topGap_ = bandHeight + (markRow_ ? markRowHeight : 0) + (chordRow_ ? m_.chordRow : 0);
        for (const SolfaRow& row : rows_) {
            rowTops_.push_back(topGap_ + rowsHeight_);
            rowsHeight_ += row.verse ? m_.lyricRow : m_.noteRow;
        }
    }

    SolfaSystemBlock build()
    {
        labelColumn();
        double x = labelColumnWidth;
        const double flexible = width_ - labelColumnWidth - (doc_.brace ? 2 * braceWidth : 0);
        if (doc_.brace) {
            brace(x, false);
            x += braceWidth;
        }
        std::vector<double> weights;
        // One weight per measure in order, with the filler last, so that placed[m] belongs to
        // measure m and the blank space falls at the right-hand end.
        for (const QList<double>& measure : needs_)
            weights.push_back(flexOf(std::accumulate(measure.begin(), measure.end(), 0.0)));
        if (filler_ > 0)
            weights.push_back(flexOf(filler_));
        const auto placed = shares(x, flexible, weights);
        for (std::size_t m = 0; m < system_.measures.size() && m < std::size_t(needs_.size()); ++m)
            measure(int(m), placed[m].first, placed[m].second);
        // The closing brace stands where the last measure ends, which is short of the right margin
        // when there is filler. With no measures `last` wraps round, but it is then not used as an
        // index.
        if (doc_.brace) {
            const std::size_t last = needs_.size() - 1;
            brace(needs_.empty() ? x : placed[last].first + placed[last].second, true);
        }
        SolfaSystemBlock block;
        block.width = width_;
        // The extra 1.2 x notesSize is space below the last row; solfaSystemScale counts the same
        // amount.
        block.height = topGap_ + rowsHeight_ + 1.2 * m_.notesSize;
        block.items = std::move(items_);
        return block;
    }

private:
    // Empty strings add no item, so callers can pass a band text, a label or marks without testing
    // them first.
    void text(QRectF box, QString text, int face, double size, QColor colour, Qt::Alignment align,
        std::optional<QRectF> clip = std::nullopt)
    {
        if (!text.isEmpty())
            items_.texts.push_back({box, std::move(text), face, size, colour, align, clip});
    }

    void rule(double x, double y, double w, double h) { items_.rules.push_back({QRectF(x, y, w, h), Qt::black}); }

    void labelColumn()
    {
        for (std::size_t r = 0; r < std::size_t(rows_.size()); ++r) {
            const SolfaRow& row = rows_[qsizetype(r)];
            const QRectF box(0, rowTops_[r], labelColumnWidth, row.verse ? m_.lyricRow : m_.noteRow);
            if (row.verse)
                text(box, system_.verseLabel(row.voice, *row.verse), faces_.regular, 7.5, solfaMidGrey,
                    Qt::AlignRight | Qt::AlignVCenter);
            else
                text(box, doc_.voiceName(row.voice) + u':', faces_.regular, 8, solfaMidGrey,
                    Qt::AlignRight | Qt::AlignVCenter);
        }
    }

    void brace(double x, bool right)
    {
        items_.curves.push_back({bracePath(QPointF(x, topGap_), rowsHeight_, right), barWidth, Qt::black});
    }

    // The cells of one beat each across a padded row of measure `m`.
    std::vector<std::pair<double, double>> beatCells(int m, double left, double width) const
    {
        std::vector<double> weights;
        for (double need : needs_[std::size_t(m)])
            weights.push_back(flexOf(need));
        return shares(left + rowPadding, width - 2 * rowPadding, weights);
    }

    void measure(int m, double x, double width)
    {
        const SolfaMeasure& measure = system_.measures[std::size_t(m)];
        const int beats = int(needs_[std::size_t(m)].size());
        double y = 0;
        // The mark row is reserved for the whole system: a measure without marks still moves down
        // by its height, which keeps the bands level.
        if (markRow_) {
            const auto cells = beatCells(m, x, width);
            for (int b = 0; b < beats; ++b) {
                QStringList words;
                bool tempo = false;
                for (const SolfaMark& mark : measure.marks) {
                    if (mark.beat != b || !isSolfaSystemMark(mark))
                        continue;
                    words << mark.label();
                    const SolfaMarkDef* def = solfaMarkDef(mark.code);
                    // One tempo mark is enough to set all the words of this beat in upright bold
                    // instead of bold italic. A code without a definition counts as no tempo.
                    tempo = tempo || (def && def->kind == SolfaMarkKind::tempo);
                }
                text(QRectF(cells[std::size_t(b)].first, y, cells[std::size_t(b)].second, markRowHeight),
                    words.join(QStringLiteral("  ")), tempo ? faces_.bold : faces_.boldItalic, 8, Qt::black,
                    Qt::AlignLeft | Qt::AlignVCenter);
            }
            y += markRowHeight;
        }
        const QRectF band(x, y, width, bandHeight);
        // value() gives an empty string when there is no label for this measure, and then nothing
        // is drawn.
        text(band, labels_.value(m), faces_.regular, 7, solfaMidGrey, Qt::AlignCenter, band);
        // The volta bracket is a line along the top of the band and a short stroke down its left
        // edge, with the number just inside.
        if (measure.volta) {
            rule(x, y, width, underlineWidth);
            rule(x, y, underlineWidth, 10);
            text(QRectF(x + 2, y, width - 2, 10), QString::number(*measure.volta) + u'.', faces_.bold, 7, Qt::black,
                Qt::AlignLeft | Qt::AlignVCenter, band);
        }
        text(QRectF(x, y, width - 2, bandHeight), bandText(measure, doc_.transpose), faces_.bold, 7.5, Qt::black,
            Qt::AlignRight | Qt::AlignTop, band);
        y += bandHeight;
        if (chordRow_) {
            const auto cells = beatCells(m, x, width);
            for (const auto& [beat, chord] : measure.chords) {
                // Chords carry their own beat number, so one outside the measure is skipped before
                // it can index the cells.
                if (beat < 0 || beat >= beats)
                    continue;
                // Matches the start of the note text in row(): after the padding, and from the
                // second beat on also after the separator.
                const double indent = cellPadding + (beat == 0 ? 0 : m_.separator);
                text(QRectF(cells[std::size_t(beat)].first + indent, y, cells[std::size_t(beat)].second - indent,
                         m_.chordRow),
                    chord, faces_.bold, 0.8 * m_.notesSize, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
            }
        }
        rowsBlock(m, x, width);
    }

    // Draws the bar lines and then the rows between them. Each measure draws its own left line, so
    // a plain right line is needed only at the end of the system; elsewhere the next measure
    // supplies it.
    void rowsBlock(int m, double x, double width)
    {
        const SolfaMeasure& measure = system_.measures[std::size_t(m)];
        const bool lastOfSystem = std::size_t(m) + 1 == system_.measures.size();
        const bool lastOfScore = lastOfSystem && std::size_t(index_) + 1 == doc_.systems.size();
        // The final measure of the score gets the end bar only if it has no barline of its own; a
        // barline set to an empty string stays plain.
        const QString kind = measure.barline.value_or(lastOfScore ? QStringLiteral("end") : QString());
        const double right = x + width;
        double rowsRight = right - rowPadding;
        rule(x, topGap_, barWidth, rowsHeight_);
        if (kind.isEmpty()) {
            if (lastOfSystem)
                rule(right - barWidth, topGap_, barWidth, rowsHeight_);
        } else {
            const bool end = kind == u"end";
            const double outer = end ? 2.2 : barWidth;
            const double inner = right - outer - (end ? 1.6 : 1.8) - underlineWidth;
            rule(right - outer, topGap_, outer, rowsHeight_);
            rule(inner, topGap_, underlineWidth, rowsHeight_);
            rowsRight = inner - rowPadding;
        }
        const double left = x + rowPadding;
        for (std::size_t r = 0; r < std::size_t(rows_.size()); ++r)
            row(measure, m, rows_[qsizetype(r)], rowTops_[r], left, rowsRight - left);
    }

    // Note rows get one group per beat. In a verse row a beat without a syllable joins the group
    // before it, giving a long syllable more room: "A", "", "men", "" becomes two groups of two
    // beats. Beat 0 opens a group even when blank, so there is one to extend.
    std::vector<Group> groupsOf(const SolfaRow& row, const SolfaMeasure& measure, int m, int beats) const
    {
        std::vector<Group> groups;
        if (!row.verse) {
            for (int b = 0; b < beats; ++b)
                groups.push_back({b, 1, measure.cell(row.voice, b)});
            return groups;
        }
        for (int b = 0; b < beats; ++b) {
            const QString syllable = solfaSyllable(system_, row.voice, *row.verse, m, b);
            if (b == 0 || !syllable.trimmed().isEmpty())
                groups.push_back({b, 1, syllable});
            else
                ++groups.back().count;
        }
        return groups;
    }

    void row(const SolfaMeasure& measure, int m, const SolfaRow& row, double top, double left, double width)
    {
        const QList<double>& needs = needs_[std::size_t(m)];
        const std::vector<Group> groups = groupsOf(row, measure, m, int(needs.size()));
        std::vector<double> groupNeeds;
        std::vector<double> weights;
        for (const Group& group : groups) {
            // A group needs the sum of its beats, so a syllable held over two beats spans about
            // the width those beats have in the note rows.
            double need = 0;
            for (int b = group.beat; b < group.beat + group.count; ++b)
                need += needs.at(b);
            groupNeeds.push_back(need);
            weights.push_back(flexOf(need));
        }
        const bool notes = !row.verse;
        const double height = notes ? m_.noteRow : m_.lyricRow;
        const double w = m_.separator;
        const auto placed = shares(left, width, weights);
        int lyricFace = faces_.lyric;
        if (row.verse && system_.verseStyle(row.voice, *row.verse).bold)
            lyricFace = faces_.boldLyric;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const Group& group = groups[g];
            const int b = group.beat;
            // The first beat has no separator, since the bar line already stands there.
            const bool separated = b != 0;
            const double gx = placed[g].first;
            const double content = gx + (separated ? w : 0);
            const double contentWidth = placed[g].second - (separated ? w : 0);
            if (notes) {
                bool overSeparator = false;
                bool overContent = false;
                for (const SolfaSlur& slur : measure.slurs) {
                    if (slur.voice != row.voice)
                        continue;
                    // For a slur from beat 1 to 3 the underline covers the contents of 1, 2 and 3
                    // but only the separators before 2 and 3. It thus runs unbroken without
                    // reaching left of the first note.
                    overSeparator = overSeparator || (slur.fromBeat < b && b <= slur.toBeat);
                    overContent = overContent || (slur.fromBeat <= b && b <= slur.toBeat);
                }
                if (separated) {
                    // At the half-measure beat a short upright line, centred in the separator's
                    // width and 0.55 of the row high, replaces the colon.
                    if (measure.half == b)
                        rule(gx + w / 2 - 0.35, top + height * (1 - 0.55) / 2, 0.7, 0.55 * height);
                    else
                        text(QRectF(gx, top, w, height), QStringLiteral(":"), faces_.note, m_.notesSize, Qt::black,
                            Qt::AlignCenter);
                    if (overSeparator)
                        rule(gx, top + height - underlineWidth, w, underlineWidth);
                }
                if (overContent)
                    rule(content, top + height - underlineWidth, contentWidth, underlineWidth);
            }
            cellText(QRectF(content + cellPadding, top, contentWidth - cellPadding, height), group.text,
                notes ? faces_.note : lyricFace, notes ? m_.notesSize : m_.lyricsSize, groupNeeds[g], separated);
            if (notes) {
                // The marks' box begins above the row's top: at a notesSize of 10 it starts 4.2
                // points higher and is 8.4 tall, so its lower half overlaps the row.
                const double size = 0.6 * m_.notesSize;
                text(QRectF(content + cellPadding, top - 0.42 * m_.notesSize, contentWidth, size * 1.4),
                    cellMarks(measure, row.voice, b), faces_.boldItalic, size, Qt::black,
                    Qt::AlignLeft | Qt::AlignTop);
            }
        }
    }

    void cellText(QRectF box, const QString& content, int face, double size, double need, bool separated)
    {
        if (content.trimmed().isEmpty())
            return;
        // Room comes from the need and not from the box, so equal needs get equal room in
        // whichever measure they stand. A need of 3 at 10 points each, less a separator of 5.5 and
        // the padding of 2, leaves 22.5.
        const double room = need * m_.perNeed - (separated ? m_.separator : 0) - cellPadding;
        text(box, content, face, solfaCellTextSize(content, size, room), Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    }

    const SolfaDoc& doc_;
    const SolfaSystem& system_;
    int index_;
    const QStringList& labels_;
    SolfaSystemFaces faces_;
    QList<QList<double>> needs_;
    QList<SolfaRow> rows_;
    bool markRow_;
    bool chordRow_;
    Metrics m_;
    // Measured in units of beat need, not in points, unlike the three fields after it.
    double filler_ = 0;
    double width_ = 0;
    double topGap_ = 0;
    double rowsHeight_ = 0;
    std::vector<double> rowTops_;
    SolfaItems items_;
};

} // namespace

void SolfaItems::append(const SolfaItems& other, QPointF offset)
{
    for (SolfaTextItem item : other.texts) {
        item.box.translate(offset);
        // The clip is in the same coordinates as the box and has to move with it, or the text
        // would be cut in the wrong place.
        if (item.clip)
            item.clip->translate(offset);
        texts.push_back(std::move(item));
    }
    for (SolfaRuleItem item : other.rules) {
        item.rect.translate(offset);
        rules.push_back(item);
    }
    for (SolfaCurveItem item : other.curves) {
        item.path.translate(offset);
        curves.push_back(std::move(item));
    }
}

double solfaSystemScale(const SolfaDoc& doc, int index)
{
    if (index < 0 || std::size_t(index) >= doc.systems.size())
        return 1;
    const SolfaSystem& system = doc.systems[std::size_t(index)];
    const double s0 = doc.typography.notesSize;
    const double l0 = doc.typography.lyricsSize;
    // Only the parts that follow the type sizes are summed here. The band and the mark row keep
    // their height at any scale, so they are taken off the available space instead.
    double needed = 1.2 * s0 + (solfaHasChords(system) ? 1.2 * s0 : 0);
    for (const SolfaRow& row : system.rows(doc.voiceCount()))
        needed += row.verse ? 1.55 * l0 : 1.45 * s0;
    const double available = a4HeightPt - doc.margins.top - doc.margins.bottom - 14 -
        (bandHeight + (solfaHasSystemMarks(system) ? markRowHeight : 0) + 2);
    // Rows needing 1000 points where 700 are available give 0.7. The floor of 0.2 also covers
    // margins so large that the available height is zero or negative.
    if (needed > available)
        return std::max(0.2, available / needed);
    return 1;
}

SolfaSystemBlock layoutSolfaSystem(const SolfaDoc& doc, int index, const QStringList& labels,
    const SolfaTypography& typography, double typicalNeed, const SolfaSystemFaces& faces)
{
    if (index < 0 || std::size_t(index) >= doc.systems.size())
        return {};
    // The layout object lives until the end of this statement, well within the life of the
    // references it holds.
    return SystemLayout(doc, index, labels, typography, typicalNeed, faces).build();
}

double solfaCellTextSize(const QString& text, double size, double room)
{
    const double estimated = solfaTextWidth(text, size);
    // With an estimate of 26 at size 10, a room of 23.4 gives size 9, while a room of 13 would
    // give 5 and is held at 8. At that floor the text may run past its room. A room of zero or
    // less leaves the size unchanged.
    if (estimated > room && room > 0)
        return std::max(0.8 * size, size * room / estimated);
    return size;
}

QString solfaPdfSymbol(const QString& code)
{
    static const std::pair<const char16_t*, const char16_t*> signs[] = {{u"fermata", u"\u2322"}, {u"staccato", u"."},
        {u"staccatissimo", u"'"}, {u"tenuto", u"\u2013"}, {u"portato", u"\u2013."}, {u"marcato", u"^"},
        {u"accent", u">"}};
    // The table is searched first and so takes precedence over a definition's short form; a code
    // found in neither is returned as it is.
    for (const auto& [name, sign] : signs)
        if (code == QStringView(name))
            return QString::fromUtf16(sign);
    if (const SolfaMarkDef* def = solfaMarkDef(code))
        return def->shortForm;
    return code;
}

} // namespace sorel
