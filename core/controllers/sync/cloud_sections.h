// The section step of a cloud sync run: the five configuration sections compared with the server's by version and
// canonical hash, sent when changed here, fetched and applied when changed there. Paths inside this computer's
// media folder travel as "@medias/…" tokens and come back under the media folder of the computer that applies
// them. What is recorded after an apply is the hash of the profile's own export then, so values kept local (the
// display choice, installed contents) never read as a local change.
#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {

class ConfigurationController;
struct CloudSyncRun;

// Its errors (the server's, the configuration's, content installation's) end the run; the record keeps what was
// exchanged before.
QCoro::Task<void> syncSections(std::shared_ptr<ConfigurationController> configuration,
                               std::optional<QString> mediaRoot, CloudSyncRun run);

} // namespace sorel
