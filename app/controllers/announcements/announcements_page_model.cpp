/*
 * Turns the announcements, projection and projection-mode state into the maps and lists the view
 * binds to, and the view's gestures into calls on those controllers. The lists and titles are
 * computed on each read from controller state plus the shared page memory (folder shown, tile
 * width). A state change in a controller or an edit of that memory emits the single changed
 * signal, which makes the view read again. Controllers may be absent: reads then fall back to
 * defaults, and the gestures that need them do nothing.
 */
#include "app/controllers/announcements/announcements_page_model.h"

#include "app/app/read_optional.h"
#include "app/services/rendering/template_layer_item.h"
#include "app/services/templates/motion_preview_map.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/announcements/announcements_page.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/json/json.h"
#include "core/models/templates/standard_templates.h"
#include "core/models/rendering/screen_plan.h"
#include "core/services/projection/output_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace sorel::app {

namespace {

// Every tile draws its announcement with the same still sample data, so thumbnails stay the same from one run
// to the next and come from the disk cache.
const TemplateData& stillData()
{
    // Built on the first call and then shared by reference. The date is fixed so that the sample
    // does not depend on the clock; sceneOf copies it before switching animation off.
    static const TemplateData data =
        sampleTemplateData(std::nullopt, QDateTime(QDate(2026, 1, 4), QTime(9, 47)));
    return data;
}

} // namespace

// The memory is borrowed, not owned, and is dereferenced without a check, so it must be non-null
// and outlive this model. The three controllers may each come back null.
AnnouncementsPageModel::AnnouncementsPageModel(ProviderScope* scope, Router* router, AnnouncementsPageMemory* memory,
                                               QObject* parent)
    : QObject(parent)
    , router_(router)
    , memory_(memory)
    , announcements_(readOptional(scope, announcementsControllerProvider()))
    , projection_(readOptional(scope, projectionControllerProvider()))
    , projectionMode_(readOptional(scope, projectionModeProvider()))
{
    // Read once, which is enough for a CONSTANT property. Without a store the path stays empty.
    if (const auto store = readOptional(scope, outputStoreProvider()))
        thumbnails_ = QDir(store->directory()).filePath(QStringLiteral("miniatures_annonces"));
    // Each source gets its own guard, so a missing one only removes its own refreshes. All of them
    // feed the same signal, since a tile mixes data from the announcement and from the projection.
    if (announcements_)
        connect(announcements_.get(), &StateNotifierBase::stateChanged, this, &AnnouncementsPageModel::changed);
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &AnnouncementsPageModel::changed);
    if (projectionMode_)
        connect(projectionMode_.get(), &StateNotifierBase::stateChanged, this, &AnnouncementsPageModel::changed);
}

AnnouncementsPageModel::~AnnouncementsPageModel() = default;

QVariant AnnouncementsPageModel::sceneOf(const SlideTemplate& announcement) const
{
    // A reference into the hash: operator[] inserts a null entry for a new id, and the assignment
    // below then fills that entry in place.
    std::shared_ptr<const TemplateScene>& kept = scenes_[announcement.id];
    // Compares the whole announcement, not just its id, so an edit under the same id builds a new
    // scene. The old scene object is replaced rather than modified, because it is shared as const.
    if (!kept || !(kept->slideTemplate == announcement)) {
        auto scene = std::make_shared<TemplateScene>();
        scene->slideTemplate = announcement;
        scene->data = stillData();
        scene->layer = ProjectionLayer::annonces;
        scene->data.animate = false;
        kept = std::move(scene);
    }
    return QVariant::fromValue(TemplateSceneHandle{kept});
}

// The pointer leads into the controller's state, so it must not be used after a call that can
// change that state; callers that go on to select or save take a copy first. A non-null result
// also proves that announcements_ is set.
const SlideTemplate* AnnouncementsPageModel::find(const QString& id) const
{
    return announcements_ ? announcements_->state().byId(id) : nullptr;
}

QString AnnouncementsPageModel::projectedId() const
{
    if (!projection_ || !projection_->state().announcement)
        return {};
    // The projected announcement is held as JSON, so its id is checked for presence and type
    // before it is read. Anything without a string id counts as no known announcement and gives an
    // empty string.
    const Json& shown = *projection_->state().announcement;
    return shown.is_object() && shown.contains("id") && shown["id"].is_string()
               ? QString::fromStdString(shown["id"].get<std::string>())
               : QString();
}

