/*
 * Describes the ribbon as plain data: a flat list of rows, each carrying its tab, group, column,
 * line, look and action. ribbonRows runs one function per tab, which reads the controller's state
 * and document and adds rows through a Builder. A row acts through run, a closure given the
 * controller, or through page, an action left to whoever shows the ribbon. Many closures capture
 * values read while building, such as the cursor, zoom or tempo, so rows must be built again after
 * those change. The other functions supply tab names, labels, unit conversions and the choices for
 * fonts and header styles.
 */
#include "core/controllers/scores/score_ribbon.h"

#include "core/controllers/scores/score_editor_controller.h"
#include "core/json/json.h"
#include "core/models/scores/score_choices.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_cell.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

// Like the other label functions here, this returns the French source text, which the caller
// passes through tr. The switch has no default, so a compiler can warn when a new enumerator lacks
// a case; a value without a case gets an empty label.
QString viewModeLabel(ScoreViewMode mode)
{
    switch (mode) {
    case ScoreViewMode::horizontal:
        return QStringLiteral("Défilement horizontal continu");
    case ScoreViewMode::vertical:
        return QStringLiteral("Défilement vertical continu");
    case ScoreViewMode::page:
        return QStringLiteral("Vue page");
    }
    return {};
}

QString scopeLabel(SolfaPlayScope scope)
{
    switch (scope) {
    case SolfaPlayScope::all:
        return QStringLiteral("Partition entière");
    case SolfaPlayScope::fromSystem:
        return QStringLiteral("À partir du système choisi");
    case SolfaPlayScope::system:
        return QStringLiteral("Système choisi seul");
    }
    return {};
}

QString timbreLabel(SolfaTimbre timbre)
{
    switch (timbre) {
    case SolfaTimbre::orgue:
        return QStringLiteral("Orgue");
    case SolfaTimbre::flute:
        return QStringLiteral("Flûte");
    case SolfaTimbre::voix:
        return QStringLiteral("Voix (aah)");
    case SolfaTimbre::piano:
        return QStringLiteral("Piano");
    }
    return {};
}

