// The desktop's part of cloud sync: the five configuration sections of the profile (agendas, outputs, templates,
// projection settings, announcements...) through the configuration controller, with the media library's folder as
// the root that media paths travel relative to; and a run asked for 5 s after the operator changes any of them.
#pragma once

#include "core/session/cloud_sync_extension.h"

#include <QMetaObject>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AgendaController;
class AnnouncementsController;
class ConfigurationController;
class ProjectionController;
class ScreensController;

struct DesktopSyncSources {
    std::shared_ptr<ConfigurationController> configuration;
    std::optional<QString> mediaRoot; // none when the profile has no media library
    std::shared_ptr<AgendaController> agendas;
    std::shared_ptr<ScreensController> screens;
    std::shared_ptr<ProjectionController> projection;
    std::shared_ptr<AnnouncementsController> announcements;
};

class DesktopSyncExtension : public CloudSyncExtension {
public:
    static constexpr int changeDelayMs = 5000;

    explicit DesktopSyncExtension(DesktopSyncSources sources);
    ~DesktopSyncExtension() override;

    void listen(Schedule schedule) override;
    QCoro::Task<void> synchronize(CloudSyncRun run) override;

private:
    DesktopSyncSources sources_;
    std::vector<QMetaObject::Connection> connections_;
};

// Makes every profile scope bind the desktop extension over its own controllers.
void installDesktopSyncExtension();

} // namespace sorel
