/*
 * Reads a document's lines into a sol-fa score through a fixed series of steps, beginning with an
 * attempt to read each line as notes. The other lines are scanned for key and time statements, and
 * gatherSystems groups the whole into systems. The voices of each system are then given matching
 * bar lines, before the time is decided and the measures are built from them. Jumps, half bars,
 * header texts and typography follow once the measures exist, and normalising comes last. Warnings
 * gather in one list along the way, and a document without systems returns early with an empty
 * score.
 */
#include "core/services/solfa/solfa_text_importer.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/services/solfa/solfa_import_steps.h"

#include <algorithm>
#include <cmath>

namespace sorel::solfa_import::detail {

namespace {

// Both ends are excluded, so a bar standing exactly on the first or last ink is not counted.
qsizetype countInside(const QList<double>& positions, double from, double to)
{
    return std::count_if(positions.begin(), positions.end(), [&](double x) { return x > from && x < to; });
}

// Whether the half bars drawn in the document stand inside measures: first from the measure-number rows (they
// count the measures between full bars only, or between every bar), then from the beats between the bars.
bool halvesInsideMeasures(const std::vector<System>& systems, const std::optional<QString>& time)
{
    // Each system with usable numbers votes once: above zero, the half bars stand inside measures;
    // below zero, they part measures.
    int vote = 0;
    for (const System& system : systems) {
        if (!system.numberCentres || system.numberCentres->size() < 2 || system.noteLines.empty())
            continue;
        const SourceLine& first = system.noteLines.front().source;
        const auto ends = inkedEnds(first);
        if (!ends)
            continue;
        const double left = ends->first->x0;
        const double right = ends->second->x1;
        qsizetype full = 0;
        qsizetype halves = 0;
        // The highest count of any voice is used, as some voices may be drawn with fewer bars than
        // others.
        for (const NoteLine& line : system.noteLines) {
            full = std::max(full, countInside(line.source.bars(), left, right));
            halves = std::max(halves, countInside(line.source.halfBars(), left, right));
        }
        if (halves == 0)
            continue;
        const qsizetype numbers = system.numberCentres->size();
        // Bars inside the line make one more measure than their number. With 3 full and 4 half
        // bars, 4 numbers give a = 0 and b = 4, a vote for halves inside; 8 numbers give a = 4 and
        // b = 0, a vote against.
        const qsizetype a = std::abs(numbers - full - 1);
        const qsizetype b = std::abs(numbers - full - halves - 1);
        vote += a < b ? 1 : b < a ? -1 : 0;
    }
    // The beats are consulted only when the numbers give no majority. If they tie as well, the
    // half bars count as full ones.
    if (vote == 0)
        vote = halfBarVotes(systems, time);
    return vote > 0;
}

// Three units either way, the limit included, still count as the same bar.
bool nearAny(const QList<double>& positions, double x)
{
    return std::any_of(positions.begin(), positions.end(), [&](double p) { return std::abs(p - x) <= 3; });
}

// Gives every voice of the system the bar lines the system has, so that all voices are cut at the same places.
void rebuildNoteLines(System& system, bool halvesInside, bool expectHalves)
{
    SystemBars bars = barKinds(system);
    // Half bars that part measures are full bars in all but drawing, so they join the full list,
    // which must be sorted again.
    if (!halvesInside) {
        bars.full += bars.half;
        std::sort(bars.full.begin(), bars.full.end());
        bars.half.clear();
    }
    if (bars.full.isEmpty())
        return;
    // Gathered from all voices before the second loop, which replaces the lines they are read
    // from.
    QList<double> thick;
    QList<double> doubled;
    for (const NoteLine& line : system.noteLines) {
        thick += line.source.thickBars();
        QList<double> own = line.source.bars();
        std::sort(own.begin(), own.end());
        // Two bars of one voice more than 0.8 and less than 8 apart make a double bar, noted at
        // its middle: 100 and 103 give 101.5.
        for (qsizetype i = 1; i < own.size(); ++i)
            if (own[i] - own[i - 1] > 0.8 && own[i] - own[i - 1] < 8)
                doubled.append((own[i] + own[i - 1]) / 2);
    }
    for (NoteLine& line : system.noteLines) {
        const SourceLine& source = line.source;
        // A voice keeps its own position for each bar it draws, full or half, near a full bar of
        // the system, and borrows the system's position for the rest. With system bars at 100 and
        // 200, a voice that draws only 101 ends up with 101 and 200.
        QList<double> own;
        for (const QList<double>* drawn : {&source.bars(), &source.halfBars()})
            for (const double x : *drawn)
                if (nearAny(bars.full, x))
                    own.append(x);
        for (const double x : bars.full)
            if (!nearAny(own, x))
                own.append(x);
        std::sort(own.begin(), own.end());
        // Starts from a copy so that whatever is not reset below carries over from the source
        // line.
        SourceLineGeometry geometry = source.geometry();
        geometry.positional = true;
        geometry.thickBars.clear();
        for (const double x : own)
            if (nearAny(thick, x))
                geometry.thickBars.append(x);
        geometry.bars = own;
        geometry.doubleBars = doubled;
        geometry.halfBars = bars.half;
        // If the line no longer reads as notes with the new bars, its earlier reading stays.
        // `source` refers into `line`, so the new reading must be complete before it is moved over
        // it.
        if (auto reading = asNoteLine(SourceLine(source.glyphs(), source.y(), source.height(), geometry), expectHalves))
            line = std::move(*reading);
    }
}

// Boldness of a line without a font style, against the ink and stroke of the document's body text.
class BoldTest {
public:
    // `readings` must run parallel to `lines`. Only lines that are not notes, have both measures
    // and hold at least 6 characters set the body level.
    BoldTest(const QList<SourceLine>& lines, const std::vector<std::optional<NoteLine>>& readings)
    {
        std::vector<double> inks;
        std::vector<double> strokes;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const SourceLine& line = lines[i];
            if (readings[std::size_t(i)] || !line.ink() || !line.stroke() || line.text().trimmed().size() < 6)
                continue;
            inks.push_back(*line.ink());
            strokes.push_back(*line.stroke());
        }
        if (inks.empty())
            return;
        std::sort(inks.begin(), inks.end());
        std::sort(strokes.begin(), strokes.end());
        // The lower quartile is used so that a fair share of bold lines does not raise the level:
        // of 8 sorted values, the third is taken. Ink and stroke are sorted apart and may come
        // from different lines.
        ink_ = inks[inks.size() / 4];
        stroke_ = strokes[strokes.size() / 4];
    }

