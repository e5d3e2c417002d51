// The settings section "Assistant IA" as its view sees it: the default provider and the card that sets it up (the
// access, the key or the local assistant's installation and sign-in, the model), with every change written through
// the AI settings controller.
//
// A write is reported only once it is done: "Réglages de {outil} enregistrés", or "Réglages non enregistrés :
// {erreur}" with the typed values left in their fields. While the keyring cannot be read the section offers only
// "Réessayer", so the default record it would show can never be written over the stored one.
#pragma once

#include "core/models/ai/ai_settings.h"
#include "core/services/ai/ai_cli.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace sorel {
class AiSettingsController;
}

namespace sorel::app {

class AiSettingsSectionModel : public QObject {
    Q_OBJECT
    // "loading", "failed" or "ready"
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // "claude" or "openai"
    Q_PROPERTY(QString provider READ provider NOTIFY changed)
    // The card of the default provider; `card` changes when a new card starts (fresh fields, fresh status).
    Q_PROPERTY(int card READ card NOTIFY cardChanged)
    // {label, badge, access ("account" or "apiKey"), accountLabel, chipText, chipDone, checking, keyStored,
    //  modelHint, installed, path, installTitle, installLine, signedIn, signInTitle, signInLine, canSignIn}
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    // What the card's fields start from: the stored key (trimmed) and the stored model (as typed).
    Q_PROPERTY(QString startKey READ startKey NOTIFY cardChanged)
    Q_PROPERTY(QString startModel READ startModel NOTIFY cardChanged)
    // "Nom de modèle invalide" while the typed model is refused, else "".
    Q_PROPERTY(QString modelError READ modelError NOTIFY changed)
public:
    AiSettingsSectionModel(std::shared_ptr<AiSettingsController> settings, AiCli cli, QObject* parent = nullptr);
    ~AiSettingsSectionModel() override;

    QString phase() const;
    QString errorText() const;
    QString provider() const;
    int card() const { return card_; }
    QVariantMap view() const;
    QString startKey() const { return startKey_; }
    QString startModel() const { return startModel_; }
    QString modelError() const { return modelError_; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void setProvider(const QString& name);
    Q_INVOKABLE void setAccess(const QString& name);
    // The key and then the model; with `onlyIfChanged` (the key field's editing end) nothing happens when neither
    // differs from the stored values.
    Q_INVOKABLE void saveKey(const QString& key, const QString& model, bool onlyIfChanged = false);
    Q_INVOKABLE void saveModel(const QString& model);
    Q_INVOKABLE void clearKey();
    Q_INVOKABLE void check();
    Q_INVOKABLE void openLogin();
    Q_INVOKABLE void copyInstall();
    Q_INVOKABLE void openInstallPage();
    Q_INVOKABLE void openKeyPage();

Q_SIGNALS:
    void changed();
    void cardChanged();
    void snack(const QString& text);

private:
    AiProvider current() const;
    AiCliTool tool() const { return aiCliToolOf(current()); }
    void startCard();
    void open(const QString& address);
    // Reports a failed write of a choice.
    QCoro::Task<> reporting(QCoro::Task<void> write);
    QCoro::Task<> saving(std::optional<QString> key, QString model);
    QCoro::Task<> checking(int card);
    QCoro::Task<> loggingIn(AiCliTool tool);

    std::shared_ptr<AiSettingsController> settings_;
    AiCli cli_;
    std::optional<AiProvider> cardProvider_;
    int card_ = 0;
    QString startKey_;
    QString startModel_;
    QString modelError_;
    std::optional<AiCliStatus> status_;
    bool checking_ = false;
};

} // namespace sorel::app
