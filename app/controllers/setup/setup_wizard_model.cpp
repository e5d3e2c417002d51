/*
 * Drives a step-by-step first-run wizard for a QML-style view: it turns shared controller states
 * into variant maps and lists, and passes the view's commands back to those controllers. Moves go
 * through moveTo, which replaces the step state and emits the signals; the target step comes from
 * the core's flow functions, fed with a context snapshot built here. Controller changes come back
 * as signals connected in the constructor, so a setter does not emit anything itself. Two
 * coroutines run detached, one resuming after a sign-in and one storing the finished set-up, and
 * both check that the model still exists after a wait.
 */
#include "app/controllers/setup/setup_wizard_model.h"

#include "app/app/read_optional.h"
#include "app/app/tour_request.h"
#include "app/services/displays.h"
#include "core/app/providers.h"
#include "core/app/router.h"
#include "core/app/signal_wait.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/account/account_panel.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/setup/setup_controller.h"
#include "core/controllers/setup/setup_outputs.h"
#include "core/json/json.h"
#include "core/models/settings/app_settings.h"
#include "core/services/api/api_client.h"
#include "core/controllers/account/account_controller.h"
#include "core/services/api/api_providers.h"
#include "core/session/profile_host.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/session/sync_providers.h"
#include "core/services/settings/settings_controller.h"

#include <QVariantMap>


#include <algorithm>
#include <cmath>

