// The template list beside the editor in the real main window on a new profile with its real stores: a template
// made from the preset gallery, duplicating and copying the open template with its unsaved edits, the refusal to
// delete the last template of a layer, an announcement folder renamed onto a taken name, and theme exports
// (a folder with a picture and a video; a folder that cannot be written).
#include "app/controllers/templates/template_editor_page_model.h"
#include "app/controllers/templates/template_list_page_model.h"
#include "app/controllers/templates/template_list_rows.h"
#include "app/controllers/templates/template_properties_model.h"
#include "app/services/native_file_dialog.h"
#include "app/services/rendering/canvas_element_model.h"
#include "core/app/router.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/json/json.h"
#include "core/services/projection/output_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "tests/support/immutable_folder.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// The manifest of a theme package.
Json manifestOf(const QString& path)
{
    // Returns the parsed manifest.json with one addition: an "entries" array holding the names of
    // the archive's entries. One value thus lets a test check both the manifest's fields and what
    // was packed beside it.
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    // An archive that cannot be opened gives a null Json, so the caller's is_object() check
    // reports it.
    if (!zip)
        return nullptr;
    QStringList entries;
    QByteArray text;
    // Names are taken in archive index order, so a comparison of "entries" also pins the order in
    // which the files were packed.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        entries << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    zip_stat_t stat;
    if (zip_stat(zip, "manifest.json", 0, &stat) == 0) {
        zip_file_t* file = zip_fopen(zip, "manifest.json", 0);
        // zip_stat gives the uncompressed size, so the buffer takes the whole manifest in one
        // read.
        text.resize(qsizetype(stat.size));
        zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
    }
    // The archive is only read, so it is closed by discarding: nothing is written back to the
    // exported file under test.
    zip_discard(zip);
    Json manifest = text.isEmpty() ? Json(nullptr) : json::parse(text);
    // The array is made here even for an archive that lists no names, so "entries" is present on
    // every manifest that parsed as an object. It would replace a field of that name in the
    // manifest itself.
    if (manifest.is_object())
        manifest["entries"] = Json::array();
    for (const QString& e : entries)
        manifest["entries"].push_back(json::utf8(e));
    return manifest;
}