QVariantMap AnnouncementsPageModel::sidebar() const
{
    if (!announcements_)
        return {};
    const AnnouncementsState& state = announcements_->state();
    QVariantList folders;
    for (const QString& folder : state.folders)
        folders << QVariantMap{{QStringLiteral("name"), folder},
                               {QStringLiteral("count"), int(state.inFolder(folder).size())},
                               {QStringLiteral("shown"), memory_->folder == folder}};
    // An unset folder means all announcements, while a set but empty one means those outside any
    // folder. Comparing an unset optional with QString() gives false, so allShown and outsideShown
    // cannot both be true.
    return {{QStringLiteral("all"), int(state.items.size())},
            {QStringLiteral("outside"), int(state.inFolder(QString()).size())},
            {QStringLiteral("allShown"), !memory_->folder.has_value()},
            {QStringLiteral("outsideShown"), memory_->folder == QString()},
            {QStringLiteral("folders"), folders}};
}

QString AnnouncementsPageModel::title() const
{
    QString title = !memory_->folder ? sorel::tr(QStringLiteral("Toutes les annonces"))
                    : memory_->folder->isEmpty() ? sorel::tr(QStringLiteral("Hors dossier"))
                                                 : *memory_->folder;
    // The selected name is added only while its id still resolves, for example "Toutes les
    // annonces  ·  Accueil"; a stale id leaves the folder title alone.
    if (announcements_ && announcements_->state().selected)
        if (const SlideTemplate* selected = find(*announcements_->state().selected))
            title += QStringLiteral("  ·  ") + selected->name;
    return title;
}

// Requires the selected id to resolve as well, so an announcement that has gone counts as no
// selection. A true result lets callers dereference both announcements_ and the selected id.
bool AnnouncementsPageModel::hasSelection() const
{
    return announcements_ && announcements_->state().selected && find(*announcements_->state().selected);
}

// Tells whether an announcement is set for projection, whether or not the output is live.
bool AnnouncementsPageModel::onScreen() const
{
    return projection_ && projection_->state().announcement.has_value();
}

bool AnnouncementsPageModel::live() const
{
    return projection_ && projection_->state().live;
}

QVariantList AnnouncementsPageModel::groups() const
{
    QVariantList rows;
    if (!announcements_)
        return rows;
    const AnnouncementsState& state = announcements_->state();
    const QString shown = projectedId();
    const std::vector<AnnouncementGroup> groups = announcementGroups(state, memory_->folder);
    for (const AnnouncementGroup& group : groups) {
        // Empty groups give no row, but the full list is still what announcementGroupHeaded
        // receives below.
        if (group.items.empty())
            continue;
        QVariantList tiles;
        // Restarts for each group: two groups of three and two tiles are numbered 1, 2, 3 and then
        // 1, 2.
        int number = 0;
        for (const SlideTemplate& announcement : group.items)
            tiles << QVariantMap{{QStringLiteral("id"), announcement.id},
                                 {QStringLiteral("name"), announcement.name},
                                 {QStringLiteral("number"), ++number},
                                 {QStringLiteral("background"), announcement.background},
                                 {QStringLiteral("animated"), announcement.animated()},
                                 {QStringLiteral("selected"), state.selected == announcement.id},
                                 {QStringLiteral("onScreen"), !shown.isEmpty() && shown == announcement.id},
                                 {QStringLiteral("scene"), sceneOf(announcement)}};
        // A group without a label holds the announcements outside any folder; the outside flag
        // lets the view tell it from a folder that happens to bear the same text.
        rows << QVariantMap{{QStringLiteral("label"), group.label ? *group.label : sorel::tr(QStringLiteral("Hors dossier"))},
                            {QStringLiteral("outside"), !group.label.has_value()},
                            {QStringLiteral("headed"), announcementGroupHeaded(groups, group)},
                            {QStringLiteral("tiles"), tiles}};
    }
    return rows;
}

