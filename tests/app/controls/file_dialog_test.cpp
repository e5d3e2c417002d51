// The program's open-file dialog: the folder listing (folders first, French order, hidden entries and other
// types left out), the selection gestures with and without several files, the path field, and the dialog drawn
// in both themes with two files chosen (saved under build/screenshots), answering with both in the list's order
// and remembering their folder for the next time.
#include "core/services/interface_state/import_folders.h"
#include "core/models/theme/sorel_colors.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/file_dialog_state.h"
#include "ui/theme.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A folder as users keep them: songs, a PDF, a sub-folder, a hidden file and names that sort by French rules.
class SongFolder {
public:
    SongFolder()
    {
        // Each file holds the same 15 bytes (14 characters and a newline), which the size check
        // relies on. The names carry the sorting and filtering cases: 10 against 2 for numbers, É
        // among plain letters, an upper-case .CHO against a lower-case pattern, and a dotted name
        // that the pattern would otherwise match.
        for (const QString& name : {u"chant 10.cho"_s, u"Été.cho"_s, u"chant 2.cho"_s, u"Zachée.CHO"_s, u"alléluia.cho"_s,
                                    u"notes.pdf"_s, u".cache.cho"_s})
            test::writeFile(dir_.filePath(name), "{title: Chant}\n");
        // One call makes both levels, so "Recueils" contains a single entry, the folder "anciens".
        QDir(dir_.path()).mkpath(u"Recueils/anciens"_s);
        QDir(dir_.path()).mkpath(u"archives"_s);
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    // Deletes the folder and its contents when the fixture is destroyed. Tests declare the fixture
    // before the dialog state, so the files outlive the object that lists them.
    QTemporaryDir dir_;
};

// Reads the names through the model's role, as a view would, so both the rows and their order are
// under test.
QStringList shownNames(const ui::FileDialogState& state)
{
    QStringList names;
    for (int row = 0; row < state.rowCount(); ++row)
        names << state.data(state.index(row), ui::FileDialogState::NameRole).toString();
    return names;
}

// Runs an action and waits for the listing it causes. The spy is connected before the action runs,
// so a signal sent during the call counts as well as a later one. The result is false if no
// listing was announced, and callers assert on it before reading rows.
bool listedAfter(ui::FileDialogState& state, const std::function<void()>& action)
{
    QSignalSpy listed(&state, &ui::FileDialogState::listed);
    action();
    return test::processEventsUntil([&] { return listed.count() > 0; });
}

// Rows are looked up by name at the time of use, because a new listing or filter moves them. A
// name that is not shown gives -1.
int rowOf(const ui::FileDialogState& state, const QString& name) { return int(shownNames(state).indexOf(name)); }

// Gives the point in window coordinates, which the mouse helpers expect. A missing item gives (0,
// 0), so the click lands in the window's corner and a later check fails instead of the test
// crashing.
QPoint centreOf(QQuickItem* item)
{
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
}

// Starts at the window's content item, above the page's own root, so that items shown in an
// overlay beside the page are found too.
QQuickItem* find(const test::RenderedScene& scene, const QString& name)
{
    return test::findItem(scene.view->contentItem(), name);
}

} // namespace

TEST(FileDialog, ListsFoldersFirstThenTheFilesOfTheFilterInFrenchOrder)
{
    SongFolder folder;
    ui::FileDialogState state;
    state.setNameFilters({u"Chants (*.cho *.chopro)"_s, u"Tous les fichiers (*)"_s});
    // The labels are the filter texts without their patterns in brackets.
    EXPECT_EQ(state.filterLabels(), (QStringList{u"Chants"_s, u"Tous les fichiers"_s}));
    ASSERT_TRUE(listedAfter(state, [&] { state.openFolder(folder.path()); }));
    EXPECT_EQ(state.folder(), QDir::cleanPath(folder.path()));
    // Case does not count in the order, so "archives" comes before "Recueils". Numbers compare by
    // value, so 2 comes before 10, and É sorts as an E, between c and z.
    EXPECT_EQ(shownNames(state), (QStringList{u"archives"_s, u"Recueils"_s, u"alléluia.cho"_s, u"chant 2.cho"_s,
                                              u"chant 10.cho"_s, u"Été.cho"_s, u"Zachée.CHO"_s}));
    EXPECT_TRUE(state.data(state.index(0), ui::FileDialogState::IsFolderRole).toBool());
    // Row 2 is the first file, after the two folders. Its content is the 15 bytes written by the
    // fixture.
    EXPECT_EQ(state.data(state.index(2), ui::FileDialogState::SizeTextRole).toString(), u"15 octets"_s);

    // Changing the filter announces a listing of its own. The pattern * matches every name, yet
    // the dotted file must still stay out.
    ASSERT_TRUE(listedAfter(state, [&] { state.setFilterIndex(1); }));
    EXPECT_TRUE(shownNames(state).contains(u"notes.pdf"_s));
    EXPECT_FALSE(shownNames(state).contains(u".cache.cho"_s));

    // Into a sub-folder and back up; a folder that cannot be listed keeps the one shown with a French reason.
    ASSERT_TRUE(listedAfter(state, [&] { state.activate(rowOf(state, u"Recueils"_s)); }));
    EXPECT_EQ(shownNames(state), QStringList{u"anciens"_s});
    ASSERT_TRUE(listedAfter(state, [&] { state.up(); }));
    EXPECT_EQ(state.folder(), QDir::cleanPath(folder.path()));
    // A failed listing sends the same signal as a successful one, so the wait ends here too and
    // the error can be read straight after it.
    ASSERT_TRUE(listedAfter(state, [&] { state.openFolder(folder.file(u"absent"_s)); }));
    EXPECT_EQ(state.folder(), QDir::cleanPath(folder.path()));
    EXPECT_TRUE(state.error().startsWith(u"Dossier introuvable : "_s)) << state.error().toStdString();
}