// Drives the page models that the window's own views hold, found through the "model" property of
// the QML items, and checks them against the controllers of the session scope. What a test does
// through a model therefore shows on screen, and what it reads from a controller is the state
// outside the editor.
class TemplateListWindow : public test::MainWindowTest {
protected:
    // Null until the editor view exists, and null too when its model is of another type:
    // qobject_cast lets both cases through as null. openList() waits on this, so tests call it
    // first.
    TemplateEditorPageModel* editorPage() const
    {
        QQuickItem* view = item(u"templateEditorView"_s);
        return view ? qobject_cast<TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    TemplateListPageModel* list() const
    {
        QQuickItem* view = item(u"templateList"_s);
        return view ? qobject_cast<TemplateListPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    std::shared_ptr<ScreensController> screens() const { return scope()->read(screensControllerProvider()); }
    std::shared_ptr<AnnouncementsController> announcements() const
    {
        return scope()->read(announcementsControllerProvider());
    }
    // Searches the controller's list, not the editor's working copy, so a difference between the
    // two shows edits that are not saved yet. Null for an unknown id, which the deletion test uses
    // as the sign that a template is gone.
    const SlideTemplate* storedTemplate(const QString& id) const
    {
        for (const SlideTemplate& t : screens()->state().templates)
            if (t.id == id)
                return &t;
        return nullptr;
    }
    // A dialog or menu of the window (popups are no items) that is open.
    bool popupShown(const QString& name) const
    {
        // The popup is looked up by object name below the list's item, at any depth. Without a
        // list there is nothing to search and the popup counts as not shown.
        QQuickItem* owner = item(u"templateList"_s);
        QObject* popup = owner ? owner->findChild<QObject*>(name) : nullptr;
        return popup && popup->property("visible").toBool();
    }
    void openList(const QString& route = u"/modeles"_s)
    {
        router()->go(route);
        // Both views must exist before a test uses editorPage() or list(), which it does without a
        // null check. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(test::processEventsUntil([&] { return editorPage() && list(); }, 10000));
    }
    void openTemplate(const SlideTemplate& t)
    {
        // Saved before the page opens, so the list already knows the id when choose() is called
        // with it.
        screens()->saveTemplate(t);
        openList();
        list()->choose(t.id);
        // Waits for the id and not just for some working copy, because another template may be
        // open in the editor when the page appears.
        ASSERT_TRUE(test::processEventsUntil([&] {
            return editorPage()->editor().workingCopy() && editorPage()->editor().workingCopy()->id == t.id;
        }, 10000));
    }
    // The next theme export ends; the path written, empty after a failure.
    QString exportTo(const std::function<void()>& begin, const QString& path)
    {
        // Both spies are connected before begin() runs; a signal sent during that call would
        // otherwise be missed.
        QSignalSpy asked(list(), &TemplateListPageModel::saveAsked);
        QSignalSpy done(list(), &TemplateListPageModel::exported);
        begin();
        // The request for a path must have come by the time begin() returns: no events are
        // processed in between. The checks here are EXPECTs because gtest's ASSERT macros cannot
        // be used in a function that returns a value.
        EXPECT_EQ(asked.count(), 1);
        // Gives the path directly, in the place of a person answering the save dialog.
        list()->writeTheme(path);
        EXPECT_TRUE(test::processEventsUntil([&] { return done.count() == 1; }, 20000));
        // The first argument of exported is the path. An empty string comes back both when the
        // export reported a failure and when no signal came in time; in the second case the EXPECT
        // above has already failed.
        return done.isEmpty() ? QString() : done.at(0).at(0).toString();
    }
};

// A template with one filled rectangle, whose element id is the template's id plus "-1":
// plain("lie", …) holds "lie-1", which tests use to pick the element or to see that a copy got new
// ids.
SlideTemplate plain(const QString& id, const QString& name, const QString& folder = {})
{
    SlideTemplate t;
    t.id = id;
    t.name = name;
    t.folder = folder;
    t.elements.emplace_back(id + u"-1"_s, ElementType::rect, QRectF(100, 100, 600, 300));
    t.elements.back().fill = 0xFF2B5BCF;
    return t;
}

} // namespace

// A new list of rows is announced as removals, insertions and changes: rows that stay keep their place in the
// view (a persistent index on them survives), and the model ends as the new list, whatever moved.
TEST(TemplateListRows, NewRowsAreAnnouncedAsRemovalsInsertionsAndChanges)
{
    // Row keys before and after one change of the list; the name is printed when a check fails and
    // also selects the cases whose persistent indexes are checked.
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
    };
    const Case cases[] = {
        {"a search narrows", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}, {u"b"_s, u"d"_s}},
        {"a search widens", {u"b"_s, u"d"_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {"rows move", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"d"_s, u"a"_s, u"c"_s, u"b"_s}},
        {"all new", {u"a"_s, u"b"_s}, {u"x"_s, u"y"_s, u"z"_s}},
        {"emptied", {u"a"_s, u"b"_s}, {}},
        {"from nothing", {}, {u"a"_s}},
    };
    // The tag makes the content of a row differ while its key stays: row "b" reads "b1" after the
    // first set and must read "b2" after the second. A model that kept the row but forgot to
    // update it would be caught.
    const auto rowsOf = [](const QStringList& keys, const QString& tag) {
        std::vector<TemplateListRows::Row> rows;
        for (const QString& k : keys)
            rows.push_back({k, QVariantMap{{u"name"_s, k + tag}}});
        return rows;
    };
    for (const Case& c : cases) {
        TemplateListRows model;
        model.set(rowsOf(c.before, u"1"_s));
        // Indexes are taken between the two sets, and only for keys present in both lists, since
        // the index of a removed row becomes invalid.
        std::vector<std::pair<QString, QPersistentModelIndex>> kept;
        for (int i = 0; i < model.rowCount(); ++i)
            if (c.after.contains(c.before[i]))
                kept.emplace_back(c.before[i], QPersistentModelIndex(model.index(i)));
        // Connected after the first set, so only the change under test is counted. A reset would
        // drop the view's place and the persistent indexes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.set(rowsOf(c.after, u"2"_s));
        EXPECT_EQ(resets.count(), 0) << c.name;
        QStringList keys;
        for (int i = 0; i < model.rowCount(); ++i) {
            // Keys are read through rows() and content through data(), so the stored rows and what
            // a view is given are both checked.
            keys << model.rows()[std::size_t(i)].key;
            EXPECT_EQ(model.data(model.index(i), TemplateListRows::RowRole).toMap().value(u"name"_s).toString(),
                      keys.last() + u"2"_s) << c.name;
        }
        EXPECT_EQ(keys, c.after) << c.name;
        // Only these two cases keep the surviving rows in the same relative order. Narrowing moves
        // "b" from row 1 to 0 and "d" from 3 to 1; widening does the reverse. In "rows move" a row
        // may be removed and inserted again, which ends its index, so nothing is asked of it
        // there.
        if (std::string_view(c.name) == "a search narrows" || std::string_view(c.name) == "a search widens")
            for (const auto& [key, index] : kept) {
                ASSERT_TRUE(index.isValid()) << c.name << " " << key.toStdString();
                EXPECT_EQ(model.rows()[std::size_t(index.row())].key, key) << c.name;
            }
    }
}