// Judges only the folder shown, so it can be true while other folders have announcements.
bool AnnouncementsPageModel::empty() const
{
    if (!announcements_)
        return true;
    const std::vector<AnnouncementGroup> groups = announcementGroups(announcements_->state(), memory_->folder);
    return std::all_of(groups.begin(), groups.end(), [](const AnnouncementGroup& g) { return g.items.empty(); });
}

void AnnouncementsPageModel::showAll()
{
    memory_->folder.reset();
    emit changed();
}

void AnnouncementsPageModel::showOutside()
{
    memory_->folder = QString();
    emit changed();
}

void AnnouncementsPageModel::showFolder(const QString& folder)
{
    memory_->folder = folder;
    emit changed();
}

void AnnouncementsPageModel::setTileWidth(double width)
{
    // Keeps the width within 180 to 560: a request for 100 stores 180, and one for 900 stores 560.
    memory_->tileWidth = std::clamp(width, 180.0, 560.0);
    emit changed();
}

int AnnouncementsPageModel::columns(double available) const
{
    return announcementColumns(available, memory_->tileWidth);
}

void AnnouncementsPageModel::showOnScreen(const SlideTemplate& announcement)
{
    if (projection_)
        projection_->showAnnouncement(announcement.toJson());
}

void AnnouncementsPageModel::tap(const QString& id)
{
    const SlideTemplate* announcement = find(id);
    if (!announcement)
        return;
    // Copied before select, which may replace the state that the found pointer leads into.
    const SlideTemplate chosen = *announcement;
    announcements_->select(id);
    const bool projectionMode = projectionMode_ && projectionMode_->state();
    // Outside live and projection mode, a tap only selects. Unlike project, it does not start the
    // output.
    if (live() || projectionMode)
        showOnScreen(chosen);
}

void AnnouncementsPageModel::project(const QString& id)
{
    const SlideTemplate* announcement = find(id);
    if (!announcement || !projection_)
        return;
    const SlideTemplate chosen = *announcement;
    announcements_->select(id);
    showOnScreen(chosen);
    // Called last, so the announcement is already handed over when the output is asked to go live.
    projection_->ensureLive();
}

void AnnouncementsPageModel::projectSelected()
{
    if (hasSelection())
        project(*announcements_->state().selected);
}

void AnnouncementsPageModel::clearScreen()
{
    if (projection_)
        projection_->clearAnnouncement();
}

void AnnouncementsPageModel::edit(const QString& id)
{
    if (router_)
        router_->go(Routes::announcementEditor(id));
}

void AnnouncementsPageModel::editSelected()
{
    if (hasSelection())
        edit(*announcements_->state().selected);
}

QVariantMap AnnouncementsPageModel::motionPreview(const QString& id) const
{
    const SlideTemplate* announcement = find(id);
    if (!announcement)
        return {};
    TemplateScene scene;
    scene.slideTemplate = *announcement;
    // Uses fresh sample data rather than the still data of the tiles, as the preview is meant to
    // move.
    scene.data = sampleTemplateData();
    scene.layer = ProjectionLayer::annonces;
    // Without a projection controller, default settings let the preview be built all the same.
    scene.settings = projection_ ? projection_->state().settings : ProjectionSettings{};
    return motionPreviewMap(std::move(scene));
}

QVariantMap AnnouncementsPageModel::selectedMotionPreview() const
{
    return hasSelection() ? motionPreview(*announcements_->state().selected) : QVariantMap{};
}

void AnnouncementsPageModel::newAnnouncement()
{
    if (!announcements_)
        return;
    // The new announcement goes into the folder shown. With all announcements shown there is no
    // such folder, so value_or gives an empty name and it lands outside any folder.
    const SlideTemplate made = sorel::newAnnouncement(
        memory_->folder.value_or(QString()),
        {sorel::tr(QStringLiteral("Nouvelle annonce")), sorel::tr(QStringLiteral("Fond")),
         sorel::tr(QStringLiteral("Votre annonce"))});
    // Saved first so that the id exists in the controller before it is selected and opened in the
    // editor.
    announcements_->save(made);
    announcements_->select(made.id);
    edit(made.id);
}