// Runs each sequence of presses on a fresh dialog state and compares the chosen paths. With this
// filter the rows are 0 archives, 1 Recueils, 2 alléluia, 3 chant 2, 4 chant 10, 5 Été and 6
// Zachée, which is the order a Shift range follows.
TEST(FileDialog, PressesChooseOneFileOrSeveralWithControlAndShift)
{
    SongFolder folder;
    struct Press {
        const char* name;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* what;
        bool multiple;
        std::vector<Press> presses;
        // Given in the list's order, since the comparison below is sensitive to order.
        QStringList chosen;
    };
    // A range runs from the last press made without Shift. From Recueils (row 1) to chant 10 (row
    // 4) it covers rows 1 to 4, and dropping the folder leaves rows 2 to 4. In the reshaping case
    // the start stays at row 2, so the second Shift press turns rows 2 to 6 into rows 2 to 3.
    const Case cases[] = {
        {"one press", true, {{"Été.cho", {}}}, {u"Été.cho"_s}},
        {"a second press replaces", true, {{"Été.cho", {}}, {"alléluia.cho", {}}}, {u"alléluia.cho"_s}},
        {"Ctrl adds", true, {{"chant 2.cho", {}}, {"Zachée.CHO", Qt::ControlModifier}}, {u"chant 2.cho"_s, u"Zachée.CHO"_s}},
        {"Ctrl again removes", true,
         {{"chant 2.cho", {}}, {"Zachée.CHO", Qt::ControlModifier}, {"chant 2.cho", Qt::ControlModifier}},
         {u"Zachée.CHO"_s}},
        {"Shift takes the range, folders aside", true, {{"Recueils", {}}, {"chant 10.cho", Qt::ShiftModifier}},
         {u"alléluia.cho"_s, u"chant 2.cho"_s, u"chant 10.cho"_s}},
        {"a second Shift reshapes the range", true,
         {{"alléluia.cho", {}}, {"Zachée.CHO", Qt::ShiftModifier}, {"chant 2.cho", Qt::ShiftModifier}},
         {u"alléluia.cho"_s, u"chant 2.cho"_s}},
        {"one file only: Ctrl replaces", false, {{"chant 2.cho", {}}, {"Zachée.CHO", Qt::ControlModifier}}, {u"Zachée.CHO"_s}},
        {"one file only: Shift replaces", false, {{"alléluia.cho", {}}, {"Zachée.CHO", Qt::ShiftModifier}}, {u"Zachée.CHO"_s}},
        {"a folder pressed chooses nothing", true, {{"Été.cho", {}}, {"archives", {}}}, {}},
    };
    for (const Case& c : cases) {
        // A new state for each case, so that neither the selection nor the start of a range
        // carries over from the one before.
        ui::FileDialogState state;
        state.setMultiple(c.multiple);
        state.setNameFilters({u"Chants (*.cho)"_s});
        ASSERT_TRUE(listedAfter(state, [&] { state.openFolder(folder.path()); }));
        for (const Press& press : c.presses)
            state.press(rowOf(state, QString::fromUtf8(press.name)), int(press.modifiers));
        // The paths are built from the cleaned folder path because the dialog reports its folder
        // in that form.
        QStringList expected;
        for (const QString& name : c.chosen)
            expected << QDir(QDir::cleanPath(folder.path())).filePath(name);
        EXPECT_EQ(state.chosenFiles(), expected) << c.what;
        // Checked apart from the paths because a pressed folder is pointed at without being
        // counted: the last case expects 0.
        EXPECT_EQ(state.selectionCount(), c.chosen.size()) << c.what;
    }

    // "Ouvrir" with a folder pointed at opens it; Ctrl+A takes every file shown.
    ui::FileDialogState state;
    state.setMultiple(true);
    state.setNameFilters({u"Chants (*.cho)"_s});
    ASSERT_TRUE(listedAfter(state, [&] { state.openFolder(folder.path()); }));
    state.selectAll();
    // Seven rows are shown, and leaving out the two folders gives 5.
    EXPECT_EQ(state.selectionCount(), 5);
    // A press without modifiers drops the five files. The selection text then names the folder,
    // although it is not a chosen file.
    state.press(rowOf(state, u"Recueils"_s), 0);
    EXPECT_EQ(state.selectionText(), u"Recueils"_s);
    // confirm() returns false because nothing is accepted yet: it opens the folder instead. It is
    // called inside the action so that the spy is already listening when the listing starts.
    ASSERT_TRUE(listedAfter(state, [&] { EXPECT_FALSE(state.confirm()); }));
    EXPECT_TRUE(state.folder().endsWith(u"/Recueils"_s));
}

