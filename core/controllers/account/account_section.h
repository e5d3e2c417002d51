// The settings' account section: what its tiles say of the signed-in account, and the sign-out, which first sends
// the local data to the account so that wiping this computer never loses what the account does not hold.
#pragma once

#include "core/models/api/api_records.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class AccountController;

struct AccountTile {
    QString title;
    QString subtitle;
};

// The account: the display name (else the e-mail); the e-mail, "@user name", "Google", joined with " · ".
AccountTile accountTile(const UserAccount& account);
// The profile, only when its usage is known: the usage's label and the church, then the place (the locality, else
// the city; the country's name in `language`) and the telephone.
std::optional<AccountTile> profileTile(const AccountProfile& profile, const QString& language);

// One synchronisation before signing out: its error text, or none when it went through.
using SendBeforeLogout = std::function<QCoro::Task<std::optional<QString>>()>;

// Signs out after sending the local data once. "Garder" (`keepData`) signs out whatever the upload gave; wiping
// signs out only when the upload went through, and otherwise gives the message for the user. Without a sender
// (no cloud synchronisation) nothing reached the account, which counts as a failed upload.
QCoro::Task<std::optional<QString>> signOutAfterUpload(std::shared_ptr<AccountController> controller, bool keepData,
                                                       SendBeforeLogout send);

} // namespace sorel
