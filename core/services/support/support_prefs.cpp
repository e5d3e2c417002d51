/*
 * Makes changed copies of the support preferences and converts them to and from their JSON object.
 * The with-methods leave the object they are called on untouched, so a change lasts only if the
 * caller saves the returned copy.
 */
#include "core/services/support/support_prefs.h"

#include "core/json/json.h"

namespace sorel {

SupportPrefs SupportPrefs::withEmail(QString value) const
{
    SupportPrefs copy = *this;
    copy.email = std::move(value);
    return copy;
}

SupportPrefs SupportPrefs::withFullName(QString value) const
{
    SupportPrefs copy = *this;
    copy.fullName = std::move(value);
    return copy;
}

SupportPrefs SupportPrefs::withAutoCrashReports(bool value) const
{
    SupportPrefs copy = *this;
    copy.autoCrashReports = value;
    return copy;
}

SupportPrefs SupportPrefs::withWhatsNewSeen(QString value) const
{
    SupportPrefs copy = *this;
    copy.whatsNewSeen = std::move(value);
    return copy;
}

Json SupportPrefs::toJson() const
{
    Json object = Json::object();
    object["email"] = json::value(email);
    object["full_name"] = json::value(fullName);
    object["auto_crash_reports"] = autoCrashReports;
    // An absent version is stored as null rather than as an empty text, so reading it back gives
    // "nothing seen" again.
    object["whats_new_seen"] = whatsNewSeen ? json::value(*whatsNewSeen) : Json(nullptr);
    return object;
}

SupportPrefs SupportPrefs::fromJson(const Json& value)
{
    const json::ObjectReader reader = json::readObject(value, QStringLiteral("support.json"));
    SupportPrefs prefs;
    prefs.email = reader.text("email");
    prefs.fullName = reader.text("full_name");
    // A file without this key leaves automatic reports on, the same default as the struct's.
    prefs.autoCrashReports = reader.boolean("auto_crash_reports", true);
    prefs.whatsNewSeen = reader.optionalText("whats_new_seen");
    return prefs;
}

} // namespace sorel
