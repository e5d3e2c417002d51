/*
 * Presents the state of an AccountPanel to the interface and turns the interface's actions into
 * calls on it. The getters read panel_->state() afresh, and stateMoved tells the interface after
 * each change to read them again. Actions that wait are coroutines run detached, so their callers
 * get no result back. Forms and pickers are children of the model, made when asked for and
 * replaced when the registration, the account or the request is a new one.
 */
#include "app/controllers/account/account_panel_model.h"

#include "core/app/uncaught_error.h"
#include "core/controllers/account/account_controller.h"
#include "core/controllers/account/account_panel.h"
#include "core/controllers/account/profile_form.h"
#include "core/controllers/account/search_dialog_model.h"
#include "core/models/api/profile_rules.h"
#include "core/services/api/account_state.h"
#include "core/services/api/api_client.h"

namespace sorel::app {

AccountPanelModel::AccountPanelModel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher,
                                     std::shared_ptr<AccountController> controller, QObject* parent)
    : QObject(parent)
    , panel_(std::make_unique<AccountPanel>(std::move(client), std::move(switcher), std::move(controller)))
{
    connect(panel_.get(), &StateNotifierBase::stateChanged, this, &AccountPanelModel::stateMoved);
    // Taken over silently, so a message that was there before the model is not announced as new.
    lastMessage_ = panel_->state().message();
}

// Defined where AccountPanel is a complete type, which its unique_ptr needs to delete it.
AccountPanelModel::~AccountPanelModel() = default;

void AccountPanelModel::stateMoved()
{
    const AccountPanelState& state = panel_->state();
    emit changed();
    // Only announces that the form is out of date; registrationForm() builds the new one when it
    // is next read. Until then the numbers differ and each state change announces it again. A form
    // nobody has asked for needs no signal.
    if (registrationFormNumber_ != state.registrationForm && registrationForm_)
        emit formsChanged();
    // The conditional yields a temporary copy, which the const reference keeps alive to the end of
    // the method.
    const std::optional<UserAccount>& account = state.account ? state.account->account : std::nullopt;
    // Signing out and a change of account both make the form stale.
    if (profileForm_ && (!account || account->id != profileFormAccount_))
        emit formsChanged();
    // A new text of the account state is one snack for the hosts that show them.
    const QString message = state.message();
    if (message != lastMessage_) {
        lastMessage_ = message;
        // An empty text is recorded but not shown, so the same message coming back after a clear
        // is a new snack: "A", "A" gives one, "A", empty, "A" gives two.
        if (!message.isEmpty())
            emit snack(message);
    }
}

QString AccountPanelModel::view() const
{
    switch (panel_->state().view()) {
    case AccountPanelView::signIn:
        return QStringLiteral("signIn");
    case AccountPanelView::registerAddress:
        return QStringLiteral("registerAddress");
    case AccountPanelView::registerCode:
        return QStringLiteral("registerCode");
    case AccountPanelView::registerPassword:
        return QStringLiteral("registerPassword");
    case AccountPanelView::profile:
        return QStringLiteral("profile");
    case AccountPanelView::signedIn:
        return QStringLiteral("signedIn");
    }
    return {};
}

bool AccountPanelModel::registering() const { return panel_->state().registering; }
bool AccountPanelModel::busy() const { return panel_->state().busy(); }
bool AccountPanelModel::known() const { return panel_->state().known(); }
bool AccountPanelModel::offline() const { return panel_->state().offline(); }
bool AccountPanelModel::ready() const { return panel_->state().ready(); }
QString AccountPanelModel::message() const { return panel_->state().message(); }
QString AccountPanelModel::email() const { return panel_->state().email; }
// Stricter than googleOffered below: while the panel is busy with google at true, the sign-in is
// still offered but cannot be used.
bool AccountPanelModel::googleEnabled() const { return panel_->state().google == true && !busy(); }
bool AccountPanelModel::googleOffered() const { return panel_->state().google != false; }
bool AccountPanelModel::codeBusy() const { return panel_->state().codeBusy; }
QString AccountPanelModel::codeError() const { return panel_->state().codeError; }
QString AccountPanelModel::codeInfo() const { return panel_->state().codeInfo; }
int AccountPanelModel::waitingSeconds() const { return panel_->waitingSeconds(); }
bool AccountPanelModel::passwordBusy() const { return panel_->state().passwordBusy; }
QString AccountPanelModel::passwordError() const { return panel_->state().passwordError; }
QString AccountPanelModel::confirmationError() const { return panel_->state().confirmationError; }
QString AccountPanelModel::passwordGeneral() const { return panel_->state().passwordGeneral; }

QVariantMap AccountPanelModel::account() const
{
    const std::optional<AccountState>& state = panel_->state().account;
    // Two absences give the same empty map: no account state yet, or a state without an account.
    if (!state || !state->account)
        return {};
    const UserAccount& account = *state->account;
    // The address stands in for a missing display name, and the initial follows whichever was
    // taken: "léa" gives "L".
    const QString name = account.displayName.isEmpty() ? account.email : account.displayName;
    const AccountTile tile = accountTile(account);
    const std::optional<AccountTile> profile = profileTile(account.profile, language_);
    // The interface gets every key whenever there is an account; a missing profile tile or notice
    // is an empty string, not a missing key.
    return {{QStringLiteral("name"), name},
            {QStringLiteral("email"), account.email},
            {QStringLiteral("initial"), name.left(1).toUpper()},
            {QStringLiteral("accountTitle"), tile.title},
            {QStringLiteral("accountSubtitle"), tile.subtitle},
            {QStringLiteral("profileTitle"), profile ? profile->title : QString()},
            {QStringLiteral("profileSubtitle"), profile ? profile->subtitle : QString()},
            {QStringLiteral("keyringNotice"),
             panel_->controller() && panel_->controller()->client() && panel_->controller()->client()->signInSessionOnly()
                 ? sessionOnlyNotice()
                 : QString()}};
}

