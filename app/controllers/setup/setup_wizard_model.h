// The first-run set-up as its view sees it: the current step and slide with the footer's buttons, the choices of
// the welcome, usage and outputs pages, and the commands of its buttons. The rules of the moves are the core's
// (`setup_wizard_flow.h`); every choice is written at once to the settings or the output setup, so this object
// keeps nothing but the step, the slide and the direction.
#pragma once

#include "app/controllers/account/account_panel_model.h"
#include "app/services/displays.h"
#include "core/app/setup_wizard_flow.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {
class CloudSyncController;
class ProviderScope;
class Router;
class ScreensController;
class SettingsController;
class SetupController;
template <typename S>
class StateNotifier;
} // namespace sorel

namespace sorel::app {

class SetupWizardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString step READ step NOTIFY moved)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY moved)
    Q_PROPERTY(int slide READ slide NOTIFY moved)
    Q_PROPERTY(bool forward READ forward NOTIFY moved)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY moved)
    Q_PROPERTY(QVariantList steps READ steps CONSTANT)
    Q_PROPERTY(QVariantMap footer READ footer NOTIFY footerChanged)
    // The account step's panel; its readiness lets the set-up go on.
    Q_PROPERTY(QObject* account READ accountObject CONSTANT)
    Q_PROPERTY(QString language READ language NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList interfaceLanguages READ interfaceLanguages NOTIFY settingsChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(QVariantList modules READ modules NOTIFY settingsChanged)
    // In the wizard's language; the displays are read each time the outputs page opens.
    Q_PROPERTY(QVariantList displayChoices READ displayChoices NOTIFY displaysChanged)
    Q_PROPERTY(QString audienceChoice READ audienceChoice NOTIFY outputsChanged)
    Q_PROPERTY(QString stageChoice READ stageChoice NOTIFY outputsChanged)
    // The contents step: "loading" (nothing loaded yet), "offline" or "list"; its languages, each with "code",
    // "title", "subtitle", "selected" and, when selected, "files" ("code", "name", "line", "bible", "ticked"); and
    // the download's "installing", "progress" (-1 while unknown), "label", "message", "installed",
    // "downloadEnabled" and "downloadText".
    Q_PROPERTY(QVariantMap contents READ contents NOTIFY contentsChanged)
public:
    // `scope` is the opened profile's; `router` leads to the library once the set-up is finished.
    SetupWizardModel(ProviderScope* scope, Router* router, QObject* parent = nullptr);
    ~SetupWizardModel() override;

    QString step() const { return setupStepName(state_.step); }
    int stepIndex() const { return int(state_.step); }
    int slide() const { return state_.slide; }
    bool forward() const { return state_.forward; }
    QString pageKey() const { return state_.pageKey(); }
    QVariantList steps() const;
    QVariantMap footer() const;
    QObject* accountObject() { return &account_; }
    QString language() const;
    QVariantList interfaceLanguages() const;
    QString mode() const;
    QVariantList modes() const;
    QVariantList modules() const;
    QVariantList displayChoices() const;
    QString audienceChoice() const;
    QString stageChoice() const;
    QVariantMap contents() const;

    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // Ends the set-up: the record is stored as done, then the library opens ("Passer" and the closing page).
    Q_INVOKABLE void finish(bool tour);
    Q_INVOKABLE void setLanguage(const QString& code);
    Q_INVOKABLE void setMode(const QString& mode);
    Q_INVOKABLE void setModule(const QString& module, bool selected);
    // `role` is "audience" or "stage"; `choice` "", "auto" or a display id.
    Q_INVOKABLE void setDisplay(const QString& role, const QString& choice);
    // The contents step's commands.
    Q_INVOKABLE void loadContents();
    Q_INVOKABLE void toggleLanguage(const QString& code);
    Q_INVOKABLE void toggleFile(const QString& code);
    Q_INVOKABLE void installContents();
    // "Plus tard ›": on to the closing step, nothing installed.
    Q_INVOKABLE void later();

Q_SIGNALS:
    void moved();
    void footerChanged();
    void settingsChanged();
    void outputsChanged();
    void displaysChanged();
    void contentsChanged();
    // The set-up record is stored; `tour` asks for the guided tour.
    void finished(bool tour);

private:
    SetupContext context() const;
    void moveTo(const SetupWizardState& next);
    QCoro::Task<void> resume();
    QCoro::Task<void> finishing(bool tour);

    QPointer<ProviderScope> scope_;
    QPointer<Router> router_;
    std::shared_ptr<SetupController> setup_;
    std::shared_ptr<SettingsController> settings_;
    std::shared_ptr<StateNotifier<bool>> projectionMode_;
    std::shared_ptr<ScreensController> screens_;
    // A sync or an account restore running holds the footer's buttons too.
    std::shared_ptr<CloudSyncController> cloudSync_;
    SetupWizardState state_;
    AccountPanelModel account_;
    QList<DisplayInfo> displays_;
    bool finishing_ = false;
};

} // namespace sorel::app
