// The ribbon's rows on the real editor controller: which controls are enabled and selected with no cursor, a note
// cell, a lyric cell, a copied measure and the undo history; what each tap runs (once); the title row's tabs,
// save indicator and the texts shown under another key; margins in millimetres, the tempo's bounds; and the
// controls a notification announces.
#include "tests/app/scores/score_ribbon/ribbon_fixture.h"

#include "core/app/translations.h"
#include "core/controllers/scores/score_ribbon.h"
#include "tests/support/immutable_folder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// The hymn with marks to select on system 0, measure 0: a fermata on beat 0, a slur of voice 1 over beats 0 and 1,
// a double barline.
std::shared_ptr<SolfaDoc> markedHymn()
{
    auto doc = hymn();
    SolfaMeasure& measure = doc->systems[0].measures[0];
    measure.fermatas = {0};
    measure.slurs = {SolfaSlur{1, 0, 1}};
    measure.barline = u"double"_s;
    return doc;
}

// A std::set is sorted, so equal sets give equal strings, and a failed comparison prints the ids
// instead of raw containers.
std::string joined(const std::set<QString>& ids)
{
    return QStringList(ids.begin(), ids.end()).join(u", "_s).toStdString();
}

// Every row id whose enabled state depends on the editing state.
const std::set<QString> cursorRows{
    u"home.paste"_s,     u"home.copy"_s,         u"home.duplicate"_s,     u"home.deleteMeasure"_s,
    u"home.undo"_s,      u"home.redo"_s,         u"home.clearCell"_s,     u"insert.measure"_s,
    u"insert.systemAfter"_s, u"insert.chord"_s,  u"insert.fermata"_s,     u"insert.slur"_s,
    u"insert.barSingle"_s, u"insert.barDouble"_s, u"insert.barEnd"_s,     u"insert.verseNone"_s,
    u"play.fromCursor"_s,
};

TEST(ScoreRibbonRows, EnabledAndSelectedFollowTheCursorTheClipboardAndTheHistory)
{
    // Both sets of a case are complete lists: a control disabled or selected in excess fails just
    // like a missing one. The arguments of select are system, measure, voice, beat and, for a
    // lyric cell, the verse line.
    const struct {
        const char* name;
        std::function<void(RibbonFixture&)> prepare;
        std::set<QString> disabled;
        std::set<QString> selected;
    } cases[] = {
        {"no cursor", [](RibbonFixture&) {}, cursorRows, {}},
        {"note cell on the marks",
         [](RibbonFixture& f) { f.select(0, 0, 1, 0); },
         {u"home.paste"_s, u"home.undo"_s, u"home.redo"_s},
         {u"insert.fermata"_s, u"insert.slur"_s, u"insert.barDouble"_s}},
        {"note cell of another voice and beat",
         [](RibbonFixture& f) { f.select(0, 0, 2, 2); },
         {u"home.paste"_s, u"home.undo"_s, u"home.redo"_s},
         {u"insert.barDouble"_s}},
        {"last beat of the slur's voice in a plain measure",
         [](RibbonFixture& f) { f.select(0, 2, 1, 1); },
         {u"home.paste"_s, u"home.undo"_s, u"home.redo"_s},
         {u"insert.barSingle"_s}},
        {"lyric cell",
         [](RibbonFixture& f) { f.select(0, 0, 0, 1, 0); },
         {u"home.paste"_s, u"home.undo"_s, u"home.redo"_s, u"home.clearCell"_s, u"insert.chord"_s,
          u"insert.fermata"_s, u"insert.slur"_s},
         {u"insert.barDouble"_s}},
        {"lyric cell after a copy",
         [](RibbonFixture& f) {
             // Same cell as the case before; the copy only takes home.paste off the disabled list.
             f.select(0, 0, 0, 1, 0);
             f.editor->copyMeasure(0, 0);
         },
         {u"home.undo"_s, u"home.redo"_s, u"home.clearCell"_s, u"insert.chord"_s, u"insert.fermata"_s,
          u"insert.slur"_s},
         {u"insert.barDouble"_s}},
        {"after a change",
         [](RibbonFixture& f) {
             // Measure 1 has no barline of its own, so the single bar is the selected one. The
             // edit enables undo while redo stays disabled.
             f.select(0, 1, 0, 0);
             f.editor->setText(*f.state().cursor, u"m"_s);
         },
         {u"home.paste"_s, u"home.redo"_s},
         {u"insert.barSingle"_s}},
        {"after its undo",
         [](RibbonFixture& f) {
             f.select(0, 1, 0, 0);
             f.editor->setText(*f.state().cursor, u"m"_s);
             f.editor->undo();
             // The cursor is placed again so that the expected sets, which assume a note cell, do
             // not depend on where the undo leaves it.
             f.select(0, 1, 0, 0);
         },
         {u"home.paste"_s, u"home.undo"_s},
         {u"insert.barSingle"_s}},
    };
    // Selected whatever the cursor: the defaults of a new editor and of the hymn.
    const std::set<QString> always{u"home.hear"_s,         u"layout.header.classic"_s, u"play.voice.0"_s,
                                   u"play.voice.1"_s,      u"play.voice.2"_s,          u"play.voice.3"_s,
                                   u"view.mode.vertical"_s, u"view.playingFrame"_s};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RibbonFixture f(markedHymn());
        c.prepare(f);
        std::set<QString> disabled;
        std::set<QString> selected;
        for (app::RibbonTool* tool : f.ribbon->model().tools()) {
            // Labels are plain text in the ribbon, so a label that is not enabled does not count
            // as a disabled control.
            if (!tool->enabled() && tool->kind() != u"label")
                disabled.insert(tool->id());
            // The defaults are left out here and checked one by one below, which keeps the table
            // down to what the cursor changes.
            if (tool->selected() && !always.contains(tool->id()))
                selected.insert(tool->id());
        }
        EXPECT_EQ(joined(disabled), joined(c.disabled));
        EXPECT_EQ(joined(selected), joined(c.selected));
        for (const QString& id : always)
            EXPECT_TRUE(f.selected(id)) << id.toStdString();
    }
}

