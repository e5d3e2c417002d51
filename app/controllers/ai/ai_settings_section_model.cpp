/*
 * Shows and edits the AI settings of the current provider, read from the controller's state each
 * time; only the fields' start values, the refused-model text and the local tool's status are kept
 * here. Edits go to the controller in detached coroutines, and its stateChanged signal brings the
 * outcome back to the view. A change of provider starts a new card, whose number lets a tool check
 * begun for an earlier card be recognised and dropped. The coroutines can outlive the model, so
 * after a co_await they reach it only through a QPointer.
 */
#include "app/controllers/ai/ai_settings_section_model.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/ai/ai_settings_controller.h"
#include "core/services/ai/ai_settings_store.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

namespace sorel::app {
namespace {

QString label(AiProvider provider)
{
    return aiProviderInfo(provider).label;
}

// The messages are built outside the coroutines: GCC 12 destroys some temporaries there twice.
QString notSavedText(const AiSettingsError& error)
{
    return sorel::tr(QStringLiteral("Réglages non enregistrés : {erreur}"), {{QStringLiteral("erreur"), error.message()}});
}

QString savedText(AiProvider provider)
{
    return sorel::tr(QStringLiteral("Réglages de {outil} enregistrés"), {{QStringLiteral("outil"), label(provider)}});
}

QString invalidModelText()
{
    return sorel::tr(QString::fromUtf8(invalidAiModelNameText));
}

} // namespace

AiSettingsSectionModel::AiSettingsSectionModel(std::shared_ptr<AiSettingsController> settings, AiCli cli,
                                               QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , cli_(cli)
{
    // cardProvider_ is empty at first, so the first ready state starts a card; later ones do so
    // only when the provider differs. Saving a key or a model therefore leaves the card, and what
    // is typed in its fields, alone. The controller must not be null.
    connect(settings_.get(), &StateNotifierBase::stateChanged, this, [this] {
        if (settings_->state().phase == AiSettingsState::Phase::ready && cardProvider_ != current())
            startCard();
        Q_EMIT changed();
    });
    // A controller that is already ready may emit nothing more, so its card is started here.
    if (settings_->state().phase == AiSettingsState::Phase::ready)
        startCard();
}

AiSettingsSectionModel::~AiSettingsSectionModel() = default;

AiProvider AiSettingsSectionModel::current() const
{
    return settings_->state().settings.provider;
}

QString AiSettingsSectionModel::phase() const
{
    switch (settings_->state().phase) {
    case AiSettingsState::Phase::loading:
        return QStringLiteral("loading");
    case AiSettingsState::Phase::failed:
        return QStringLiteral("failed");
    case AiSettingsState::Phase::ready:
        break;
    }
    return QStringLiteral("ready");
}

QString AiSettingsSectionModel::errorText() const
{
    return sorel::tr(QStringLiteral("Réglages illisibles : {erreur}"),
              {{QStringLiteral("erreur"), boundedText(settings_->state().error)}});
}

QString AiSettingsSectionModel::provider() const
{
    return aiProviderInfo(current()).name;
}

// Until a check ends status_ is empty, and installed and signedIn are false. With account access,
// a tool found but not signed in gives chipDone false, the chip "À connecter" and canSignIn true.
// With key access only the stored key counts, so chipDone can be true with no tool installed.
QVariantMap AiSettingsSectionModel::view() const
{
    const AiSettings& settings = settings_->state().settings;
    const AiProvider provider = current();
    const AiCliToolInfo& assistant = aiCliToolInfo(tool());
    const AiAccess access = settings.accessOf(provider);
    const bool installed = status_ && status_->path;
    const bool signedIn = status_ && status_->signedIn;
    const bool ready = access == AiAccess::account ? signedIn : !settings.keyOf(provider).isEmpty();
    const QString shortName = provider == AiProvider::openai ? QStringLiteral("ChatGPT") : QStringLiteral("Claude");
    QString notReady = access == AiAccess::account ? sorel::tr(QStringLiteral("À connecter")) : sorel::tr(QStringLiteral("Clé manquante"));
    // The hint names the provider's default model for key access; account access replaces it with
    // a text of its own for each provider.
    QString hint = aiProviderInfo(provider).defaultModel;
    if (access == AiAccess::account)
        hint = provider == AiProvider::openai ? sorel::tr(QStringLiteral("celui de votre offre")) : QStringLiteral("opus, sonnet…");
    // A signed-in status without a detail reads "Connexion : active" instead of ending after the
    // colon.
    const QString detail = status_ && !status_->detail.isEmpty() ? status_->detail : sorel::tr(QStringLiteral("active"));
    return {
        {QStringLiteral("label"), label(provider)},
        {QStringLiteral("badge"), provider == AiProvider::openai ? QStringLiteral("G") : QStringLiteral("C")},
        {QStringLiteral("access"), aiAccessName(access)},
        {QStringLiteral("accountLabel"), sorel::tr(QStringLiteral("Compte {outil}"), {{QStringLiteral("outil"), shortName}})},
        {QStringLiteral("chipText"), ready ? sorel::tr(QStringLiteral("Prêt")) : notReady},
        {QStringLiteral("chipDone"), ready},
        {QStringLiteral("checking"), checking_},
        {QStringLiteral("keyStored"), !settings.keyOf(provider).isEmpty()},
        {QStringLiteral("modelHint"), hint},
        {QStringLiteral("installed"), installed},
        {QStringLiteral("path"), installed ? *status_->path : QString()},
        {QStringLiteral("installTitle"),
         installed ? sorel::tr(QStringLiteral("{outil} est installé"), {{QStringLiteral("outil"), assistant.label}})
                   : sorel::tr(QStringLiteral("Installer {outil}"), {{QStringLiteral("outil"), assistant.label}})},
        {QStringLiteral("installLine"),
         installed ? *status_->path
                   : sorel::tr(QStringLiteral("Dans un terminal : {commande}"), {{QStringLiteral("commande"), assistant.install}})},
        {QStringLiteral("signedIn"), signedIn},
        {QStringLiteral("signInTitle"),
         signedIn ? sorel::tr(QStringLiteral("Connecté")) : sorel::tr(QStringLiteral("Se connecter à votre compte"))},
        {QStringLiteral("signInLine"),
         signedIn ? sorel::tr(QStringLiteral("Connexion : {detail}"), {{QStringLiteral("detail"), boundedText(detail)}})
                  : QString()},
        {QStringLiteral("canSignIn"), installed && !signedIn},
    };
}

// The number goes up so that a check still running for the previous card is dropped when it
// returns. That check will then not lower checking_, so it is lowered here; otherwise check()
// would refuse to start for the new card. For example, a check begun on card 1 returns after card
// 2 has started, finds 1 != 2 and changes nothing.
void AiSettingsSectionModel::startCard()
{
    const AiSettings& settings = settings_->state().settings;
    cardProvider_ = current();
    ++card_;
    startKey_ = settings.keyOf(current());
    startModel_ = settings.models.value(current());
    modelError_.clear();
    status_.reset();
    checking_ = false;
    // Emitted once the start values are in place, because the view fills its fields from them on
    // this signal.
    Q_EMIT cardChanged();
    if (settings.accessOf(current()) == AiAccess::account)
        check();
}

// The outcome is not awaited here: it arrives as a state change, which starts the card if the load
// succeeds.
void AiSettingsSectionModel::retry()
{
    runDetached(settings_->load());
}

// The card is not touched here. It restarts from the stateChanged handler once the controller's
// state holds the other provider.
void AiSettingsSectionModel::setProvider(const QString& name)
{
    runDetached(reporting(settings_->setProvider(aiProviderByName(name))));
}

void AiSettingsSectionModel::setAccess(const QString& name)
{
    const AiAccess access = aiAccessByName(name);
    runDetached(reporting(settings_->setAccess(current(), access)));
    // startCard() checks the tool only for account access, so a card that began with key access
    // has no status yet. A status already obtained for this card, or a check under way, is kept.
    // The test uses the requested access because the write may not have finished.
    if (access == AiAccess::account && !status_ && !checking_)
        check();
}

// A successful write stays silent. The model may be destroyed during the write, hence the guarded
// pointer before the signal.
QCoro::Task<> AiSettingsSectionModel::reporting(QCoro::Task<void> write)
{
    QPointer<AiSettingsSectionModel> self(this);
    try {
        co_await std::move(write);
    } catch (const AiSettingsError& error) {
        if (self)
            Q_EMIT self->snack(notSavedText(error));
    }
}

void AiSettingsSectionModel::saveKey(const QString& key, const QString& model, bool onlyIfChanged)
{
    const AiSettings& settings = settings_->state().settings;
    // The stored key is compared with the trimmed input, while the model is trimmed on both sides
    // because it is stored as typed. A stored "opus " and a typed "opus" count as equal, so
    // leaving the field writes nothing and shows no message.
    if (onlyIfChanged && key.trimmed() == settings.keyOf(current())
        && model.trimmed() == settings.models.value(current()).trimmed())
        return;
    runDetached(saving(key, model));
}

void AiSettingsSectionModel::saveModel(const QString& model)
{
    // No key at all, unlike the empty one in clearKey(), means that the stored key is left as it
    // is.
    runDetached(saving(std::nullopt, model));
}

void AiSettingsSectionModel::clearKey()
{
    // An empty string is a value to write, so the stored key is replaced by nothing. The stored
    // model goes along because saving() writes a model each time.
    runDetached(saving(QString(), settings_->state().settings.models.value(current())));
}

QCoro::Task<> AiSettingsSectionModel::saving(std::optional<QString> key, QString model)
{
    // The controller and the provider are fixed before the first co_await. If the user switches
    // provider while the key is being written, the model name still goes to the provider whose key
    // was saved.
    QPointer<AiSettingsSectionModel> self(this);
    const std::shared_ptr<AiSettingsController> settings = settings_;
    const AiProvider provider = current();
    // A refused model stores nothing, the key included: the user corrects the model and saves again.
    if (!isValidAiModelName(model.trimmed())) {
        modelError_ = invalidModelText();
        Q_EMIT changed();
        co_return;
    }
    // An earlier refusal is cleared once the name is valid, before the writes, so it goes away
    // even if they fail.
    if (!modelError_.isEmpty()) {
        modelError_.clear();
        Q_EMIT changed();
    }
    QString message;
    try {
        // The key is written first. If that fails the exception skips the model, and the single
        // message reports the failure; if only the model fails, the key has already been written.
        if (key) {
            QCoro::Task<void> keying = settings->setKey(provider, *key);
            co_await std::move(keying);
        }
        QCoro::Task<void> modelling = settings->setModel(provider, model);
        co_await std::move(modelling);
        message = savedText(provider);
    } catch (const AiSettingsError& error) {
        message = notSavedText(error);
    }
    if (self)
        Q_EMIT self->snack(message);
}

void AiSettingsSectionModel::check()
{
    if (checking_)
        return;
    // Raised before the coroutine starts, so that repeated calls cannot run two checks for one
    // card.
    checking_ = true;
    Q_EMIT changed();
    runDetached(checking(card_));
}

QCoro::Task<> AiSettingsSectionModel::checking(int card)
{
    QPointer<AiSettingsSectionModel> self(this);
    const AiCli cli = cli_;
    // The tool is read before the suspension, and the local copy of cli_ stays valid if the model
    // is destroyed while waiting.
    const AiCliStatus status = co_await cli.status(tool());
    // A result for a card no longer shown is dropped.
    if (!self || self->card_ != card)
        co_return;
    self->status_ = status;
    self->checking_ = false;
    Q_EMIT self->changed();
}

// The tool is chosen now, so a later change of provider does not alter which sign-in is opened.
// status_ is not updated afterwards: the view shows the new sign-in after another check().
void AiSettingsSectionModel::openLogin()
{
    runDetached(loggingIn(tool()));
}

QCoro::Task<> AiSettingsSectionModel::loggingIn(AiCliTool tool)
{
    QPointer<AiSettingsSectionModel> self(this);
    const AiCli cli = cli_;
    try {
        co_await cli.openLogin(tool);
    } catch (const AiCliException& error) {
        if (self)
            Q_EMIT self->snack(error.message());
    }
}

void AiSettingsSectionModel::copyInstall()
{
    QGuiApplication::clipboard()->setText(aiCliToolInfo(tool()).install);
    Q_EMIT snack(sorel::tr(QStringLiteral("Commande copiée : collez-la dans un terminal")));
}

void AiSettingsSectionModel::openInstallPage()
{
    open(aiCliToolInfo(tool()).page);
}

void AiSettingsSectionModel::openKeyPage()
{
    open(aiProviderInfo(current()).keyPage);
}

void AiSettingsSectionModel::open(const QString& address)
{
    // When the system cannot take the address, it is put on the clipboard and shown, so the user
    // can still reach the page by hand.
    if (QDesktopServices::openUrl(QUrl(address)))
        return;
    QGuiApplication::clipboard()->setText(address);
    Q_EMIT snack(sorel::tr(QStringLiteral("Adresse copiée : {adresse}"), {{QStringLiteral("adresse"), address}}));
}

} // namespace sorel::app

#include "moc_ai_settings_section_model.cpp"