// Follows the whole path: the button asks for the gallery, the search narrows it, a click on a
// preset makes a template that is both stored and opened, and the gallery closes.
TEST_F(TemplateListWindow, APresetFromTheGalleryBecomesANewTemplateWithNewIds)
{
    openList();
    QSignalSpy asked(list(), &TemplateListPageModel::galleryAsked);
    click(u"newTemplate"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return asked.count() == 1; }, 10000));
    ASSERT_TRUE(test::processEventsUntil([&] { return popupShown(u"presetGallery"_s); }, 10000));
    // Counted again once the gallery is up, so a second request sent while it opened would show.
    EXPECT_EQ(asked.count(), 1);
    const SlideTemplate* offered = list()->galleryPreset(1);
    ASSERT_TRUE(offered);
    // Copied by value, to be compared later with what the gallery offers after the preset was
    // used.
    const SlideTemplate preset = *offered;
    // Pins index 1 to its name, because the search and the click below find the preset by name.
    EXPECT_EQ(preset.name, u"Tiers inférieur"_s);

    // Typed without its accent, for the picture only; the filter itself is checked with the next
    // search.
    item(u"gallerySearch"_s)->setProperty("text", u"eglise"_s);
    QCoreApplication::processEvents();
    shoot(window_, "template-gallery-eglise.png");
    // Surrounding spaces and lower case must not matter: "  tiers " has to find "Tiers inférieur".
    item(u"gallerySearch"_s)->setProperty("text", u"  tiers "_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"preset:Tiers inférieur"_s); }, 10000));
    // Shows that the search really filters; without it, a gallery that ignored the text would
    // pass.
    EXPECT_FALSE(shown(u"preset:Plein écran"_s));
    click(u"preset:Tiers inférieur"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Waits for the store as well as the editor: the new template must be saved without a
        // further step. The working copy is tested first because it can be empty.
        const auto& working = editorPage()->editor().workingCopy();
        return working && working->name == u"Tiers inférieur" && storedTemplate(working->id);
    }, 10000));
    // The gallery gave the preset back as it offered it; the template made of it has ids of its own.
    ASSERT_TRUE(list()->galleryPreset(1));
    EXPECT_TRUE(*list()->galleryPreset(1) == preset);
    const SlideTemplate made = *editorPage()->editor().workingCopy();
    EXPECT_NE(made.id, preset.id);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(made.elements.size(), preset.elements.size());
    for (std::size_t i = 0; i < made.elements.size(); ++i) {
        EXPECT_NE(made.elements[i].id, preset.elements[i].id);
        // The id is set back to the preset's on a copy, so the comparison of whole elements covers
        // everything but the id.
        TemplateElement same = made.elements[i];
        same.id = preset.elements[i].id;
        EXPECT_TRUE(same == preset.elements[i]) << i;
    }
    EXPECT_FALSE(popupShown(u"presetGallery"_s));
}