TEST(ScoreRibbonRows, TheVerseToolsAreOnePerVoiceOfTheCursorsSystem)
{
    RibbonFixture f;
    // With no cursor a single placeholder row stands where the verse tools would be; once a cell
    // is selected it must be gone, not merely disabled.
    EXPECT_EQ(f.text(u"insert.verseNone"_s), u"Choisissez une case"_s);
    EXPECT_EQ(f.tool(u"insert.verse.0"_s), nullptr);
    // System 2 has three voices of its own in the four-voice hymn.
    f.select(2, 0, 0, 0);
    EXPECT_EQ(f.tool(u"insert.verseNone"_s), nullptr);
    QStringList verses;
    // The loop goes past the hymn's four voices, so a tool too many would show up in the list as
    // well as a missing one.
    for (int voice = 0; voice < 5; ++voice)
        if (app::RibbonTool* tool = f.tool(u"insert.verse.%1"_s.arg(voice)))
            verses << tool->text();
    EXPECT_EQ(verses, (QStringList{u"Couplet sous S"_s, u"Couplet sous A"_s, u"Couplet sous T"_s}));
}

// One tap (or choice, or step) of every row with an action, each on a fresh editor: the operation it names has
// run once, or the page's action was asked once.
TEST(ScoreRibbonRows, EachTapRunsItsOperationOnce)
{
    using Check = std::function<void(RibbonFixture&)>;
    const auto measures = [](RibbonFixture& f, int system) { return int(f.doc().systems[std::size_t(system)].measures.size()); };
    // The whole list of recorded calls is compared, so a second call or a call to another action
    // fails too.
    const auto asked = [](const QString& call) {
        return Check([call](RibbonFixture& f) { EXPECT_EQ(f.actions->calls, QStringList{call}); });
    };
    // A case is driven by its data: a non-zero step calls step, otherwise a valid value calls
    // choose, otherwise the row is tapped. To add a row to the ribbon, add a case here, or the
    // loop at the end of this test fails on its id.
    const struct {
        const char* id;
        QVariant value;
        // Runs before the tap, on the editor with the cursor on system 0, measure 1, voice 0, beat 0.
        std::function<void(RibbonFixture&)> prepare;
        Check check;
        // A number row's step instead of a tap.
        int step = 0;
    } cases[] = {
        {"file.save", {}, [](RibbonFixture& f) { f.editor->setTempo(100); },
         [](RibbonFixture& f) { EXPECT_EQ(f.savedCalls, 1); }},
        {"file.properties", {}, {}, asked(u"properties"_s)},
        {"file.pdf", {}, {}, asked(u"exportPdf"_s)},
        {"file.print", {}, {}, asked(u"print"_s)},
        {"file.json", {}, {}, asked(u"exportJson"_s)},
        {"home.paste", {}, [](RibbonFixture& f) { f.editor->copyMeasure(0, 0); },
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].measures[1].beats, f.doc().systems[0].measures[0].beats); }},
        {"home.copy", {}, {}, [](RibbonFixture& f) { EXPECT_TRUE(f.state().hasClipboard); }},
        {"home.duplicate", {}, {}, [&](RibbonFixture& f) { EXPECT_EQ(measures(f, 0), 5); }},
        {"home.deleteMeasure", {}, {}, [&](RibbonFixture& f) { EXPECT_EQ(measures(f, 0), 3); }},
        {"home.undo", {}, [](RibbonFixture& f) { f.editor->setText(*f.state().cursor, u"m"_s); },
         [](RibbonFixture& f) { EXPECT_EQ(f.editor->redoDepth(), 1); }},
        {"home.redo", {}, [](RibbonFixture& f) { f.editor->setText(*f.state().cursor, u"m"_s); f.editor->undo(); },
         [](RibbonFixture& f) { EXPECT_EQ(f.editor->undoDepth(), 1); }},
        {"home.clearCell", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].measures[1].cell(0, 0), u""_s); }},
        {"home.notesFont", QVariantMap{{u"field"_s, u"size"_s}, {u"value"_s, 14}}, {},
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().typography.notesSize, 14); }},
        {"home.lyricsFont", QVariantMap{{u"field"_s, u"italic"_s}, {u"value"_s, true}}, {},
         [](RibbonFixture& f) { EXPECT_TRUE(f.doc().typography.lyricsItalic); }},
        {"home.key", u"Eb"_s, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().key, u"Eb"_s); }},
        {"home.time", u"3/4"_s, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().time, u"3/4"_s); }},
        {"home.hear", {}, {}, [](RibbonFixture& f) { EXPECT_FALSE(f.state().hearWhileEditing); }},
        {"home.playDo", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.player->tones.size(), 1u); }},
        {"insert.measure", {}, {}, [&](RibbonFixture& f) { EXPECT_EQ(measures(f, 0), 5); }},
        {"insert.systemAfter", {}, [](RibbonFixture& f) { f.prepared = f.doc().systems[1].id; }, [](RibbonFixture& f) {
             // The cursor is on system 0, so the new system takes index 1 and the old system 1,
             // whose id was kept before the tap, moves to index 2. Comparing ids tells this from
             // an insertion at the end, which also gives four systems.
             ASSERT_EQ(f.doc().systems.size(), 4u);
             EXPECT_EQ(f.doc().systems[2].id, f.prepared);
         }},
        {"insert.systemEnd", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems.size(), 4u); }},
        {"insert.marks", {}, {}, [](RibbonFixture& f) {
             EXPECT_EQ(f.actions->calls, QStringList{u"toggleMarks"_s});
             // The page's state is read again: the tool shows the open panel.
             EXPECT_TRUE(f.selected(u"insert.marks"_s));
             // Two tools on different tabs show the same panel, so both must turn on after one
             // tap.
             EXPECT_TRUE(f.selected(u"view.marksPanel"_s));
         }},
        {"insert.fermata", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].measures[1].fermatas, QList<int>{0}); }},
        {"insert.slur", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].measures[1].slurs.size(), 1); }},
        {"insert.barDouble", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].measures[1].barline, u"double"_s); }},
        {"insert.barEnd", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].measures[1].barline, u"end"_s); }},
        {"insert.barSingle", {}, [](RibbonFixture& f) { f.editor->setBarline(0, 1, u"end"_s); },
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].measures[1].barline, std::nullopt); }},
        {"insert.verse.3", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().systems[0].lyrics.at(3).size(), 1); }},
        {"layout.titleFont", QVariantMap{{u"field"_s, u"family"_s}, {u"value"_s, u"Georgia"_s}}, {},
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().typography.titleFont, u"Georgia"_s); }},
        {"layout.infoFont", QVariantMap{{u"field"_s, u"size"_s}, {u"value"_s, 10.5}}, {},
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().typography.infoSize, 10.5); }},
        {"layout.referenceFont", QVariantMap{{u"field"_s, u"family"_s}, {u"value"_s, u"Arial"_s}}, {},
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().typography.referenceFont, u"Arial"_s); }},
        {"layout.headerReset", {},
         [](RibbonFixture& f) {
             // Title, info and notes are all changed in one edit; the reset has to restore the
             // first two and leave the size of the notes at 14.
             SolfaTypography t = f.doc().typography;
             t.titleFont = u"Arial"_s;
             t.titleBold = true;
             t.infoItalic = false;
             t.notesSize = 14;
             f.editor->setTypography(t);
         },
         [](RibbonFixture& f) {
             const SolfaTypography& t = f.doc().typography;
             EXPECT_EQ(t.titleFont, u"Book Antiqua"_s);
             EXPECT_FALSE(t.titleBold);
             EXPECT_TRUE(t.infoItalic);
             EXPECT_EQ(t.notesSize, 14);
         }},
        {"layout.header.aligned", {}, {}, [](RibbonFixture& f) {
             EXPECT_EQ(f.doc().headerStyle, SolfaHeaderStyle::aligned);
             EXPECT_TRUE(f.selected(u"layout.header.aligned"_s));
             EXPECT_FALSE(f.selected(u"layout.header.classic"_s));
         }},
        {"layout.margin.top", {}, {}, [](RibbonFixture& f) {
             // One step down lands on 10 whole millimetres, and the left margin, still at 36
             // points, shows that only the top one moved.
             EXPECT_EQ(marginMillimetres(f.doc().margins.top), 10);
             EXPECT_EQ(f.doc().margins.left, 36);
         }, -1},
        {"layout.voices", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().voiceCount(), 5); }, +1},
        {"layout.mesPerSys", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().mesPerSys, 3); }, -1},
        {"layout.sharp", u"e"_s, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().sharpSuffix, u"e"_s); }},
        {"layout.voice.1", QVariantMap{{u"name"_s, u"Alto"_s}}, {},
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().voiceNames[1], u"Alto"_s); }},
        {"layout.voice.2", QVariantMap{{u"octave"_s, -2}}, {},
         [](RibbonFixture& f) { EXPECT_EQ(f.doc().voiceOctaves[2], -2); }},
        {"layout.footer", u"Psaume 23"_s, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().footer, u"Psaume 23"_s); }},
        {"play.play", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.player->plays.size(), 1u); }},
        {"play.stop", {}, [](RibbonFixture& f) { f.editor->play(); },
         [](RibbonFixture& f) { EXPECT_EQ(f.player->stops, 1); }},
        {"play.fromCursor", {}, {}, [](RibbonFixture& f) {
             // The size is asserted before the element is read, because an index into an empty
             // list would crash the test rather than fail it.
             ASSERT_EQ(f.player->plays.size(), 1u);
             EXPECT_EQ(f.player->plays[0].options.resume, (SolfaPlace{0, 1, 0}));
         }},
        {"play.system", {}, [](RibbonFixture& f) { f.editor->chooseSystem(2); }, [](RibbonFixture& f) {
             // The system comes from chooseSystem in the preparation, not from the cursor, which
             // is still on system 0.
             ASSERT_EQ(f.player->plays.size(), 1u);
             EXPECT_EQ(f.player->plays[0].options.scope, SolfaPlayScope::system);
             EXPECT_EQ(f.player->plays[0].options.system, 2);
         }},
        {"play.playDo", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.player->tones.size(), 1u); }},
        {"play.slower", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().tempo, 85); }},
        {"play.faster", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().tempo, 95); }},
        {"play.tempoSlider", 131.6, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().tempo, 132); }},
        {"play.down", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().transpose, -1); }},
        {"play.up", {}, {}, [](RibbonFixture& f) { EXPECT_EQ(f.doc().transpose, 1); }},
        {"play.voice.2", {}, {}, [](RibbonFixture& f) {
             // The tool is selected while its voice sounds, so muting voice 2 unselects it and its
             // tooltip turns into the offer to bring T back.
             EXPECT_EQ(f.state().mutedVoices, QSet<int>{2});
             EXPECT_FALSE(f.selected(u"play.voice.2"_s));
             EXPECT_EQ(f.tool(u"play.voice.2"_s)->tooltip(), u"Réactiver T"_s);
         }},
        {"play.scope", u"fromSystem"_s, {}, [](RibbonFixture& f) { EXPECT_EQ(f.state().scope, SolfaPlayScope::fromSystem); }},
        {"play.timbre", u"piano"_s, {}, [](RibbonFixture& f) { EXPECT_EQ(f.state().timbre, SolfaTimbre::piano); }},
        {"play.metronome", {}, {}, [](RibbonFixture& f) { EXPECT_TRUE(f.state().metronome); }},
        {"view.mode.page", {}, {}, [](RibbonFixture& f) {
             EXPECT_EQ(f.actions->calls, QStringList{u"setViewMode:%1"_s.arg(int(ScoreViewMode::page))});
             EXPECT_TRUE(f.selected(u"view.mode.page"_s));
         }},
        {"view.zoomOut", {}, {}, [](RibbonFixture& f) { EXPECT_DOUBLE_EQ(f.state().zoom, 0.9); }},
        {"view.zoomIn", {}, {}, [](RibbonFixture& f) { EXPECT_DOUBLE_EQ(f.state().zoom, 1.1); }},
        {"view.zoomReset", {}, [](RibbonFixture& f) { f.editor->setZoom(2); },
         [](RibbonFixture& f) { EXPECT_DOUBLE_EQ(f.state().zoom, 1.0); }},
        {"view.marksPanel", {}, {}, asked(u"toggleMarks"_s)},
        {"view.playingFrame", {}, {}, [](RibbonFixture& f) {
             // The frame is shown by default, so the tap turns it off; the boolean is recorded as
             // the digit 0.
             EXPECT_EQ(f.actions->calls, QStringList{u"setPlayingFrame:0"_s});
             EXPECT_FALSE(f.selected(u"view.playingFrame"_s));
         }},
    };
    // Gathers the ids that were exercised, for the completeness check at the end.
    std::set<QString> covered;
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        SCOPED_TRACE(c.id);
        RibbonFixture f;
        // The cursor is set before the preparation, since several preparations read it through
        // state().cursor.
        f.select(0, 1, 0, 0);
        if (c.prepare)
            c.prepare(f);
        // Whatever the selection and the preparation caused is forgotten, so the checks count the
        // tap alone. The plays are not cleared: a case that counts them must not start playback in
        // its preparation, while play.stop may, as it counts stops.
        f.player->tones.clear();
        f.player->stops = 0;
        f.savedCalls = 0;
        // enabled() is also false when no tool has this id, so a renamed row stops here instead of
        // being tapped in vain.
        ASSERT_TRUE(f.enabled(id));
        if (c.step != 0)
            f.ribbon->step(id, c.step);
        else if (c.value.isValid())
            f.ribbon->choose(id, c.value);
        else
            f.ribbon->tap(id);
        c.check(f);
        covered.insert(id);
    }

    // What only the page does comes as a signal, once.
    RibbonFixture f;
    // Measure, voice and beat are all different, so a mix-up between them in the chord request
    // would show.
    f.select(0, 1, 2, 3);
    QSignalSpy navigate(f.ribbon.get(), &app::ScoreRibbon::navigate);
    QSignalSpy shortcuts(f.ribbon.get(), &app::ScoreRibbon::shortcutsRequested);
    QSignalSpy chord(f.ribbon.get(), &app::ScoreRibbon::chordRequested);
    QSignalSpy projection(f.ribbon.get(), &app::ScoreRibbon::toggleProjectionRequested);
    for (const QString& id : {u"file.close"_s, u"help.shortcuts"_s, u"insert.chord"_s})
        f.ribbon->tap(id);
    // The projection tool exists only in projection mode, hence the null pointer before the mode
    // is set.
    EXPECT_EQ(f.tool(u"play.projection"_s), nullptr);
    f.ribbon->setProjectionMode(true);
    EXPECT_EQ(f.text(u"play.projection"_s), u"Projeter"_s);
    f.ribbon->tap(u"play.projection"_s);
    // The tap only sends the request; the text and the accent change when the ribbon is told that
    // the score is projected.
    f.ribbon->setProjected(true);
    EXPECT_EQ(f.text(u"play.projection"_s), u"En projection"_s);
    EXPECT_EQ(f.tool(u"play.projection"_s)->accent(), u"#FFE5484D"_s);
    ASSERT_EQ(navigate.size(), 1);
    EXPECT_EQ(navigate[0][0].toString(), u"/partitions"_s);
    EXPECT_EQ(shortcuts.size(), 1);
    ASSERT_EQ(chord.size(), 1);
    const QVariantMap cell = chord[0][0].toMap();
    EXPECT_EQ(cell.value(u"measure"_s).toInt(), 1);
    EXPECT_EQ(cell.value(u"voice"_s).toInt(), 2);
    EXPECT_EQ(cell.value(u"beat"_s).toInt(), 3);
    EXPECT_EQ(projection.size(), 1);
    // These four taps leave as signals and must not reach the page's actions as well.
    EXPECT_TRUE(f.actions->calls.isEmpty());
    // The marks panel opened by the page itself shows once the page says its state moved.
    f.actions->marks = true;
    // Writing the field directly tells the ribbon nothing, so the tool keeps the state it read
    // last until pageStateChanged makes it read again.
    EXPECT_FALSE(f.selected(u"insert.marks"_s));
    f.ribbon->pageStateChanged();
    EXPECT_TRUE(f.selected(u"insert.marks"_s));
    for (const QString& id : {u"file.close"_s, u"help.shortcuts"_s, u"insert.chord"_s, u"play.projection"_s})
        covered.insert(id);

    // Every row with an action is in one of the tables above (a verse, voice, chip, mode or tile stands for its kind).
    for (app::RibbonTool* tool : f.ribbon->model().tools()) {
        const QString id = tool->id();
        // The kind is the first two parts of the id: play.voice.2 in the table covers
        // play.voice.0, as both have the kind play.voice and exactly two dots. An id with a single
        // dot, such as insert.fermata, has to be listed itself.
        const QString kindOf = id.section(u'.', 0, 1);
        const bool one = std::any_of(covered.begin(), covered.end(), [&](const QString& c) {
            return c == id || (c.section(u'.', 0, 1) == kindOf && c.count(u'.') == 2 && id.count(u'.') == 2);
        });
        // Rows with neither an operation nor a page action only display something, so they need no
        // case.
        if (tool->row().run || tool->row().page != RibbonPageAction::none) {
            EXPECT_TRUE(one) << id.toStdString();
        }
    }
}

