/*
 * Turns the stored templates, the folder filter and the search text into the sidebar's rows, and
 * carries out the commands given on them. Commands go through `actions_`, which exists only when
 * there is an editor page; without it the commands do nothing and no rows are built. Changes come
 * back as signals from the followed controllers and the editor, and lead to `refresh`, which
 * rebuilds the rows and reuses the cached tile scenes. Two exchanges keep state between calls: the
 * gallery reads the `presets_` copied by `newTemplate`, and an export waits in `export_` until
 * `writeTheme` takes it or `cancelExport` drops it.
 */
#include "app/controllers/templates/template_list_page_model.h"

#include "app/app/read_optional.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "app/services/native_file_dialog.h"
#include "app/services/rendering/template_layer_item.h"
#include "app/services/templates/motion_preview_map.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screen_editing.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/controllers/templates/template_folder_controller.h"
#include "core/controllers/templates/template_list_actions.h"
#include "core/error.h"
#include "core/json/json.h"
#include "core/models/rendering/screen_plan.h"
#include "core/models/songbooks/normalize_for_search.h"
#include "core/models/templates/template_list.h"
#include "core/services/projection/output_store.h"
#include "core/services/templates/theme_package.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/template_providers.h"

#include <QDir>
#include <QFutureWatcher>
#include <QUrl>