// Turns an enumerator into the name the JSON layer uses for it, so row ids and dropdown values
// share that spelling. The size is passed explicitly because a string_view need not end with a
// null character.
template <typename E>
QString nameText(E value)
{
    const std::string_view name = json::nameOf(value);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The reverse of nameText, for values that come back from a control. Text that names no enumerator
// gives an empty optional, so callers test the result before they pass it on.
template <typename E>
std::optional<E> fromNameText(const QVariant& value)
{
    return json::enumFromName<E>(value.toString().toStdString());
}

// One choice of a dropdown: value is what the row's run receives and compares with row.value, text
// is what the user reads. ribbonFontSizes returns its sizes in the same shape.
QVariantMap entry(const QVariant& value, const QString& text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// The rows of one tab, group after group; a group's columns and lines are set by the caller.
class Builder {
public:
    // The Builder keeps a reference to the caller's vector, so that vector must outlive it.
    // Position and group live in the Builder, which is why each tab gets a new one.
    Builder(std::vector<RibbonRow>& rows, RibbonTab tab, const QString& language)
        : rows_(rows)
        , tab_(tab)
        , language_(language)
    {
    }
    const QString& language() const { return language_; }
    QString tr(const QString& french, const TrArgs& args = {}) const { return translate(french, language_, args); }

    void group(const QString& french, const QString& key = {})
    {
        group_ = key.isEmpty() ? tr(french) : translateAs(french, key, language_);
        column_ = 0;
        line_ = 0;
        first_ = true;
    }
    // The next controls stand in a new column (one under the other).
    void column()
    {
        // Moves on only when the current column already holds a control. Calling column() twice,
        // or right after alone(), therefore leaves no empty column.
        if (!first_)
            ++column_;
        line_ = 0;
        first_ = true;
    }
    // The next control stands under the previous ones of its column.
    RibbonRow& add(const QString& id, RibbonControl control, const QString& icon = {})
    {
        if (!first_)
            ++line_;
        first_ = false;
        // The returned reference points into the vector and is lost if a later add makes the
        // vector grow. Finish filling one row before adding the next.
        RibbonRow& row = rows_.emplace_back();
        row.id = id;
        row.tab = tab_;
        row.group = group_;
        row.column = column_;
        row.line = line_;
        row.control = control;
        row.icon = icon;
        return row;
    }
    // The next control stands beside the previous one, on its line.
    RibbonRow& beside(const QString& id, RibbonControl control, const QString& icon = {})
    {
        RibbonRow& row = add(id, control, icon);
        if (row.line > 0)
            row.line = --line_;
        return row;
    }
    // A control in a column of its own.
    RibbonRow& alone(const QString& id, RibbonControl control, const QString& icon = {})
    {
        // The call before add leaves a column that is already in use, and the call after it makes
        // sure the next control doesn't land under this one.
        column();
        RibbonRow& row = add(id, control, icon);
        column();
        return row;
    }

private:
    std::vector<RibbonRow>& rows_;
    RibbonTab tab_;
    QString language_;
    QString group_;
    int column_ = 0;
    int line_ = 0;
    bool first_ = true;
};

using Run = std::function<void(ScoreEditorController&, const QVariant&)>;

// A tap that runs `operation` on the controller.
template <typename F>
Run tap(F operation)
{
    // The value sent by the control is dropped, as a tap carries none. The operation is copied
    // into the closure, so whatever it needs must be captured by value: the builder's locals are
    // gone when the tap comes.
    return [operation](ScoreEditorController& controller, const QVariant&) { operation(controller); };
}

// A number row's bounds: its minus button moves only while above `minimum`, its plus only while below `maximum`.
void steps(RibbonRow& row, int minimum, int maximum)
{
    // row.value must be set before this call, because both flags are worked out from it. With
    // bounds 3 and 40, a value of 40 can only decrease, while a value of 2 can only increase.
    row.minimum = minimum;
    row.maximum = maximum;
    row.canDecrease = row.value.toInt() > minimum;
    row.canIncrease = row.value.toInt() < maximum;
}

// Fermatas are stored per beat for the whole measure, so the answer is the same whichever voice
// the cursor is on.
bool hasFermata(const SolfaMeasure& measure, int beat) { return measure.fermatas.contains(beat); }

// Both ends of a slur count: one from beat 1 to beat 3 covers beats 1, 2 and 3, and only in its
// own voice.
bool inSlur(const SolfaMeasure& measure, int voice, int beat)
{
    return std::any_of(measure.slurs.begin(), measure.slurs.end(), [&](const SolfaSlur& slur) {
        return slur.voice == voice && slur.fromBeat <= beat && beat <= slur.toBeat;
    });
}

// Finds the measure under the cursor, or null when there is no cursor or when its system or
// measure index lies outside the document. The pointer leads into the document itself, so it
// serves only while the rows are being built; closures capture the cursor's indexes instead.
const SolfaMeasure* measureAt(const SolfaDoc& doc, const std::optional<SolfaCursor>& cursor)
{
    if (!cursor || cursor->system < 0 || cursor->system >= int(doc.systems.size()))
        return nullptr;
    const SolfaSystem& system = doc.systems[std::size_t(cursor->system)];
    if (cursor->measure < 0 || cursor->measure >= int(system.measures.size()))
        return nullptr;
    return &system.measures[std::size_t(cursor->measure)];
}

// A font row: the family and size, with bold and italic where the row offers them.
QVariantMap fontValue(const QString& family, double size, std::optional<bool> bold, std::optional<bool> italic)
{
    // An empty optional leaves the key out altogether, which differs from false: false says the
    // style is offered but switched off, a missing key says this row has no such style.
    QVariantMap value{{QStringLiteral("family"), family}, {QStringLiteral("size"), size}};
    if (bold)
        value.insert(QStringLiteral("bold"), *bold);
    if (italic)
        value.insert(QStringLiteral("italic"), *italic);
    return value;
}

// A font row's choice, {field, value}, applied to a copy of the typography.
Run typographyChange(std::function<void(SolfaTypography&, const QString& field, const QVariant& value)> apply)
{
    // The typography is read when the choice is made, not when the row is built. Each font row
    // changes only its own fields, so a choice made meanwhile in another font row is kept. A field
    // name that apply doesn't know leaves the copy as it was, and it is still handed to
    // setTypography.
    return [apply](ScoreEditorController& controller, const QVariant& choice) {
        const QVariantMap map = choice.toMap();
        SolfaTypography next = controller.doc().typography;
        apply(next, map.value(QStringLiteral("field")).toString(), map.value(QStringLiteral("value")));
        controller.setTypography(next);
    };
}

// Apart from saving, these rows only name a page action, so this function needs no controller:
// nothing in the tab depends on the score's state.
void fileGroups(Builder& b)
{
    b.group(QStringLiteral("Partition"));
    {
        RibbonRow& row = b.alone(QStringLiteral("file.save"), RibbonControl::bigTool, QStringLiteral("tray"));
        row.text = b.tr(QStringLiteral("Enregistrer"));
        row.tooltip = b.tr(QStringLiteral("Ctrl+S"));
        row.run = tap([](ScoreEditorController& c) { c.save(); });
    }
    {
        RibbonRow& row = b.alone(QStringLiteral("file.properties"), RibbonControl::bigTool, QStringLiteral("gear"));
        row.text = b.tr(QStringLiteral("Propriétés"));
        row.page = RibbonPageAction::properties;
    }
    b.group(QStringLiteral("Exporter"));
    const struct {
        const char* id;
        const char* icon;
        const char* label;
        const char* tooltip;
        RibbonPageAction page;
    } exports[] = {
        {"file.pdf", "filePdf", "PDF (A4)", "Ctrl+E", RibbonPageAction::exportPdf},
        {"file.print", "presentation", "Imprimer", "Ctrl+P", RibbonPageAction::print},
        {"file.json", "copy", "JSON", "Compatible Notavera", RibbonPageAction::exportJson},
    };
    for (const auto& e : exports) {
        // Ids and icons are plain ASCII, so Latin-1 is enough for them. Labels and tooltips are
        // read as UTF-8, so that accented French text in such a table comes through intact.
        RibbonRow& row = b.alone(QString::fromLatin1(e.id), RibbonControl::bigTool, QString::fromLatin1(e.icon));
        row.text = b.tr(QString::fromUtf8(e.label));
        row.tooltip = b.tr(QString::fromUtf8(e.tooltip));
        row.page = e.page;
    }
    b.group(QStringLiteral("Fermer"));
    RibbonRow& close = b.alone(QStringLiteral("file.close"), RibbonControl::bigTool, QStringLiteral("signOut"));
    close.text = b.tr(QStringLiteral("Fermer"));
    close.page = RibbonPageAction::close;
}

void homeGroups(Builder& b, const ScoreEditorController& controller)
{
    const ScoreEditorState& s = controller.state();
    const SolfaDoc& doc = controller.doc();
    const std::optional<SolfaCursor> cursor = s.cursor;
    // True only for a cursor on notes. On a verse the cursor still has a system and a measure, so
    // measure tools stay available while tools for a single note cell are disabled.
    const bool noteCell = cursor && !cursor->verse;

    b.group(QStringLiteral("Presse-papiers"));
    {
        RibbonRow& row = b.alone(QStringLiteral("home.paste"), RibbonControl::bigTool, QStringLiteral("copy"));
        row.text = b.tr(QStringLiteral("Coller"));
        row.tooltip = b.tr(QStringLiteral("Coller sur la mesure (Ctrl+V)"));
        // Pasting needs both a target measure and a copied one. The cursor is dereferenced only
        // inside the check below, and a disabled row gets no run at all, so a tap that reaches it
        // by another way has nothing to call.
        row.enabled = cursor && s.hasClipboard;
        if (row.enabled)
            row.run = tap([c = *cursor](ScoreEditorController& e) { e.pasteMeasure(c.system, c.measure); });
    }
    b.column();
    // These three tools take the same two indexes, so a pointer to the member function is all that
    // differs. A tool with another signature can't join this table.
    const struct {
        const char* id;
        const char* label;
        void (ScoreEditorController::*operation)(int, int);
    } measureTools[] = {
        {"home.copy", "Copier la mesure", &ScoreEditorController::copyMeasure},
        {"home.duplicate", "Dupliquer", &ScoreEditorController::duplicateMeasure},
        {"home.deleteMeasure", "Supprimer la mesure", &ScoreEditorController::deleteMeasure},
    };
    for (const auto& tool : measureTools) {
        RibbonRow& row = b.add(QString::fromLatin1(tool.id), RibbonControl::smallTool, QStringLiteral("copy"));
        row.text = b.tr(QString::fromUtf8(tool.label));
        row.enabled = cursor.has_value();
        if (cursor)
            row.run = tap([c = *cursor, op = tool.operation](ScoreEditorController& e) { (e.*op)(c.system, c.measure); });
    }

    b.group(QStringLiteral("Historique"));
    {
        RibbonRow& row = b.add(QStringLiteral("home.undo"), RibbonControl::smallTool, QStringLiteral("arrowLeft"));
        // The French label is one short word with several senses, so other languages look up the
        // longer key, which says which sense is meant.
        row.text = translateAs(QStringLiteral("Annuler"), QStringLiteral("Annuler (défaire)"), b.language());
        row.enabled = s.canUndo;
        if (row.enabled)
            row.run = tap([](ScoreEditorController& e) { e.undo(); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("home.redo"), RibbonControl::smallTool, QStringLiteral("arrowRight"));
        row.text = b.tr(QStringLiteral("Rétablir"));
        row.enabled = s.canRedo;
        if (row.enabled)
            row.run = tap([](ScoreEditorController& e) { e.redo(); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("home.clearCell"), RibbonControl::smallTool, QStringLiteral("broom"));
        row.text = b.tr(QStringLiteral("Vider la case"));
        row.enabled = noteCell;
        if (row.enabled)
            row.run = tap([](ScoreEditorController& e) { e.clearCell(); });
    }

    const SolfaTypography& t = doc.typography;
    b.group(QStringLiteral("Police"));
    {
        RibbonRow& row = b.add(QStringLiteral("home.notesFont"), RibbonControl::fontRow);
        row.text = b.tr(QStringLiteral("Notes"));
        row.value = fontValue(t.notesFont, t.notesSize, t.notesBold, std::nullopt);
        // The notes row offers bold but no italic, matching the keys given to fontValue above. A
        // style added there needs its branch here as well, or choosing it would change nothing.
        row.run = typographyChange([](SolfaTypography& next, const QString& field, const QVariant& value) {
            if (field == u"family")
                next.notesFont = value.toString();
            else if (field == u"size")
                next.notesSize = value.toDouble();
            else if (field == u"bold")
                next.notesBold = value.toBool();
        });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("home.lyricsFont"), RibbonControl::fontRow);
        row.text = b.tr(QStringLiteral("Paroles"));
        row.value = fontValue(t.lyricsFont, t.lyricsSize, std::nullopt, t.lyricsItalic);
        row.run = typographyChange([](SolfaTypography& next, const QString& field, const QVariant& value) {
            if (field == u"family")
                next.lyricsFont = value.toString();
            else if (field == u"size")
                next.lyricsSize = value.toDouble();
            else if (field == u"italic")
                next.lyricsItalic = value.toBool();
        });
    }

    b.group(QStringLiteral("Tonalité et mesure"));
    {
        RibbonRow& row = b.add(QStringLiteral("home.key"), RibbonControl::dropdown);
        row.tooltip = b.tr(QStringLiteral("Tonique (Do = …)"));
        row.width = 170;
        row.value = doc.key;
        // The value is the bare key name that setKey expects; the "Do = " prefix belongs to the
        // displayed text only.
        for (const QString& key : solfaKeyNames())
            row.entries.append(entry(key, QStringLiteral("Do = ") + scoreKeyChoiceText(key)));
        row.run = [](ScoreEditorController& e, const QVariant& value) { e.setKey(value.toString()); };
    }
    {
        RibbonRow& row = b.add(QStringLiteral("home.time"), RibbonControl::dropdown);
        row.tooltip = b.tr(QStringLiteral("Mesure"));
        row.width = 170;
        row.value = doc.time;
        QStringList times = scoreTimeChoices();
        // A document may hold a time signature outside the usual choices. It is added at the end
        // so that the dropdown can still show the current value.
        if (!times.contains(doc.time))
            times.append(doc.time);
        for (const QString& time : times)
            row.entries.append(entry(time, b.tr(QStringLiteral("Mesure {m}"), {{QStringLiteral("m"), time}})));
        row.run = [](ScoreEditorController& e, const QVariant& value) { e.setTime(value.toString()); };
    }

    b.group(QStringLiteral("Saisie"));
    {
        RibbonRow& row = b.add(QStringLiteral("home.hear"), RibbonControl::smallTool, QStringLiteral("headphones"));
        row.text = b.tr(QStringLiteral("Écoute à la saisie"));
        row.selected = s.hearWhileEditing;
        // The tap sets the opposite of the state seen while building, rather than flipping the
        // current one. Two taps on the same row without a rebuild would set the same value twice.
        // The metronome row works the same way.
        row.run = tap([on = s.hearWhileEditing](ScoreEditorController& e) { e.setHearWhileEditing(!on); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("home.playDo"), RibbonControl::smallTool, QStringLiteral("musicNotes"));
        row.text = b.tr(QStringLiteral("Donner le Do"));
        row.run = tap([](ScoreEditorController& e) { e.playDo(); });
    }
}

void insertGroups(Builder& b, const ScoreEditorController& controller, const RibbonInputs& inputs)
{
    const ScoreEditorState& s = controller.state();
    const SolfaDoc& doc = controller.doc();
    const std::optional<SolfaCursor> cursor = s.cursor;
    const bool noteCell = cursor && !cursor->verse;
    // Null for a cursor that no longer fits the document. The selected flags below test for this,
    // so such a cursor simply marks nothing as active.
    const SolfaMeasure* measure = measureAt(doc, cursor);

    // The group title gets its own key because the plain French word can also mean something else;
    // the button below does the same with its label.
    b.group(QStringLiteral("Mesures"), QStringLiteral("Mesures (insertion)"));
    {
        RibbonRow& row = b.alone(QStringLiteral("insert.measure"), RibbonControl::bigTool, QStringLiteral("plus"));
        row.text = translateAs(QStringLiteral("Mesure"), QStringLiteral("Mesure (insertion)"), b.language());
        row.tooltip = b.tr(QStringLiteral("Mesure après la case (Ctrl+M)"));
        row.enabled = cursor.has_value();
        if (cursor)
            row.run = tap([c = *cursor](ScoreEditorController& e) { e.addMeasure(c.system, c.measure); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("insert.systemAfter"), RibbonControl::smallTool, QStringLiteral("plus"));
        row.text = b.tr(QStringLiteral("Système après la case"));
        row.enabled = cursor.has_value();
        if (cursor)
            row.run = tap([c = *cursor](ScoreEditorController& e) { e.addSystem(c.system); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("insert.systemEnd"), RibbonControl::smallTool, QStringLiteral("plus"));
        row.text = b.tr(QStringLiteral("Système à la fin"));
        row.run = tap([](ScoreEditorController& e) { e.addSystem(); });
    }

    b.group(QStringLiteral("Notation"));
    {
        RibbonRow& row = b.alone(QStringLiteral("insert.marks"), RibbonControl::bigTool, QStringLiteral("star"));
        row.text = b.tr(QStringLiteral("Indications"));
        row.tooltip = b.tr(QStringLiteral("Tempo, nuances, articulations, ornements… (Ctrl+I)"));
        row.selected = inputs.marksShown;
        row.page = RibbonPageAction::toggleMarks;
    }
    {
        RibbonRow& row = b.add(QStringLiteral("insert.chord"), RibbonControl::smallTool, QStringLiteral("musicNotes"));
        row.text = b.tr(QStringLiteral("Accord (guitare)…"));
        row.enabled = noteCell;
        // The action is set only for a note cell, so outside one this row carries neither run nor
        // page.
        if (noteCell)
            row.page = RibbonPageAction::chord;
    }
    {
        RibbonRow& row = b.add(QStringLiteral("insert.fermata"), RibbonControl::smallTool, QStringLiteral("caretUp"));
        row.text = b.tr(QStringLiteral("Point d'orgue"));
        row.enabled = noteCell;
        row.selected = measure && cursor && hasFermata(*measure, cursor->beat);
        if (noteCell)
            row.run = tap([c = *cursor](ScoreEditorController& e) { e.toggleFermata(c); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("insert.slur"), RibbonControl::smallTool, QStringLiteral("caretDown"));
        row.text = b.tr(QStringLiteral("Liaison (souligner)"));
        row.enabled = noteCell;
        row.selected = measure && cursor && inSlur(*measure, cursor->voice, cursor->beat);
        if (noteCell)
            row.run = tap([c = *cursor](ScoreEditorController& e) { e.toggleSlur(c); });
    }

    b.group(QStringLiteral("Barre de fin"));
    const struct {
        const char* id;
        const char* label;
        // An empty barline stands for the single bar. Comparing optionals makes a measure without
        // a stored barline match that entry, and a measure with a kind not listed here match none
        // of the three.
        std::optional<QString> barline;
    } bars[] = {
        {"insert.barSingle", "Barre simple", std::nullopt},
        {"insert.barDouble", "Double barre", QStringLiteral("double")},
        {"insert.barEnd", "Barre finale", QStringLiteral("end")},
    };
    for (const auto& bar : bars) {
        RibbonRow& row = b.add(QString::fromLatin1(bar.id), RibbonControl::smallTool, QStringLiteral("minus"));
        row.text = b.tr(QString::fromUtf8(bar.label));
        row.enabled = cursor.has_value();
        row.selected = measure && measure->barline == bar.barline;
        if (cursor)
            row.run = tap([c = *cursor, barline = bar.barline](ScoreEditorController& e) {
                e.setBarline(c.system, c.measure, barline);
            });
    }

    b.group(QStringLiteral("Paroles"));
    // Verses are added under the voices of the chosen system, so without a valid system a disabled
    // hint takes their place. This returns early, so a group that doesn't need a cursor must be
    // placed above this one.
    if (!cursor || cursor->system < 0 || cursor->system >= int(doc.systems.size())) {
        RibbonRow& row = b.add(QStringLiteral("insert.verseNone"), RibbonControl::smallTool, QStringLiteral("quotes"));
        row.text = b.tr(QStringLiteral("Choisissez une case"));
        row.enabled = false;
        return;
    }
    const int voices = doc.systems[std::size_t(cursor->system)].voiceCount(doc.voiceCount());
    for (int voice = 0; voice < voices; ++voice) {
        // Starts a new column after every three voices. Seven voices give columns of three, three
        // and one: voices 0 to 2, 3 to 5, then 6. The voice rows of the layout tab are split the
        // same way.
        if (voice > 0 && voice % 3 == 0)
            b.column();
        RibbonRow& row = b.add(QStringLiteral("insert.verse.%1").arg(voice), RibbonControl::smallTool,
                               QStringLiteral("quotes"));
        row.text = b.tr(QStringLiteral("Couplet sous {voix}"), {{QStringLiteral("voix"), doc.voiceName(voice)}});
        // Captures the system and the voice, not the whole cursor, because a verse belongs to a
        // voice of a system and not to one measure.
        row.run = tap([system = cursor->system, voice](ScoreEditorController& e) { e.addVerse(system, voice); });
    }
}

void layoutGroups(Builder& b, const ScoreEditorController& controller)
{
    const SolfaDoc& doc = controller.doc();
    const SolfaTypography& t = doc.typography;

    b.group(QStringLiteral("En-tête"));
    {
        RibbonRow& row = b.add(QStringLiteral("layout.titleFont"), RibbonControl::fontRow);
        row.text = b.tr(QStringLiteral("Titre"));
        row.value = fontValue(t.titleFont, t.titleSize, t.titleBold, t.titleItalic);
        row.run = typographyChange([](SolfaTypography& next, const QString& field, const QVariant& value) {
            if (field == u"family")
                next.titleFont = value.toString();
            else if (field == u"size")
                next.titleSize = value.toDouble();
            else if (field == u"bold")
                next.titleBold = value.toBool();
            else if (field == u"italic")
                next.titleItalic = value.toBool();
        });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("layout.infoFont"), RibbonControl::fontRow);
        row.text = b.tr(QStringLiteral("Citation"));
        row.value = fontValue(t.infoFont, t.infoSize, std::nullopt, t.infoItalic);
        row.run = typographyChange([](SolfaTypography& next, const QString& field, const QVariant& value) {
            if (field == u"family")
                next.infoFont = value.toString();
            else if (field == u"size")
                next.infoSize = value.toDouble();
            else if (field == u"italic")
                next.infoItalic = value.toBool();
        });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("layout.referenceFont"), RibbonControl::fontRow);
        row.text = b.tr(QStringLiteral("Référence"));
        row.value = fontValue(t.referenceFont, t.referenceSize, std::nullopt, std::nullopt);
        row.run = typographyChange([](SolfaTypography& next, const QString& field, const QVariant& value) {
            if (field == u"family")
                next.referenceFont = value.toString();
            else if (field == u"size")
                next.referenceSize = value.toDouble();
        });
    }
    {
        RibbonRow& row = b.alone(QStringLiteral("layout.headerReset"), RibbonControl::bigTool,
                                 QStringLiteral("arrowClockwise"));
        row.text = b.tr(QStringLiteral("En-tête par défaut"));
        row.tooltip = b.tr(QStringLiteral(
            "Book Antiqua 18 ; citation Times New Roman 9 en italique ; référence Brush Script MT 9"));
        // The typography is read at tap time, so the fonts for notes and lyrics, which the
        // defaults don't touch, keep their current values.
        row.run = tap([](ScoreEditorController& e) { e.setTypography(withDefaultHeaderFonts(e.doc().typography)); });
    }

    b.group(QStringLiteral("Modèle d'en-tête"));
    // The list fixes which tiles appear and in what order. Unlike the lists built from enumNames,
    // a new style gets its tile only once it is named here.
    for (const SolfaHeaderStyle style : {SolfaHeaderStyle::classic, SolfaHeaderStyle::signature,
                                         SolfaHeaderStyle::aligned}) {
        RibbonRow& row = b.alone(QStringLiteral("layout.header.") + nameText(style), RibbonControl::headerTile);
        row.text = b.tr(solfaHeaderStyleLabel(style));
        row.tooltip = b.tr(solfaHeaderStyleDescription(style));
        row.value = nameText(style);
        row.selected = doc.headerStyle == style;
        // The style is captured twice because the outer closure runs at tap time and passes an
        // inner one to edit, which applies it to the document.
        row.run = tap([style](ScoreEditorController& e) { e.edit([style](SolfaDoc& d) { d.headerStyle = style; }); });
    }

    b.group(QStringLiteral("Marges (mm)"));
    const struct {
        const char* id;
        const char* label;
        // A pointer to the margin's member lets one loop both read the side from the document and
        // write it back later, without a branch per side.
        double SolfaMargins::*side;
        bool newColumn;
    } margins[] = {
        {"layout.margin.left", "Gauche", &SolfaMargins::left, false},
        {"layout.margin.right", "Droite", &SolfaMargins::right, false},
        {"layout.margin.top", "Haut", &SolfaMargins::top, true},
        {"layout.margin.bottom", "Bas", &SolfaMargins::bottom, false},
    };
    for (const auto& margin : margins) {
        // Puts left and right in the first column, top and bottom in the second.
        if (margin.newColumn)
            b.column();
        RibbonRow& row = b.add(QString::fromLatin1(margin.id), RibbonControl::numberRow);
        row.text = b.tr(QString::fromUtf8(margin.label));
        // The document keeps points, the control shows whole millimetres. A margin of 36 points is
        // 12.7 mm and shows as 13; the stored 36 stays until the user changes the number.
        row.value = marginMillimetres(doc.margins.*margin.side);
        steps(row, 3, 40);
        row.run = [side = margin.side](ScoreEditorController& e, const QVariant& value) {
            const double points = millimetresToPoints(value.toInt());
            e.edit([side, points](SolfaDoc& d) { d.margins.*side = points; });
        };
    }

    b.group(QStringLiteral("Disposition"));
    {
        RibbonRow& row = b.add(QStringLiteral("layout.voices"), RibbonControl::numberRow);
        row.text = b.tr(QStringLiteral("Voix"));
        row.value = doc.voiceCount();
        steps(row, 1, 8);
        row.run = [](ScoreEditorController& e, const QVariant& value) { e.setVoices(value.toInt()); };
    }
    {
        RibbonRow& row = b.add(QStringLiteral("layout.mesPerSys"), RibbonControl::numberRow);
        row.text = b.tr(QStringLiteral("Mesures / système"));
        row.value = doc.mesPerSys;
        steps(row, 1, 12);
        row.run = [](ScoreEditorController& e, const QVariant& value) { e.setMesPerSys(value.toInt()); };
    }
    {
        RibbonRow& row = b.add(QStringLiteral("layout.sharp"), RibbonControl::dropdown);
        row.width = 170;
        row.hint = QStringLiteral("compact");
        row.value = doc.sharpSuffix;
        row.entries = {entry(QStringLiteral("i"), b.tr(QStringLiteral("Dièses : di, fi, si"))),
                       entry(QStringLiteral("e"), b.tr(QStringLiteral("Dièses : de, fe, se")))};
        row.run = [](ScoreEditorController& e, const QVariant& value) { e.setSharpSuffix(value.toString()); };
    }

    b.group(QStringLiteral("Voix : nom et octave"));
    // Shared by all voice rows. The numbers are octave shifts, from two octaves down to one up,
    // and are what setVoiceOctave receives.
    const QVariantList octaves{entry(-2, QStringLiteral("8vb×2")), entry(-1, QStringLiteral("8vb")),
                               entry(0, QStringLiteral("8va 0")), entry(1, QStringLiteral("8va"))};
    for (int voice = 0; voice < doc.voiceCount(); ++voice) {
        if (voice > 0 && voice % 3 == 0)
            b.column();
        RibbonRow& row = b.add(QStringLiteral("layout.voice.%1").arg(voice), RibbonControl::voiceRow);
        row.value = QVariantMap{
            {QStringLiteral("name"), doc.voiceNames[voice]},
            {QStringLiteral("octave"), voice < doc.voiceOctaves.size() ? doc.voiceOctaves[voice] : 0},
        };
        // Voices are numbered from 0 in ids and calls but from 1 on screen, so voice 0 shows as
        // V1.
        row.hint = QStringLiteral("V%1").arg(voice + 1);
        row.entries = octaves;
        // {name} renames the voice, {octave} moves it.
        row.run = [voice](ScoreEditorController& e, const QVariant& value) {
            const QVariantMap change = value.toMap();
            // The two tests are independent, so a change may hold either key or both. Testing that
            // a key is present keeps a rename from also resetting the octave to 0.
            if (change.contains(QStringLiteral("name")))
                e.renameVoice(voice, change.value(QStringLiteral("name")).toString());
            if (change.contains(QStringLiteral("octave")))
                e.setVoiceOctave(voice, change.value(QStringLiteral("octave")).toInt());
        };
    }

    b.group(QStringLiteral("Bas de page"));
    RibbonRow& footer = b.add(QStringLiteral("layout.footer"), RibbonControl::field);
    footer.value = doc.footer;
    footer.hint = b.tr(QStringLiteral("Verset, dédicace, source…"));
    footer.width = 240;
    footer.run = [](ScoreEditorController& e, const QVariant& value) {
        SolfaMetaChange change;
        change.footer = value.toString();
        e.setMeta(change);
    };
}

void playGroups(Builder& b, const ScoreEditorController& controller, const RibbonInputs& inputs)
{
    const ScoreEditorState& s = controller.state();
    const SolfaDoc& doc = controller.doc();

    b.group(QStringLiteral("Lecture"));
    {
        // Its label, icon and enabled state follow the player (`ribbonPlayLabel`).
        RibbonRow& row = b.alone(QStringLiteral("play.play"), RibbonControl::playTool, QStringLiteral("play"));
        row.tooltip = b.tr(QStringLiteral("Espace"));
        row.accent = QStringLiteral("#FF00897B");
        row.run = tap([](ScoreEditorController& e) { e.togglePlay(); });
    }
    {
        RibbonRow& row = b.alone(QStringLiteral("play.stop"), RibbonControl::stopTool, QStringLiteral("stop"));
        row.text = b.tr(QStringLiteral("Arrêter"));
        row.tooltip = b.tr(QStringLiteral("Échap"));
        row.run = tap([](ScoreEditorController& e) { e.stop(); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("play.fromCursor"), RibbonControl::smallTool, QStringLiteral("play"));
        row.text = b.tr(QStringLiteral("Depuis la note choisie"));
        row.enabled = s.cursor.has_value();
        if (s.cursor)
            row.run = tap([c = *s.cursor](ScoreEditorController& e) { e.playFrom(c); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("play.system"), RibbonControl::smallTool, QStringLiteral("play"));
        row.text = b.tr(QStringLiteral("Le système choisi"));
        // Uses the state's current system rather than the cursor, so this row is offered even when
        // no cell is chosen.
        row.run = tap([system = s.currentSystem](ScoreEditorController& e) { e.playSystem(system); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("play.playDo"), RibbonControl::smallTool, QStringLiteral("musicNotes"));
        row.text = b.tr(QStringLiteral("Donner le Do"));
        row.run = tap([](ScoreEditorController& e) { e.playDo(); });
    }

    b.group(QStringLiteral("Tempo"));
    // Only the controls use the clamped tempo; the label shows the document's own. A score at 300
    // reads 300 bpm, with the slider at 240, the plus button disabled and the minus button going
    // to 235.
    const int tempo = std::clamp(doc.tempo, 30, 240);
    {
        RibbonRow& row = b.add(QStringLiteral("play.tempo"), RibbonControl::label);
        row.text = b.tr(QStringLiteral("{n} bpm"), {{QStringLiteral("n"), doc.tempo}});
    }
    {
        RibbonRow& row = b.add(QStringLiteral("play.slower"), RibbonControl::smallButton, QStringLiteral("minus"));
        row.tooltip = b.tr(QStringLiteral("Plus lent"));
        row.enabled = tempo > 30;
        row.run = tap([tempo](ScoreEditorController& e) {
            e.setTempo(tempo - 5);
            e.replay();
        });
    }
    {
        RibbonRow& row = b.beside(QStringLiteral("play.tempoSlider"), RibbonControl::slider);
        row.value = tempo;
        row.minimum = 30;
        row.maximum = 240;
        row.width = 120;
        // The slider may send fractions, which are rounded to whole beats per minute: 92.6 becomes
        // 93. Moving it only sets the tempo, and replay waits for the release, so playback isn't
        // restarted for each value passed on the way. The two step buttons do both at once.
        row.run = [](ScoreEditorController& e, const QVariant& value) { e.setTempo(int(std::lround(value.toDouble()))); };
        row.release = [](ScoreEditorController& e) { e.replay(); };
    }
    {
        RibbonRow& row = b.beside(QStringLiteral("play.faster"), RibbonControl::smallButton, QStringLiteral("plus"));
        row.tooltip = b.tr(QStringLiteral("Plus rapide"));
        row.enabled = tempo < 240;
        row.run = tap([tempo](ScoreEditorController& e) {
            e.setTempo(tempo + 5);
            e.replay();
        });
    }

    b.group(QStringLiteral("Transposer"));
    {
        const int t = doc.transpose;
        const QString sounding = transposedKey(doc.key, t);
        RibbonRow& row = b.add(QStringLiteral("play.key"), RibbonControl::label);
        // The shift is added only when there is one. A plus sign is written by hand because a
        // positive number prints without one, while a negative number brings its own sign: 2 gives
        // (+2) and -3 gives (-3).
        row.text = QStringLiteral("Do = ") + sounding
            + (t == 0 ? QString() : QStringLiteral(" (%1%2)").arg(t > 0 ? QStringLiteral("+") : QString()).arg(t));
        row.tooltip = t == 0 ? b.tr(QStringLiteral("Tonalité d'origine"))
                             : b.tr(QStringLiteral("Écrit en Do = {ecrit}, joué et imprimé en Do = {joue}"),
                                    {{QStringLiteral("ecrit"), doc.key}, {QStringLiteral("joue"), sounding}});
        RibbonRow& down = b.add(QStringLiteral("play.down"), RibbonControl::smallButton, QStringLiteral("minus"));
        down.tooltip = b.tr(QStringLiteral("Un demi-ton plus bas"));
        // Both buttons count from the transposition seen while building, so each further semitone
        // needs rebuilt rows.
        down.run = tap([t](ScoreEditorController& e) { e.setTranspose(t - 1); });
        RibbonRow& up = b.beside(QStringLiteral("play.up"), RibbonControl::smallButton, QStringLiteral("plus"));
        up.tooltip = b.tr(QStringLiteral("Un demi-ton plus haut"));
        up.run = tap([t](ScoreEditorController& e) { e.setTranspose(t + 1); });
    }

    b.group(QStringLiteral("Voix entendues"));
    for (int voice = 0; voice < doc.voiceCount(); ++voice) {
        RibbonRow& row = voice == 0 ? b.add(QStringLiteral("play.voice.0"), RibbonControl::chip)
                                    : b.beside(QStringLiteral("play.voice.%1").arg(voice), RibbonControl::chip);
        const QString name = doc.voiceNames[voice];
        row.text = name;
        row.selected = !s.mutedVoices.contains(voice);
        // The tooltip names what the tap will do, hence the opposite of the present state: a voice
        // that can be heard offers to be cut.
        row.tooltip = b.tr(row.selected ? QStringLiteral("Couper {voix}") : QStringLiteral("Réactiver {voix}"),
                           {{QStringLiteral("voix"), name}});
        row.run = tap([voice](ScoreEditorController& e) { e.toggleMute(voice); });
    }

    b.group(QStringLiteral("Options"));
    {
        RibbonRow& row = b.add(QStringLiteral("play.scope"), RibbonControl::dropdown);
        row.width = 190;
        row.hint = QStringLiteral("compact");
        row.value = nameText(s.scope);
        // Goes through the enum's own name table, so a new scope is listed without a change here.
        // It still needs a case in scopeLabel, or its text has no label to translate.
        for (const auto& [scope, name] : enumNames(SolfaPlayScope{}))
            row.entries.append(entry(nameText(scope), b.tr(scopeLabel(scope))));
        row.run = [](ScoreEditorController& e, const QVariant& value) {
            // Text that names no scope is ignored and the current scope stays. The timbre row
            // treats its value the same way.
            if (const auto scope = fromNameText<SolfaPlayScope>(value))
                e.setScope(*scope);
        };
    }
    {
        RibbonRow& row = b.add(QStringLiteral("play.timbre"), RibbonControl::dropdown);
        row.width = 190;
        row.hint = QStringLiteral("compact");
        row.value = nameText(s.timbre);
        for (const auto& [timbre, name] : enumNames(SolfaTimbre{}))
            row.entries.append(entry(nameText(timbre), b.tr(timbreLabel(timbre))));
        row.run = [](ScoreEditorController& e, const QVariant& value) {
            if (const auto timbre = fromNameText<SolfaTimbre>(value))
                e.setTimbre(*timbre);
        };
    }
    {
        RibbonRow& row = b.add(QStringLiteral("play.metronome"), RibbonControl::smallTool, QStringLiteral("repeat"));
        row.text = b.tr(QStringLiteral("Métronome"));
        row.selected = s.metronome;
        row.run = tap([on = s.metronome](ScoreEditorController& e) { e.setMetronome(!on); });
    }

    // The projection button exists only in projection mode. Since this returns early, groups for
    // all modes must be added before it.
    if (!inputs.projectionMode)
        return;
    b.group(QStringLiteral("Projection"));
    RibbonRow& row = b.alone(QStringLiteral("play.projection"), RibbonControl::bigTool, QStringLiteral("monitorPlay"));
    row.text = b.tr(inputs.projected ? QStringLiteral("En projection") : QStringLiteral("Projeter"));
    row.tooltip = b.tr(inputs.projected ? QStringLiteral("Retirer la partition de l'écran de projection")
                                        : QStringLiteral("Afficher la partition seule sur l'écran de projection"));
    if (inputs.projected)
        row.accent = QStringLiteral("#FFE5484D");
    row.page = RibbonPageAction::toggleProjection;
}

void viewGroups(Builder& b, const ScoreEditorController& controller, const RibbonInputs& inputs)
{
    const ScoreEditorState& s = controller.state();

    b.group(QStringLiteral("Vue"));
    for (const auto& [mode, name] : enumNames(ScoreViewMode{})) {
        RibbonRow& row = b.alone(QStringLiteral("view.mode.") + nameText(mode), RibbonControl::bigTool,
                                 mode == ScoreViewMode::page ? QStringLiteral("filePdf") : QStringLiteral("resize"));
        row.text = b.tr(viewModeLabel(mode));
        row.tooltip = row.text;
        // The action is the same for all the modes, so the value tells the page which one to set.
        row.value = nameText(mode);
        row.selected = s.viewMode == mode;
        row.page = RibbonPageAction::setViewMode;
    }

    b.group(QStringLiteral("Zoom"));
    {
        RibbonRow& row = b.add(QStringLiteral("view.zoomOut"), RibbonControl::smallButton, QStringLiteral("minus"));
        row.tooltip = b.tr(QStringLiteral("Zoom arrière (Ctrl+-)"));
        // Each zoom button moves by a tenth from the zoom captured here, and the result goes to
        // setZoom as it is: from 1.0 the buttons ask for 0.9 or 1.1.
        row.run = tap([zoom = s.zoom](ScoreEditorController& e) { e.setZoom(zoom - 0.1); });
    }
    {
        RibbonRow& row = b.beside(QStringLiteral("view.zoom"), RibbonControl::label);
        // Rounds instead of cutting off, since a product such as 0.29 * 100 falls just under 29 in
        // floating point and would otherwise show as 28.
        row.text = b.tr(QStringLiteral("{p} %"), {{QStringLiteral("p"), int(std::lround(s.zoom * 100))}});
    }
    {
        RibbonRow& row = b.beside(QStringLiteral("view.zoomIn"), RibbonControl::smallButton, QStringLiteral("plus"));
        row.tooltip = b.tr(QStringLiteral("Zoom avant (Ctrl++)"));
        row.run = tap([zoom = s.zoom](ScoreEditorController& e) { e.setZoom(zoom + 0.1); });
    }
    {
        RibbonRow& row = b.add(QStringLiteral("view.zoomReset"), RibbonControl::smallTool, QStringLiteral("search"));
        row.text = b.tr(QStringLiteral("Taille réelle (100 %)"));
        row.run = tap([](ScoreEditorController& e) { e.setZoom(1.0); });
    }

    b.group(QStringLiteral("Afficher"));
    {
        RibbonRow& row = b.add(QStringLiteral("view.marksPanel"), RibbonControl::smallTool, QStringLiteral("star"));
        row.text = b.tr(QStringLiteral("Panneau des indications"));
        row.selected = inputs.marksShown;
        row.page = RibbonPageAction::toggleMarks;
    }
    {
        RibbonRow& row = b.add(QStringLiteral("view.playingFrame"), RibbonControl::smallTool, QStringLiteral("pushPin"));
        row.text = b.tr(QStringLiteral("Repère de lecture"));
        row.selected = s.playingFrame;
        // Holds the state wanted after the tap, not the present one, so the page can apply the
        // value directly. The present state is in selected.
        row.value = !s.playingFrame;
        row.page = RibbonPageAction::setPlayingFrame;
    }
}

void helpGroups(Builder& b)
{
    b.group(QStringLiteral("Aide"));
    RibbonRow& row = b.alone(QStringLiteral("help.shortcuts"), RibbonControl::bigTool, QStringLiteral("bookOpen"));
    row.text = b.tr(QStringLiteral("Raccourcis clavier"));
    row.page = RibbonPageAction::shortcuts;
}

} // namespace

// Gives the tab's stable name, not meant for display. ribbonTabNamed reads it back and returns an
// empty optional for an unknown name, so a saved or typed name must be checked.
QString ribbonTabName(RibbonTab tab) { return nameText(tab); }

std::optional<RibbonTab> ribbonTabNamed(const QString& name) { return fromNameText<RibbonTab>(name); }

// Returns French text that has not been translated; unlike the row texts, it still has to go
// through translate before display.
QString ribbonTabLabel(RibbonTab tab)
{
    switch (tab) {
    case RibbonTab::file:
        return QStringLiteral("Fichier");
    case RibbonTab::home:
        return QStringLiteral("Accueil");
    case RibbonTab::insert:
        return QStringLiteral("Insertion");
    case RibbonTab::layout:
        return QStringLiteral("Mise en page");
    case RibbonTab::play:
        return QStringLiteral("Lecture");
    case RibbonTab::view:
        return QStringLiteral("Affichage");
    case RibbonTab::help:
        return QStringLiteral("Aide");
    }
    return {};
}

// Tabs follow the order of the enum's name table, which makes that table the display order. In
// play-only use the list holds a single tab.
QList<RibbonTab> ribbonTabs(bool playOnly)
{
    if (playOnly)
        return {RibbonTab::play};
    QList<RibbonTab> tabs;
    for (const auto& [tab, name] : enumNames(RibbonTab{}))
        tabs.append(tab);
    return tabs;
}

// Overrides the choice without changing it, so the caller can keep the chosen tab and show it
// again once playOnly ends.
RibbonTab ribbonShownTab(RibbonTab chosen, bool playOnly) { return playOnly ? RibbonTab::play : chosen; }

// Compares what can be seen of two rows. Closures can't be compared, so for run only its presence
// counts. Two rows can thus look the same and still act differently: when the cursor moves from
// measure 2 to measure 3, the copy button looks unchanged, but its run holds another measure.
// Equal looks therefore don't make the older row's run current. A field added to RibbonRow that
// affects its look must be added here too.
bool RibbonRow::sameLook(const RibbonRow& o) const
{
    return id == o.id && tab == o.tab && group == o.group && column == o.column && line == o.line
        && control == o.control && icon == o.icon && text == o.text && tooltip == o.tooltip && enabled == o.enabled
        && selected == o.selected && canDecrease == o.canDecrease && canIncrease == o.canIncrease && value == o.value && minimum == o.minimum && maximum == o.maximum
        && entries == o.entries && width == o.width && accent == o.accent && hint == o.hint
        && bool(run) == bool(o.run) && page == o.page;
}

// Builds the rows of every tab on each call, whichever tab is shown, so the caller picks those it
// needs by row.tab. Rows of a tab are contiguous and in the order they were added.
std::vector<RibbonRow> ribbonRows(const ScoreEditorController& controller, const RibbonInputs& inputs)
{
    std::vector<RibbonRow> rows;
    // Room for a usual ribbon without regrowth. It is not a limit: rows per voice can push the
    // count higher, so references to earlier rows still must not be kept.
    rows.reserve(96);
    {
        Builder b(rows, RibbonTab::file, inputs.language);
        fileGroups(b);
    }
    {
        Builder b(rows, RibbonTab::home, inputs.language);
        homeGroups(b, controller);
    }
    {
        Builder b(rows, RibbonTab::insert, inputs.language);
        insertGroups(b, controller, inputs);
    }
    {
        Builder b(rows, RibbonTab::layout, inputs.language);
        layoutGroups(b, controller);
    }
    {
        Builder b(rows, RibbonTab::play, inputs.language);
        playGroups(b, controller, inputs);
    }
    {
        Builder b(rows, RibbonTab::view, inputs.language);
        viewGroups(b, controller, inputs);
    }
    {
        Builder b(rows, RibbonTab::help, inputs.language);
        helpGroups(b);
    }
    return rows;
}

// For a French label whose meaning depends on its place. French shows the short text, while every
// other language looks up the longer key: with "Annuler" and "Annuler (défaire)", French users
// read the first and others the translation of the second. A key therefore needs its own entry in
// the translations.
QString translateAs(const QString& shown, const QString& key, const QString& language, const TrArgs& args)
{
    return language == u"fr" ? translate(shown, language, args) : translate(key, language, args);
}

// A failure wins over unsaved changes, so the message stays visible while the score is still
// dirty. Only the failed result carries a detail, the stored error text; the version is shown only
// when everything is saved.
RibbonSaveIndicator ribbonSaveIndicator(const ScoreEditorState& state, int version, const QString& language)
{
    if (state.saveFailed)
        return {RibbonSaveIndicator::Kind::failed, translate(ScoreEditorController::saveFailedText, language),
                *state.saveFailed};
    if (state.dirty)
        return {RibbonSaveIndicator::Kind::pending, translate(QStringLiteral("Enregistrement…"), language), {}};
    return {RibbonSaveIndicator::Kind::saved,
            translate(QStringLiteral("✓ Enregistré · v{version}"), language, {{QStringLiteral("version"), version}}),
            {}};
}

// Names what the button will do next. Playing gives Pause; paused gives Reprendre, whatever
// playing says; neither gives Lecture.
QString ribbonPlayLabel(bool playing, bool paused, const QString& language)
{
    if (playing && !paused)
        return translate(QStringLiteral("Pause"), language);
    if (paused)
        return translate(QStringLiteral("Reprendre"), language);
    return translate(QStringLiteral("Lecture"), language);
}

// A point is 1/72 inch and an inch is 25.4 mm. The result is rounded to the nearest millimetre, so
// 28.35 points give 10.
int marginMillimetres(double points) { return int(std::lround(points * 25.4 / 72)); }

// The result keeps its fraction: 10 mm become about 28.346 points. That is what lets
// marginMillimetres return the same whole number afterwards.
double millimetresToPoints(int millimetres) { return millimetres * 72 / 25.4; }

// Lists the current family first, then the usual ones, then the installed ones, each name once at
// its first place. With Georgia as current, it leads the list and is skipped among the usual
// names. The current family is listed even if it isn't installed, and so are the usual ones. Names
// are compared exactly, including case.
QStringList ribbonFontFamilies(const QString& current, const QStringList& installed)
{
    static const QStringList usual{
        QStringLiteral("Book Antiqua"), QStringLiteral("Times New Roman"), QStringLiteral("Brush Script MT"),
        QStringLiteral("Garamond"),     QStringLiteral("Georgia"),         QStringLiteral("Cambria"),
        QStringLiteral("Calibri"),      QStringLiteral("Arial"),           QStringLiteral("Segoe UI"),
        QStringLiteral("Literata"),
    };
    QStringList families;
    families.reserve(installed.size() + usual.size() + 1);
    QSet<QString> seen;
    const auto add = [&](const QString& family) {
        // The set answers whether a name was already taken, while the list keeps the order; the
        // set alone would lose it.
        if (!seen.contains(family)) {
            seen.insert(family);
            families.append(family);
        }
    };
    add(current);
    for (const QString& family : usual)
        add(family);
    for (const QString& family : installed)
        add(family);
    return families;
}

QVariantList ribbonFontSizes(double current)
{
    std::vector<double> sizes{5, 6, 7, 8, 9, 10, 10.5, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36};
    // A size outside the usual list is put in its sorted place, so the control can show it: 13
    // goes between 12 and 14. upper_bound relies on the list above being in ascending order, so a
    // new size must be added at its place.
    if (std::find(sizes.begin(), sizes.end(), current) == sizes.end())
        sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), current), current);
    QVariantList entries;
    for (const double size : sizes)
        entries.append(entry(size, QString::number(size, 'g', 15)));
    return entries;
}

// Takes the typography by value and returns the changed copy, so the caller's own stays as it was.
// The fonts for notes and lyrics pass through untouched. The tooltip of the reset button spells
// out these same fonts and sizes, so the two must be changed together.
SolfaTypography withDefaultHeaderFonts(SolfaTypography t)
{
    t.titleFont = QStringLiteral("Book Antiqua");
    t.titleSize = 18;
    t.titleBold = false;
    t.titleItalic = false;
    t.infoFont = QStringLiteral("Times New Roman");
    t.infoSize = 9;
    t.infoItalic = true;
    t.referenceFont = QStringLiteral("Brush Script MT");
    t.referenceSize = 9;
    return t;
}

// A small drawing of each header style as data: three lines from top to bottom, each with lists of
// marks for its left, centre and right. An empty list leaves that place blank. A new style needs a
// case here, or its tile gets an empty drawing.
QVariantList headerStyleMiniature(SolfaHeaderStyle style)
{
    // A mark is described only by its kind and size; the drawing side decides how strong and light
    // look.
    const auto bar = [](const char* kind, double width, double height) {
        return QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                           {QStringLiteral("width"), width},
                           {QStringLiteral("height"), height}};
    };
    const auto line = [](QVariantList left, QVariantList centre, QVariantList right) {
        return QVariantMap{{QStringLiteral("left"), left}, {QStringLiteral("centre"), centre},
                           {QStringLiteral("right"), right}};
    };
    switch (style) {
    case SolfaHeaderStyle::classic:
        return {line({}, {bar("strong", 46, 5)}, {}), line({}, {bar("light", 60, 3)}, {}),
                line({bar("strong", 18, 3)}, {}, {bar("strong", 16, 3)})};
    // The braces give the local variable its own scope; without them the jump to the next case
    // would pass over its initialisation, which C++ doesn't allow.
    case SolfaHeaderStyle::signature: {
        // The only mark that is text and not a bar. It is a fixed sample, not the time signature
        // of the open score.
        QVariantMap time{{QStringLiteral("kind"), QStringLiteral("text")}, {QStringLiteral("text"), QStringLiteral("3/4")},
                         {QStringLiteral("width"), 0}, {QStringLiteral("height"), 7}};
        return {line({}, {time, bar("strong", 40, 5)}, {}), line({}, {bar("light", 38, 3), bar("strong", 14, 3)}, {}),
                line({bar("light", 18, 3)}, {}, {bar("strong", 16, 3)})};
    }
    case SolfaHeaderStyle::aligned:
        return {line({bar("strong", 40, 5)}, {}, {bar("strong", 14, 3)}),
                line({bar("light", 46, 3)}, {}, {bar("strong", 10, 3)}), line({}, {bar("light", 76, 1.5)}, {})};
    }
    return {};
}

} // namespace sorel
