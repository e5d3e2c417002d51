#include "core/session/profile_host.h"

#include "core/app/open_file_queue.h"
#include "core/controllers/templates/template_editor.h"
#include "core/io/atomic_file.h"
#include "core/services/profiles/seed_profile.h"

#include <QDebug>
#include <QDir>
#include <QPointer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace sorel {

const Provider<ProfileSwitcher>& profileSwitcherProvider()
{
    static const Provider<ProfileSwitcher> provider(QStringLiteral("profileSwitcher"),
                                                    [](Ref&) { return std::shared_ptr<ProfileSwitcher>(); });
    return provider;
}

namespace {
QCoro::Task<void> sleepOnEventLoop(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}
} // namespace

ProfileHost::ProfileHost(ProfileRegistry registry, QString documents, std::unique_ptr<ProfileSession> first,
                         OpenFileQueue* queue, QString installId, Wait wait, QObject* parent)
    : QObject(parent)
    , registry_(std::move(registry))
    , documents_(std::move(documents))
    , queue_(queue)
    , installId_(std::move(installId))
    , wait_(wait ? std::move(wait) : Wait(sleepOnEventLoop))
    , scopes_(root_)
{
    enter(std::move(first));
}

ProfileHost::~ProfileHost()
{
    // The scope's controllers go before the session whose stores they use.
    scopes_.clear();
}

ProviderScope* ProfileHost::scope() const
{
    return current_ ? scopes_.current() : nullptr;
}

QString ProfileHost::scopeKey() const
{
    return current_ ? current_->activeKey() + QStringLiteral("#") + QString::number(switches_) : QString();
}

void ProfileHost::enter(std::unique_ptr<ProfileSession> session)
{
    current_ = std::move(session);
    std::vector<ProviderOverride> overrides = current_->overrides();
    // The host and the process's queue are lent to the scope, never owned by it.
    overrides.push_back(profileSwitcherProvider().overrideWithValue(
        std::shared_ptr<ProfileSwitcher>(static_cast<ProfileSwitcher*>(this), [](ProfileSwitcher*) {})));
    overrides.push_back(
        openFileQueueProvider().overrideWithValue(std::shared_ptr<OpenFileQueue>(queue_, [](OpenFileQueue*) {})));
    scopes_.scopeFor(scopeKey(), std::move(overrides));
    Q_EMIT scopeChanged();
}

void ProfileHost::dismissError()
{
    if (error_.isEmpty())
        return;
    error_.clear();
    Q_EMIT scopeChanged();
}

void ProfileHost::setLabel(const QString& label)
{
    if (label == label_)
        return;
    label_ = label;
    Q_EMIT labelChanged();
}

void ProfileHost::stepChanged(const QString& label, bool running)
{
    runningSteps_.removeAll(label);
    if (running)
        runningSteps_.append(label);
    if (!runningSteps_.isEmpty())
        setLabel(runningSteps_.first());
}

namespace {
QString messageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SorelError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("Le changement de profil a échoué : %1").arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return QStringLiteral("Le changement de profil a échoué.");
    }
}
} // namespace

QCoro::Task<void> ProfileHost::switchTo(QString target, std::optional<QString> wipeKey)
{
    // The previous session stays alive until the new one is loaded, so a failed switch can show it again.
    std::unique_ptr<ProfileSession> last = std::move(current_);
    const QString previousKey = last->activeKey();
    const QPointer<ProfileHost> alive(this);
    // An open template editor hands its edits in flight to the stores before they go with the old scope.
    TemplateEditor::settleAll();
    // The controllers of the old scope write what they hold back while the old user database is still open.
    scopes_.clear();
    error_.clear();
    runningSteps_.clear();
    setLabel(QStringLiteral("Ouverture des bases de données…"));
    Q_EMIT scopeChanged();
    std::exception_ptr failure;
    try {
        co_await wait_(0);
        if (alive)
            co_await wait_(600);
        if (!alive)
            co_return;
        const ProfilePaths paths = registry_.paths(target);
        if (!QDir().mkpath(paths.data()))
            throw FileWriteError(QStringLiteral("Le dossier du profil « %1 » ne peut pas être créé.")
                                     .arg(QDir::toNativeSeparators(paths.data())));
        QFuture<std::shared_ptr<SqliteConnection>> opening = AppDatabases::openUser(paths.data());
        co_await opening;
        const std::shared_ptr<SqliteConnection> user = opening.result();
        QFuture<void> seeding = seedProfile(last->databases().user(), user);
        co_await seeding;
        seeding.waitForFinished(); // raises the seeding's failure here
        if (!alive)
            co_return;
        registry_.setActive(target);
        registry_.save();
        auto session = std::make_unique<ProfileSession>(registry_, target, last->databases().withUser(user),
                                                        documents_, installId_);
        ProfileHost* host = this;
        QCoro::Task<void> loading = session->load([alive, host](const QString& label, bool running) {
            if (alive)
                host->stepChanged(label, running);
        });
        co_await std::move(loading);
        if (!alive)
            co_return;
        // The previous user database closes with its session; the same file reopened stays open for the new one.
        last.reset();
        if (wipeKey && *wipeKey != target) {
            try {
                registry_.paths(*wipeKey).wipe();
            } catch (const SorelError& failure) {
                qWarning("Profil %s non effacé : %s", qPrintable(boundedText(*wipeKey)),
                         qPrintable(failure.message()));
            }
        }
        ++switches_;
        enter(std::move(session));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        std::rethrow_exception(failure);
    // Whatever failed, the previous profile comes back with the error rather than leaving the progress frame.
    error_ = boundedText(messageOf(failure));
    qWarning().noquote()
        << QStringLiteral("Changement de profil vers « %1 » échoué : %2").arg(boundedText(target), error_);
    if (registry_.active() != previousKey) {
        registry_.setActive(previousKey);
        try {
            registry_.save();
        } catch (const FileWriteError&) {
            // The previous session is shown anyway; the registry keeps the target until the next save.
        }
    }
    ++switches_;
    enter(std::move(last));
    std::rethrow_exception(failure);
}

namespace {
// A switch starts from the current session, which is absent while another switch is under way.
void refuseWhileSwitching(bool switching)
{
    if (switching)
        throw SorelError(QStringLiteral("Un changement de profil est déjà en cours."));
}
} // namespace

QCoro::Task<void> ProfileHost::openGuest(bool discardData)
{
    refuseWhileSwitching(isSwitching());
    const QString active = registry_.active();
    const std::optional<QString> owner = registry_.ownerOf(active);
    const QString guest = registry_.guestDir();
    if (discardData && owner)
        registry_.forget(*owner);
    co_await switchTo(guest, discardData ? std::optional<QString>(active) : std::nullopt);
}

QCoro::Task<bool> ProfileHost::openAccount(QString accountKey, QString email, QString name)
{
    refuseWhileSwitching(isSwitching());
    const QString key = registry_.dirFor(accountKey, email, name);
    registry_.save();
    if (key == registry_.active())
        co_return false;
    co_await switchTo(key, std::nullopt);
    co_return true;
}

} // namespace sorel