TEST(ScoreRibbonRows, AShownLabelTranslatesUnderItsOwnKey)
{
    RibbonFixture f;
    // In French the tool shows the short word, but its translation is looked up under a longer key
    // that tells this undo from other uses of the word.
    EXPECT_EQ(f.text(u"home.undo"_s), u"Annuler"_s);
    EXPECT_EQ(f.text(u"insert.measure"_s), u"Mesure"_s);
    f.ribbon->setLanguage(u"en"_s);
    EXPECT_EQ(f.text(u"home.undo"_s), translate(u"Annuler (défaire)"_s, u"en"_s));
    // Guards the test itself: if both keys had the same English text, the line above could not
    // tell which one was used.
    EXPECT_NE(f.text(u"home.undo"_s), translate(u"Annuler"_s, u"en"_s));
    EXPECT_EQ(f.text(u"insert.measure"_s), translate(u"Mesure (insertion)"_s, u"en"_s));
    EXPECT_EQ(f.tool(u"insert.measure"_s)->row().group, translate(u"Mesures (insertion)"_s, u"en"_s));
    EXPECT_EQ(f.ribbon->tabs()[0].toMap().value(u"text"_s).toString(), translate(u"Fichier"_s, u"en"_s));
}

TEST(ScoreRibbonRows, MarginsAreWholeMillimetresAndAStepStoresTheNewOneInPoints)
{
    // Millimetres are points × 25.4 / 72, rounded to the nearest: 36 points make 12.7 and show as
    // 13, 32 make 11.29 and show as 11, 22.5 make 7.94 and show as 8.
    const struct {
        double points;
        int millimetres;
    } shown[] = {{36, 13}, {32, 11}, {20, 7}, {8.5, 3}, {113, 40}, {22.5, 8}};
    for (const auto& c : shown)
        EXPECT_EQ(marginMillimetres(c.points), c.millimetres) << c.points;

    // The three margins start at 7 mm, at the upper bound of 40 mm and at the lower bound of 3 mm.
    auto doc = hymn();
    doc->margins.left = 20;
    doc->margins.right = 113;
    doc->margins.top = 8.5;
    RibbonFixture f(doc);
    EXPECT_EQ(f.tool(u"layout.margin.left"_s)->value().toInt(), 7);
    f.ribbon->step(u"layout.margin.left"_s, +1);
    // 8 mm is 22.68 points. The tolerance of 0.25 leaves room for a rounded stored value such as
    // 22.5, which still reads as 8 mm.
    EXPECT_NEAR(f.doc().margins.left, 8 * 72 / 25.4, 0.25);
    EXPECT_EQ(f.tool(u"layout.margin.left"_s)->value().toInt(), 8);
    EXPECT_EQ(f.editor->undoDepth(), 1);

    // At 40 mm only minus moves, at 3 mm only plus; a step beyond a bound changes nothing.
    app::RibbonTool* right = f.tool(u"layout.margin.right"_s);
    EXPECT_TRUE(right->canDecrease());
    EXPECT_FALSE(right->canIncrease());
    app::RibbonTool* top = f.tool(u"layout.margin.top"_s);
    EXPECT_FALSE(top->canDecrease());
    EXPECT_TRUE(top->canIncrease());
    f.ribbon->step(u"layout.margin.right"_s, +1);
    f.ribbon->step(u"layout.margin.top"_s, -1);
    // The stored points must stay exactly as they were: converting the bound back from millimetres
    // would turn 113 into about 113.4. The undo depth is still the 1 of the left margin's step.
    EXPECT_EQ(f.doc().margins.right, 113);
    EXPECT_EQ(f.doc().margins.top, 8.5);
    EXPECT_EQ(f.editor->undoDepth(), 1);
}

