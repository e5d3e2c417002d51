// The template list's commands over the real stores: the open template taken as its working copy, folder
// renames in both modes (an announcement folder renamed onto a taken name changes nothing), the refusal to delete
// the last template of a layer, and the folder filter following a rename or a new folder.
#include "core/controllers/templates/template_folder_controller.h"
#include "core/controllers/templates/template_list_actions.h"
#include "tests/core/templates/template_editor/editor_fixture.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Each test gets its own stores and its own folder filter. An editor made with false works on the
// templates of the screens store, one made with true on the announcements.
class TemplateListCommands : public ::testing::Test {
protected:
    // The pointer aims into the list passed in, so it is looked up again after each command rather
    // than kept across a change of the store.
    const SlideTemplate* stored(const std::vector<SlideTemplate>& list, const QString& id) const
    {
        for (const SlideTemplate& t : list)
            if (t.id == id)
                return &t;
        return nullptr;
    }
    // Both accessors read the store at each call, so a check sees what the command before it left
    // there.
    const std::vector<SlideTemplate>& items() const { return fixture.announcements->state().items; }
    const std::vector<SlideTemplate>& templates() const { return fixture.screens->state().templates; }

    test::EditorFixture fixture;
    TemplateFolderController folder;
};

} // namespace

TEST_F(TemplateListCommands, TheOpenTemplateIsTakenWithItsUnsavedEdits)
{
    auto editor = fixture.editor(false, u"A"_s);
    TemplateListActions actions(*editor, fixture.screens.get(), fixture.announcements.get(), &folder);
    // Two edits within the save interval: the second is only in the working copy.
    editor->edit([](const SlideTemplate& t) { return t.copyWith({}, u"Premier"_s); });
    editor->edit([](const SlideTemplate& t) { return t.copyWith({}, u"Édité"_s); });
    // Proves the second edit is still pending. Without this, finding it in the store after the
    // duplicate would not show that duplicate wrote it.
    ASSERT_NE(stored(templates(), u"A"_s)->name, u"Édité"_s);

    const std::optional<SlideTemplate> copy = actions.duplicate(u"A"_s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, u"Édité (copie)"_s);
    // The copy's elements get ids of their own instead of sharing those of the source.
    EXPECT_NE(copy->elements.front().id, u"A-1"_s);
    // The pending edit reached the store first, and the copy is open.
    EXPECT_EQ(stored(templates(), u"A"_s)->name, u"Édité"_s);
    ASSERT_TRUE(stored(templates(), copy->id));
    EXPECT_EQ(editor->current()->id, copy->id);

    // The copy goes to the end of the other store, under the same name with no second "(copie)"
    // and in no folder. Unlike duplicate, it leaves the open template as it was.
    EXPECT_EQ(actions.copyToOther(copy->id), u"« Édité (copie) » copié dans les annonces"_s);
    const SlideTemplate& other = items().back();
    EXPECT_EQ(other.name, u"Édité (copie)"_s);
    EXPECT_EQ(other.folder, u""_s);
    EXPECT_EQ(editor->current()->id, copy->id);
}

TEST_F(TemplateListCommands, TheLastTemplateOfALayerCannotGo)
{
    SlideTemplate bible = test::templateOf(u"V"_s);
    bible.category = u"bible"_s;
    bible.name = u"Versets"_s;
    // Stored before the editor is made, since the editor opens it by its id.
    fixture.screens->saveTemplate(bible);
    auto editor = fixture.editor(false, u"V"_s);
    TemplateListActions actions(*editor, fixture.screens.get(), fixture.announcements.get(), &folder);
    // Loops over a copy of the list because remove changes the store's own vector, which would
    // invalidate the iterators. Afterwards V is the only template left in its category.
    for (const SlideTemplate& t : std::vector<SlideTemplate>(templates()))
        if (t.category == u"bible" && t.id != u"V")
            ASSERT_EQ(actions.remove(t.id), std::nullopt);
    // The returned text is the refusal; nullopt means the template was removed.
    EXPECT_EQ(actions.remove(u"V"_s),
              u"« Versets » est le modèle de secours du calque Bible : il ne peut pas être supprimé."_s);
    EXPECT_TRUE(stored(templates(), u"V"_s));
    // Without a category a template always goes.
    EXPECT_EQ(actions.remove(u"B"_s), std::nullopt);
    EXPECT_FALSE(stored(templates(), u"B"_s));
}