TEST_F(TemplateListWindow, TheOpenTemplateIsDuplicatedAndCopiedWithItsUnsavedEdits)
{
    openTemplate(plain(u"ouvert"_s, u"Ouvert"_s));
    TemplateEditor& editor = editorPage()->editor();
    editor.edit([](const SlideTemplate& t) { return t.copyWith({}, u"Un"_s); });
    editor.edit([](const SlideTemplate& t) { return t.copyWith({}, u"Édité"_s); });
    // A precondition: if the store already had the new name, the duplicate could not show whether
    // it came from the working copy or from the stored template.
    ASSERT_NE(storedTemplate(u"ouvert"_s)->name, u"Édité"_s);

    list()->duplicate(u"ouvert"_s);
    // The name proves the source: a duplicate of the stored template would not be called "Édité
    // (copie)". The copy also becomes the open template.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return editor.workingCopy() && editor.workingCopy()->name == u"Édité (copie)";
    }, 10000));
    const SlideTemplate copy = *editor.workingCopy();
    EXPECT_NE(copy.elements.front().id, u"ouvert-1"_s);
    EXPECT_TRUE(storedTemplate(copy.id));

    QSignalSpy snacks(list(), &TemplateListPageModel::snack);
    list()->copyToOther(copy.id);
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.last().at(0).toString(), u"« Édité (copie) » copié dans les annonces"_s);
    const QString file = scope()->read(outputStoreProvider())->pathOf(u"annonces_visuelles"_s);
    // The file is written some time after the message, so the test waits for the name to appear in
    // it before parsing.
    ASSERT_TRUE(test::processEventsUntil([&] { return test::readFile(file).contains("Édité (copie)"); }, 10000));
    const Json stored = json::parse(test::readFile(file));
    // Without this flag the checks in the loop would pass silently if no item matched.
    bool found = false;
    for (const Json& item : stored["items"])
        if (item.value("name", std::string()) == "Édité (copie)") {
            found = true;
            EXPECT_FALSE(item.contains("category"));
            EXPECT_EQ(item.value("folder", std::string()), "");
        }
    EXPECT_TRUE(found);
    // Copying to the announcements leaves the editor on the template it was copied from.
    EXPECT_EQ(editor.workingCopy()->id, copy.id);
}

TEST_F(TemplateListWindow, TheToolbarsAnimatedPreviewPlaysTheOpenTemplateWithItsUnsavedEdits)
{
    openTemplate(plain(u"ouvert"_s, u"Ouvert"_s));
    editorPage()->editor().edit([](const SlideTemplate& t) { return t.copyWith({}, u"Édité"_s); });
    ASSERT_FALSE(popupShown(u"motionPreview"_s));
    click(u"toolPreview"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return popupShown(u"motionPreview"_s); }));
    QObject* dialog = item(u"templateList"_s)->findChild<QObject*>(u"motionPreview"_s);
    // Compares what the dialog was given with what the list offers; the next check is needed
    // because both could agree on the name before the edit.
    EXPECT_EQ(dialog->property("preview").toMap().value(u"caption"_s).toString(),
              list()->openPreview().value(u"caption"_s).toString());
    EXPECT_TRUE(list()->openPreview().value(u"caption"_s).toString().contains(u"Édité"_s))
        << list()->openPreview().value(u"caption"_s).toString().toStdString();
}

TEST_F(TemplateListWindow, TheOnlyBibleTemplateCannotBeDeleted)
{
    openList();
    // Held by value, since remove() changes the list that is being read.
    std::vector<SlideTemplate> bibles;
    for (const SlideTemplate& t : screens()->state().templates)
        if (t.category == u"bible")
            bibles.push_back(t);
    ASSERT_FALSE(bibles.empty());
    // Removes all but the first. With a single Bible template in the profile the loop does nothing
    // and the refusal is tested directly.
    for (std::size_t i = 1; i < bibles.size(); ++i)
        ASSERT_TRUE(list()->remove(bibles[i].id));
    QSignalSpy snacks(list(), &TemplateListPageModel::snack);
    EXPECT_FALSE(list()->remove(bibles[0].id));
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.last().at(0).toString(),
              u"« %1 » est le modèle de secours du calque Bible : il ne peut pas être supprimé."_s.arg(bibles[0].name));
    EXPECT_TRUE(storedTemplate(bibles[0].id));
}

