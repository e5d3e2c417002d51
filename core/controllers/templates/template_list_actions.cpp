/*
 * Carries out the template list's actions for slide templates or announcements, the mode being
 * read from the editor. Actions that create, move, copy, rename or remove first flush the editor,
 * so its pending save reaches the store before the list is read or changed. They then take their
 * source from `actedOn`, which prefers the editor's working copy to the stored one. Templates of
 * the current mode are written through the editor, while removals, announcement folders and copies
 * to the other mode go straight to a controller. Opening a template afterwards only asks for it:
 * the editor switches when its `current` is next called.
 */
#include "core/controllers/templates/template_list_actions.h"

#include "core/app/translations.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/controllers/templates/template_folder_controller.h"
#include "core/models/ids.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/templates/template_list.h"
#include "core/models/templates/template_presets.h"

namespace sorel {

TemplateListActions::TemplateListActions(TemplateEditor& editor, ScreensController* screens,
                                         AnnouncementsController* announcements, TemplateFolderController* folder)
    : editor_(editor)
    , screens_(screens)
    , announcements_(announcements)
    , folder_(folder)
{
}

bool TemplateListActions::announcement() const
{
    return editor_.announcement();
}

const std::vector<SlideTemplate>& TemplateListActions::templates() const
{
    // Gives the returned reference something lasting to point to when the mode's controller is
    // missing. Otherwise the reference is to the controller's own state, so copy what you need
    // before storing anything while looping over it.
    static const std::vector<SlideTemplate> none;
    if (announcement())
        return announcements_ ? announcements_->state().items : none;
    return screens_ ? screens_->state().templates : none;
}

QStringList TemplateListActions::folders() const
{
    // Only announcements have a stored folder list to pass along; for slide templates a folder is
    // known only by the templates that carry its name.
    return templateFolders(templates(), announcement(),
                           announcements_ && announcement() ? announcements_->state().folders : QStringList());
}

std::optional<QString> TemplateListActions::shownFolder() const
{
    // The qualifier is needed: inside the class, the method's own name hides the free function.
    return folder_ ? sorel::shownFolder(folder_->state(), folders()) : std::nullopt;
}

void TemplateListActions::setFolder(std::optional<QString> folder)
{
    if (folder_)
        folder_->setState(std::move(folder));
}

std::optional<SlideTemplate> TemplateListActions::actedOn(const QString& id) const
{
    // The open template comes from the working copy, which also holds changes of a gesture not yet
    // committed. The result is a copy, so it stays usable after the list or the editor changes.
    if (const auto& working = editor_.workingCopy(); working && working->id == id)
        return working;
    for (const SlideTemplate& t : templates())
        if (t.id == id)
            return t;
    return std::nullopt;
}

std::vector<SlideTemplate> TemplateListActions::presets() const
{
    if (!announcement())
        return templatePresets();
    SlideTemplate blank;
    // A new id on each call, so two calls never give the same blank announcement.
    blank.id = newOutputId();
    blank.name = QStringLiteral("Vierge");
    blank.background = true;
    blank.alwaysVisible = false;
    return {blank};
}

void TemplateListActions::store(const SlideTemplate& slideTemplate)
{
    editor_.save(slideTemplate);
}

SlideTemplate TemplateListActions::newTemplate(const SlideTemplate& preset, const std::optional<QString>& category,
                                               const std::optional<QString>& folder)
{
    editor_.flush();
    // The folder given wins, then the list's filter, then the open template's folder. An empty
    // string counts as a choice at the first two steps: with the filter at "" and a template of
    // "Noël" open, the new one lands outside any folder.
    QString in;
    if (folder)
        in = *folder;
    else if (const std::optional<QString> filter = folder_ ? folder_->state() : std::nullopt)
        in = *filter;
    else if (editor_.workingCopy())
        in = editor_.workingCopy()->folder;
    const SlideTemplate made = templateFromPreset(preset, announcement(), category, in);
    store(made);
    editor_.open(made.id);
    return made;
}

std::optional<QString> TemplateListActions::folderFor(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    // The store's returned name is used rather than the typed one, so the caller files its
    // template under the folder the store really has.
    if (announcement())
        return announcements_ ? std::optional(announcements_->addFolder(typed)) : std::nullopt;
    return typed.trimmed();
}

std::optional<QString> TemplateListActions::newFolder(const QString& typed)
{
    editor_.flush();
    const std::optional<QString> name = folderFor(typed);
    if (!name)
        return std::nullopt;
    setFolder(*name);
    // In slide template mode this first template is what makes the folder exist, since nothing
    // else records the name. `front` relies on the preset list not being empty.
    newTemplate(presets().front(), std::nullopt, *name);
    return name;
}

void TemplateListActions::moveTo(const QString& id, const QString& folder)
{
    editor_.flush();
    const std::optional<SlideTemplate> moving = actedOn(id);
    if (!moving)
        return;
    const SlideTemplate moved = moving->copyWith({}, {}, {}, {}, {}, folder);
    // The working copy must move too, or its next save would write the old folder back. Without
    // commit the move adds no undo step.
    if (editor_.workingCopy() && editor_.workingCopy()->id == id)
        editor_.edit([&](const SlideTemplate&) { return moved; }, false);
    store(moved);
}

std::optional<SlideTemplate> TemplateListActions::duplicate(const QString& id)
{
    editor_.flush();
    const std::optional<SlideTemplate> source = actedOn(id);
    if (!source)
        return std::nullopt;
    const SlideTemplate copy =
        duplicateTemplate(*source, sorel::tr(QStringLiteral("{nom} (copie)"), {{QStringLiteral("nom"), source->name}}));
    store(copy);
    editor_.open(copy.id);
    return copy;
}

QString TemplateListActions::copyToOther(const QString& id)
{
    editor_.flush();
    const std::optional<SlideTemplate> source = actedOn(id);
    if (!source)
        return {};
    // Stored directly in the other mode's controller, because the editor saves only into its own
    // mode. The editor keeps its current template open.
    const SlideTemplate copy = copyForOtherMode(*source);
    if (announcement()) {
        if (screens_)
            screens_->saveTemplate(copy);
        return sorel::tr(QStringLiteral("« {nom} » copié dans les modèles"), {{QStringLiteral("nom"), copy.name}});
    }
    if (announcements_)
        announcements_->save(copy);
    return sorel::tr(QStringLiteral("« {nom} » copié dans les annonces"), {{QStringLiteral("nom"), copy.name}});
}

std::optional<QString> TemplateListActions::remove(const QString& id)
{
    editor_.flush();
    // Taken before the removal, while the name and category can still be found for the refusal
    // message.
    const std::optional<SlideTemplate> removed = actedOn(id);
    if (announcement()) {
        if (announcements_)
            announcements_->remove(id);
    } else if (screens_ && !screens_->removeTemplate(id)) {
        const std::optional<ProjectionLayer> layer = projectionLayerFromName(removed ? removed->category : std::nullopt);
        return sorel::tr(
            QStringLiteral("« {nom} » est le modèle de secours du calque {calque} : il ne peut pas être supprimé."),
            {{QStringLiteral("nom"), removed ? removed->name : id},
             {QStringLiteral("calque"), layer ? sorel::tr(projectionLayerLabel(*layer)) : QString()}});
    }
    // An empty id asks for no particular template, which leaves `current` to choose from the shown
    // folder or the list.
    editor_.open(QString());
    return std::nullopt;
}

std::optional<QString> TemplateListActions::renameFolder(const QString& current, const QString& typed)
{
    editor_.flush();
    const QString renamed = typed.trimmed();
    if (renamed.isEmpty() || renamed == current)
        return std::nullopt;
    if (announcement()) {
        if (!announcements_)
            return std::nullopt;
        announcements_->renameFolder(current, renamed);
        // Success is read from the resulting list. Renaming "A" to an existing "B" leaves "A" in
        // place, so the message is returned before the working copy or the filter is touched.
        const QStringList& after = announcements_->state().folders;
        // The store refuses a name that is taken: nothing moves then, not even the open announcement.
        if (after.contains(current) || !after.contains(renamed))
            return sorel::tr(QStringLiteral("Le dossier « {nom} » existe déjà"), {{QStringLiteral("nom"), renamed}});
    } else {
        // Collected first, because each store may change the list being looped over. The open
        // template is left out here and handled below from its working copy.
        std::vector<SlideTemplate> moving;
        for (const SlideTemplate& t : templates())
            if (t.folder == current)
                moving.push_back(t);
        for (const SlideTemplate& t : moving)
            if (!editor_.workingCopy() || editor_.workingCopy()->id != t.id)
                store(t.copyWith({}, {}, {}, {}, {}, renamed));
    }
    if (const auto& working = editor_.workingCopy(); working && working->folder == current) {
        // Built before the edit, since `working` refers to the very copy that the edit replaces.
        const SlideTemplate moved = working->copyWith({}, {}, {}, {}, {}, renamed);
        editor_.edit([&](const SlideTemplate&) { return moved; }, false);
        store(moved);
    }
    // The filter follows the new name, or the list would keep asking for a folder that is gone.
    if (folder_ && folder_->state() == current)
        setFolder(renamed);
    return std::nullopt;
}

void TemplateListActions::removeFolder(const QString& name)
{
    editor_.flush();
    if (!announcement() || !announcements_)
        return;
    announcements_->removeFolder(name);
    if (folder_ && folder_->state() == name)
        setFolder(std::nullopt);
    editor_.open(QString());
}

std::vector<SlideTemplate> TemplateListActions::folderTemplates(const QString& name) const
{
    std::vector<SlideTemplate> kept;
    // The stored folder decides which templates belong, but the open one is returned as its
    // working copy. The dereference holds because each id comes from the same list that `actedOn`
    // searches.
    for (const SlideTemplate& t : templates())
        if (t.folder == name)
            kept.push_back(*actedOn(t.id));
    return kept;
}

} // namespace sorel