namespace sorel::app {

namespace {

// The length is passed along with the data, so the name needs no terminating null. The setters for
// mode and module take these same names back through enumFromName.
template <typename E>
QString nameText(E value)
{
    return QString::fromLatin1(json::nameOf(value).data(), qsizetype(json::nameOf(value).size()));
}

// The outputs page's choices: none, the first secondary display, then every connected display.
QVariantList choicesFor(const QList<DisplayInfo>& displays, const QString& language)
{
    // The French text is itself the key given to the translation, so rewording one here also
    // changes what is looked up.
    auto tr = [&language](const QString& french, const TrArgs& args = {}) { return translate(french, language, args); };
    QVariantList choices{QVariantMap{{QStringLiteral("choice"), QString()}, {QStringLiteral("label"), tr(QStringLiteral("Aucun"))}},
                         QVariantMap{{QStringLiteral("choice"), QString::fromLatin1(automaticDisplay)},
                                     {QStringLiteral("label"), tr(QStringLiteral("Automatique (le premier écran secondaire)"))}}};
    // The ids put in "choice" are what the view hands back to setDisplay. A second display of 1920
    // by 1080 gives "Écran 2 – 1920 × 1080" before translation; fractional sizes are rounded to
    // whole numbers first.
    for (const DisplayInfo& display : displays) {
        QString label = tr(QStringLiteral("Écran {n} – {l} × {h}"),
                           {{QStringLiteral("n"), display.number},
                            {QStringLiteral("l"), qRound64(display.rect.width())},
                            {QStringLiteral("h"), qRound64(display.rect.height())}});
        // The leading space belongs to the translated text, since the suffix is appended directly
        // to the label.
        if (display.primary)
            label += tr(QStringLiteral(" (principal)"));
        choices.push_back(QVariantMap{{QStringLiteral("choice"), display.id}, {QStringLiteral("label"), label}});
    }
    return choices;
}

} // namespace

// Each controller is read as optional and may be null, so the methods below test the pointer
// before using it and fall back to a default. The scope is also kept, because finishing reads one
// more provider from it later.
SetupWizardModel::SetupWizardModel(ProviderScope* scope, Router* router, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , router_(router)
    , setup_(readOptional(scope, setupControllerProvider()))
    , settings_(readOptional(scope, settingsControllerProvider()))
    , projectionMode_(readOptional(scope, projectionModeProvider()))
    , screens_(readOptional(scope, screensControllerProvider()))
    , cloudSync_(readOptional(scope, cloudSyncControllerProvider()))
    , account_(readOptional(scope, apiClientProvider()), readOptional(scope, profileSwitcherProvider()),
               readOptional(scope, accountControllerProvider()))
{
    // The display labels are translated, so a change of language has to refresh them even when the
    // displays stay the same.
    connect(this, &SetupWizardModel::settingsChanged, this, &SetupWizardModel::displaysChanged);
    connect(&account_, &AccountPanelModel::changed, this, &SetupWizardModel::footerChanged);
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, &SetupWizardModel::settingsChanged);
    if (projectionMode_)
        connect(projectionMode_.get(), &StateNotifierBase::stateChanged, this, &SetupWizardModel::footerChanged);
    if (setup_) {
        // One set-up state feeds two properties: the footer, through its installing and installed
        // flags, and the contents map.
        connect(setup_.get(), &StateNotifierBase::stateChanged, this, &SetupWizardModel::footerChanged);
        connect(setup_.get(), &StateNotifierBase::stateChanged, this, &SetupWizardModel::contentsChanged);
    }
    if (screens_)
        connect(screens_.get(), &ScreensController::stateChanged, this, &SetupWizardModel::outputsChanged);
    if (cloudSync_)
        connect(cloudSync_.get(), &StateNotifierBase::stateChanged, this, &SetupWizardModel::footerChanged);
    // The connections above come first, so changes raised by the refresh or by the resume already
    // reach the footer.
    account_.refresh();
    runDetached(resume());
}

SetupWizardModel::~SetupWizardModel() = default;

QVariantList SetupWizardModel::steps() const
{
    QVariantList steps;
    // The steps are numbered from 0 without gaps up to setupStepCount, which is what makes the
    // cast valid; stepIndex gives a position in this same list.
    for (int i = 0; i < setupStepCount; ++i)
        steps.push_back(QVariantMap{{QStringLiteral("name"), setupStepName(SetupStep(i))},
                                    {QStringLiteral("label"), setupStepLabel(SetupStep(i))}});
    return steps;
}

SetupContext SetupWizardModel::context() const
{
    // Gathers what the flow rules need to know at this moment. Nothing is cached, so the footer,
    // next and back each judge by current values.
    SetupContext context;
    context.accountReady = account_.ready();
    // Without the provider the wizard counts as being in projection mode, the same fallback that
    // mode() uses.
    context.projectionMode = projectionMode_ ? projectionMode_->state() : true;
    // Any one of the three is enough to hold the wizard: the set-up being stored, contents being
    // installed, or a cloud sync at work. For example, an install running with no sync still gives
    // busy.
    context.busy = finishing_ || (setup_ && setup_->state().installing) || (cloudSync_ && cloudSync_->state().busy);
    context.contentsOffered = true;
    context.contentsInstalled = setup_ && setup_->state().installed;
    return context;
}

QVariantMap SetupWizardModel::footer() const
{
    const SetupFooter f = setupFooter(state_, context());
    return {{QStringLiteral("backShown"), f.backShown},         {QStringLiteral("backEnabled"), f.backEnabled},
            {QStringLiteral("skipShown"), f.skipShown},         {QStringLiteral("skipEnabled"), f.skipEnabled},
            {QStringLiteral("continueShown"), f.continueShown}, {QStringLiteral("continueEnabled"), f.continueEnabled},
            {QStringLiteral("dotsShown"), f.dotsShown}};
}

QString SetupWizardModel::language() const
{
    return AppLanguages::interfaceOf(settings_ ? settings_->state().language : QStringLiteral("fr"));
}

QVariantList SetupWizardModel::interfaceLanguages() const
{
    QVariantList languages;
    for (const QString& code : AppLanguages::interfaceCodes())
        languages.push_back(QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("name"), AppLanguages::nameOf(code)}});
    return languages;
}

QString SetupWizardModel::mode() const
{
    return nameText(settings_ ? settings_->state().mode : AppMode::projection);
}

