// The template list of the editor page, as its sidebar shows it: the folder bar and its drop-down, the search,
// the rows (folder headers and tiles with their still thumbnails), the preset gallery and every command on a
// whole template or folder, through `TemplateListActions` on the editor page's own editing model, so the open
// template is always taken with its unsaved edits. Theme packages are built on a worker and the page stays
// responsive; a failure is told and leaves no file.
#pragma once

#include "app/controllers/templates/template_list_rows.h"
#include "core/controllers/templates/editor_samples.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/slide_template.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {
class AgendaController;
class AnnouncementsController;
class ProjectionController;
class ProviderScope;
class ScreensController;
class TemplateFolderController;
class TemplateListActions;
struct TemplateScene;
} // namespace sorel

namespace sorel::app {

class TemplateEditorPageModel;

class TemplateListPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool announcement READ announcement CONSTANT)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // The folder filter: null (all), "" (outside any folder) or a folder's name.
    Q_PROPERTY(QVariant folder READ folder NOTIFY changed)
    Q_PROPERTY(QString folderLabel READ folderLabel NOTIFY changed)
    // The drop-down: [{kind: "entry"|"divider"|"new", value, label, count, checked}].
    Q_PROPERTY(QVariantList folderEntries READ folderEntries NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText CONSTANT)
    // The disk cache of the thumbnails, empty without a projection folder.
    Q_PROPERTY(QString thumbnails READ thumbnails CONSTANT)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
public:
    TemplateListPageModel(ProviderScope* scope, TemplateEditorPageModel* editorPage, QObject* parent = nullptr);
    ~TemplateListPageModel() override;

    bool announcement() const;
    QAbstractItemModel* rows() { return &rows_; }
    QString search() const { return search_; }
    void setSearch(const QString& text);
    QVariant folder() const;
    QString folderLabel() const;
    QVariantList folderEntries() const;
    QString helpText() const;
    QString thumbnails() const { return thumbnails_; }
    bool exporting() const { return exporting_; }
    // The thumbnails' key: the interface language and the agenda block values.
    QString thumbnailKey() const;

    // A tile's tap: the page edits that template.
    Q_INVOKABLE void choose(const QString& id);
    Q_INVOKABLE void toggleFolder(const QString& name);
    // null, "" or a folder name.
    Q_INVOKABLE void setFolder(const QVariant& value);
    // A menu or a dialog opens: the pending save of the working copy is stored first.
    Q_INVOKABLE void flush();

    // "Nouvelle annonce" at once; "Nouveau modèle" asks the view for the preset gallery (`galleryAsked`).
    Q_INVOKABLE void newTemplate();
    // The gallery: its folders [{value, label, count}], its cells [{index, name, background, scene}] for a folder
    // (null: all) and a search, and the preset chosen by its index, made into a new template.
    Q_INVOKABLE QVariantList galleryFolders() const;
    Q_INVOKABLE QVariantList galleryCells(const QVariant& folder, const QString& query) const;
    // The preset at `index` as the gallery offered it, unchanged.
    const SlideTemplate* galleryPreset(int index) const;
    Q_INVOKABLE void pickPreset(int index);
    // In a folder's menu: a first template there.
    Q_INVOKABLE void newTemplateIn(const QString& folder);
    Q_INVOKABLE void newFolder(const QVariant& typed);
    // "Créer avec l'IA": the design dialog, proposed the open template's category; what it designs is added as a
    // new template (fresh ids, the folder rule of a new one) and opened.
    Q_INVOKABLE void createWithAi();

    Q_INVOKABLE void duplicate(const QString& id);
    Q_INVOKABLE void copyToOther(const QString& id);
    // The move dialog's options [{label, value}]; "Nouveau dossier…" answers U+0000.
    Q_INVOKABLE QVariantList moveChoices() const;
    Q_INVOKABLE void moveTo(const QString& id, const QString& folder);
    Q_INVOKABLE void moveToNew(const QString& id, const QVariant& typed);
    Q_INVOKABLE QString nameOf(const QString& id) const;
    Q_INVOKABLE bool remove(const QString& id);
    Q_INVOKABLE void renameFolder(const QString& current, const QVariant& typed);
    Q_INVOKABLE void removeFolder(const QString& name);
    // The motion preview's inputs (see motionPreviewMap); `openPreview` for the open template, with its
    // unsaved edits (empty when none is open).
    Q_INVOKABLE QVariantMap preview(const QString& id) const;
    Q_INVOKABLE QVariantMap openPreview() const;

    // Export of one template or a folder: the save dialog (the portal's, else `saveAsked` for the view's own),
    // then `writeTheme`. The templates are taken when the command is given.
    Q_INVOKABLE void exportTemplate(const QString& id);
    Q_INVOKABLE void exportFolder(const QString& name);
    Q_INVOKABLE void writeTheme(const QString& chosenPath);
    Q_INVOKABLE void cancelExport();

Q_SIGNALS:
    void changed();
    void searchChanged();
    void exportingChanged();
    void galleryAsked();
    // No desktop portal: the view shows its own save dialog with this file name.
    void saveAsked(const QString& title, const QString& suggestedName);
    // A theme export ended: the path written, or empty after a failure.
    void exported(const QString& path);
    void snack(const QString& message);

private:
    void refresh();
    void startExport(const QString& name, std::vector<SlideTemplate> templates);
    QCoro::Task<void> askPath(QString suggestion);
    QCoro::Task<void> designNew();
    std::shared_ptr<const TemplateScene> sceneOf(const SlideTemplate& slideTemplate, bool still);
    QString tr(const QString& french, const QList<std::pair<QString, QVariant>>& values = {}) const;

    QPointer<TemplateEditorPageModel> editorPage_;
    std::shared_ptr<ScreensController> screens_;
    std::shared_ptr<AnnouncementsController> announcements_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<AgendaController> agendas_;
    std::shared_ptr<TemplateFolderController> folder_;
    std::unique_ptr<TemplateListActions> actions_;
    EditorSamples samples_;
    TemplateListRows rows_;
    QString search_;
    QStringList collapsed_;
    bool foldersReady_ = false;
    QString thumbnails_;
    // The scene of each tile, kept while its template, its data and the settings stay the same.
    struct Tile {
        SlideTemplate slideTemplate;
        std::shared_ptr<const TemplateData> data;
        std::shared_ptr<const TemplateScene> scene;
    };
    std::map<QString, Tile> tiles_;
    std::vector<SlideTemplate> presets_;
    ProjectionSettings settings_;
    QByteArray settingsText_;
    struct Export {
        QString name;
        std::vector<SlideTemplate> templates;
    };
    std::optional<Export> export_;
    bool exporting_ = false;
};

} // namespace sorel::app