QVariantList AnnouncementsPageModel::menu(const QString& id) const
{
    QVariantList entries;
    const SlideTemplate* announcement = find(id);
    // Past this check announcements_ is known to be set, which the folder loop below relies on.
    if (!announcement)
        return entries;
    const auto entry = [](const QString& label, const QString& action) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("action"), action}};
    };
    const QVariantMap divider{{QStringLiteral("divider"), true}};
    entries << entry(sorel::tr(QStringLiteral("Projeter")), QStringLiteral("project"))
            << entry(sorel::tr(QStringLiteral("Éditer")), QStringLiteral("edit"))
            << entry(sorel::tr(QStringLiteral("Aperçu des animations")), QStringLiteral("preview"))
            << entry(sorel::tr(QStringLiteral("Dupliquer")), QStringLiteral("duplicate"))
            << entry(sorel::tr(QStringLiteral("Renommer")), QStringLiteral("rename")) << divider;
    // An empty target after "move:" stands for no folder, so the entry is offered only to an
    // announcement that is in one.
    if (!announcement->folder.isEmpty())
        entries << entry(sorel::tr(QStringLiteral("Sortir du dossier")), QStringLiteral("move:"));
    // The announcement's current folder is left out, since moving there would change nothing.
    for (const QString& folder : announcements_->state().folders)
        if (folder != announcement->folder)
            entries << entry(sorel::tr(QStringLiteral("Déplacer vers « {dossier} »"), {{QStringLiteral("dossier"), folder}}),
                             QStringLiteral("move:") + folder);
    entries << divider << entry(sorel::tr(QStringLiteral("Supprimer")), QStringLiteral("remove"));
    return entries;
}

// Handles project, edit, duplicate and the move actions. The menu's preview, rename and remove
// match no branch here and have no effect through this method.
void AnnouncementsPageModel::runMenu(const QString& id, const QString& action)
{
    const SlideTemplate* announcement = find(id);
    if (!announcement)
        return;
    const SlideTemplate chosen = *announcement;
    if (action == u"project") {
        project(id);
    } else if (action == u"edit") {
        edit(id);
    } else if (action == u"duplicate") {
        const SlideTemplate copy = announcements_->duplicate(chosen);
        announcements_->select(copy.id);
    } else if (action.startsWith(u"move:")) {
        // Drops the five characters of "move:": "move:Accueil" gives "Accueil", and a bare "move:"
        // gives the empty name that takes the announcement out of its folder.
        announcements_->moveTo(id, action.mid(5));
    }
}

QString AnnouncementsPageModel::nameOf(const QString& id) const
{
    const SlideTemplate* announcement = find(id);
    return announcement ? announcement->name : QString();
}

void AnnouncementsPageModel::rename(const QString& id, const QString& name)
{
    const SlideTemplate* announcement = find(id);
    const QString trimmed = name.trimmed();
    if (!announcement || trimmed.isEmpty())
        return;
    // Works on a copy, as the state is read-only here; the id is kept, so save receives the same
    // announcement under its new name.
    SlideTemplate renamed = *announcement;
    renamed.name = trimmed;
    announcements_->save(renamed);
}

void AnnouncementsPageModel::remove(const QString& id)
{
    if (announcements_)
        announcements_->remove(id);
}

void AnnouncementsPageModel::newFolder(const QString& name)
{
    if (!announcements_ || name.trimmed().isEmpty())
        return;
    // Shows the name that addFolder returns rather than the text typed.
    showFolder(announcements_->addFolder(name));
}

void AnnouncementsPageModel::renameFolder(const QString& folder, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (!announcements_ || trimmed.isEmpty())
        return;
    // Kept to detect whether the rename took effect. If the list is unchanged, the page stays on
    // the old folder instead of moving to a name that may not exist.
    const QStringList before = announcements_->state().folders;
    announcements_->renameFolder(folder, name);
    if (memory_->folder == folder && announcements_->state().folders != before)
        showFolder(trimmed);
}

void AnnouncementsPageModel::removeFolder(const QString& folder)
{
    if (!announcements_)
        return;
    announcements_->removeFolder(folder);
    // The page would otherwise keep showing a folder that was just removed; if another folder is
    // shown, the view stays where it is.
    if (memory_->folder == folder)
        showAll();
}

} // namespace sorel::app

#include "moc_announcements_page_model.cpp"
