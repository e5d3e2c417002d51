// The account panel as its view sees it: which view shows, the account state's busy flag and message, the code
// step's countdown and errors, the password step's errors and strength, the Google button, and the forms and
// pickers the panel opens. The panel's rules are the core's (`account_panel.h`, `profile_form.h`,
// `search_dialog_model.h`); the sign-out of the settings goes through `signOutAfterUpload`.
#pragma once

#include "core/controllers/account/account_section.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace sorel {
class AccountController;
class AccountPanel;
class ApiClient;
class ProfileFormModel;
class ProfileSwitcher;
class SearchDialogModel;
} // namespace sorel

namespace sorel::app {

class AccountPanelModel : public QObject {
    Q_OBJECT
    // "signIn", "registerAddress", "registerCode", "registerPassword", "profile", "signedIn"
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool registering READ registering NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed) // the pending registration's
    // The signed-in account: "name", "email", "initial", "accountTitle", "accountSubtitle", "profileTitle",
    // "profileSubtitle" (empty without a usage).
    Q_PROPERTY(QVariantMap account READ account NOTIFY changed)
    Q_PROPERTY(bool googleEnabled READ googleEnabled NOTIFY changed)
    Q_PROPERTY(bool googleOffered READ googleOffered NOTIFY changed)
    Q_PROPERTY(bool codeBusy READ codeBusy NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(QString codeInfo READ codeInfo NOTIFY changed)
    Q_PROPERTY(int waitingSeconds READ waitingSeconds NOTIFY changed)
    Q_PROPERTY(bool passwordBusy READ passwordBusy NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmationError READ confirmationError NOTIFY changed)
    Q_PROPERTY(QString passwordGeneral READ passwordGeneral NOTIFY changed)
    // A new form each time the registration form or the completion form starts again.
    Q_PROPERTY(QObject* registrationForm READ registrationForm NOTIFY formsChanged)
    Q_PROPERTY(QObject* profileForm READ profileForm NOTIFY formsChanged)
    // Country names in this language ("fr" or another).
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
public:
    // Signing in opens the account's profile and signing out the guest profile through `switcher` when given.
    // With the profile's account `controller`, every panel shows the one account state.
    explicit AccountPanelModel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher = {},
                               std::shared_ptr<AccountController> controller = {}, QObject* parent = nullptr);
    ~AccountPanelModel() override;

    AccountPanel& panel() { return *panel_; }
    QString view() const;
    bool registering() const;
    bool busy() const;
    bool known() const;
    bool offline() const;
    bool ready() const;
    QString message() const;
    QString email() const;
    QVariantMap account() const;
    bool googleEnabled() const;
    bool googleOffered() const;
    bool codeBusy() const;
    QString codeError() const;
    QString codeInfo() const;
    int waitingSeconds() const;
    bool passwordBusy() const;
    QString passwordError() const;
    QString confirmationError() const;
    QString passwordGeneral() const;
    QObject* registrationForm();
    QObject* profileForm();
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    // The cloud synchronisation's upload before a sign-out; none while no synchronisation is bound.
    void setSendBeforeLogout(SendBeforeLogout send) { sendBeforeLogout_ = std::move(send); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void signIn(const QString& login, const QString& password);
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void chooseRegistration(bool registering);
    Q_INVOKABLE void verifyCode(const QString& code);
    Q_INVOKABLE void resendCode();
    Q_INVOKABLE void editRegistration();
    Q_INVOKABLE void completeRegistration(const QString& password, const QString& confirmation);
    Q_INVOKABLE int strength(const QString& password) const;
    // Signs out from the gate ("Utiliser un autre compte"), keeping the data.
    Q_INVOKABLE void signOut();
    // The settings' sign-out after its dialog: "Garder" (`keepData`) or "Effacer de ce poste"; a refused wipe
    // says why as a snack.
    Q_INVOKABLE void confirmSignOut(bool keepData);
    // The pickers of `form`; each call makes a new dialog model, owned by this model.
    Q_INVOKABLE QObject* countryPicker(QObject* form);
    Q_INVOKABLE QObject* cityPicker(QObject* form);

Q_SIGNALS:
    void changed();
    void formsChanged();
    // A message for the host's snack bar.
    void snack(const QString& text);

private:
    void stateMoved();

    std::unique_ptr<AccountPanel> panel_;
    QPointer<ProfileFormModel> registrationForm_;
    int registrationFormNumber_ = -1;
    QPointer<ProfileFormModel> profileForm_;
    qint64 profileFormAccount_ = -1;
    QPointer<SearchDialogModel> picker_;
    SendBeforeLogout sendBeforeLogout_;
    QString language_ = QStringLiteral("fr");
    QString lastMessage_;
};

} // namespace sorel::app