TEST(FileDialog, ThePathFieldOpensAFolderChoosesAFileOrSaysWhatIsMissing)
{
    SongFolder folder;
    ui::FileDialogState state;
    state.setNameFilters({u"Chants (*.cho)"_s});
    // Starts outside the song folder, so that reaching it below can only come from the path field.
    ASSERT_TRUE(listedAfter(state, [&] { state.openFolder(QDir::tempPath()); }));
    // A folder, relative to the one shown or absolute.
    ASSERT_TRUE(listedAfter(state, [&] { EXPECT_FALSE(state.goTo(folder.path() + u"/Recueils "_s)); }));
    // The text typed above ends with a space, which must not become part of the folder's name.
    EXPECT_TRUE(state.folder().endsWith(u"/Recueils"_s));
    // The bare name is resolved against "Recueils", the folder shown at this moment.
    ASSERT_TRUE(listedAfter(state, [&] { EXPECT_FALSE(state.goTo(u"anciens"_s)); }));
    EXPECT_TRUE(state.folder().endsWith(u"/Recueils/anciens"_s));
    // A file: chosen at once, with its folder shown.
    EXPECT_TRUE(state.goTo(folder.file(u"Été.cho"_s)));
    // Unlike the folder cases, goTo() returned true and there is no wait for a listing: the chosen
    // file and the new folder must be readable as soon as it returns.
    EXPECT_EQ(state.chosenFiles(), QStringList{QDir::cleanPath(folder.file(u"Été.cho"_s))});
    EXPECT_EQ(state.folder(), QDir::cleanPath(folder.path()));
    // Nothing there: the folder stays, with the reason.
    EXPECT_FALSE(state.goTo(u"/nulle/part"_s));
    // The message repeats the path that was typed, so the user sees which one was not found.
    EXPECT_EQ(state.error(), u"Introuvable : /nulle/part"_s);
    EXPECT_EQ(state.folder(), QDir::cleanPath(folder.path()));
}