TEST_F(TemplateListWindow, DeletingTheOpenTemplateOpensTheFirstOfTheShownFolder)
{
    screens()->saveTemplate(plain(u"b1"_s, u"B un"_s, u"B"_s));
    screens()->saveTemplate(plain(u"b2"_s, u"B deux"_s, u"B"_s));
    openTemplate(plain(u"b3"_s, u"B trois"_s, u"B"_s));
    list()->setFolder(u"B"_s);
    // If the list's first template were in "B" too, opening it would look the same as opening the
    // first of the folder.
    ASSERT_NE(screens()->state().templates.front().folder, u"B"_s) << "the list's first lies elsewhere";
    ASSERT_TRUE(list()->remove(u"b3"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return !storedTemplate(u"b3"_s); }));
    // Of the two left in "B", "b1" was saved first.
    EXPECT_EQ(editorPage()->editor().workingCopy()->id, u"b1"_s);

    // With the whole list shown, the list's first opens.
    list()->setFolder(QVariant());
    // "b1" is the open template after the step above, so deleting it forces a new choice. "b2"
    // still lies in "B": opening it would mean the old folder filter was still in use.
    ASSERT_TRUE(list()->remove(u"b1"_s));
    EXPECT_EQ(editorPage()->editor().workingCopy()->id, screens()->state().templates.front().id);
}

TEST_F(TemplateListWindow, TheCanvasShowsTheAgendasBlockValuesAndFollowsThem)
{
    const auto agendas = scope()->read(agendaControllerProvider());
    const Agenda agenda = agendas->create(u"Culte"_s, AgendaKind::chorale, false);
    // The block's label gives the last part of the placeholder in lower case: "Offrande" is read
    // as {agendas.tous.offrande}.
    agendas->setTextBlocks(agenda.id, {{u"Offrande"_s, u"Quête du jour"_s}});
    SlideTemplate t = plain(u"blocs"_s, u"Blocs"_s);
    t.elements.emplace_back(u"bloc"_s, ElementType::text, QRectF(200, 600, 1200, 200));
    t.elements.back().text = u"{agendas.tous.offrande}"_s;
    openTemplate(t);
    // Finds the element's row by id at each call, so it sees later changes, and reads the text the
    // canvas shows, not the placeholder. Empty when no row has the id.
    const auto canvasText = [&] {
        QAbstractItemModel* rows = editorPage()->elements();
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QModelIndex row = rows->index(r, 0);
            if (rows->data(row, CanvasElementModel::IdRole).toString() == u"bloc")
                return rows->data(row, CanvasElementModel::ViewRole).toMap().value(u"text"_s).toString();
        }
        return QString();
    };
    EXPECT_EQ(canvasText(), u"Quête du jour"_s);
    // The thumbnails are keyed by the same values.
    EXPECT_TRUE(list()->thumbnailKey().contains(u"offrande=Quête du jour"_s));

    // Changes the value while the template stays open: canvas and thumbnail key must both follow
    // without reopening it.
    agendas->setTextBlocks(agenda.id, {{u"Offrande"_s, u"Dîme"_s}});
    ASSERT_TRUE(test::processEventsUntil([&] { return canvasText() == u"Dîme"; }, 10000)) << canvasText().toStdString();
    EXPECT_TRUE(list()->thumbnailKey().contains(u"offrande=Dîme"_s));
}