void AccountPanelModel::setLanguage(const QString& language)
{
    if (language_ == language)
        return;
    language_ = language;
    // Forms not made yet take language_ when they are built, so only existing ones are told here.
    if (registrationForm_)
        registrationForm_->setLanguage(language);
    if (profileForm_)
        profileForm_->setLanguage(language);
    // The profile tile in account() is worded in this language and has to be read again.
    emit changed();
}

QObject* AccountPanelModel::registrationForm()
{
    const int number = panel_->state().registrationForm;
    // One form serves one registration: repeated reads return the same object with what was typed
    // in it, and a new number brings an empty form.
    if (!registrationForm_ || registrationFormNumber_ != number) {
        // Deleted from the event loop and not at once, since the interface may still be bound to
        // the old form during this call.
        if (registrationForm_)
            registrationForm_->deleteLater();
        // A plain pointer is enough for the callback: the panel belongs to this model, and so does
        // the form that calls it.
        AccountPanel* panel = panel_.get();
        registrationForm_ = new ProfileFormModel(
            AccountProfile{}, true,
            [panel](AccountProfile profile, QString email) { return panel->startRegistration(email, profile); }, this);
        registrationForm_->setLanguage(language_);
        registrationFormNumber_ = number;
    }
    return registrationForm_;
}

QObject* AccountPanelModel::profileForm()
{
    const std::optional<AccountState>& state = panel_->state().account;
    if (!state || !state->account)
        return nullptr;
    // Tied to the account's id and not to its content, so a refresh of the same account leaves the
    // user's unsaved entries alone.
    if (!profileForm_ || profileFormAccount_ != state->account->id) {
        if (profileForm_)
            profileForm_->deleteLater();
        AccountPanel* panel = panel_.get();
        // Starts from the account's present profile; the address the form hands over is ignored,
        // as completing a profile does not use it.
        profileForm_ = new ProfileFormModel(
            state->account->profile, false,
            [panel](AccountProfile profile, QString) { return panel->completeProfile(profile); }, this);
        profileForm_->setLanguage(language_);
        profileFormAccount_ = state->account->id;
    }
    return profileForm_;
}

QObject* AccountPanelModel::countryPicker(QObject* form)
{
    auto* profile = qobject_cast<ProfileFormModel*>(form);
    // Both pickers share this one slot: asking for either replaces the one before, whichever kind
    // it was.
    if (picker_)
        picker_->deleteLater();
    // An object that is no profile form, or null, fails the cast and gives an empty country code.
    picker_ = new SearchDialogModel(countrySearch(language_, profile ? profile->countryCode() : QString()), false,
                                    countryOrder(), nullptr, this);
    return picker_;
}

QObject* AccountPanelModel::cityPicker(QObject* form)
{
    auto* profile = qobject_cast<ProfileFormModel*>(form);
    if (picker_)
        picker_->deleteLater();
    // The country is read now, so a picker made before the form's country changes goes on
    // searching the former one; ask for a new picker after a change.
    picker_ = new SearchDialogModel(citySearch(panel_->controller()->client(), profile ? profile->countryCode() : QString()),
                                    true, {}, nullptr, this);
    return picker_;
}

void AccountPanelModel::refresh() { runDetached(panel_->refresh()); }
void AccountPanelModel::signIn(const QString& login, const QString& password)
{
    runDetached(panel_->signIn(login, password));
}
void AccountPanelModel::signInWithGoogle() { runDetached(panel_->signInWithGoogle()); }
// A plain call, like editRegistration: it is finished when it returns, unlike the detached actions
// around it.
void AccountPanelModel::chooseRegistration(bool registering) { panel_->chooseRegistration(registering); }
void AccountPanelModel::verifyCode(const QString& code) { runDetached(panel_->verifyCode(code)); }
void AccountPanelModel::resendCode() { runDetached(panel_->resendCode()); }
void AccountPanelModel::editRegistration() { panel_->editRegistration(); }
void AccountPanelModel::completeRegistration(const QString& password, const QString& confirmation)
{
    runDetached(panel_->completeRegistration(password, confirmation));
}
int AccountPanelModel::strength(const QString& password) const { return ProfileRules::strength(password); }
void AccountPanelModel::signOut() { runDetached(panel_->signOut(true)); }

void AccountPanelModel::confirmSignOut(bool keepData)
{
    // Everything the coroutine needs comes as a parameter, held in its frame, because the lambda
    // ends with confirmSignOut while the upload may still be going on.
    auto signingOut = [](QPointer<AccountPanelModel> self, std::shared_ptr<AccountController> controller,
                         bool keepData, SendBeforeLogout send) -> QCoro::Task<> {
        const std::optional<QString> refused = co_await signOutAfterUpload(controller, keepData, send);
        // A value is the text of a refusal, shown only if the model has survived the wait; without
        // one there is nothing to tell.
        if (refused && self)
            emit self->snack(*refused);
    };
    // The controller is shared, so the sign-out goes on when the profile switch takes this model away.
    std::shared_ptr<AccountController> controller(panel_->controllerShared());
    runDetached(signingOut(QPointer<AccountPanelModel>(this), std::move(controller), keepData, sendBeforeLogout_));
}

} // namespace sorel::app

#include "moc_account_panel_model.cpp"