    // A known font style settles the matter alone. Otherwise both ink and stroke must reach 1.2
    // times the body level, and a missing measure means not bold.
    bool operator()(const SourceLine& line) const
    {
        if (line.fontStyle())
            return line.fontStyle()->bold;
        if (!ink_ || !line.ink() || !line.stroke())
            return false;
        return *line.ink() >= 1.2 * *ink_ && *line.stroke() >= 1.2 * *stroke_;
    }

    // Compares the lower quartile of the note strokes, so the greater part of the note lines must
    // be heavy, not just a few. The caller uses this as a starting value that typographyOf
    // replaces when the note letters have a style.
    bool boldNotes(const std::vector<System>& systems) const
    {
        std::vector<double> strokes;
        for (const System& system : systems)
            for (const NoteLine& line : system.noteLines)
                if (line.source.stroke())
                    strokes.push_back(*line.source.stroke());
        if (!stroke_ || strokes.empty())
            return false;
        std::sort(strokes.begin(), strokes.end());
        return strokes[strokes.size() / 4] >= 1.2 * *stroke_;
    }

private:
    // Set together or not at all; left empty, they make both tests answer false for lines without
    // a style.
    std::optional<double> ink_;
    std::optional<double> stroke_;
};

// The jumps that repeat dots and jump texts give, and the Fine they name.
void applyRepeats(SolfaDoc& doc, const std::set<QString>& repeatEnds, const QStringList& jumpTexts)
{
    if (!repeatEnds.empty()) {
        // Carried from system to system: a repeat end before any segno becomes DC, and one in or
        // after the segno's measure becomes DS. A jump already set is kept.
        bool segno = false;
        for (SolfaSystem& system : doc.systems) {
            for (SolfaMeasure& measure : system.measures) {
                segno = segno || measure.segno.has_value();
                if (repeatEnds.contains(measure.id) && !measure.jump)
                    measure.jump = segno ? QStringLiteral("DS") : QStringLiteral("DC");
            }
        }
    }
    const bool fine = std::any_of(jumpTexts.begin(), jumpTexts.end(), [](const QString& t) { return fineRe().match(t).hasMatch(); });
    if (fine) {
        // These point into the doc's own measures, so no system or measure may be added or removed
        // while they are in use.
        std::vector<SolfaMeasure*> measures;
        for (SolfaSystem& system : doc.systems)
            for (SolfaMeasure& measure : system.measures)
                measures.push_back(&measure);
        // Stops before the last measure, whose end bar would close the piece rather than mark a
        // Fine. Only the first earlier end bar is marked.
        for (std::size_t i = 0; i + 1 < measures.size(); ++i) {
            if (measures[i]->barline == u"end") {
                measures[i]->fine = true;
                break;
            }
        }
    }
}

SolfaImportResult emptyResult(const QList<SourceLine>& lines, const QList<SourceLine>& header)
{
    SolfaImportResult result;
    result.doc = SolfaDoc::empty(titleOf(header).value_or(QStringLiteral("Partition importée")));
    result.doc->normalized();
    result.notes = {QStringLiteral("Aucune ligne de notes solfa reconnue dans ce document.")};
    result.lines = lines;
    return result;
}

} // namespace

} // namespace sorel::solfa_import::detail

