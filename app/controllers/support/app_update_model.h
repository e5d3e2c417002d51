// What the update card of the about section and the update button of the window strip show of the application
// updater, and the user's commands on it: every text is made here, translated, so the views only lay them out.
// Without an updater (never started) `present` is false: the card shows its plain row and the button nothing.
#pragma once

#include "core/services/support/app_updater.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace sorel::app {

class AppUpdateModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY changed)
    // The updater's status by name ("available"); empty without updater.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString fallbackTitle READ fallbackTitle NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // "muted", "accent", "warning" or "spinner".
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(QString lastCheckLine READ lastCheckLine NOTIFY changed)
    Q_PROPERTY(QString failureNote READ failureNote NOTIFY changed)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    // 0..1, or -1 while no fraction is known (an indeterminate bar).
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // "Redémarrer et mettre à jour", "Mettre à jour", "Télécharger depuis le site", or empty for none.
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(bool showCancel READ showCancel NOTIFY changed)
    Q_PROPERTY(bool checkEnabled READ checkEnabled NOTIFY changed)
    Q_PROPERTY(bool installed READ installed NOTIFY changed)
    Q_PROPERTY(bool autoUpdate READ autoUpdate NOTIFY changed)
    Q_PROPERTY(QString autoSubtitle READ autoSubtitle NOTIFY changed)
    Q_PROPERTY(QString developmentNote READ developmentNote NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    // The window strip's button.
    Q_PROPERTY(bool buttonShown READ buttonShown NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(QString buttonTooltip READ buttonTooltip NOTIFY changed)
public:
    using Opener = std::function<void(const QString& url)>;

    // `updater` may be null. `openAbout` runs on a tap of the strip's button; `openUrl` opens a web page
    // (default: the support centre's opener).
    AppUpdateModel(AppUpdater* updater, std::function<void()> openAbout, Opener openUrl = {},
                   QObject* parent = nullptr);

    bool present() const { return updater_ != nullptr; }
    QString status() const;
    QString fallbackTitle() const;
    QString statusText() const;
    QString statusIcon() const;
    QString versionLine() const;
    QString lastCheckLine() const;
    QString failureNote() const;
    bool highlighted() const;
    bool showProgress() const;
    double progress() const;
    QString primaryLabel() const;
    bool showCancel() const;
    bool checkEnabled() const;
    bool installed() const;
    bool autoUpdate() const;
    QString autoSubtitle() const;
    QString developmentNote() const;
    QString confirmTitle() const;
    QString confirmText() const;
    bool buttonShown() const;
    QString buttonLabel() const;
    QString buttonTooltip() const;

    // The card's first button: the confirmation when the release is installable, else its download page.
    Q_INVOKABLE void primary();
    // "Mettre à jour" in the confirmation: the updater installs now.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void releaseNotes();
    Q_INVOKABLE void setAutoUpdate(bool on);
    Q_INVOKABLE void buttonTapped();

Q_SIGNALS:
    void changed();
    // `confirmAppUpdate`: the view shows the question and calls `confirm` on yes.
    void confirmationRequested();

private:
    QString releaseVersion() const;
    bool releaseIsNewer() const;

    QPointer<AppUpdater> updater_;
    std::function<void()> openAbout_;
    Opener openUrl_;
};

} // namespace sorel::app