TEST(ScoreRibbonRows, TheTempoStaysWithinItsBoundsAndItsButtonsStopThere)
{
    RibbonFixture f;
    // A tap adds 5, so 238 would become 243 and is held at 240; further down, 33 would become 28
    // and is held at 30.
    f.editor->setTempo(238);
    f.ribbon->tap(u"play.faster"_s);
    EXPECT_EQ(f.doc().tempo, 240);
    EXPECT_EQ(f.text(u"play.tempo"_s), u"240 bpm"_s);
    EXPECT_EQ(f.tool(u"play.tempoSlider"_s)->value().toInt(), 240);
    EXPECT_FALSE(f.enabled(u"play.faster"_s));
    EXPECT_TRUE(f.enabled(u"play.slower"_s));
    // A tap on the button that is now disabled must leave the tempo alone.
    f.ribbon->tap(u"play.faster"_s);
    EXPECT_EQ(f.doc().tempo, 240);

    f.editor->setTempo(33);
    f.ribbon->tap(u"play.slower"_s);
    EXPECT_EQ(f.doc().tempo, 30);
    EXPECT_FALSE(f.enabled(u"play.slower"_s));

    // The slider replays once, at the end of its drag.
    f.editor->play();
    // Counted after play(), so that only the playbacks started by the slider are measured.
    const std::size_t plays = f.player->plays.size();
    for (const int tempo : {100, 110, 120})
        f.ribbon->choose(u"play.tempoSlider"_s, tempo);
    EXPECT_EQ(f.player->plays.size(), plays);
    f.ribbon->release(u"play.tempoSlider"_s);
    ASSERT_EQ(f.player->plays.size(), plays + 1);
    // The replay carries the last value of the drag, 120, not one of those passed on the way.
    EXPECT_EQ(f.player->plays.back().doc["tempo"], 120);
}

