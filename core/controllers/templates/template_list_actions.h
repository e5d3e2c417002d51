// The commands of the template list that act on a whole template or folder of the editor's mode: new from a
// preset, new folder, duplicate, copy to the other mode, move, delete, folder rename and deletion, and the
// templates a theme export takes. Each first stores the editor's pending save, and the open template is always
// taken as its working copy, so unsaved edits go along. Dialogs stay with the page: these take the answers.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

class AnnouncementsController;
class ScreensController;
class TemplateEditor;
class TemplateFolderController;

class TemplateListActions {
public:
    // A missing controller leaves its mode empty and its commands without effect.
    TemplateListActions(TemplateEditor& editor, ScreensController* screens, AnnouncementsController* announcements,
                        TemplateFolderController* folder);

    bool announcement() const;
    // The mode's list as stored.
    const std::vector<SlideTemplate>& templates() const;
    QStringList folders() const;
    // The folder filter as the list applies it (a vanished folder counts as none).
    std::optional<QString> shownFolder() const;
    void setFolder(std::optional<QString> folder);
    // The template as the commands take it: the working copy when it is the open one.
    std::optional<SlideTemplate> actedOn(const QString& id) const;

    // The presets of "Nouveau modèle": the standard ones in templates mode, one blank announcement otherwise.
    std::vector<SlideTemplate> presets() const;
    // Saves and opens the new template; its folder is `folder`, else the filter, else the working copy's.
    SlideTemplate newTemplate(const SlideTemplate& preset, const std::optional<QString>& category,
                              const std::optional<QString>& folder = std::nullopt);
    // The folder made of a typed name (trimmed; announcements made unique), with a first template in it, shown
    // by the filter. None for a blank name.
    std::optional<QString> newFolder(const QString& typed);
    // The folder a typed name gives a moved template, or none when blank.
    std::optional<QString> folderFor(const QString& typed);
    void moveTo(const QString& id, const QString& folder);
    // The copy, opened.
    std::optional<SlideTemplate> duplicate(const QString& id);
    // The snack text.
    QString copyToOther(const QString& id);
    // None when deleted; the refusal's text when the template is the last of its layer.
    std::optional<QString> remove(const QString& id);
    // None when renamed; the refusal's text when an announcement folder of that name already exists. Templates
    // mode merges folders of the same name.
    std::optional<QString> renameFolder(const QString& current, const QString& typed);
    void removeFolder(const QString& name);
    // The folder's templates in list order, the open one as its working copy.
    std::vector<SlideTemplate> folderTemplates(const QString& name) const;

private:
    void store(const SlideTemplate& slideTemplate);

    TemplateEditor& editor_;
    QPointer<ScreensController> screens_;
    QPointer<AnnouncementsController> announcements_;
    QPointer<TemplateFolderController> folder_;
};

} // namespace sorel
