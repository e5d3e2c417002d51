// The root of the opened profile: it holds the profile's provider scope, keyed by the profile and a switch
// counter, and switches to the guest profile or an account's profile by tearing that scope down and opening a
// new session in a new one.
#pragma once

#include "core/app/providers.h"
#include "core/services/profiles/profile_registry.h"
#include "core/session/profile_session.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class OpenFileQueue;

// The operations by which account and sync move to another profile.
class ProfileSwitcher {
public:
    virtual ~ProfileSwitcher() = default;
    // Switches to the guest profile; with `discardData` the account that owned the active profile is forgotten
    // and its folder wiped once the guest profile is active.
    virtual QCoro::Task<void> openGuest(bool discardData) = 0;
    // False when the account's folder is already the active profile; true after switching to it.
    virtual QCoro::Task<bool> openAccount(QString accountKey, QString email, QString name) = 0;
};

// Absent unless a profile host binds itself.
const Provider<ProfileSwitcher>& profileSwitcherProvider();

class ProfileHost : public QObject, public ProfileSwitcher {
    Q_OBJECT
    Q_PROPERTY(bool switching READ isSwitching NOTIFY scopeChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString error READ error NOTIFY scopeChanged)
public:
    // `wait` pauses a switch (600 ms between tearing down and opening); tests give a virtual one.
    using Wait = std::function<QCoro::Task<void>(int ms)>;

    ProfileHost(ProfileRegistry registry, QString documents, std::unique_ptr<ProfileSession> first,
                OpenFileQueue* queue, QString installId, Wait wait = {}, QObject* parent = nullptr);
    ~ProfileHost() override;

    // The scope of the current session; null while a switch is under way.
    ProviderScope* scope() const;
    // "<profile key>#<switch counter>".
    QString scopeKey() const;
    ProfileSession* session() const { return current_.get(); }
    const ProfileRegistry& registry() const { return registry_; }
    bool isSwitching() const { return !current_; }
    // While switching: what the switch is doing, in the start-up's words ("Ouverture des bases de données…",
    // then the first loading step under way of the new profile). Empty otherwise.
    QString label() const { return isSwitching() ? label_ : QString(); }
    // The failure of the last switch, shown over the session it fell back to.
    QString error() const { return error_; }
    Q_INVOKABLE void dismissError();

    QCoro::Task<void> openGuest(bool discardData) override;
    QCoro::Task<bool> openAccount(QString accountKey, QString email, QString name) override;

Q_SIGNALS:
    void scopeChanged();
    void labelChanged();

private:
    void setLabel(const QString& label);
    void stepChanged(const QString& label, bool running);

    QCoro::Task<void> switchTo(QString target, std::optional<QString> wipeKey);
    void enter(std::unique_ptr<ProfileSession> session);

    ProfileRegistry registry_;
    QString documents_;
    OpenFileQueue* queue_;
    QString installId_;
    Wait wait_;
    ProviderScope root_;
    ScopeHost scopes_;
    std::unique_ptr<ProfileSession> current_;
    int switches_ = 0;
    QString error_;
    QString label_;
    QStringList runningSteps_;
};

} // namespace sorel