TEST(ScoreRibbonRows, TransposedKeyAndZoomTexts)
{
    auto doc = hymn();
    doc->key = u"D"_s;
    RibbonFixture f(doc);
    EXPECT_EQ(f.text(u"play.key"_s), u"Do = D"_s);
    EXPECT_EQ(f.tool(u"play.key"_s)->tooltip(), u"Tonalité d'origine"_s);
    // Three semitones down from D pass Db and C and reach B; the text gives the sounding key and
    // the tooltip gives both keys.
    f.editor->setTranspose(-3);
    EXPECT_EQ(f.text(u"play.key"_s), u"Do = B (-3)"_s);
    EXPECT_EQ(f.tool(u"play.key"_s)->tooltip(), u"Écrit en Do = D, joué et imprimé en Do = B"_s);
    // The transposition is counted from the written key, not added to the one before: +2 from D is
    // E, whereas +2 from B would be Db.
    f.editor->setTranspose(2);
    EXPECT_EQ(f.text(u"play.key"_s), u"Do = E (+2)"_s);
    f.editor->setZoom(0.5);
    // At 0.5 the zoom is already at its lowest, so zooming out keeps 50 %.
    f.ribbon->tap(u"view.zoomOut"_s);
    EXPECT_EQ(f.text(u"view.zoom"_s), u"50 %"_s);
}

