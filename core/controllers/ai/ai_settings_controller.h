// The AI settings as the design dialog and the settings section read and change them: loaded once from the
// keyring, then every change published at once and written behind it.
//
// Writes are serialised in the order of the changes, so however they overlap the keyring ends holding the newest
// record. A change waits for a load still running, and is refused while the keyring could not be read: the
// default record shown then must never overwrite what is stored.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/models/ai/ai_settings.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

namespace sorel {

class AiSettingsStore;

struct AiSettingsState {
    enum class Phase { loading, ready, failed };
    Phase phase = Phase::loading;
    AiSettings settings; // the default record while loading or after a failed load
    QString error;       // the keyring's text after a failed load

    friend bool operator==(const AiSettingsState&, const AiSettingsState&) = default;
};

class AiSettingsController : public StateNotifier<AiSettingsState> {
public:
    explicit AiSettingsController(std::shared_ptr<AiSettingsStore> store);
    ~AiSettingsController() override;

    // Reads the record; the state is `loading` meanwhile, then `ready` or `failed`. Also the "retry" after a
    // failed read.
    QCoro::Task<void> load();

    // Applies `edit` to the current record, publishes the result, then writes it; completes when that write
    // completes and fails with its error (the new record stays published). Fails at once, writing nothing, when
    // the record could not be read.
    QCoro::Task<void> change(std::function<AiSettings(const AiSettings&)> edit);
    QCoro::Task<void> setProvider(AiProvider provider);
    QCoro::Task<void> setAccess(AiProvider provider, AiAccess access);
    // The text is stored trimmed.
    QCoro::Task<void> setKey(AiProvider provider, QString key);
    // The text is stored trimmed; a name `isValidAiModelName` refuses fails with "Nom de modèle invalide" before
    // anything is published or written.
    QCoro::Task<void> setModel(AiProvider provider, QString model);

private:
    std::shared_ptr<AiSettingsStore> store_;
    QFuture<void> loaded_;    // finished when no load runs
    QFuture<void> lastWrite_; // finished when the newest change is written (or failed)
};

// The one store of the desktop user's AI settings, over the keyring.
const Provider<AiSettingsStore>& aiSettingsStoreProvider();
// The controller; it starts loading when first read.
const Provider<AiSettingsController>& aiSettingsProvider();

} // namespace sorel
