/*
 * Loads announcements and folders from the store, holds them as one state value, and writes edits
 * back after a delay. An edit builds a new state from copies and passes it to set(), which
 * publishes it, keeps it in pending_ and starts the timer; writePending() then writes that
 * snapshot. select() publishes without scheduling a write, because the selection is not part of
 * the file. With no store, loading gives an empty state and set() stops after publishing. flush(),
 * which the destructor also calls, skips the wait.
 */
#include "core/controllers/announcements/announcements_controller.h"

#include "core/json/json.h"
#include "core/models/ids.h"
#include "core/services/projection/output_store.h"
#include "core/session/profile_session.h"

#include <QMetaObject>

#include <algorithm>

namespace sorel {

// The with… methods change one field of a copy, so an edit can chain two of them and still publish
// once.
AnnouncementsState AnnouncementsState::withItems(std::vector<SlideTemplate> value) const
{
    AnnouncementsState copy = *this;
    copy.items = std::move(value);
    return copy;
}

AnnouncementsState AnnouncementsState::withFolders(QStringList value) const
{
    AnnouncementsState copy = *this;
    copy.folders = std::move(value);
    return copy;
}

AnnouncementsState AnnouncementsState::withSelected(std::optional<QString> value) const
{
    AnnouncementsState copy = *this;
    copy.selected = std::move(value);
    return copy;
}

// The pointer leads into this state's own items, so it must not be kept once that state is
// replaced. Null when no item has the id.
const SlideTemplate* AnnouncementsState::byId(const QString& id) const
{
    for (const SlideTemplate& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// An empty folder name selects the announcements that are in no folder.
std::vector<SlideTemplate> AnnouncementsState::inFolder(const QString& folder) const
{
    std::vector<SlideTemplate> found;
    std::copy_if(items.begin(), items.end(), std::back_inserter(found),
                 [&](const SlideTemplate& item) { return item.folder == folder; });
    return found;
}

namespace {

struct LoadedAnnouncements {
    AnnouncementsState state;
    // Version 1 files are written again at once in the current form.
    bool converted = false;
};

// Reads what can be read: an item or a folder that cannot be read is left out (the file is then kept aside
// before its first rewrite) rather than making every announcement unavailable.
LoadedAnnouncements loadAnnouncements(OutputStore* store)
{
    // Each early return hands this back with converted still false, so the constructor queues no
    // rewrite.
    LoadedAnnouncements loaded;
    if (!store)
        return loaded;
    const std::optional<Json> root = store->read(AnnouncementsController::fileName());
    if (!root)
        return loaded;
    const QString file = AnnouncementsController::fileName() + QStringLiteral(".json");
    if (!root->is_object()) {
        // A root that is not an object holds nothing to salvage, so the whole file is set aside
        // and the state starts empty.
        store->keepAside(AnnouncementsController::fileName());
        return loaded;
    }
    int skipped = 0;
    std::vector<SlideTemplate> items;
    const Json* itemList = root->contains("items") ? &(*root)["items"] : nullptr;
    if (itemList && itemList->is_array()) {
        for (const Json& item : *itemList) {
            // The try sits inside the loop so that one bad entry costs only itself: with three
            // items of which the second throws, two are loaded and skipped is 1.
            try {
                items.push_back(SlideTemplate::fromJson(item));
            } catch (const SorelError&) {
                ++skipped;
            }
        }
    } else if (itemList && !itemList->is_null()) {
        // A value of the wrong type counts as one skipped entry, whatever it holds; a missing or
        // null list is simply empty.
        ++skipped;
    }
    QStringList folders;
    const Json* folderList = root->contains("folders") ? &(*root)["folders"] : nullptr;
    if (folderList && folderList->is_array()) {
        for (const Json& folder : *folderList) {
            if (folder.is_string())
                folders << json::text(folder.get<std::string>());
            else
                ++skipped;
        }
    } else if (folderList && !folderList->is_null()) {
        ++skipped;
    }
    const Json* version = root->contains("version") ? &(*root)["version"] : nullptr;
    // A file whose version is missing or not a number is taken as version 1 and converted.
    const int number = version && version->is_number() ? int(version->get<double>()) : 1;
    if (number <= 1) {
        // Up to version 1, countdown elements get their timer flag here; later versions keep the
        // flag as it was read.
        for (SlideTemplate& item : items)
            for (TemplateElement& element : item.elements)
                if (element.textFn == TextFn::countdown)
                    element.timer = true;
        loaded.converted = true;
    }
    if (skipped > 0) {
        store->keepAside(AnnouncementsController::fileName(),
                         QStringLiteral("%1 entrée(s) illisible(s) laissée(s) de côté").arg(skipped));
        qWarning().noquote() << file << QStringLiteral(": %1 entrée(s) illisible(s) laissée(s) de côté").arg(skipped);
    }
    loaded.state.items = std::move(items);
    // Items may name folders missing from the stored list, and without this their announcements
    // would show in no group when all are listed.
    loaded.state.folders = AnnouncementsController::withItemFolders(folders, loaded.state.items);
    return loaded;
}

void writeAnnouncements(OutputStore& store, const AnnouncementsState& state)
{
    Json root = Json::object();
    // Must stay above 1, or the next load would convert the file again and set the timer flag on
    // every countdown element.
    root["version"] = 2;
    Json folders = Json::array();
    for (const QString& folder : state.folders)
        folders.push_back(json::utf8(folder));
    root["folders"] = std::move(folders);
    Json items = Json::array();
    for (const SlideTemplate& item : state.items)
        items.push_back(item.toJson());
    root["items"] = std::move(items);
    store.write(AnnouncementsController::fileName(), root);
}

} // namespace

AnnouncementsController::AnnouncementsController(OutputStore* store, std::unique_ptr<DelayTimer> timer,
                                                 QObject* parent)
    : StateNotifier<AnnouncementsState>({}, parent)
    , store_(store)
    , timer_(timer ? std::move(timer) : std::make_unique<QtDelayTimer>())
{
    LoadedAnnouncements loaded = loadAnnouncements(store_);
    // Uses setState() rather than set(), so that loading alone does not schedule a write.
    setState(loaded.state);
    // The rewrite waits for the event loop and takes the state of that moment, so edits made in
    // between are included. With this object as context, Qt drops the call if the controller is
    // destroyed first; the file is then converted at the next load.
    if (loaded.converted && store_)
        QMetaObject::invokeMethod(this, [this] { writeAnnouncements(*store_, state()); }, Qt::QueuedConnection);
}

AnnouncementsController::~AnnouncementsController()
{
    flush();
}

void AnnouncementsController::flush()
{
    // The pending state is written right here, so the delayed call has nothing left to do.
    timer_->stop();
    writePending();
}

QStringList AnnouncementsController::withItemFolders(QStringList folders, const std::vector<SlideTemplate>& items)
{
    // Checking against the growing list keeps a folder from being added twice: folders [A] with
    // items in B, none, A and B give [A, B].
    for (const SlideTemplate& item : items)
        if (!item.folder.isEmpty() && !folders.contains(item.folder))
            folders << item.folder;
    return folders;
}

void AnnouncementsController::select(const QString& id)
{
    setState(state().withSelected(id));
}

void AnnouncementsController::save(const SlideTemplate& announcement)
{
    std::vector<SlideTemplate> items = state().items;
    bool replaced = false;
    // An announcement with a known id is replaced where it stands and keeps its place in the
    // order; an unknown id is appended.
    for (SlideTemplate& item : items) {
        if (item.id == announcement.id) {
            item = announcement;
            replaced = true;
        }
    }
    if (!replaced)
        items.push_back(announcement);
    // Saving into a folder not yet listed creates it, which is also how moveTo() can name a new
    // one.
    QStringList folders = state().folders;
    if (!announcement.folder.isEmpty() && !folders.contains(announcement.folder))
        folders << announcement.folder;
    set(state().withItems(std::move(items)).withFolders(std::move(folders)));
}

SlideTemplate AnnouncementsController::duplicate(const SlideTemplate& announcement)
{
    // The elements get new ids as well, so that the copy shares none with its source.
    std::vector<TemplateElement> elements;
    for (const TemplateElement& element : announcement.elements)
        elements.push_back(element.copyWith([](TemplateElement& e) { e.id = newOutputId(); }));
    const SlideTemplate copy =
        announcement.copyWith(newOutputId(), announcement.name + QStringLiteral(" (copie)"), std::move(elements));
    std::vector<SlideTemplate> items = state().items;
    const auto source = std::find_if(items.begin(), items.end(),
                                     [&](const SlideTemplate& item) { return item.id == announcement.id; });
    // The copy goes right after its source: duplicating A in [A, B] gives [A, copy, B]. If the
    // source is not in the list, the copy goes last.
    items.insert(source == items.end() ? items.end() : source + 1, copy);
    set(state().withItems(std::move(items)));
    return copy;
}

void AnnouncementsController::remove(const QString& id)
{
    std::vector<SlideTemplate> items = state().items;
    std::erase_if(items, [&](const SlideTemplate& item) { return item.id == id; });
    // The selection is cleared only if it named the removed announcement.
    const std::optional<QString> selected = state().selected == id ? std::nullopt : state().selected;
    set(state().withItems(std::move(items)).withSelected(selected));
}

void AnnouncementsController::moveTo(const QString& id, const QString& folder)
{
    // copyWith() makes a separate value, so save() does not work on the pointer into the state it
    // is about to replace. An unknown id does nothing.
    if (const SlideTemplate* item = state().byId(id))
        save(item->copyWith({}, {}, {}, {}, {}, folder));
}

QString AnnouncementsController::addFolder(const QString& name)
{
    // A blank name falls back to the default, so a folder never gets the empty name, which stands
    // for no folder.
    const QString base = name.trimmed().isEmpty() ? QStringLiteral("Nouveau dossier") : name.trimmed();
    QString candidate = base;
    // Numbering starts at 2 and takes the first free name: with "Chants" and "Chants 2" present,
    // the result is "Chants 3".
    for (int n = 2; state().folders.contains(candidate); ++n)
        candidate = base + QLatin1Char(' ') + QString::number(n);
    set(state().withFolders(state().folders + QStringList{candidate}));
    return candidate;
}

void AnnouncementsController::renameFolder(const QString& current, const QString& name)
{
    const QString renamed = name.trimmed();
    // A name already in use is refused, as accepting it would merge two folders under one name.
    if (renamed.isEmpty() || renamed == current || state().folders.contains(renamed))
        return;
    QStringList folders = state().folders;
    // Replacing in place keeps the folder's position; its items are renamed below in the same
    // published state, so none is seen under the old name.
    std::replace(folders.begin(), folders.end(), current, renamed);
    std::vector<SlideTemplate> items = state().items;
    for (SlideTemplate& item : items)
        if (item.folder == current)
            item = item.copyWith({}, {}, {}, {}, {}, renamed);
    set(state().withItems(std::move(items)).withFolders(std::move(folders)));
}

void AnnouncementsController::removeFolder(const QString& name)
{
    QStringList folders = state().folders;
    folders.removeAll(name);
    std::vector<SlideTemplate> items = state().items;
    // The announcements in the folder are deleted with it, not moved out of it.
    std::erase_if(items, [&](const SlideTemplate& item) { return item.folder == name; });
    set(state().withItems(std::move(items)).withFolders(std::move(folders)));
}

void AnnouncementsController::replaceAll(std::vector<SlideTemplate> items, QStringList folders)
{
    // Must come before the next statement, which moves the items away. The new state starts with
    // no selection.
    QStringList complete = withItemFolders(std::move(folders), items);
    set(AnnouncementsState{std::move(items), std::move(complete), std::nullopt});
}

void AnnouncementsController::set(AnnouncementsState next)
{
    setState(next);
    if (!store_)
        return;
    // Each change overwrites the last unwritten one, so a burst costs one write: changes at 0, 100
    // and 200 ms are written together at about 500 ms.
    pending_ = std::move(next);
    timer_->start(writeDelayMs, [this] { writePending(); });
}

void AnnouncementsController::writePending()
{
    if (!pending_ || !store_)
        return;
    const AnnouncementsState state = std::move(*pending_);
    // A moved-from optional still holds a value, so without the reset a later flush() would write
    // an emptied state.
    pending_.reset();
    writeAnnouncements(*store_, state);
}

const Provider<AnnouncementsController>& announcementsControllerProvider()
{
    static const Provider<AnnouncementsController> provider(
        QStringLiteral("announcementsController"),
        [](Ref& ref) {
            std::shared_ptr<OutputStore> store;
            try {
                store = ref.read(outputStoreProvider());
            } catch (const ProviderError&) {
                // No profile open: the announcements live in memory.
            }
            auto controller = std::make_shared<AnnouncementsController>(store.get());
            // The controller keeps only a raw store pointer, so the deleter's captures hold a
            // share of both for as long as the returned pointer is in use.
            return std::shared_ptr<AnnouncementsController>(controller.get(),
                                                            [controller, store](AnnouncementsController*) {});
        },
        {outputStoreProvider()});
    return provider;
}

} // namespace sorel