QVariantList SetupWizardModel::modes() const
{
    QVariantList modes;
    // The order in this list is the order in which the view receives the modes.
    for (const AppMode mode : {AppMode::lecture, AppMode::projection}) {
        const ChoiceText text = textOf(mode);
        modes.push_back(QVariantMap{{QStringLiteral("name"), nameText(mode)},
                                    {QStringLiteral("label"), text.label},
                                    {QStringLiteral("description"), text.description}});
    }
    return modes;
}

QVariantList SetupWizardModel::modules() const
{
    const AppSettings settings = settings_ ? settings_->state() : AppSettings{};
    const bool projection = settings.mode == AppMode::projection;
    QVariantList modules;
    for (const AppModule module : allModules) {
        const ChoiceText text = textOf(module);
        // The settings store the modules that are switched off, so "selected" is the inverse: a
        // module missing from the list is on.
        const bool disabled = std::find(settings.disabledModules.begin(), settings.disabledModules.end(), module)
                              != settings.disabledModules.end();
        // These two modules can be changed only in projection mode. Elsewhere "selected" still
        // shows the stored value and only "changeable" turns false: with mode lecture, annonces
        // gives false and the other modules give true.
        const bool projectionOnly = module == AppModule::editeur || module == AppModule::annonces;
        modules.push_back(QVariantMap{{QStringLiteral("name"), nameText(module)},
                                      {QStringLiteral("label"), text.label},
                                      {QStringLiteral("description"), text.description},
                                      {QStringLiteral("selected"), !disabled},
                                      {QStringLiteral("changeable"), projection || !projectionOnly}});
    }
    return modules;
}

QString SetupWizardModel::audienceChoice() const
{
    // The empty text is also the value of the "Aucun" choice, so a missing controller shows as no
    // display chosen.
    return screens_ ? displayChoiceOf(screens_->state().setup, ScreenRole::audience) : QString();
}

QString SetupWizardModel::stageChoice() const
{
    return screens_ ? displayChoiceOf(screens_->state().setup, ScreenRole::stage) : QString();
}

// Built from the list taken when the outputs page last opened. Before that the list is empty and
// only "Aucun" and "Automatique" are offered.
QVariantList SetupWizardModel::displayChoices() const { return choicesFor(displays_, language()); }

void SetupWizardModel::moveTo(const SetupWizardState& next)
{
    // An unchanged state emits nothing and reloads nothing.
    if (next == state_)
        return;
    // Both flags compare the old step with the new one, so they must be worked out before state_
    // is overwritten. Moving between slides of one step leaves them false.
    const bool opensScreens = next.step == SetupStep::screens && state_.step != SetupStep::screens;
    // The load this flag leads to is queued, so it starts from the event loop, after the signals
    // of this move have gone out.
    const bool opensContents = next.step == SetupStep::contents && state_.step != SetupStep::contents;
    state_ = next;
    // The contents page loads what the server offers when it opens with nothing loaded, or after a failure.
    if (opensContents && setup_ && (!setup_->state().languages || setup_->state().offline))
        QMetaObject::invokeMethod(this, &SetupWizardModel::loadContents, Qt::QueuedConnection);
    // The outputs page lists the displays connected when it opens.
    if (opensScreens) {
        // Read and announced before moved(), so the choices are already up to date when the view
        // learns of the new step.
        displays_ = Displays::all();
        Q_EMIT displaysChanged();
    }
    Q_EMIT moved();
    Q_EMIT footerChanged();
}

void SetupWizardModel::next()
{
    // Taken once, so the busy test and the choice of target rest on the same values.
    const SetupContext now = context();
    if (now.busy)
        return;
    // No target means the rules allow no move from here, and the wizard stays where it is.
    const std::optional<SetupWizardState> target = nextStep(state_, now);
    if (!target)
        return;
    // Signing in rebuilds the application: the wizard built again then continues at the usage step.
    if (entersAccount(state_, *target) && setup_)
        runDetached(setup_->markResume(setupStepName(SetupStep::usage)));
    moveTo(*target);
}