namespace sorel::app {

namespace {

// No value becomes an invalid variant while an empty string stays a valid one. The folder filter
// depends on this: the first means all templates, the second those outside any folder.
QVariant optionalVariant(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The way back from `optionalVariant`: a null or invalid variant gives no value, and "" gives an
// optional that holds "".
std::optional<QString> optionalOf(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? std::nullopt : std::optional(value.toString());
}

} // namespace

// Each controller may be absent, so every pointer is tested before use. With no editor page the
// constructor stops early: nothing is connected and the rows stay empty.
TemplateListPageModel::TemplateListPageModel(ProviderScope* scope, TemplateEditorPageModel* editorPage,
                                             QObject* parent)
    : QObject(parent)
    , editorPage_(editorPage)
    , screens_(readOptional(scope, screensControllerProvider()))
    , announcements_(readOptional(scope, announcementsControllerProvider()))
    , projection_(readOptional(scope, projectionControllerProvider()))
    , agendas_(readOptional(scope, agendaControllerProvider()))
{
    // The mode must be known before the folder controller is read, because the provider is chosen
    // by it: announcements and templates have separate folder state.
    const bool mode = editorPage && editorPage->announcement();
    folder_ = readOptional(scope, templateFolderProvider(mode));
    if (const auto outputs = readOptional(scope, outputStoreProvider()))
        thumbnails_ = QDir(outputs->directory()).filePath(QStringLiteral("miniatures_modeles"));
    if (!editorPage)
        return;
    // `TemplateListActions` gets bare pointers to the controllers. The shared pointers that own
    // them are declared before `actions_` in the class, so `actions_` is destroyed first; keep
    // that order.
    actions_ = std::make_unique<TemplateListActions>(editorPage->editor(), screens_.get(), announcements_.get(),
                                                     folder_.get());
    // The callback holds a bare pointer to `actions_`, so it must not outlive this object; the
    // destructor takes it back.
    editorPage->setShownFolder([actions = actions_.get()] { return actions->shownFolder(); });
    if (projection_) {
        settings_ = projection_->state().settings;
        settingsText_ = json::dump(settings_.toJson());
    }
    // Accepts a null source, so an absent controller is simply not followed.
    const auto follow = [this](StateNotifierBase* source) {
        if (source)
            connect(source, &StateNotifierBase::stateChanged, this, &TemplateListPageModel::refresh);
    };
    // One of the two is followed according to the mode: announcements when the page edits
    // announcements, screens otherwise.
    if (mode)
        follow(announcements_.get());
    else if (screens_)
        connect(screens_.get(), &ScreensController::stateChanged, this, &TemplateListPageModel::refresh);
    follow(folder_.get());
    follow(agendas_.get());
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, [this] {
            // Compared in their stored form: the settings are a large value without an equality of their own.
            const QByteArray now = json::dump(projection_->state().settings.toJson());
            // Many projection changes leave the settings alone. Stopping here keeps the tiles and
            // avoids a rebuild for each of them.
            if (now == settingsText_)
                return;
            settingsText_ = now;
            settings_ = projection_->state().settings;
            // The cached scenes were drawn with the old settings, and `refresh` compares only a
            // tile's template and data, so it would not notice the difference. `settings_` is
            // replaced first because `sceneOf` reads it during the refresh.
            tiles_.clear();
            refresh();
        });
    connect(&editorPage->editor(), &TemplateEditor::changed, this, &TemplateListPageModel::refresh);
    refresh();
}

// The callback is removed in the destructor's body, while `actions_` still exists, since the
// members are destroyed after it. `editorPage_` is a QPointer and reads as null if the page went
// first.
TemplateListPageModel::~TemplateListPageModel()
{
    if (editorPage_)
        editorPage_->setShownFolder({});
}

bool TemplateListPageModel::announcement() const
{
    return actions_ && actions_->announcement();
}

QString TemplateListPageModel::tr(const QString& french, const QList<std::pair<QString, QVariant>>& values) const
{
    return sorel::tr(french, values);
}

// The key is part of each tile's row, so when the language or the values differ at the next
// refresh, the tile rows differ too and the view is told to update them.
QString TemplateListPageModel::thumbnailKey() const
{
    return interfaceLanguage() + u'|' + samples_.valuesText();
}

// `still` is true for list and gallery thumbnails and false for the motion preview. The scene uses
// the settings last copied from the projection state.
std::shared_ptr<const TemplateScene> TemplateListPageModel::sceneOf(const SlideTemplate& t, bool still)
{
    return samples_.scene(t, announcement(), still, settings_);
}

// Rebuilds all rows from the current state: samples first, then the cache, then the rows in
// display order. It changes no template, so it can be called after any change.
void TemplateListPageModel::refresh()
{
    if (!actions_)
        return;
    // Done before any tile is built, since the scenes, their data and the thumbnail key all come
    // from `samples_`. When the sync reports a change, the whole cache goes.
    if (agendas_ && samples_.sync(agendas_->state()))
        tiles_.clear();
    const std::vector<SlideTemplate>& list = actions_->templates();
    const QStringList folders = actions_->folders();
    const std::optional<QString> shown = actions_->shownFolder();
    const std::optional<SlideTemplate>& working = editorPage_->editor().workingCopy();
    const std::optional<QString> openId = working ? std::optional(working->id) : std::nullopt;
    // Runs once, the first time there are folders, and closes all but the open template's. With
    // folders A, B and C and the open template in B, A and C start closed. A folder added later is
    // not in `collapsed_` and so appears open.
    if (!foldersReady_ && !folders.isEmpty()) {
        foldersReady_ = true;
        for (const QString& f : folders)
            if (!working || f != working->folder)
                collapsed_ << f;
    }
    // Tiles are kept for every template of the list, shown or not, so a search that lets one in again reuses it.
    QSet<QString> listed;
    listed.reserve(qsizetype(list.size()));
    for (const SlideTemplate& t : list)
        listed.insert(t.id);
    // Forgets the scenes of templates that have left the list; otherwise the cache would keep
    // them.
    std::erase_if(tiles_, [&](const auto& entry) { return !listed.contains(entry.first); });
    std::vector<TemplateListRows::Row> rows;
    const QString key = thumbnailKey();
    // Adds one tile row, building its scene only when needed. The callers pick and group by the
    // listed entry, while the row's content comes from the working copy when that template is
    // open.
    const auto tile = [&](const SlideTemplate& listed, bool indented) {
        // The open template shows as it is being edited.
        const SlideTemplate& t = openId && listed.id == *openId ? *working : listed;
        // The data is compared by pointer, so a new data object rebuilds the scene even if its
        // content is equal.
        const std::shared_ptr<const TemplateData> data = samples_.still(t.category);
        // For an unknown id this creates an empty tile, whose null scene forces the first build.
        Tile& made = tiles_[t.id];
        if (!made.scene || made.data != data || !(made.slideTemplate == t))
            made = Tile{t, data, sceneOf(t, true)};
        // The first field is the row's identity, by which `rows_.set` matches old and new rows.
        // Tiles use the template id, headers the prefix "dossier:" and the empty message "vide",
        // so a tile keeps its row when its content changes.
        rows.push_back({t.id, QVariantMap{{QStringLiteral("kind"), QStringLiteral("tile")},
                                          {QStringLiteral("id"), t.id},
                                          {QStringLiteral("name"), t.name},
                                          {QStringLiteral("selected"), openId == t.id},
                                          {QStringLiteral("indented"), indented},
                                          {QStringLiteral("background"), t.background},
                                          {QStringLiteral("scene"), QVariant::fromValue(TemplateSceneHandle{made.scene})},
                                          {QStringLiteral("key"), key}}});
    };
    // A filter or a search gives a flat list without headers or indentation. A filter of "" counts
    // as a filter, while a search made only of spaces does not count as a search.
    if (shown || !search_.trimmed().isEmpty()) {
        for (const SlideTemplate& t : filterTemplates(list, shown, search_))
            tile(t, false);
        if (rows.empty()) {
            // The search message wins when both a search and a folder filter are set, because the
            // search text is tested first.
            const QString text = !search_.trimmed().isEmpty()
                ? tr(QStringLiteral("Aucun résultat pour « {recherche} »."),
                     {{QStringLiteral("recherche"), search_.trimmed()}})
                : tr(announcement() ? QStringLiteral("Aucune annonce dans ce dossier.")
                                    : QStringLiteral("Aucun modèle dans ce dossier."));
            rows.push_back({QStringLiteral("vide"), QVariantMap{{QStringLiteral("kind"), QStringLiteral("empty")},
                                                               {QStringLiteral("text"), text}}});
        }
    } else {
        // Templates outside folders come first. One whose folder is not among the known ones is
        // listed here too; under the headers it would match none and disappear.
        for (const SlideTemplate& t : list)
            if (t.folder.isEmpty() || !folders.contains(t.folder))
                tile(t, false);
        for (const QString& f : folders) {
            // A closed folder still gives its header and count. With A open holding 2 templates
            // and B closed holding 3, the rows are header A, two tiles, header B.
            const bool open = !collapsed_.contains(f);
            rows.push_back({QStringLiteral("dossier:") + f, QVariantMap{{QStringLiteral("kind"), QStringLiteral("header")},
                                                            {QStringLiteral("folder"), f},
                                                            {QStringLiteral("count"), folderCount(list, f)},
                                                            {QStringLiteral("open"), open}}});
            if (open)
                for (const SlideTemplate& t : list)
                    if (t.folder == f)
                        tile(t, true);
        }
    }
    // The new rows are compared with the current ones by key, so the view is told only of the rows
    // that differ and keeps the others.
    rows_.set(std::move(rows));
    emit changed();
}

void TemplateListPageModel::setSearch(const QString& text)
{
    // The same text ends here, so a view that writes back the value it was just given starts no
    // second refresh.
    if (text == search_)
        return;
    search_ = text;
    emit searchChanged();
    refresh();
}

QVariant TemplateListPageModel::folder() const
{
    return actions_ ? optionalVariant(actions_->shownFolder()) : QVariant();
}

// No filter shows the "all" label, "" shows "Hors dossier", and any other value is the folder's
// own name.
QString TemplateListPageModel::folderLabel() const
{
    const std::optional<QString> shown = actions_ ? actions_->shownFolder() : std::nullopt;
    if (!shown)
        return tr(announcement() ? QStringLiteral("Toutes les annonces") : QStringLiteral("Tous les modèles"));
    return shown->isEmpty() ? tr(QStringLiteral("Hors dossier")) : *shown;
}

QVariantList TemplateListPageModel::folderEntries() const
{
    QVariantList entries;
    if (!actions_)
        return entries;
    const std::vector<SlideTemplate>& list = actions_->templates();
    const QStringList folders = actions_->folders();
    const std::optional<QString> shown = actions_->shownFolder();
    const auto entry = [&](const std::optional<QString>& value, const QString& label, int count) {
        entries << QVariantMap{{QStringLiteral("kind"), QStringLiteral("entry")},
                               {QStringLiteral("value"), optionalVariant(value)},
                               {QStringLiteral("label"), label},
                               {QStringLiteral("count"), count},
                               {QStringLiteral("checked"), shown == value}};
    };
    const QVariantMap divider{{QStringLiteral("kind"), QStringLiteral("divider")}};
    entry(std::nullopt,
          tr(announcement() ? QStringLiteral("Toutes les annonces") : QStringLiteral("Tous les modèles")),
          int(list.size()));
    const int outside = rootCount(list, folders);
    // The entry stays while it is the current filter, even with a count of 0; otherwise the
    // drop-down would have no checked entry. With no filter, `shown` holds no value and does not
    // equal an empty string.
    if (outside > 0 || shown == QString())
        entry(QString(), tr(QStringLiteral("Hors dossier")), outside);
    if (!folders.isEmpty())
        entries << divider;
    for (const QString& f : folders)
        entry(f, f, folderCount(list, f));
    entries << divider
            << QVariantMap{{QStringLiteral("kind"), QStringLiteral("new")},
                           {QStringLiteral("label"), tr(QStringLiteral("Nouveau dossier…"))}};
    return entries;
}

QString TemplateListPageModel::helpText() const
{
    return announcement()
        ? tr(QStringLiteral("Clic droit : dupliquer, déplacer vers un dossier, aperçu animé, supprimer. Chaque objet a "
                            "son entrée, sa sortie et son mouvement (onglet Animation)."))
        : tr(QStringLiteral("Clic droit : dupliquer, déplacer, supprimer. Dans Configuration des écrans › Calques, "
                            "chaque écran choisit le modèle de chaque calque ; ce sont les zones liées (noms "
                            "logiques) qui disent quoi afficher."));
}

void TemplateListPageModel::choose(const QString& id)
{
    if (actions_)
        editorPage_->editor().open(id);
}

// `collapsed_` holds the closed folders. This is display state of this object that no controller
// announces, hence the direct refresh.
void TemplateListPageModel::toggleFolder(const QString& name)
{
    if (!collapsed_.removeOne(name))
        collapsed_ << name;
    refresh();
}

void TemplateListPageModel::setFolder(const QVariant& value)
{
    if (actions_)
        actions_->setFolder(optionalOf(value));
}

void TemplateListPageModel::flush()
{
    if (actions_)
        editorPage_->editor().flush();
}

// An announcement is made at once from the first preset, so the preset list must not be empty. For
// templates the presets are copied before the signal, because the gallery's methods read that
// copy.
void TemplateListPageModel::newTemplate()
{
    if (!actions_)
        return;
    if (announcement()) {
        actions_->newTemplate(actions_->presets().front(), std::nullopt);
        return;
    }
    presets_ = actions_->presets();
    emit galleryAsked();
}

QVariantList TemplateListPageModel::galleryFolders() const
{
    QVariantList folders;
    // The invalid value of "Tout" is what `galleryCells` reads as all presets; "" stands for
    // presets without a folder.
    folders << QVariantMap{{QStringLiteral("value"), QVariant()},
                           {QStringLiteral("label"), tr(QStringLiteral("Tout"))},
                           {QStringLiteral("count"), int(presets_.size())}};
    for (const QString& f : presetFolders(presets_))
        folders << QVariantMap{{QStringLiteral("value"), f},
                               {QStringLiteral("label"), f.isEmpty() ? tr(QStringLiteral("Sans dossier")) : f},
                               {QStringLiteral("count"), folderCount(presets_, f)}};
    return folders;
}

QVariantList TemplateListPageModel::galleryCells(const QVariant& folder, const QString& query) const
{
    QVariantList cells;
    auto* self = const_cast<TemplateListPageModel*>(this);
    const std::vector<SlideTemplate> shown = galleryPresets(presets_, optionalOf(folder), query);
    for (const SlideTemplate& p : shown) {
        // The index is the preset's place in the whole of `presets_`, not in the filtered result,
        // because `pickPreset` looks it up there. If a search leaves only the third preset, its
        // cell carries index 2.
        const auto at = std::find_if(presets_.begin(), presets_.end(), [&](const SlideTemplate& o) { return o.id == p.id; });
        SlideTemplate drawn = p;
        // Only the drawn copy loses its category; the preset in `presets_` keeps it for
        // `pickPreset`.
        drawn.category.reset();
        cells << QVariantMap{{QStringLiteral("index"), int(at - presets_.begin())},
                             {QStringLiteral("name"), p.name},
                             {QStringLiteral("background"), p.background},
                             {QStringLiteral("scene"), QVariant::fromValue(TemplateSceneHandle{self->sceneOf(drawn, true)})}};
    }
    return cells;
}

// Gives null for an index out of range. The pointer refers into `presets_` and is valid until
// `newTemplate` fills that list again.
const SlideTemplate* TemplateListPageModel::galleryPreset(int index) const
{
    return index >= 0 && std::size_t(index) < presets_.size() ? &presets_[std::size_t(index)] : nullptr;
}

void TemplateListPageModel::pickPreset(int index)
{
    const SlideTemplate* preset = galleryPreset(index);
    if (!actions_ || !preset)
        return;
    // Works on a copy, so the new template does not depend on `presets_` staying unchanged during
    // the call.
    const SlideTemplate chosen = *preset;
    actions_->newTemplate(chosen, chosen.category,
                          chosen.folder.isEmpty() ? std::nullopt : std::optional(chosen.folder));
}

void TemplateListPageModel::newTemplateIn(const QString& folder)
{
    if (actions_)
        actions_->newTemplate(actions_->presets().front(), std::nullopt, folder);
}

void TemplateListPageModel::newFolder(const QVariant& typed)
{
    if (!actions_ || typed.isNull())
        return;
    // The name returned is used rather than the one typed, as the two may differ. Removing it from
    // `collapsed_` makes the new folder appear open.
    if (const std::optional<QString> made = actions_->newFolder(typed.toString())) {
        collapsed_.removeAll(*made);
        refresh();
    }
}

void TemplateListPageModel::createWithAi()
{
    if (actions_ && editorPage_ && editorPage_->aiDesigner())
        runDetached(designNew());
}

QCoro::Task<void> TemplateListPageModel::designNew()
{
    // This object may be destroyed while the designer is at work, so after the wait it is reached
    // only through this pointer. `open` refers into the editor and is read only before the wait.
    const QPointer<TemplateListPageModel> self(this);
    const std::optional<SlideTemplate>& open = editorPage_->editor().workingCopy();
    const std::optional<ProjectionLayer> category = open ? projectionLayerFromName(open->category) : std::nullopt;
    QCoro::Task<std::optional<SlideTemplate>> asking = editorPage_->aiDesigner()(announcement(), std::nullopt, category);
    const std::optional<SlideTemplate> made = co_await std::move(asking);
    // Closed meanwhile: nothing is added.
    if (made && self && self->actions_ && self->editorPage_)
        self->actions_->newTemplate(*made, made->category);
}

void TemplateListPageModel::duplicate(const QString& id)
{
    if (actions_)
        actions_->duplicate(id);
}

void TemplateListPageModel::copyToOther(const QString& id)
{
    if (!actions_)
        return;
    if (const QString told = actions_->copyToOther(id); !told.isEmpty())
        emit snack(told);
}

QVariantList TemplateListPageModel::moveChoices() const
{
    QVariantList choices;
    if (!actions_)
        return choices;
    choices << QVariantMap{{QStringLiteral("label"), tr(QStringLiteral("Hors dossier (racine)"))},
                           {QStringLiteral("value"), QString()}};
    for (const QString& f : actions_->folders())
        choices << QVariantMap{{QStringLiteral("label"), f}, {QStringLiteral("value"), f}};
    choices << QVariantMap{{QStringLiteral("label"), tr(QStringLiteral("Nouveau dossier…"))},
                           {QStringLiteral("value"), newFolderAnswer}};
    return choices;
}

void TemplateListPageModel::moveTo(const QString& id, const QString& folder)
{
    // The "Nouveau dossier…" answer is not a folder name, so nothing moves here; the typed name
    // goes through `moveToNew`.
    if (actions_ && folder != newFolderAnswer)
        actions_->moveTo(id, folder);
}

void TemplateListPageModel::moveToNew(const QString& id, const QVariant& typed)
{
    if (!actions_ || typed.isNull())
        return;
    if (const std::optional<QString> folder = actions_->folderFor(typed.toString()))
        actions_->moveTo(id, *folder);
}

QString TemplateListPageModel::nameOf(const QString& id) const
{
    const std::optional<SlideTemplate> t = actions_ ? actions_->actedOn(id) : std::nullopt;
    return t ? t->name : QString();
}

bool TemplateListPageModel::remove(const QString& id)
{
    if (!actions_)
        return false;
    // A returned text is the reason for a refusal, shown to the user; no text means the removal
    // went through.
    if (const std::optional<QString> refused = actions_->remove(id)) {
        emit snack(*refused);
        return false;
    }
    return true;
}

void TemplateListPageModel::renameFolder(const QString& current, const QVariant& typed)
{
    if (!actions_ || typed.isNull())
        return;
    const QString renamed = typed.toString().trimmed();
    if (const std::optional<QString> refused = actions_->renameFolder(current, renamed)) {
        emit snack(*refused);
        return;
    }
    // A closed folder stays closed under its new name. The name is added only if missing, because
    // `toggleFolder` removes a single entry and a duplicate would keep the folder closed after a
    // click.
    if (!renamed.isEmpty() && collapsed_.removeAll(current) > 0 && !collapsed_.contains(renamed))
        collapsed_ << renamed;
    refresh();
}

void TemplateListPageModel::removeFolder(const QString& name)
{
    if (actions_)
        actions_->removeFolder(name);
}

QVariantMap TemplateListPageModel::preview(const QString& id) const
{
    const std::optional<SlideTemplate> t = actions_ ? actions_->actedOn(id) : std::nullopt;
    if (!t)
        return {};
    auto* self = const_cast<TemplateListPageModel*>(this);
    return motionPreviewMap(*self->sceneOf(*t, false));
}

QVariantMap TemplateListPageModel::openPreview() const
{
    const std::optional<SlideTemplate>& working = editorPage_->editor().workingCopy();
    return working ? preview(working->id) : QVariantMap();
}

void TemplateListPageModel::exportTemplate(const QString& id)
{
    if (!actions_)
        return;
    // The working copy's pending save is stored before the template is read for export.
    editorPage_->editor().flush();
    if (const std::optional<SlideTemplate> t = actions_->actedOn(id))
        startExport(t->name, {*t});
}

void TemplateListPageModel::exportFolder(const QString& name)
{
    if (!actions_)
        return;
    editorPage_->editor().flush();
    startExport(name, actions_->folderTemplates(name));
}

void TemplateListPageModel::startExport(const QString& name, std::vector<SlideTemplate> templates)
{
    // An empty folder has nothing to export, and while a theme is being written a new export is
    // ignored.
    if (templates.empty() || exporting_)
        return;
    export_ = Export{name, std::move(templates)};
    const QString suggestion = themeFileSuggestion(name);
    // Both ways end in `writeTheme` or `cancelExport`: `askPath` calls them itself, and after
    // `saveAsked` the view has to.
    if (NativeFileDialog().available())
        runDetached(askPath(suggestion));
    else
        emit saveAsked(tr(QStringLiteral("Exporter pour le Catalogue…")), suggestion);
}

// The suggestion is taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<void> TemplateListPageModel::askPath(QString suggestion)
{
    QPointer<TemplateListPageModel> self(this);
    NativeFileDialog dialog;
    // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<std::optional<QString>> asking =
        dialog.saveFile(sorel::tr(QStringLiteral("Exporter pour le Catalogue…")), suggestion,
                        QStringLiteral("Thème La Sorel"), QStringLiteral("*.lstheme"));
    const std::optional<QString> chosen = co_await std::move(asking);
    // The page was closed while the dialog was open, so nothing is written.
    if (!self)
        co_return;
    if (chosen)
        self->writeTheme(*chosen);
    else
        self->cancelExport();
}

void TemplateListPageModel::cancelExport()
{
    export_.reset();
}

void TemplateListPageModel::writeTheme(const QString& chosenPath)
{
    if (!export_ || exporting_ || chosenPath.isEmpty())
        return;
    // The templates are moved out before the work starts, so a second call for the same export
    // finds `export_` empty and stops.
    const Export taken = std::move(*export_);
    export_.reset();
    // The toolkit's dialog answers with a file URL.
    const QString local = chosenPath.startsWith(QLatin1String("file:")) ? QUrl(chosenPath).toLocalFile() : chosenPath;
    const QString path = withThemeExtension(local);
    exporting_ = true;
    emit exportingChanged();
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before `setFuture`, so that even a build that ends very quickly is noticed. The
    // watcher belongs to this object and goes with it, in which case this handler never runs.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, path] {
        // Deleted later rather than at once, because the watcher is still sending the signal being
        // handled.
        watcher->deleteLater();
        // Cleared before the result is examined, so a failure also allows another export.
        exporting_ = false;
        emit exportingChanged();
        try {
            // The work is already finished, so this does not block; it is called to throw again,
            // on this thread, whatever the worker threw.
            watcher->waitForFinished();
        } catch (const SorelError& error) {
            emit snack(tr(QStringLiteral("Thème non enregistré : {erreur}"), {{QStringLiteral("erreur"), error.message()}}));
            emit exported(QString());
            return;
        } catch (const std::exception& error) {
            emit snack(tr(QStringLiteral("Thème non enregistré : {erreur}"),
                          {{QStringLiteral("erreur"), QString::fromLocal8Bit(error.what())}}));
            emit exported(QString());
            return;
        }
        emit snack(tr(QStringLiteral("Thème enregistré : {chemin}"), {{QStringLiteral("chemin"), path}}));
        emit exported(path);
    });
    watcher->setFuture(ThemePackage::buildAsync(announcement() ? QStringLiteral("announcement")
                                                               : QStringLiteral("template"),
                                                taken.name, themeTemplates(taken.templates),
                                                ThemePackage::defaultAssetRoots(), path));
}

} // namespace sorel::app