TEST_F(TemplateListWindow, AnAnnouncementFolderRenamedOntoATakenNameChangesNothing)
{

    announcements()->addFolder(u"A"_s);
    announcements()->addFolder(u"B"_s);
    announcements()->save(plain(u"annA"_s, u"Dans A"_s, u"A"_s));
    announcements()->save(plain(u"annB"_s, u"Dans B"_s, u"B"_s));
    // This route opens the page on an announcement, so the list shows announcements and their
    // folders instead of the screen templates.
    openList(Routes::announcementEditor(u"annA"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"folder:A"_s) && shown(u"folder:B"_s); }, 10000));
    // The folder of the open announcement is open, the other collapsed.
    EXPECT_TRUE(shown(u"tile:annA"_s));
    EXPECT_FALSE(shown(u"tile:annB"_s));
    shoot(window_, "template-list-folders.png");
    click(u"folderMore:A"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"folderMenu:rename"_s); }, 10000));
    shoot(window_, "template-list-folder-menu.png");
    ASSERT_TRUE(popupShown(u"folderMenu"_s));
    // The menu is closed by hand, as the rename below goes through the model and not through the
    // menu.
    item(u"templateList"_s)->findChild<QObject*>(u"folderMenu"_s)->setProperty("visible", false);

    QSignalSpy snacks(list(), &TemplateListPageModel::snack);
    // The spaces are part of the test: " B " is free as typed but taken once trimmed, and the
    // message quotes the trimmed name.
    list()->renameFolder(u"A"_s, u" B "_s);
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.last().at(0).toString(), u"Le dossier « B » existe déjà"_s);
    EXPECT_EQ(announcements()->state().folders, (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(editorPage()->editor().workingCopy()->folder, u"A"_s);
    // Items other than the two made here are compared with their own folder, so what else a new
    // profile holds cannot fail the test.
    for (const SlideTemplate& t : announcements()->state().items)
        EXPECT_EQ(t.folder, t.id == u"annA" ? u"A"_s : t.id == u"annB" ? u"B"_s : t.folder);
}

TEST_F(TemplateListWindow, AFolderIsExportedAsOneThemeAndAFailedExportLeavesNoFile)
{
    // With a native dialog the export would not ask through saveAsked, which exportTo() relies on.
    if (NativeFileDialog().available())
        GTEST_SKIP() << "a desktop portal answers here: the save dialog would wait for a person";
    QTemporaryDir media;
    const QString picture = media.filePath(u"photo.png"_s);
    const QString video = media.filePath(u"clip.mp4"_s);
    test::writeFile(picture, "png bytes");
    test::writeFile(video, "mp4 bytes");

    SlideTemplate withPicture = plain(u"th1"_s, u"Premier"_s, u"Thème"_s);
    withPicture.elements.emplace_back(u"img"_s, ElementType::image, QRectF(0, 0, 400, 300));
    withPicture.elements.back().imagePath = picture;
    SlideTemplate withVideo = plain(u"th2"_s, u"Deuxième"_s, u"Thème"_s);
    withVideo.elements.emplace_back(u"vid"_s, ElementType::video, QRectF(0, 0, 400, 300));
    // A video's file goes in imagePath too, like a picture's.
    withVideo.elements.back().imagePath = video;
    for (const SlideTemplate& t : {withPicture, withVideo, plain(u"th3"_s, u"Troisième"_s, u"Thème"_s)})
        screens()->saveTemplate(t);
    openList();

    QTemporaryDir out;
    // The extension is added to a path chosen without it.
    const QString written = exportTo([&] { list()->exportFolder(u"Thème"_s); }, out.filePath(u"paquet"_s));
    EXPECT_EQ(written, out.filePath(u"paquet.lstheme"_s));
    const Json manifest = manifestOf(written);
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest.value("format", std::string()), "lasorel-theme");
    EXPECT_EQ(manifest.value("kind", std::string()), "template");
    EXPECT_EQ(manifest.value("name", std::string()), "Thème");
    ASSERT_EQ(manifest["templates"].size(), 3u);
    // The folder became the theme's name, so the templates inside carry none. An absent field
    // passes as well as an empty one.
    for (const Json& t : manifest["templates"])
        EXPECT_EQ(t.value("folder", std::string()), "");
    // Media are numbered across the whole theme in template order and keep their file name; the
    // third template has none and adds nothing. The manifest comes last.
    EXPECT_EQ(manifest["entries"], Json::array({"medias/1-photo.png", "medias/2-clip.mp4", "manifest.json"}));

    QSignalSpy snacks(list(), &TemplateListPageModel::snack);
    QTemporaryDir locked;
    // Declared after the folder it locks, so it is destroyed first, before the temporary folder is
    // removed.
    test::ImmutableFolder immutable(locked.path());
    // The export checks above have run by now; the skip leaves out only the failed write.
    if (!immutable.isSet())
        GTEST_SKIP() << "the file system refuses the immutable flag";
    // A failure is still announced through exported, with an empty path; exportTo() would
    // otherwise time out and fail.
    EXPECT_EQ(exportTo([&] { list()->exportTemplate(u"th1"_s); }, locked.filePath(u"refus.lstheme"_s)), QString());
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_TRUE(snacks.last().at(0).toString().startsWith(u"Thème non enregistré : "_s))
        << snacks.last().at(0).toString().toStdString();
    // Hidden files are listed too, so a leftover temporary file with a leading dot would count.
    EXPECT_TRUE(QDir(locked.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(TemplateListWindow, ThePropertiesNameTheTemplateAndTellWhatFillsAnElement)
{
    SlideTemplate t = plain(u"lie"_s, u"Lié"_s);
    t.elements.emplace_back(u"titre"_s, ElementType::text, QRectF(200, 600, 1200, 200));
    // Spaces around the placeholder must not keep the element from being recognised as bound.
    t.elements.back().text = u" {cantiques.titre} "_s;
    openTemplate(t);
    auto* properties = qobject_cast<TemplatePropertiesModel*>(
        item(u"templateProperties"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(properties);
    TemplateEditor& editor = editorPage()->editor();
    // A blank name is ignored; a name is stored trimmed.
    properties->setName(u"   "_s);
    EXPECT_EQ(editor.workingCopy()->name, u"Lié"_s);
    properties->setName(u"  Titre du chant "_s);
    EXPECT_EQ(editor.workingCopy()->name, u"Titre du chant"_s);
    properties->setAlwaysVisible(true);
    EXPECT_TRUE(editor.workingCopy()->alwaysVisible);
    // One undo takes back the last change, the visibility.
    editor.undoRedo(true);
    EXPECT_FALSE(editor.workingCopy()->alwaysVisible);

    editor.pick(u"titre"_s, false);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"bindingBanner"_s); }, 10000));
    // The badge cannot be mistaken for the template's name, which was also "Lié" but has been
    // changed above.
    EXPECT_EQ(item(u"bindingBadge"_s)->property("text").toString(), u"Lié"_s);
    EXPECT_EQ(item(u"bindingDescription"_s)->property("text").toString(),
              u"Cantiques › titre  ·  cantiques.titre"_s);
    EXPECT_TRUE(properties->banner().value(u"accent"_s).toBool());
    // Only the open template's tile is marked, in the model and on screen.
    const QString first = u"tile:"_s + screens()->state().templates.front().id;
    // The first stored template is not the open one, so its tile must be on screen and unmarked.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return shown(first) && !item(first)->property("entry").toMap().value(u"selected"_s).toBool();
    }, 5000));
    shoot(window_, "template-properties-banner.png");
    QAbstractItemModel* rows = list()->rows();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QVariantMap row = rows->data(rows->index(i, 0), TemplateListRows::RowRole).toMap();
        // Other kinds of rows, such as folders, are left out of the check.
        if (row.value(u"kind"_s).toString() == u"tile")
            EXPECT_EQ(row.value(u"selected"_s).toBool(), row.value(u"id"_s).toString() == u"lie")
                << row.value(u"id"_s).toString().toStdString();
    }
    // The rectangle made by plain() has no placeholder: the banner names its shape and drops the
    // accent.
    editor.pick(u"lie-1"_s, false);
    EXPECT_EQ(properties->banner().value(u"badge"_s).toString(), u"Forme"_s);
    EXPECT_FALSE(properties->banner().value(u"accent"_s).toBool());
}