void SetupWizardModel::back()
{
    const SetupContext now = context();
    if (now.busy)
        return;
    if (const std::optional<SetupWizardState> target = previousStep(state_, now))
        moveTo(*target);
}

void SetupWizardModel::finish(bool tour)
{
    if (finishing_)
        return;
    // The task runs at once up to its first wait, so finishing_ is already set when this returns
    // and a second press is ignored.
    runDetached(finishing(tour));
}

QCoro::Task<void> SetupWizardModel::finishing(bool tour)
{
    // Thrown before finishing_ is set, so there is no flag to undo.
    if (!setup_)
        throw SorelError(QStringLiteral("La configuration de ce profil ne peut pas être enregistrée."));
    finishing_ = true;
    Q_EMIT footerChanged();
    // The model may be destroyed while the coroutine waits. The guarded pointer shows that
    // afterwards, and the local shared pointer keeps the controller alive until its task ends.
    QPointer<SetupWizardModel> self(this);
    std::shared_ptr<SetupController> setup = setup_;
    try {
        co_await setup->finish();
    } catch (...) {
        // After a failure the footer is released so that the user can try again; the error still
        // goes on to whoever runs the task. On success the flag stays set, which keeps the buttons
        // held until the wizard closes.
        if (self) {
            self->finishing_ = false;
            Q_EMIT self->footerChanged();
        }
        throw;
    }
    if (!self)
        co_return;
    Q_EMIT finished(tour);
    // Asked before the navigation, so the frame that opens starts the tour after its first frame.
    if (tour) {
        if (std::shared_ptr<StateNotifier<bool>> request = readOptional(scope_.data(), tourRequestProvider()))
            request->setState(true);
    }
    if (router_)
        router_->go(QStringLiteral("/"));
}

QVariantMap SetupWizardModel::contents() const
{
    // One copy of the state serves the whole map, so its entries agree with each other.
    const SetupState state = setup_ ? setup_->state() : SetupState{};
    QVariantList languages;
    for (const RemoteLanguage& language : state.languages.value_or(QList<RemoteLanguage>{})) {
        const SetupLanguageText text = setupLanguageText(language);
        const bool selected = state.selected.contains(language.code);
        QVariantList files;
        if (selected && setup_)
            for (const RemoteLibraryFile& file : setup_->filesOf(language.code)) {
                // A file counts as a Bible when its code appears in the state's list of Bibles.
                // Files are ticked by default: the state records only the skipped codes.
                const bool bible = std::any_of(state.bibles.cbegin(), state.bibles.cend(),
                                               [&](const RemoteLibraryFile& each) { return each.code == file.code; });
                files.push_back(QVariantMap{{QStringLiteral("code"), file.code},
                                            {QStringLiteral("name"), file.name},
                                            {QStringLiteral("line"), setupFileLine(file, bible)},
                                            {QStringLiteral("bible"), bible},
                                            {QStringLiteral("ticked"), !state.skipped.contains(file.code)}});
            }
        languages.push_back(QVariantMap{{QStringLiteral("code"), language.code},
                                        {QStringLiteral("title"), text.title},
                                        {QStringLiteral("subtitle"), text.subtitle},
                                        {QStringLiteral("selected"), selected},
                                        {QStringLiteral("files"), files}});
    }
    // The missing list is tested first, so "offline" appears only once a list exists, even an
    // empty one. With no list and offline set, the form is still "loading".
    const QString form = !state.languages ? QStringLiteral("loading")
                         : state.offline  ? QStringLiteral("offline")
                                          : QStringLiteral("list");
    return {{QStringLiteral("form"), form},
            {QStringLiteral("languages"), languages},
            {QStringLiteral("installing"), state.installing},
            {QStringLiteral("progress"), state.progress.value_or(-1.0)},
            {QStringLiteral("label"), state.label},
            {QStringLiteral("message"), state.message.value_or(QString())},
            {QStringLiteral("installed"), state.installed},
            {QStringLiteral("downloadEnabled"), !state.offline && !state.selected.isEmpty() && !state.installed && !state.installing},
            {QStringLiteral("downloadText"), translate(state.installed ? QStringLiteral("Contenus installés.")
                                                                       : QStringLiteral("Télécharger les contenus"),
                                                       language())}};
}

