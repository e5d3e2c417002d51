// The AI settings in the system keyring (the freedesktop Secret Service through qtkeychain), under the same owner
// as the account's tokens. They belong to the desktop user, not to a profile: every profile reads the same entries.
//
// Entries, all plain text: "ai_provider", then per provider "ai_model_<name>", "ai_key_<name>" and, once an access
// was chosen, "ai_access_<name>". There is no other place: with no keyring answering, `load` and `save` fail with
// the keyring's text and nothing is kept elsewhere, not even for the session. Entry names may be logged, values never.
#pragma once

#include "core/error.h"
#include "core/models/ai/ai_settings.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace sorel {

class AiSettingsError : public ErrorOf<AiSettingsError> {
    using ErrorOf::ErrorOf;
};

class AiSettingsStore {
public:
    explicit AiSettingsStore(QString service);

    // Reads every entry; a missing one gives "" (or an unchosen access). Fails with `AiSettingsError` when the
    // keyring cannot be read.
    QCoro::Task<AiSettings> load();
    // Writes the whole record entry by entry, each write finished before the next; deletes nothing. Fails with
    // `AiSettingsError` at the first write refused, the entries before it staying written.
    QCoro::Task<void> save(AiSettings settings);

private:
    QCoro::Task<QString> read(QString key);
    QCoro::Task<void> write(QString key, QString value);

    QString service_;
};

} // namespace sorel