namespace sorel {

SolfaImportResult SolfaTextImporter::parse(const QList<SourceLine>& lines, const std::optional<QString>& keyOverride,
    const std::optional<QString>& timeOverride)
{
    using namespace solfa_import::detail;
    // One entry per line, blank ones included, because gatherSystems and BoldTest look readings up
    // by line index.
    std::vector<std::optional<NoteLine>> readings;
    readings.reserve(std::size_t(lines.size()));
    QStringList statementTexts;
    for (const SourceLine& line : lines) {
        readings.push_back(line.isBlank() ? std::nullopt : asNoteLine(line));
        if (!readings.back())
            statementTexts.append(line.text());
    }
    const Statements statements = scanStatements(statementTexts);
    Gathered gathered = gatherSystems(lines, readings);
    std::vector<System>& systems = gathered.systems;
    if (systems.empty())
        return emptyResult(lines, gathered.header);

    const bool halvesInside = halvesInsideMeasures(systems, statements.time);
    // Asked of all systems before the first is rebuilt, since rebuilding replaces the readings
    // whose half bars are examined here.
    const bool expectHalves = halvesInside && std::any_of(systems.begin(), systems.end(), [](const System& s) {
        return std::any_of(s.noteLines.begin(), s.noteLines.end(), [](const NoteLine& l) { return !l.halfBars.isEmpty(); });
    });
    for (System& system : systems)
        rebuildNoteLines(system, halvesInside, expectHalves);
    // Marks still waiting after the last note line have no later system to join, so they go to the
    // last one.
    systems.back().marks += gathered.pendingMarks;

    std::optional<QString> time = statements.time;
    if (!time)
        time = stackedTime(gathered.digitLines);
    // A chosen time the score could not keep would change on saving: it counts as no choice.
    const std::optional<QString> chosenTime = timeOverride && isSolfaTime(*timeOverride) ? timeOverride : std::nullopt;
    const TimeDecision decision = decideTime(time, statements.timeFromCount, chosenTime, systems);

    QStringList notes = gathered.warnings + decision.warnings;
    qsizetype mostNoteLines = 0;
    for (const System& system : systems)
        mostNoteLines = std::max<qsizetype>(mostNoteLines, qsizetype(system.noteLines.size()));
    // The fullest system sets the number of voices, and the first system that has them all gives
    // the names. With 2, 4 and 4 note lines, there are 4 voices, named from the second system.
    const int voices = int(std::clamp<qsizetype>(mostNoteLines, 1, 12));
    const System* reference = &systems.front();
    for (const System& system : systems)
        if (int(system.noteLines.size()) >= voices) {
            reference = &system;
            break;
        }
    QStringList names;
    for (int v = 0; v < voices; ++v) {
        const auto named = std::size_t(v) < reference->noteLines.size() ? voiceName(reference->noteLines[std::size_t(v)].label)
                                                                          : std::nullopt;
        names.append(named.value_or(defaultSolfaVoiceName(v)));
    }

    const BoldTest isBold(lines, readings);
    auto doc = std::make_shared<SolfaDoc>(decision.time, names);
    doc->key = keyOverride.value_or(statements.key.value_or(QStringLiteral("C")));
    doc->typography.notesBold = isBold.boldNotes(systems);

    std::set<QString> repeatEnds;
    QStringList jumpTexts;
    int braced = 0;
    int widest = 1;
    const std::function<bool(const SourceLine&)> bold = [&isBold](const SourceLine& line) { return isBold(line); };
    for (System& gatheredSystem : systems) {
        if (std::any_of(gatheredSystem.noteLines.begin(), gatheredSystem.noteLines.end(),
                [](const NoteLine& l) { return l.source.braced(); }))
            ++braced;
        // All systems share one repeatEnds set, which applyRepeats needs complete; that is why it
        // runs after this loop.
        BuiltSystem built = buildSystem(gatheredSystem, decision.beats, voices, bold, repeatEnds);
        notes += built.warnings;
        if (const auto folded = foldOverflow(built.system, repeatEnds))
            notes.append(*folded);
        if (!gatheredSystem.jumps.isEmpty()) {
            const QString text = gatheredSystem.jumps.join(u' ');
            jumpTexts.append(text);
            // A written jump goes on the system's last measure. It must be placed before
            // applyRepeats, which leaves measures that already have a jump alone.
            if (!built.system.measures.empty()) {
                if (jumpDcRe().match(text).hasMatch())
                    built.system.measures.back().jump = QStringLiteral("DC");
                else if (jumpDsRe().match(text).hasMatch())
                    built.system.measures.back().jump = QStringLiteral("DS");
            }
        }
        widest = std::max(widest, int(built.system.measures.size()));
        doc->systems.push_back(std::move(built.system));
    }
    applyRepeats(*doc, repeatEnds, jumpTexts);
    if (!jumpTexts.isEmpty())
        notes.append(QStringLiteral("Renvoi trouvé (« %1 ») : vérifiez la mesure du Fine ou du segno.").arg(jumpTexts.front()));

    fillHalfBars(*doc, decision.beats);
    // The brace is kept only when more than half of the systems have it: 2 of 3 is enough, 2 of 4
    // is not.
    doc->brace = int(systems.size()) < 2 * braced;
    applyHeader(*doc, gathered.header, gathered.other);
    doc->typography = typographyOf(*doc, gathered.header, systems, bold);
    // Added only after typographyOf, which searches the header for the information text and could
    // miss it with these counts joined on.
    if (!gathered.countTexts.isEmpty()) {
        QStringList parts;
        if (!doc->info.isEmpty())
            parts.append(doc->info);
        doc->info = (parts + gathered.countTexts).join(QStringLiteral(" · "));
    }
    doc->mesPerSys = std::clamp(widest, 1, 12);
    if (!statements.key && !keyOverride)
        notes.append(QStringLiteral("Tonique (Do = …) non indiquée dans le document : à choisir."));
    if (decision.deducedWarning)
        notes.append(*decision.deducedWarning);
    // The score holds twelve voices: say so rather than let saving drop the rest.
    if (mostNoteLines > 12)
        notes.append(QStringLiteral("Plus de 12 lignes de notes dans un même système : les lignes au-delà de la "
                                    "douzième ont été ignorées."));
    doc->normalized();

    SolfaImportResult result;
    result.doc = std::move(doc);
    result.keyFound = statements.key.has_value();
    result.timeFound = decision.timeFound;
    result.notes = notes;
    result.lines = lines;
    return result;
}

} // namespace sorel