TEST(ScoreRibbonRows, TheKeyAndTimeListsShowTheDocumentsValues)
{
    auto doc = hymn();
    // 5/8 is not one of the eight times on offer, so it is added as a ninth entry, at index 8, to
    // let the list show the document's value.
    doc->time = u"5/8"_s;
    RibbonFixture f(doc);
    const QVariantList times = f.tool(u"home.time"_s)->entries();
    ASSERT_EQ(times.size(), 9);
    EXPECT_EQ(times[8].toMap().value(u"value"_s).toString(), u"5/8"_s);
    EXPECT_EQ(times[8].toMap().value(u"text"_s).toString(), u"Mesure 5/8"_s);
    EXPECT_EQ(f.tool(u"home.time"_s)->value().toString(), u"5/8"_s);
    f.editor->setTime(u"3/4"_s);
    // Once the document uses one of the usual times, the extra entry goes away.
    EXPECT_EQ(f.tool(u"home.time"_s)->entries().size(), 8);
    const QVariantList keys = f.tool(u"home.key"_s)->entries();
    // One key for each semitone of the octave; index 1 is therefore Db, a semitone above the
    // first.
    ASSERT_EQ(keys.size(), 12);
    EXPECT_EQ(keys[1].toMap().value(u"text"_s).toString(), u"Do = Db (Ré♭)"_s);
}