TEST_F(TemplateListCommands, AnAnnouncementFolderRenamedOntoATakenNameChangesNothing)
{
    fixture.announcements->addFolder(u"A"_s);
    fixture.announcements->addFolder(u"B"_s);
    // The sixth argument of copyWith is the folder, the second the name.
    fixture.announcements->save(test::templateOf(u"N"_s).copyWith({}, {}, {}, {}, {}, u"A"_s));
    auto editor = fixture.editor(true, u"N"_s);
    TemplateListActions actions(*editor, fixture.screens.get(), fixture.announcements.get(), &folder);
    // The filter shows the folder about to be renamed, so the test can tell whether it follows.
    folder.setState(u"A"_s);

    // The typed name is trimmed before it is compared: "  B " meets the existing B, and the
    // message quotes it without its spaces.
    EXPECT_EQ(actions.renameFolder(u"A"_s, u"  B "_s), u"Le dossier « B » existe déjà"_s);
    EXPECT_EQ(editor->workingCopy()->folder, u"A"_s);
    EXPECT_EQ(stored(items(), u"N"_s)->folder, u"A"_s);
    EXPECT_EQ(folder.state(), u"A"_s);
    EXPECT_EQ(fixture.announcements->state().folders, (QStringList{u"A"_s, u"B"_s}));

    // A free name, typed with spaces: the folder, the open announcement and the filter follow.
    EXPECT_EQ(actions.renameFolder(u"A"_s, u" C  "_s), std::nullopt);
    // The renamed folder keeps its place in the list: C stands first, where A was.
    EXPECT_EQ(fixture.announcements->state().folders, (QStringList{u"C"_s, u"B"_s}));
    EXPECT_EQ(editor->workingCopy()->folder, u"C"_s);
    EXPECT_EQ(stored(items(), u"N"_s)->folder, u"C"_s);
    EXPECT_EQ(folder.state(), u"C"_s);

    // Removing a folder also deletes the announcements in it, here the open one, and clears a
    // filter that was showing it.
    actions.removeFolder(u"C"_s);
    EXPECT_FALSE(stored(items(), u"N"_s));
    EXPECT_EQ(folder.state(), std::nullopt);
}

TEST_F(TemplateListCommands, TemplateFoldersMergeAndNewFoldersStartWithATemplate)
{
    auto editor = fixture.editor(false, u"A"_s);
    TemplateListActions actions(*editor, fixture.screens.get(), fixture.announcements.get(), &folder);
    // A is open and B is not: the move must work for both, and the working copy of A must follow.
    actions.moveTo(u"A"_s, u"Un"_s);
    actions.moveTo(u"B"_s, u"Deux"_s);
    EXPECT_EQ(editor->workingCopy()->folder, u"Un"_s);
    // No folder was created beforehand; moving a template into one is enough for it to be listed.
    EXPECT_EQ(actions.folders(), (QStringList{u"Un"_s, u"Deux"_s}));

    // Unlike announcement folders, template folders accept a taken name. "Deux " is trimmed to
    // Deux, and the two folders become one.
    EXPECT_EQ(actions.renameFolder(u"Un"_s, u"Deux "_s), std::nullopt);
    EXPECT_EQ(actions.folders(), QStringList{u"Deux"_s});
    EXPECT_EQ(stored(templates(), u"A"_s)->folder, u"Deux"_s);
    EXPECT_EQ(editor->workingCopy()->folder, u"Deux"_s);

    // A name of spaces alone is empty once trimmed, so no folder is made.
    EXPECT_EQ(actions.newFolder(u"   "_s), std::nullopt);
    const std::optional<QString> made = actions.newFolder(u"  Trois "_s);
    EXPECT_EQ(made, u"Trois"_s);
    EXPECT_EQ(folder.state(), u"Trois"_s);
    // The new folder comes with a template of its own, already open in the editor.
    const SlideTemplate* opened = editor->current();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, u"Nouveau modèle"_s);
    EXPECT_EQ(opened->folder, u"Trois"_s);
    // A, brought by the merge, and B, moved there earlier; the new template in Trois does not
    // count.
    EXPECT_EQ(actions.folderTemplates(u"Deux"_s).size(), 2u);
}
