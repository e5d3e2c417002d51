// The signed-in account's token pair: the access token sent as Bearer ("jwt_access") and the refresh token that
// renews it ("jwt_refresh").
//
// Tokens never reach an ordinary file or the journal. `KeychainTokenStore` keeps them in the system keyring (the
// freedesktop Secret Service through qtkeychain); when no keyring answers it says so once and keeps them for the
// running session only. Nothing is cached: every read asks the store, so a renewal is seen by the next request.
#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace sorel {

inline constexpr const char* accessTokenKey = "jwt_access";
inline constexpr const char* refreshTokenKey = "jwt_refresh";
// The owner of the program's keyring entries.
inline constexpr const char* keyringService = "La Sorel";

class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> access() = 0;
    virtual QCoro::Task<std::optional<QString>> refresh() = 0;
    // Writes the access token, then the refresh token.
    virtual QCoro::Task<void> save(QString access, QString refresh) = 0;
    // Deletes the access token, then the refresh token.
    virtual QCoro::Task<void> clear() = 0;
    // True when the tokens live only as long as this process (no keyring kept them).
    virtual bool sessionOnly() const { return false; }
};

// Tokens held in memory for the life of the object: the keyring's stand-in when none answers, and tests.
class SessionTokenStore : public TokenStore {
public:
    SessionTokenStore() = default;
    // Holding the pair from the start, as a sign-in stored by an earlier run.
    SessionTokenStore(const QString& access, const QString& refresh);

    QCoro::Task<std::optional<QString>> access() override;
    QCoro::Task<std::optional<QString>> refresh() override;
    QCoro::Task<void> save(QString access, QString refresh) override;
    QCoro::Task<void> clear() override;

private:
    QHash<QString, QString> tokens_;
};

class KeychainTokenStore : public TokenStore {
public:
    // `service` names the keyring entries' owner ("La Sorel").
    explicit KeychainTokenStore(QString service = QString::fromLatin1(keyringService));

    QCoro::Task<std::optional<QString>> access() override;
    QCoro::Task<std::optional<QString>> refresh() override;
    QCoro::Task<void> save(QString access, QString refresh) override;
    QCoro::Task<void> clear() override;

    // True once the keyring failed to answer: from then on the tokens live only as long as this object.
    bool sessionOnly() const override { return sessionOnly_; }

private:
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);
    void fallBackToSession(const QString& reason);

    QString service_;
    bool sessionOnly_ = false;
    SessionTokenStore session_;
};

} // namespace sorel