TEST(ScoreRibbonRows, FontRowListsKeepTheCurrentValueOnceInItsPlace)
{
    // Georgia is the current family but is missing from the families passed in, and it must still
    // come first and only once. The list ends with DejaVu Sans although Literata follows it in the
    // argument, so the result does not simply keep the order given.
    const QStringList families = ribbonFontFamilies(u"Georgia"_s, {u"Arial"_s, u"DejaVu Sans"_s, u"Literata"_s});
    EXPECT_EQ(families.first(), u"Georgia"_s);
    EXPECT_EQ(families.count(u"Georgia"_s), 1);
    EXPECT_EQ(families.count(u"Arial"_s), 1);
    EXPECT_EQ(families.last(), u"DejaVu Sans"_s);
    // A family found nowhere else is still offered, so a document's own font never disappears from
    // its list.
    EXPECT_EQ(ribbonFontFamilies(u"Mon écriture"_s, {}).first(), u"Mon écriture"_s);

    QStringList sizes;
    for (const QVariant& size : ribbonFontSizes(13))
        sizes << size.toMap().value(u"text"_s).toString();
    // 13 is not a usual size: it is inserted between 12 and 14 rather than put at either end.
    // Whole sizes are written without decimals, next to 10.5.
    EXPECT_EQ(sizes.mid(6, 5), (QStringList{u"10.5"_s, u"11"_s, u"12"_s, u"13"_s, u"14"_s}));
    // 11 is already in the list, so nothing is added to its 18 sizes.
    EXPECT_EQ(ribbonFontSizes(11).size(), 18);

    // A row without a bold action offers no bold state.
    RibbonFixture f;
    // The key must be absent, not false: false would mean a style that exists and is off.
    EXPECT_FALSE(f.tool(u"home.lyricsFont"_s)->value().toMap().contains(u"bold"_s));
    EXPECT_TRUE(f.tool(u"home.notesFont"_s)->value().toMap().contains(u"bold"_s));
    EXPECT_FALSE(f.tool(u"layout.referenceFont"_s)->value().toMap().contains(u"italic"_s));
}

TEST(ScoreRibbonRows, OnlyPlayIsShownWhileTheToolsAreHiddenAndTheChosenTabComesBack)
{
    RibbonFixture f;
    EXPECT_EQ(f.ribbon->shownTab(), u"home"_s);
    f.ribbon->chooseTab(u"layout"_s);
    // The spy starts after the tab was chosen, so the two signals counted at the end are those of
    // entering and leaving the play-only state.
    QSignalSpy groups(f.ribbon.get(), &app::ScoreRibbon::groupsChanged);
    f.ribbon->setPlayOnly(true);
    // The chosen tab is overridden, not replaced: layout has to come back once the tools are shown
    // again.
    EXPECT_EQ(f.ribbon->shownTab(), u"play"_s);
    ASSERT_EQ(f.ribbon->tabs().size(), 1);
    EXPECT_EQ(f.ribbon->tabs()[0].toMap().value(u"name"_s).toString(), u"play"_s);
    EXPECT_EQ(f.ribbon->groups().size(), 5);
    f.ribbon->setPlayOnly(false);
    EXPECT_EQ(f.ribbon->shownTab(), u"layout"_s);
    EXPECT_EQ(f.ribbon->tabs().size(), 7);
    EXPECT_EQ(groups.size(), 2);
}

