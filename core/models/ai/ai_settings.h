// The AI designer's settings as one immutable record: the default provider, and per provider the model and key the
// user typed and the access chosen. The rest of the system reads them only through the derived values below
// (`keyOf`, `accessOf`, `modelOf`, `ready`), which trim and fill in the defaults.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace sorel {

// Declaration order is the display order.
enum class AiProvider { claude, openai };

struct AiProviderInfo {
    QString name;         // "claude" or "openai": the stored name
    QString label;        // "Claude (Anthropic)"
    QString defaultModel; // used with an API key when no model is typed
    QString keyPage;      // where the provider's API keys are created
};

const QList<AiProvider>& aiProviders();
const AiProviderInfo& aiProviderInfo(AiProvider provider);
// The provider named `name`; any other text, or none, gives `claude`.
AiProvider aiProviderByName(const QString& name);

// `account`: the provider's command-line assistant signed in to the user's subscription; `apiKey`: its web API.
enum class AiAccess { account, apiKey };

QString aiAccessName(AiAccess access);
// A stored access name: "account" or "apiKey"; any other text gives `account`.
AiAccess aiAccessByName(const QString& name);

// A model name becomes an argument of a command-line assistant: only letters, digits and ". _ : / -", not
// starting with "-" (which the program would read as an option). Empty means none typed and is valid.
bool isValidAiModelName(const QString& model);
inline constexpr const char* invalidAiModelNameText = "Nom de modèle invalide";

struct AiSettings {
    AiProvider provider = AiProvider::claude;
    QMap<AiProvider, QString> models;
    QMap<AiProvider, QString> keys;
    QMap<AiProvider, AiAccess> access;

    // A copy with the given parts replaced; a part left out keeps its value.
    AiSettings copyWith(std::optional<AiProvider> provider, std::optional<QMap<AiProvider, QString>> models = {},
                        std::optional<QMap<AiProvider, QString>> keys = {},
                        std::optional<QMap<AiProvider, AiAccess>> access = {}) const;

    // The key with surrounding white space removed; "" when none.
    QString keyOf(AiProvider provider) const;
    // The chosen access; when none was chosen, `apiKey` if a key is there, else `account`.
    AiAccess accessOf(AiProvider provider) const;
    // The trimmed model; with API-key access and no model, the provider's default; with account access it may stay
    // empty (the assistant then uses its own default).
    QString modelOf(AiProvider provider) const;
    // Account access is always ready (the assistant's own failures show when a design is asked); a key access is
    // ready with a key.
    bool ready(AiProvider provider) const;

    friend bool operator==(const AiSettings&, const AiSettings&) = default;
};

} // namespace sorel
