/*
 * Builds one measure's drop-down menu in two stages: a table of rows made of functions, built once
 * and holding no score data, and an evaluation that calls those functions on a snapshot of the
 * measure. Small builders shape single rows, the list functions group them into submenus, and the
 * table joins those. Each request checks the indexes, copies the context out of the document and
 * cursor, then turns the rows recursively into entries. An entry keeps its own copy of that
 * context, so running it needs only the controller.
 */
#include "core/controllers/scores/score_measure_menu.h"

#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/models/scores/score_choices.h"
#include "core/models/solfa/solfa_cell.h"

#include <algorithm>

namespace sorel {
namespace {

using Context = SolfaMeasureMenuContext;
using Row = SolfaMeasureMenuRow;

// The parameters put `run` before the two optional predicates so that plain actions can omit them;
// the row itself stores them in another order.
Row item(std::function<QString(const Context&)> label, std::function<void(ScoreEditorController&, const Context&)> run,
         std::function<bool(const Context&)> markedWhen = {}, std::function<bool(const Context&)> enabledWhen = {})
{
    return {SolfaMenuKind::item, std::move(label), std::move(markedWhen), std::move(enabledWhen), std::move(run),
            false, {}};
}

Row submenu(std::function<QString(const Context&)> label, QList<Row> rows)
{
    return {SolfaMenuKind::submenu, std::move(label), {}, {}, {}, false, std::move(rows)};
}

// The translation is looked up inside the returned function, at each evaluation. Translating here
// instead would freeze the text when the shared table is built.
std::function<QString(const Context&)> fixed(const char* french)
{
    return [text = QString::fromUtf8(french)](const Context&) { return tr(text); };
}

// A row of a submenu that stores one value of the measure through `updateMeasure`.
Row measureField(std::function<QString(const Context&)> label, std::function<bool(const SolfaMeasure&)> markedWhen,
                 std::function<void(SolfaMeasure&)> change)
{
    // The mark is read from the context's copy of the measure, while the change is handed to the
    // controller, which applies it to the measure at those indexes.
    return item(
        std::move(label),
        [change](ScoreEditorController& c, const Context& x) { c.updateMeasure(x.system, x.measure, change); },
        [markedWhen](const Context& x) { return markedWhen(x.value); });
}

// With a signature of 4 and a measure of 3 beats, row 4 reads "4 temps (signature)" and row 3
// carries the mark, because the mark compares the measure's effective count. Each `n` is captured
// by value since the functions outlive the loop.
QList<Row> beatRows()
{
    QList<Row> rows;
    for (int n = 1; n <= 12; ++n)
        rows.append(item(
            [n](const Context& x) {
                return n == x.signature ? tr(QStringLiteral("{n} temps (signature)"), {{QStringLiteral("n"), n}})
                                        : tr(QStringLiteral("{n} temps"), {{QStringLiteral("n"), n}});
            },
            [n](ScoreEditorController& c, const Context& x) { c.setMeasureBeats(x.system, x.measure, n); },
            [n](const Context& x) { return x.beats == n; }));
    return rows;
}

// D.C. and D.S. share the single `jump` field, so they exclude each other: choosing D.S. on a
// measure holding "DC" replaces it, and choosing it again clears the field. Segno and Fine are
// toggled independently of it.
QList<Row> repeatRows()
{
    const auto toggleJump = [](const QString& jump) {
        return [jump](SolfaMeasure& m) {
            if (m.jump == jump)
                m.jump.reset();
            else
                m.jump = jump;
        };
    };
    return {
        measureField(fixed("Segno (𝄋) : début de reprise"), [](const SolfaMeasure& m) { return m.segno.has_value(); },
                     [](SolfaMeasure& m) {
                         // Any stored segno text counts as marked and is removed by the toggle;
                         // only a newly set one is written as "S".
                         if (m.segno)
                             m.segno.reset();
                         else
                             m.segno = QStringLiteral("S");
                     }),
        measureField(fixed("D.C. (retour au début)"), [](const SolfaMeasure& m) { return m.jump == u"DC"; },
                     toggleJump(QStringLiteral("DC"))),
        measureField(fixed("D.S. (retour au segno)"), [](const SolfaMeasure& m) { return m.jump == u"DS"; },
                     toggleJump(QStringLiteral("DS"))),
        measureField(fixed("Fine (fin après le renvoi)"), [](const SolfaMeasure& m) { return m.fine; },
                     [](SolfaMeasure& m) { m.fine = !m.fine; }),
    };
}

// Returns the French source text, still to be translated. The clamp keeps the index inside the
// five labels: 7 gives "4e fois" and -1 gives "Aucune".
const char* voltaLabel(int volta)
{
    static const char* labels[] = {"Aucune", "1re fois", "2e fois", "3e fois", "4e fois"};
    return labels[std::clamp(volta, 0, 4)];
}

// Row 0 stands for no ending: a measure without `volta` reads as 0 and so marks "Aucune".
QList<Row> endingRows()
{
    QList<Row> rows;
    for (int volta = 0; volta <= 4; ++volta)
        rows.append(measureField(
            fixed(voltaLabel(volta)), [volta](const SolfaMeasure& m) { return m.volta.value_or(0) == volta; },
            [volta](SolfaMeasure& m) {
                // Choosing 0 empties the field rather than storing 0, because the submenu's title
                // tests whether a value is present.
                if (volta == 0)
                    m.volta.reset();
                else
                    m.volta = volta;
            }));
    return rows;
}

// The first row clears the key change and is marked when there is none. The others compare the
// stored name with their own, so a stored name outside `solfaKeyNames` leaves the whole submenu
// unmarked.
QList<Row> keyRows()
{
    QList<Row> rows{measureField(fixed("(inchangée)"), [](const SolfaMeasure& m) { return !m.keyChange; },
                                 [](SolfaMeasure& m) { m.keyChange.reset(); })};
    for (const QString& key : solfaKeyNames())
        rows.append(measureField([key](const Context&) { return tr(QStringLiteral("Do =")) + u' ' + scoreKeyChoiceText(key); },
                                 [key](const SolfaMeasure& m) { return m.keyChange == key; },
                                 [key](SolfaMeasure& m) { m.keyChange = key; }));
    return rows;
}

// An absent value is itself a choice here: two empty optionals compare equal, so "Barre simple" is
// marked when the measure has no barline set. These rows go through `setBarline`, not through
// `measureField`.
QList<Row> barlineRows()
{
    const auto barline = [](const char* french, std::optional<QString> value) {
        return item(
            fixed(french),
            [value](ScoreEditorController& c, const Context& x) { c.setBarline(x.system, x.measure, value); },
            [value](const Context& x) { return x.value.barline == value; });
    };
    return {barline("Barre simple", std::nullopt), barline("Double barre", QStringLiteral("double")),
            barline("Barre finale", QStringLiteral("end"))};
}

// Guards the chord and fermata rows. The fermata's operation dereferences `chosen`, so its entry
// must be run only while it is enabled.
bool beatChosen(const Context& x)
{
    return x.chosen.has_value();
}

// The order of the list is the order shown. Beats count from 0 in the cursor and from 1 on screen,
// so a cursor on beat 0 is labelled "temps 1".
QList<Row> buildTable()
{
    Row chord = item(
        [](const Context& x) {
            return x.chosen ? tr(QStringLiteral("Accord sur le temps {n}…"), {{QStringLiteral("n"), x.chosen->beat + 1}})
                            : tr(QStringLiteral("Accord (choisir un temps)"));
        },
        {}, {}, beatChosen);
    // `item` leaves this flag false, so the chord row is built apart and flagged here. It has no
    // `run`: the flag is what tells the view to act.
    chord.opensChordDialog = true;
    return {
        submenu([](const Context& x) { return tr(QStringLiteral("Temps : {n}"), {{QStringLiteral("n"), x.beats}}); },
                beatRows()),
        submenu(fixed("Renvoi"), repeatRows()),
        submenu(
            [](const Context& x) {
                return x.value.volta ? tr(QString::fromUtf8(voltaLabel(*x.value.volta)))
                                     : tr(QStringLiteral("1re / 2e fois"));
            },
            endingRows()),
        submenu(
            [](const Context& x) {
                return x.value.keyChange
                    ? tr(QStringLiteral("Tonalité : Do = {ton}"), {{QStringLiteral("ton"), *x.value.keyChange}})
                    : tr(QStringLiteral("Tonalité"));
            },
            keyRows()),
        item(
            [](const Context& x) {
                return x.chosen
                    ? tr(QStringLiteral("Point d'orgue sur le temps {n}"), {{QStringLiteral("n"), x.chosen->beat + 1}})
                    : tr(QStringLiteral("Point d'orgue (choisir un temps)"));
            },
            [](ScoreEditorController& c, const Context& x) { c.toggleFermata(*x.chosen); }, {}, beatChosen),
        submenu(fixed("Barre de fin"), barlineRows()),
        chord,
        Row{SolfaMenuKind::separator, {}, {}, {}, {}, false, {}},
        item(fixed("Insérer une mesure après"),
             [](ScoreEditorController& c, const Context& x) { c.addMeasure(x.system, x.measure); }),
        item(fixed("Dupliquer la mesure"),
             [](ScoreEditorController& c, const Context& x) { c.duplicateMeasure(x.system, x.measure); }),
        item(fixed("Supprimer la mesure"),
             [](ScoreEditorController& c, const Context& x) { c.deleteMeasure(x.system, x.measure); }),
    };
}

// Calls each row's functions with the context and repeats the work on its nested rows; the
// recursion ends at rows whose list is empty. A row without functions, such as the separator,
// becomes an enabled entry with no label, mark or operation.
QList<SolfaMeasureMenuEntry> evaluate(const QList<Row>& rows, const Context& context)
{
    QList<SolfaMeasureMenuEntry> entries;
    for (const Row& row : rows) {
        SolfaMeasureMenuEntry entry;
        entry.kind = row.kind;
        if (row.label)
            entry.label = row.label(context);
        // Kept apart from `marked` so that the view can tell a choice that is currently off from a
        // row that never carries a mark.
        entry.markable = bool(row.markedWhen);
        entry.marked = row.markedWhen && row.markedWhen(context);
        entry.enabled = !row.enabledWhen || row.enabledWhen(context);
        entry.opensChordDialog = row.opensChordDialog;
        // Both the function and the context are copied, so the entry stays usable after this call
        // returns. It acts on the indexes taken when the menu was built and does not follow a
        // measure that has since moved.
        if (row.run)
            entry.run = [run = row.run, context](ScoreEditorController& c) { run(c, context); };
        entry.entries = evaluate(row.rows, context);
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace

// Both indexes must already be in range, as nothing is checked here; `solfaMeasureMenu` does so
// before calling.
SolfaMeasureMenuContext SolfaMeasureMenuContext::of(const SolfaDoc& doc, std::optional<SolfaCursor> cursor,
                                                    int system, int measure)
{
    SolfaMeasureMenuContext context;
    context.system = system;
    context.measure = measure;
    context.value = doc.systems[std::size_t(system)].measures[std::size_t(measure)];
    context.signature = beatsOfTime(doc.time);
    // Needs `signature` filled first, as it is the fallback for a measure without a count of its
    // own.
    context.beats = context.value.beatCount(context.signature);
    // A cursor on a verse of this measure does not count as a chosen beat, which leaves the chord
    // and fermata entries disabled.
    if (cursor && cursor->system == system && cursor->measure == measure && !cursor->verse)
        context.chosen = cursor;
    return context;
}

// One table serves every measure and controller, since its rows receive both as arguments and keep
// neither.
const QList<SolfaMeasureMenuRow>& solfaMeasureMenuTable()
{
    static const QList<SolfaMeasureMenuRow> table = buildTable();
    return table;
}

QList<SolfaMeasureMenuEntry> solfaMeasureMenu(const ScoreEditorController& controller, int system, int measure)
{
    const SolfaDoc& doc = controller.doc();
    // Indexes that no longer match the document give an empty menu. The system is tested before
    // its measures are read.
    if (system < 0 || system >= int(doc.systems.size()) || measure < 0
        || measure >= int(doc.systems[std::size_t(system)].measures.size()))
        return {};
    return evaluate(solfaMeasureMenuTable(),
                    SolfaMeasureMenuContext::of(doc, controller.state().cursor, system, measure));
}

} // namespace sorel
