/*
 * Gathers the profile's data into one JSON object of five sections, and hands a received section
 * back to the stores and controllers it came from. Reading fills each section with empty defaults
 * first, then with what the available sources give. Applying goes through small readers that turn
 * a missing or mistyped member into null or an empty list, so the section code tests presence and
 * not types. Store and installer calls are awaited one after the other and their exceptions are
 * not caught here. Members are used after these waits, so the controller must outlive the returned
 * task.
 */
#include "core/controllers/settings/configuration_controller.h"

#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/content/content_installer.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QSet>

namespace sorel {

namespace {

// Decides which projection members also go into the "annonces" section. A new announcement setting
// has to be added here to travel with that section; the "config" section carries the projection
// JSON whole.
const QSet<QString>& announcementKeySet()
{
    static const QSet<QString> keys{QStringLiteral("lastMessage"),      QStringLiteral("tickerSpeed"),
                                    QStringLiteral("tickerTextColor"),  QStringLiteral("tickerBackColor"),
                                    QStringLiteral("countdownMinutes"), QStringLiteral("countdownCaption"),
                                    QStringLiteral("countdownEndText")};
    return keys;
}

// The member `key` when it has the type `is` asks for, else null (absent).
const Json* typed(const Json& object, const char* key, bool (Json::*is)() const)
{
    // Received data may be an array, a text or null where an object is expected; it then has no
    // members, and callers get the same null as for a missing key.
    if (!object.is_object())
        return nullptr;
    // The result points into `object` and is valid only as long as that value lives unchanged. The
    // coroutines below take their data by value, which keeps such pointers good across their
    // waits.
    const auto found = object.find(key);
    return found != object.end() && ((*found).*is)() ? &*found : nullptr;
}

// Texts of a list; other elements in their JSON text form.
QStringList textsOf(const Json* list)
{
    // Order and duplicates are kept, and a null list gives an empty one. The elements "a" and 12
    // give the texts "a" and "12".
    QStringList texts;
    if (!list)
        return texts;
    for (const Json& item : *list)
        texts << (item.is_string() ? json::text(item.get<std::string>()) : QString::fromUtf8(json::dump(item)));
    return texts;
}

// Elements that are not objects are skipped, so one bad entry does not cost the others; a null
// list gives no templates.
std::vector<SlideTemplate> templatesOf(const Json* list)
{
    std::vector<SlideTemplate> templates;
    if (list)
        for (const Json& item : *list)
            if (item.is_object())
                templates.push_back(SlideTemplate::fromJson(item));
    return templates;
}

} // namespace

// Anything but an object gives an empty object. Values are copied as they are, without a check of
// their type.
Json announcementSettings(const Json& projectionJson)
{
    Json picked = Json::object();
    if (projectionJson.is_object())
        for (const auto& [key, value] : projectionJson.items())
            if (announcementKeySet().contains(json::text(key)))
                picked[key] = value;
    return picked;
}

ConfigurationController::ConfigurationController(ConfigurationSources sources)
    : sources_(std::move(sources))
{
}

const QStringList& ConfigurationController::sectionNames()
{
    static const QStringList names{QStringLiteral("config"), QStringLiteral("agendas"), QStringLiteral("modeles"),
                                   QStringLiteral("annonces"), QStringLiteral("bibles")};
    return names;
}

// Waits for the installer, the Bible list, the reading states and the positions in turn, each only
// when its source is present. The other sources are read directly from their current state.
QCoro::Task<Json> ConfigurationController::sections()
{
    Json contents = Json::object();
    if (sources_.installer) {
        auto reading = sources_.installer->installed();
        const InstalledContents installed = co_await reading;
        const Json summary = installed.toJson();
        // The Bibles are left out because they have a section of their own, built below from the
        // Bible repository.
        for (const auto& [key, value] : summary.items())
            if (key != "bibles")
                contents[key] = value;
    }
    // Taken once and used for both "config" and "annonces", so the two sections agree on the
    // announcement values.
    const Json projection = sources_.projection ? sources_.projection->state().settings.toJson() : Json::object();
    QStringList serverBibles;
    if (sources_.bibles) {
        auto listing = sources_.bibles->installed();
        const QList<BibleInfo> bibles = co_await listing;
        // Only Bibles with a version above zero are listed: one with version 3 is written, one
        // with version 0 is left out, so applying the section elsewhere does not ask the installer
        // for it.
        for (const BibleInfo& bible : bibles)
            if (bible.version > 0)
                serverBibles << bible.code;
    }

    // Each member gets a value even when its source is null, an empty object or array, so the
    // section has the same shape for every profile.
    Json config = Json::object();
    config["format"] = "sorel.config/1";
    config["settings"] = sources_.settings ? SettingsService::rowJson(sources_.settings->state()) : Json::object();
    config["projection"] = projection;
    config["state"] = Json::object();
    if (sources_.readingState) {
        auto exporting = sources_.readingState->exportAll();
        // The choices tied to this computer are removed on the way out; applyConfig() puts the
        // receiving computer's own back on the way in.
        config["state"] = ScoreSettingsController::withoutComputerChoices(co_await exporting);
    }
    config["positions"] = Json::array();
    if (sources_.annotations) {
        auto exporting = sources_.annotations->exportPositions();
        config["positions"] = co_await exporting;
    }
    config["contents"] = contents;

    Json agendas = Json::object();
    agendas["agendas"] = Json::array();
    agendas["formats"] = Json::object();
    if (sources_.agendas) {
        for (const Agenda& agenda : sources_.agendas->state().agendas)
            agendas["agendas"].push_back(agendajson::toJson(agenda));
        agendas["formats"] = agendajson::toJson(sources_.agendas->state().settings);
    }

    Json models = Json::object();
    models["templates"] = Json::array();
    models["ecrans"] = Json::object();
    if (sources_.screens) {
        for (const SlideTemplate& slide : sources_.screens->state().templates)
            models["templates"].push_back(slide.toJson());
        models["ecrans"] = sources_.screens->state().setup.toJson();
    }

    Json announcements = Json::object();
    // Picks from the projection copy made above, which is an empty object without a projection
    // controller; the section is then written with no keys.
    announcements["annonces"] = announcementSettings(projection);
    Json visual = Json::object();
    visual["folders"] = Json::array();
    visual["items"] = Json::array();
    if (sources_.announcements) {
        for (const QString& folder : sources_.announcements->state().folders)
            visual["folders"].push_back(json::utf8(folder));
        for (const SlideTemplate& item : sources_.announcements->state().items)
            visual["items"].push_back(item.toJson());
    }
    announcements["visuelles"] = visual;

    Json bibles = Json::object();
    bibles["installed"] = Json::array();
    for (const QString& code : serverBibles)
        bibles["installed"].push_back(json::utf8(code));

    // These names must match sectionNames() and the branches of applySection(): a name changed in
    // one place alone would be produced but ignored on arrival.
    Json all = Json::object();
    all["config"] = config;
    all["agendas"] = agendas;
    all["modeles"] = models;
    all["annonces"] = announcements;
    all["bibles"] = bibles;
    co_return all;
}

// Takes its arguments by value because the coroutine still uses them after it suspends. An
// exception from a step ends the section there, with the earlier steps already carried out.
QCoro::Task<void> ConfigurationController::applySection(QString name, Json data, Progress progress)
{
    if (name == QLatin1String("config")) {
        auto applying = applyConfig(std::move(data), std::move(progress));
        co_await applying;
    } else if (name == QLatin1String("agendas")) {
        if (sources_.agendas) {
            // The agendas are replaced as a whole, not merged: a missing list counts as empty, and
            // replaceAll() then receives no agendas. Missing formats are read from an empty
            // object.
            QList<Agenda> agendas;
            if (const Json* list = typed(data, "agendas", &Json::is_array))
                for (const Json& item : *list)
                    if (item.is_object())
                        agendas.append(agendajson::agendaFromJson(item, QDateTime::currentDateTime()));
            const Json* formats = typed(data, "formats", &Json::is_object);
            sources_.agendas->replaceAll(agendas, agendajson::settingsFromJson(formats ? *formats : Json::object()));
        }
    } else if (name == QLatin1String("modeles")) {
        if (sources_.screens) {
            // The two members differ when absent: templates are replaced even by an empty list,
            // while the outputs keep their present setup unless "ecrans" is an object.
            sources_.screens->replaceTemplates(templatesOf(typed(data, "templates", &Json::is_array)));
            if (const Json* outputs = typed(data, "ecrans", &Json::is_object))
                sources_.screens->setSetup(ScreenSetup::fromJson(*outputs));
        }
    } else if (name == QLatin1String("annonces")) {
        applyAnnouncements(data);
    } else if (name == QLatin1String("bibles")) {
        // With no codes the installer is not called at all, so an empty section starts no
        // download.
        const QStringList codes = textsOf(typed(data, "installed", &Json::is_array));
        if (!codes.isEmpty() && sources_.installer) {
            // Only the Bible codes are filled in; the other contents are requested by the "config"
            // section.
            InstalledContents wanted;
            wanted.bibles = codes;
            auto installing = sources_.installer->install(progress, wanted);
            co_await installing;
        }
    }
}

// Applies the members in a fixed order, each one skipped when it or its target is absent. The
// contents come last because they may need downloads: if the installer fails, the settings,
// projection, states and positions have already been handed over.
QCoro::Task<void> ConfigurationController::applyConfig(Json data, Progress progress)
{
    if (const Json* settings = typed(data, "settings", &Json::is_object); settings && sources_.settings) {
        auto saving = sources_.settings->replace(SettingsService::fromRowJson(*settings));
        co_await saving;
    }
    if (const Json* projection = typed(data, "projection", &Json::is_object); projection && sources_.projection) {
        // Parsed before the update and captured by value, so the function given to the controller
        // does not depend on the received JSON.
        const ProjectionSettings received = ProjectionSettings::fromJson(*projection);
        // The display is this computer's choice, never another's.
        sources_.projection->updateSettings([received](const ProjectionSettings& current) {
            ProjectionSettings next = received;
            next.display = current.display;
            return next;
        });
    }
    if (const Json* states = typed(data, "state", &Json::is_object); states && sources_.readingState) {
        // The recognition program stays this computer's choice, never another's.
        auto importing = sources_.readingState->importAll(ScoreSettingsController::withComputerChoices(
            *states, sources_.readingState->read(QString::fromLatin1(ScoreSettingsController::stateKey))));
        co_await importing;
    }
    if (const Json* positions = typed(data, "positions", &Json::is_array); positions && sources_.annotations) {
        // Only rows with both members as texts are passed on: a row whose "IDMessage" is the
        // number 12 is dropped, and the others are still imported.
        Json rows = Json::array();
        for (const Json& row : *positions)
            if (row.is_object() && typed(row, "IDMessage", &Json::is_string) && typed(row, "DateModif", &Json::is_string))
                rows.push_back(row);
        auto importing = sources_.annotations->importPositions(rows);
        co_await importing;
    }
    if (const Json* contents = typed(data, "contents", &Json::is_object); contents && sources_.installer) {
        // The languages are passed as a set, so a code listed twice counts once; a missing list
        // gives an empty set.
        const QStringList languages = textsOf(typed(*contents, "languages", &Json::is_array));
        auto installing = sources_.installer->install(progress, InstalledContents::fromJson(*contents),
                                                      QSet<QString>(languages.begin(), languages.end()));
        co_await installing;
    }
}

// Handles the two halves of the section separately, so announcement keys are applied even without
// an announcements controller, and the reverse.
void ConfigurationController::applyAnnouncements(const Json& data)
{
    if (const Json* keys = typed(data, "annonces", &Json::is_object); keys && !keys->empty() && sources_.projection) {
        const Json overlay = *keys;
        sources_.projection->updateSettings([overlay](const ProjectionSettings& current) {
            // Received keys are laid over the current settings: with tickerSpeed 3 now and 5
            // received, the result has 5, and settings that were not received keep their values.
            Json merged = current.toJson();
            for (const auto& [key, value] : overlay.items())
                merged[key] = value;
            return ProjectionSettings::fromJson(merged);
        });
    }
    if (!sources_.announcements)
        return;
    const Json* visual = typed(data, "visuelles", &Json::is_object);
    const Json none = Json::object();
    // Both operands are lvalues, so this binds without a copy; `none` must therefore be a named
    // object that lives as long as `shown`. Without "visuelles" both lists below are empty and
    // replaceAll() receives no items and no folders.
    const Json& shown = visual ? *visual : none;
    std::vector<SlideTemplate> items = templatesOf(typed(shown, "items", &Json::is_array));
    QStringList folders = textsOf(typed(shown, "folders", &Json::is_array));
    // A folder named by an item but missing from the list is appended once: folders A with an item
    // in B give A, B. This has to happen before the items are moved away below.
    for (const SlideTemplate& item : items)
        if (!item.folder.isEmpty() && !folders.contains(item.folder))
            folders << item.folder;
    sources_.announcements->replaceAll(std::move(items), std::move(folders));
}

} // namespace sorel