TEST(FileDialog, TwoSongsChosenInBothThemesAreGivenInTheirOrderAndTheirFolderIsRemembered)
{
    SongFolder folder;
    const QString shots = QStringLiteral(SOREL_BINARY_DIR "/screenshots");
    // Saving an image does not create folders, so the directory has to exist first. Nothing
    // happens if it is already there.
    QDir().mkpath(shots);
    // Each theme in a window of its own, as the dialog opens in the program: the theme set before it shows.
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Created anew for each theme, so the first pass leaves nothing remembered for the second.
        // It is declared before the scene that points to it and is therefore destroyed after it.
        ImportFolders folders(nullptr);
        // Takes the path of a file, while folderFor() gives back the folder that holds it. The
        // kind "chants" is the same one the dialog is given below.
        folders.remember(u"chants"_s, folder.file(u"Été.cho"_s));
        auto scene = test::renderQml(R"qml(
            import QtQuick
            import LaSorel.Ui
            Item {
                id: page
                property var folders
                property var answer: null
                property int rejections: 0
                SorelFileDialog {
                    objectName: "dialog"
                    title: "Importer des chants ou un recueil"
                    kind: "chants"
                    folders: page.folders
                    multiple: true
                    nameFilters: ["Chants et recueils (*.cho *.vpc)", "Tous les fichiers (*)"]
                    onAccepted: page.answer = selectedFiles.map(file => file.toString())
                    onRejected: page.rejections += 1
                }
            })qml", {1100, 700}, {{"folders", QVariant::fromValue<QObject*>(&folders)}});
        ASSERT_TRUE(scene.root());
        // The theme is fetched from this scene's own engine, the one whose bindings the dialog
        // reads.
        auto* theme = scene.engine->singletonInstance<ui::Theme*>(qmlTypeId("LaSorel.Ui", 1, 0, "Theme"));
        ASSERT_TRUE(theme);
        // Without animations, the rows and colours are not caught halfway through a transition
        // when clicks are aimed and pixels read.
        theme->setAnimationsEnabled(false);
        theme->setDark(dark);
        auto* dialog = scene.root()->findChild<QObject*>(u"dialog"_s);
        ASSERT_TRUE(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        // It opens where songs were last taken from.
        ASSERT_TRUE(test::processEventsUntil([&] {
            // A list places its first row at y = 0, so a last row with a width and a y above 0
            // shows that the rows have been laid out. Clicking earlier could use positions that
            // are not final.
            QQuickItem* last = find(scene, u"entry:Zachée.CHO"_s);
            return dialog->property("opened").toBool() && last && last->width() > 0 && last->y() > 0;
        }));
        QQuickItem* path = find(scene, u"fileDialogPath"_s);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->property("text").toString(), QDir::cleanPath(folder.path()));

        QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(find(scene, u"entry:chant 2.cho"_s)));
        QTest::mouseClick(scene.view.get(), Qt::LeftButton, Qt::ControlModifier, centreOf(find(scene, u"entry:Été.cho"_s)));
        QQuickItem* selection = find(scene, u"fileDialogSelection"_s);
        ASSERT_TRUE(test::processEventsUntil([&] {
            return selection->property("text").toString() == u"2 fichiers choisis : chant 2.cho, Été.cho"_s;
        })) << selection->property("text").toString().toStdString();
        EXPECT_TRUE(find(scene, u"entry:Été.cho"_s)->property("selected").toBool());

        // The chosen rows are tinted and the path field stands on the surface, in the theme's colours.
        const SorelColors palette = dark ? SorelColors::dark() : SorelColors::light();
        QQuickItem* chosen = find(scene, u"entry:Été.cho"_s);
        // Both samples are taken 4 pixels from the right edge, at mid-height, where the background
        // is expected rather than the text.
        const QPoint inRow = chosen->mapToScene(QPointF(chosen->width() - 4, chosen->height() / 2)).toPoint();
        const QPoint inPath = path->mapToScene(QPointF(path->width() - 4, path->height() / 2)).toPoint();
        // Grabs the window again until both pixels match, since a change of selection reaches the
        // screen only with a later frame. The last argument is the colour tolerance, wider for the
        // tinted row than for the plain surface.
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QImage shot = scene.grab();
            return test::sameColour(shot.pixel(inRow), palette.accentSoft, 16)
                && test::sameColour(shot.pixel(inPath), palette.surface, 8);
        })) << std::hex << scene.grab().pixel(inRow);
        EXPECT_TRUE(scene.grab().save(shots + (dark ? u"/file_dialog_dark.png"_s : u"/file_dialog_light.png"_s)));

        QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, centreOf(find(scene, u"fileDialogOpen"_s)));
        // The page's answer starts as null and is set only by the accepted handler, so a value
        // here means that the dialog has answered.
        ASSERT_TRUE(test::processEventsUntil([&] { return !scene.root()->property("answer").isNull(); }));
        const QStringList answer = scene.root()->property("answer").toStringList();
        // Stops the test on a wrong count, because the next lines index both entries.
        ASSERT_EQ(answer.size(), 2);
        EXPECT_EQ(QUrl(answer[0]).toLocalFile(), QDir::cleanPath(folder.file(u"chant 2.cho"_s)));
        EXPECT_EQ(QUrl(answer[1]).toLocalFile(), QDir::cleanPath(folder.file(u"Été.cho"_s)));
        EXPECT_EQ(folders.folderFor(u"chants"_s), QDir::cleanPath(folder.path()));
        // Dismissal does not depend on the colours, so it is tried in the dark pass only.
        if (!dark)
            continue;

        // Escape dismisses it without an answer.
        scene.root()->setProperty("answer", QVariant());
        QMetaObject::invokeMethod(dialog, "open");
        // Escape is sent only once the dialog is fully open, so that the key reaches it.
        ASSERT_TRUE(test::processEventsUntil([&] { return dialog->property("opened").toBool(); }));
        QTest::keyClick(scene.view.get(), Qt::Key_Escape);
        ASSERT_TRUE(test::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
        // The count covers both openings, so 1 also shows that accepting the first time was not
        // reported as a rejection.
        EXPECT_EQ(scene.root()->property("rejections").toInt(), 1);
        EXPECT_TRUE(scene.root()->property("answer").isNull());
    }
}