TEST(ScoreRibbonRows, TheSaveIndicatorFollowsTheAutosaveAndShowsAFailedWrite)
{
    RibbonFixture f;
    // Read before the edit, because a successful write raises the version by one, as the last
    // check of this part expects.
    const int version = f.entry->version;
    EXPECT_EQ(f.ribbon->saveText(), u"✓ Enregistré · v%1"_s.arg(version));
    f.editor->setText(SolfaCursor{0, 1, 0, 0, std::nullopt}, u"m"_s);
    EXPECT_EQ(f.ribbon->saveKind(), u"pending"_s);
    EXPECT_EQ(f.ribbon->saveText(), u"Enregistrement…"_s);
    // Virtual time runs the autosave delay out, but the write itself ends in the real event loop,
    // so the result is waited for.
    f.advanceMs(700);
    ASSERT_TRUE(processEventsUntil([&] { return f.ribbon->saveKind() == u"saved" && f.written(); }));
    EXPECT_EQ(f.ribbon->saveText(), u"✓ Enregistré · v%1"_s.arg(version + 1));

    // The score folder read-only: the write fails and says so until a later one succeeds.
    {
        const QString folder = f.store->folder();
        // The inner scope ends the lock before the next edit, whose write has to succeed.
        ImmutableFolder locked(folder);
        // Where the file system refuses the flag, a file takes the folder's place.
        if (!locked.isSet()) {
            // The folder has to go before a file can take its name; with a plain file at that
            // path, nothing can be written inside it.
            ASSERT_TRUE(QDir(folder).removeRecursively());
            writeFile(folder, "pas un dossier");
        }
        f.editor->setText(SolfaCursor{0, 1, 0, 1, std::nullopt}, u"s"_s);
        f.advanceMs(700);
        ASSERT_TRUE(processEventsUntil([&] { return f.ribbon->saveKind() == u"failed"; }));
        EXPECT_EQ(f.ribbon->saveText(), u"Échec de l'enregistrement"_s);
        // The tooltip gives the store's reason.
        EXPECT_FALSE(f.ribbon->saveTooltip().isEmpty());
        EXPECT_NE(f.ribbon->saveTooltip(), f.ribbon->saveText());
        // Only the fallback has to be undone by hand: the file is removed and an empty folder put
        // back for the write that follows.
        if (!locked.isSet()) {
            ASSERT_TRUE(QFile::remove(folder));
            ASSERT_TRUE(QDir().mkpath(folder));
        }
    }
    // A new edit starts the next write; its success must clear the failed state.
    f.editor->setText(SolfaCursor{0, 1, 0, 2, std::nullopt}, u"d"_s);
    f.advanceMs(700);
    ASSERT_TRUE(processEventsUntil([&] { return f.ribbon->saveKind() == u"saved"; }));
    f.ribbon->setLanguage(u"en"_s);
    EXPECT_EQ(f.ribbon->saveText(), translate(u"✓ Enregistré · v{version}"_s, u"en"_s, {{u"version"_s, f.entry->version}}));
}

TEST(ScoreRibbonRows, AKeystrokeInACellAnnouncesNoControl)
{
    RibbonFixture f(markedHymn());
    f.select(0, 1, 0, 0);
    // The first change of the session turns "Annuler" on and the indicator to pending.
    f.editor->setText(*f.state().cursor, u"m"_s);
    ASSERT_TRUE(f.enabled(u"home.undo"_s));
    // Both counts are taken after that first change, so only the three keystrokes that follow are
    // measured.
    const int changes = f.ribbon->changeCount();
    const int notifications = f.notifications;
    for (const QString& text : {u"m."_s, u"m.r"_s, u"m.rd"_s})
        f.editor->setText(*f.state().cursor, text);
    // Shows that the editor did notify each time round; without it, an unchanged count could just
    // mean that the ribbon heard nothing.
    EXPECT_GT(f.notifications, notifications);
    EXPECT_EQ(f.ribbon->changeCount(), changes);

    // A move onto the marked measure announces the four tools it selects or unselects, and only those.
    f.select(0, 0, 1, 0);
    // The fermata, the slur and the double bar become selected and the single bar stops being so,
    // which makes 4. The cursor moves between two note cells, so no enabled state changes.
    EXPECT_EQ(f.ribbon->changeCount() - changes, 4);
}

} // namespace
} // namespace sorel::test
