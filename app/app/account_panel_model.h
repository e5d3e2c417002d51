// The account panel as its view sees it: which form shows, the signed-in account's name, the last failure, and the
// commands of the forms. The panel's rules are the core's (`account_panel.h`).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace sorel {
class AccountController;
class AccountPanel;
class ApiClient;
class ProfileSwitcher;
} // namespace sorel

namespace sorel::app {

class AccountPanelModel : public QObject {
    Q_OBJECT
    // "loading", "offline", "signIn", "registerAddress", "registerCode", "registerPassword", "profile", "signedIn"
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    // The signed-in account: "name", "email", and the profile's fields as the profile form edits them.
    Q_PROPERTY(QVariantMap account READ account NOTIFY changed)
public:
    // Signing in opens the account's profile and signing out the guest profile through `switcher` when given.
    // With the profile's account `controller`, every panel shows the one account state.
    explicit AccountPanelModel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher = {},
                               std::shared_ptr<AccountController> controller = {}, QObject* parent = nullptr);
    ~AccountPanelModel() override;

    AccountPanel& panel() { return *panel_; }
    QString view() const;
    bool busy() const;
    bool ready() const;
    QString message() const;
    QString email() const;
    QVariantMap account() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void signIn(const QString& login, const QString& password);
    Q_INVOKABLE void chooseRegistration(bool registering);
    // `profile` holds "usage" ("personal" or "church"), "firstName", "lastName", "churchName", "phone", "country".
    Q_INVOKABLE void startRegistration(const QString& email, const QVariantMap& profile);
    Q_INVOKABLE void verifyCode(const QString& code);
    Q_INVOKABLE void completeRegistration(const QString& password, const QString& confirmation);
    Q_INVOKABLE void saveProfile(const QVariantMap& profile);
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<AccountPanel> panel_;
};

} // namespace sorel::app
