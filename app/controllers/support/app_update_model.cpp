/*
 * Turns the updater's state into translated texts, flags and icon names for the views, and passes
 * the user's commands back to it. Nothing is cached: each getter reads the updater afresh, and one
 * changed signal tells the views to read everything again. The updater is not owned and may be
 * null or vanish, so the getters that need it fall back to empty, false or -1. Installing takes
 * two steps: primary asks the view for a confirmation, then confirm starts the installation.
 */
#include "app/controllers/support/app_update_model.h"

#include "core/app/app_version.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/services/support/app_updater.h"
#include "core/services/support/support_center.h"

#include <cmath>

namespace sorel::app {

namespace {

const QString appName = QStringLiteral("La Sorel");

// Rounds to the nearest whole number and adds no sign: 0.456 gives "46", and 0.996 already gives
// "100".
QString percent(double fraction)
{
    return QString::number(static_cast<int>(std::lround(fraction * 100)));
}

} // namespace

// An empty openUrl is replaced by the default opener, so openUrl_ can be called without a test;
// openAbout_ has no default and is tested before use.
AppUpdateModel::AppUpdateModel(AppUpdater* updater, std::function<void()> openAbout, Opener openUrl, QObject* parent)
    : QObject(parent)
    , updater_(updater)
    , openAbout_(std::move(openAbout))
    , openUrl_(openUrl ? std::move(openUrl) : Opener([](const QString& url) { SupportCenter::openUrl(url); }))
{
    if (updater_) {
        connect(updater_, &AppUpdater::changed, this, &AppUpdateModel::changed);
        // Qt clears QPointers before it emits destroyed, so views that read again on this signal
        // already find present false and the texts empty.
        connect(updater_, &QObject::destroyed, this, &AppUpdateModel::changed);
    }
}

QString AppUpdateModel::status() const
{
    return updater_ ? appUpdateStatusName(updater_->status()) : QString();
}

// Made without the updater, so the card has a title even when there is none.
QString AppUpdateModel::fallbackTitle() const
{
    return appName + QLatin1Char(' ') + applicationVersion();
}

QString AppUpdateModel::releaseVersion() const
{
    return updater_ && updater_->release() ? updater_->release()->version : QString();
}

// A known release is not necessarily an update: it may equal the updater's own version. The update
// button's label and the failure note both depend on this test.
bool AppUpdateModel::releaseIsNewer() const
{
    return updater_ && updater_->release() && updater_->version().isNewer(updater_->release()->version);
}

QString AppUpdateModel::statusText() const
{
    if (!updater_)
        return {};
    const TrArgs app{{QStringLiteral("app"), appName}};
    const TrArgs version{{QStringLiteral("v"), releaseVersion()}};
    // There is no default branch, so compilers that check enum switches can point out a status
    // added later; until it is handled its text is empty.
    switch (updater_->status()) {
    case AppUpdateStatus::idle:
        return sorel::tr(QStringLiteral("Recherche automatique toutes les quelques heures."));
    case AppUpdateStatus::checking:
        return sorel::tr(QStringLiteral("Recherche de mises à jour…"));
    case AppUpdateStatus::upToDate:
        return sorel::tr(QStringLiteral("{app} est à jour"), app);
    case AppUpdateStatus::available:
        return sorel::tr(QStringLiteral("Nouvelle version disponible : {v}"), version);
    case AppUpdateStatus::downloading:
        // The percentage appears only once a fraction is known: 0.42 reads "42 %", and before that
        // the sentence goes without a figure.
        if (const std::optional<double> fraction = updater_->progress())
            return sorel::tr(QStringLiteral("Téléchargement de la version {v}… {p} %"),
                      {{QStringLiteral("v"), releaseVersion()}, {QStringLiteral("p"), percent(*fraction)}});
        return sorel::tr(QStringLiteral("Téléchargement de la version {v}…"), version);
    case AppUpdateStatus::ready:
        return updater_->isAuto()
                   ? sorel::tr(QStringLiteral("La version {v} est prête : elle sera installée au prochain lancement."), version)
                   : sorel::tr(QStringLiteral("La version {v} est prête à être installée."), version);
    case AppUpdateStatus::installing:
        return sorel::tr(QStringLiteral("Fermeture pour installer la mise à jour…"));
    case AppUpdateStatus::error:
        // The updater's message goes through tr too, so it serves as a translation key; the
        // general sentence covers an error without one.
        return updater_->error() ? sorel::tr(*updater_->error()) : sorel::tr(QStringLiteral("La recherche de mises à jour a échoué."));
    }
    return {};
}

QString AppUpdateModel::statusIcon() const
{
    if (!updater_)
        return {};
    switch (updater_->status()) {
    case AppUpdateStatus::idle: return QStringLiteral("muted");
    case AppUpdateStatus::checking:
    case AppUpdateStatus::installing: return QStringLiteral("spinner");
    case AppUpdateStatus::error: return QStringLiteral("warning");
    // Covers upToDate, available, downloading and ready.
    default: return QStringLiteral("accent");
    }
}

QString AppUpdateModel::versionLine() const
{
    return sorel::tr(QStringLiteral("Version {v}"), {{QStringLiteral("v"), applicationVersion()}});
}

// Shows hours and minutes without the date; empty until a first check has been recorded.
QString AppUpdateModel::lastCheckLine() const
{
    if (!updater_ || !updater_->lastCheck())
        return {};
    return sorel::tr(QStringLiteral("Dernière vérification : {t}"),
              {{QStringLiteral("t"), updater_->lastCheck()->toString(QStringLiteral("HH:mm"))}});
}

QString AppUpdateModel::failureNote() const
{
    // The note concerns the offered release alone: if 2.1 failed and 2.2 is now offered, the
    // versions differ and nothing is shown.
    if (!updater_ || !releaseIsNewer() || updater_->failedVersion() != releaseVersion())
        return {};
    return sorel::tr(QStringLiteral("La version {v} n'a pas pu s'installer au dernier lancement. Réessayez, ou "
                             "téléchargez-la depuis le site."),
              {{QStringLiteral("v"), releaseVersion()}});
}

bool AppUpdateModel::highlighted() const
{
    return buttonShown();
}

bool AppUpdateModel::showProgress() const
{
    return updater_ && updater_->status() == AppUpdateStatus::downloading;
}

double AppUpdateModel::progress() const
{
    return updater_ && updater_->progress() ? *updater_->progress() : -1.0;
}

// An empty label also means that the button has no action, and primary() relies on that. A newer
// release keeps its label in other states, including error, so the user can try again after a
// failure.
QString AppUpdateModel::primaryLabel() const
{
    if (!updater_ || !releaseIsNewer() || updater_->status() == AppUpdateStatus::downloading
        || updater_->status() == AppUpdateStatus::installing)
        return {};
    if (!updater_->installable())
        return sorel::tr(QStringLiteral("Télécharger depuis le site"));
    return updater_->status() == AppUpdateStatus::ready ? sorel::tr(QStringLiteral("Redémarrer et mettre à jour"))
                                                        : sorel::tr(QStringLiteral("Mettre à jour"));
}

bool AppUpdateModel::showCancel() const
{
    return showProgress();
}

// Bars a new check while one is running and while a download or installation is under way.
// checkNow applies the same test, so the rule holds even if a view calls it regardless.
bool AppUpdateModel::checkEnabled() const
{
    if (!updater_)
        return false;
    const AppUpdateStatus s = updater_->status();
    return s != AppUpdateStatus::checking && s != AppUpdateStatus::downloading && s != AppUpdateStatus::installing;
}

bool AppUpdateModel::installed() const
{
    return updater_ && updater_->isInstalled();
}

bool AppUpdateModel::autoUpdate() const
{
    return updater_ && updater_->isAuto();
}

// Without an updater autoUpdate is false, so the manual wording is used.
QString AppUpdateModel::autoSubtitle() const
{
    return autoUpdate()
               ? sorel::tr(QStringLiteral("Les nouvelles versions sont téléchargées en arrière-plan et installées au prochain "
                                   "lancement de {app}."),
                    {{QStringLiteral("app"), appName}})
               : sorel::tr(QStringLiteral("Une pastille signale les nouvelles versions ; vous choisissez quand mettre à jour."));
}

QString AppUpdateModel::developmentNote() const
{
    return sorel::tr(QStringLiteral("Version de développement : la mise à jour se fait depuis le site."));
}

QString AppUpdateModel::confirmTitle() const
{
    return sorel::tr(QStringLiteral("Mettre à jour {app} ?"), {{QStringLiteral("app"), appName}});
}

QString AppUpdateModel::confirmText() const
{
    return sorel::tr(QStringLiteral("{app} va se fermer, installer la version {v} puis se rouvrir là où vous étiez. Une "
                             "projection en cours sera interrompue quelques instants."),
              {{QStringLiteral("app"), appName}, {QStringLiteral("v"), releaseVersion()}});
}

// Also drives highlighted, and the button's label and tooltip are empty whenever this is false, so
// the three agree. Once installation starts the button disappears.
bool AppUpdateModel::buttonShown() const
{
    if (!updater_)
        return false;
    const AppUpdateStatus s = updater_->status();
    return s == AppUpdateStatus::available || s == AppUpdateStatus::downloading || s == AppUpdateStatus::ready;
}

QString AppUpdateModel::buttonLabel() const
{
    if (!buttonShown())
        return {};
    // While downloading, the label is the progress itself, for instance "42 %" for 0.42, or a
    // plain word until a fraction is known.
    if (updater_->status() == AppUpdateStatus::downloading)
        return updater_->progress() ? percent(*updater_->progress()) + QStringLiteral(" %")
                                    : sorel::tr(QStringLiteral("Téléchargement…"));
    return sorel::tr(QStringLiteral("Mettre à jour"));
}

QString AppUpdateModel::buttonTooltip() const
{
    if (!buttonShown())
        return {};
    const TrArgs version{{QStringLiteral("v"), releaseVersion()}};
    if (updater_->status() == AppUpdateStatus::ready && updater_->isAuto())
        return sorel::tr(QStringLiteral("Version {v} prête : installée au prochain lancement"), version);
    return sorel::tr(QStringLiteral("Nouvelle version disponible : {v}"), version);
}

// The label decides whether there is anything to do. A label that is not empty implies a newer
// release, which is why release() is dereferenced below without another test.
void AppUpdateModel::primary()
{
    if (primaryLabel().isEmpty())
        return;
    if (updater_->installable()) {
        Q_EMIT confirmationRequested();
        return;
    }
    const std::optional<QString>& address = updater_->release()->downloadUrl;
    // A release with a missing or empty download address leads to the site's general download
    // page.
    openUrl_(address && !address->isEmpty() ? *address : siteAddress() + QStringLiteral("/telecharger"));
}

// Meant to follow confirmationRequested; it does not repeat the checks made in primary(). The
// installation runs as a detached task, so its outcome shows in the updater's status and not in a
// return value.
void AppUpdateModel::confirm()
{
    if (updater_)
        runDetached(updater_->installNow());
}

void AppUpdateModel::cancelDownload()
{
    if (updater_)
        updater_->cancelDownload();
}

void AppUpdateModel::checkNow()
{
    if (updater_ && checkEnabled())
        runDetached(updater_->check(true));
}

// Needs no updater, so the notes can be opened even when present is false.
void AppUpdateModel::releaseNotes()
{
    openUrl_(siteAddress() + QStringLiteral("/nouveautes"));
}

// Ignored for a copy that is not installed, the same condition that the installed property exposes
// to the view.
void AppUpdateModel::setAutoUpdate(bool on)
{
    if (updater_ && updater_->isInstalled())
        runDetached(updater_->setAuto(on));
}

void AppUpdateModel::buttonTapped()
{
    // Calling an empty std::function would throw, hence the test.
    if (openAbout_)
        openAbout_();
}

} // namespace sorel::app

#include "moc_app_update_model.cpp"
