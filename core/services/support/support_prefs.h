// The support preferences of the data folder ("journal/support.json", shared by every profile): the sender's
// contact for feedback, the automatic crash reports switch and the last version seen in the what's-new dialog.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <optional>

namespace sorel {

struct SupportPrefs {
    QString email;
    QString fullName;
    bool autoCrashReports = true;
    std::optional<QString> whatsNewSeen;

    SupportPrefs withEmail(QString value) const;
    SupportPrefs withFullName(QString value) const;
    SupportPrefs withAutoCrashReports(bool value) const;
    // The version seen can be set, never cleared.
    SupportPrefs withWhatsNewSeen(QString value) const;

    // The four keys in their stored order, "whats_new_seen" null while absent.
    Json toJson() const;
    // Missing or null members take their defaults; a member of another type is a JsonReadError.
    static SupportPrefs fromJson(const Json& value);

    friend bool operator==(const SupportPrefs&, const SupportPrefs&) = default;
};

} // namespace sorel
