// The template list of the editor: a mode's templates sorted into folders and filtered by folder and by name, the
// preset gallery's filter, and the templates the list's commands make (from a preset, a duplicate, a copy for the
// other mode, the copies a theme package carries). Pure functions of values; the page decides what to do with them.
#pragma once

#include "core/json/json.h"
#include "core/models/templates/slide_template.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

// The answer "Nouveau dossier…" of the move dialog: a name no folder can have.
inline const QString newFolderAnswer = QString(QChar(u'\0'));

// The templates kept, in list order: every template when `folder` is none, else those whose folder is exactly it
// ("" the root); and, for a query that is not blank, those whose folded name holds the folded trimmed query
// (case and accents folded, combining accents too).
std::vector<SlideTemplate> filterTemplates(const std::vector<SlideTemplate>& templates,
                                           const std::optional<QString>& folder, const QString& query);

// The folder names of a mode: announcements keep their stored list (empty folders too); templates have the
// distinct non-empty folders they lie in, in order of first appearance.
QStringList templateFolders(const std::vector<SlideTemplate>& templates, bool announcement,
                            const QStringList& storedFolders);

// The filter the list shows: one naming a folder that is not among `folders` shows every template.
std::optional<QString> shownFolder(const std::optional<QString>& filter, const QStringList& folders);

// Templates lying outside the named folders: at the root or in a folder that is not listed.
int rootCount(const std::vector<SlideTemplate>& templates, const QStringList& folders);
int folderCount(const std::vector<SlideTemplate>& templates, const QString& folder);

// The preset gallery: its folders ("" included) in order of first appearance, and the presets shown for a folder
// (none: all) and a search matched, folded, against each name and folder.
QStringList presetFolders(const std::vector<SlideTemplate>& presets);
std::vector<SlideTemplate> galleryPresets(const std::vector<SlideTemplate>& presets,
                                          const std::optional<QString>& folder, const QString& query);

// The elements copied, each with a new id.
std::vector<TemplateElement> withNewElementIds(const std::vector<TemplateElement>& elements);

// A new template from a preset: new ids; "Vierge" named after the mode; always visible in announcements mode.
SlideTemplate templateFromPreset(const SlideTemplate& preset, bool announcement,
                                 const std::optional<QString>& category, const QString& folder);
// "{nom} (copie)" with new ids, in the same folder and category.
SlideTemplate duplicateTemplate(const SlideTemplate& source, const QString& name);
// The copy the other mode receives: new ids, the same name and flags, no category, at the root.
SlideTemplate copyForOtherMode(const SlideTemplate& source);

// The file name offered for a theme package: the name with "/", "\", control characters and leading dots made
// "_", then ".lstheme". The package itself keeps its name.
QString themeFileSuggestion(const QString& name);
// The chosen path, with ".lstheme" appended unless it already ends so in any case.
QString withThemeExtension(const QString& path);
// What a theme package carries of each template: its JSON with an empty folder.
std::vector<Json> themeTemplates(const std::vector<SlideTemplate>& templates);

} // namespace sorel
