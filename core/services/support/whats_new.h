// The release note of the running version for the what's-new dialog: the server's, when it answers within 5 s
// with that version and at least one highlight, else the one of the list built into the program.
#pragma once

#include "core/models/api/api_records.h"
#include "core/services/support/delayed_call.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace sorel {

class ApiClient;

class WhatsNew {
public:
    static constexpr int serverWaitMs = 5000;
    static QString builtInPath() { return QStringLiteral(":/sorel/whats_new/releases.json"); }

    // `api` may be null (the built-in list alone); `timers` makes the 5 s wait.
    static QCoro::Task<std::optional<ReleaseNote>> load(ApiClient* api, QString language, QString version,
                                                        DelayedCallFactory timers = makeTimerDelayedCall,
                                                        QString listPath = builtInPath());
    // The first note of `version` in the list at `path`; nothing when the list is missing or unreadable.
    static std::optional<ReleaseNote> builtIn(const QString& version, const QString& path = builtInPath());
    // False on the first run; otherwise whether `seen` differs from `version` (also when nothing was seen).
    static bool shouldShow(bool firstRun, const std::optional<QString>& seen, const QString& version);
};

} // namespace sorel
