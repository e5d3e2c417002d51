// The configuration of the open profile as five named sections, each a plain JSON object, and the application of
// one such section received from elsewhere (the account's copy). It keeps no state and no file of its own: every
// value comes from, and goes back through, the stores and controllers of the profile.
//
// "config": the settings row, the projection settings, the reading states, the reading positions and the installed
// contents (without Bibles); "agendas": the agendas and their formats; "modeles": the templates and the outputs;
// "annonces": the announcement keys of the projection settings and the visual announcements; "bibles": the codes of
// the Bibles that came from the server. Applying keeps this computer's display choice, and reads every value only
// when it has the expected type (a missing or mistyped one counts as absent).
#pragma once

#include "core/json/json_fwd.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {

class AgendaController;
class AnnotationRepository;
class AnnouncementsController;
class BibleRepository;
class ContentInstaller;
class ProjectionController;
class ScreensController;
class SettingsController;
class StateStore;

// What the sections are read from and applied to; a null part is left out of both.
struct ConfigurationSources {
    std::shared_ptr<SettingsController> settings;
    std::shared_ptr<ProjectionController> projection;
    std::shared_ptr<StateStore> readingState;
    std::shared_ptr<AnnotationRepository> annotations;
    std::shared_ptr<ContentInstaller> installer;
    std::shared_ptr<AgendaController> agendas;
    std::shared_ptr<ScreensController> screens;
    std::shared_ptr<AnnouncementsController> announcements;
    std::shared_ptr<BibleRepository> bibles;
};

// The announcement members of the projection settings' JSON, in the order the settings write them.
Json announcementSettings(const Json& projectionJson);

class ConfigurationController {
public:
    // A step label and the fraction done, as the content installer reports its downloads.
    using Progress = std::function<void(const QString& label, double fraction)>;

    explicit ConfigurationController(ConfigurationSources sources);

    // "config", "agendas", "modeles", "annonces", "bibles", in that order.
    static const QStringList& sectionNames();

    // The five sections, built from the profile as it is now.
    QCoro::Task<Json> sections();
    // Applies one section; another name does nothing. Failures of the stores and readers are the caller's.
    QCoro::Task<void> applySection(QString name, Json data, Progress progress);

private:
    QCoro::Task<void> applyConfig(Json data, Progress progress);
    void applyAnnouncements(const Json& data);

    ConfigurationSources sources_;
};

} // namespace sorel