void SetupWizardModel::loadContents()
{
    if (setup_)
        runDetached(setup_->loadLanguages(settings_ ? settings_->state().language : QStringLiteral("fr")));
}

void SetupWizardModel::toggleLanguage(const QString& code)
{
    // The selection is frozen while an install runs, so a late click cannot change it midway.
    if (setup_ && !setup_->state().installing)
        setup_->toggle(code);
}

void SetupWizardModel::toggleFile(const QString& code)
{
    if (setup_ && !setup_->state().installing)
        setup_->toggleFile(code);
}

void SetupWizardModel::installContents()
{
    // Progress, message and result are not returned here; they arrive through the controller's
    // state and contentsChanged.
    if (setup_)
        runDetached(setup_->installSelected());
}

void SetupWizardModel::later()
{
    // Ignored on any other step and while busy, so an install under way cannot be left behind this
    // way.
    if (state_.step == SetupStep::contents && !context().busy)
        moveTo(state_.go(SetupStep::ready));
}

void SetupWizardModel::setLanguage(const QString& code)
{
    if (settings_)
        settings_->setLanguage(code);
}

void SetupWizardModel::setMode(const QString& mode)
{
    // A name that matches no mode gives no value and leaves the settings untouched; setModule
    // treats module names the same way.
    if (const auto value = json::enumFromName<AppMode>(mode.toStdString()); value && settings_)
        settings_->setMode(*value);
}

void SetupWizardModel::setModule(const QString& module, bool selected)
{
    if (const auto value = json::enumFromName<AppModule>(module.toStdString()); value && settings_)
        settings_->setModule(*value, selected);
}

void SetupWizardModel::setDisplay(const QString& role, const QString& choice)
{
    if (!screens_)
        return;
    // Any role other than "stage" is taken as the audience.
    const ScreenRole which = role == QLatin1String("stage") ? ScreenRole::stage : ScreenRole::audience;
    // The new choice is applied to the current setup and the result is set as a whole, so the
    // other role's choice is passed along with it.
    screens_->setSetup(withDisplayChoice(screens_->state().setup, which, choice));
}

QCoro::Task<void> SetupWizardModel::resume()
{
    if (!setup_)
        co_return;
    QPointer<SetupWizardModel> self(this);
    std::shared_ptr<SetupController> setup = setup_;
    // The mark is the step name that next() left before the sign-in. Without one, the wizard stays
    // at its first state.
    const std::optional<QString> mark = co_await setup->takeResume();
    if (!self || !mark)
        co_return;
    // Wait until the server has said who is signed in.
    // The panel's state changes several times in one turn; each wait ends once, from the event loop.
    while (self && !self->account_.panel().state().account) {
        // One change may not bring the account yet, so the loop tests again after each signal and
        // also ends if the model is gone.
        QCoro::Task<void> changed = nextEmission(&self->account_, &AccountPanelModel::changed);
        co_await std::move(changed);
    }
    // Reaching this point with an account known is not enough: the panel must also report itself
    // ready, or the user stays on the current step.
    if (!self || !account_.ready())
        co_return;
    // Only the usage mark causes a move; another step name is ignored.
    if (setupStepNamed(*mark) == SetupStep::usage)
        moveTo(state_.go(SetupStep::usage));
}

} // namespace sorel::app

#include "moc_setup_wizard_model.cpp"
