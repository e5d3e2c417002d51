#include "app/app/account_panel_model.h"

#include "core/app/uncaught_error.h"
#include "core/controllers/account_panel.h"

namespace sorel::app {

namespace {

// The profile form's fields over the signed-in account's profile, so that what the server keeps stays as it is.
AccountProfile profileFrom(const QVariantMap& fields, AccountProfile profile = {})
{
    profile.usage = parseAccountUsage(fields.value(QStringLiteral("usage")).toString());
    profile.firstName = fields.value(QStringLiteral("firstName")).toString().trimmed();
    profile.lastName = fields.value(QStringLiteral("lastName")).toString().trimmed();
    profile.churchName = fields.value(QStringLiteral("churchName")).toString().trimmed();
    profile.phone = normalizePhone(fields.value(QStringLiteral("phone")).toString());
    profile.country = fields.value(QStringLiteral("country")).toString().trimmed().toUpper();
    return profile;
}

} // namespace

AccountPanelModel::AccountPanelModel(std::shared_ptr<ApiClient> client, std::shared_ptr<ProfileSwitcher> switcher,
                                     std::shared_ptr<AccountController> controller, QObject* parent)
    : QObject(parent)
    , panel_(std::make_unique<AccountPanel>(std::move(client), std::move(switcher), std::move(controller)))
{
    connect(panel_.get(), &StateNotifierBase::stateChanged, this, &AccountPanelModel::changed);
}

AccountPanelModel::~AccountPanelModel() = default;

QString AccountPanelModel::view() const
{
    switch (panel_->state().view()) {
    case AccountPanelView::loading:
        return QStringLiteral("loading");
    case AccountPanelView::offline:
        return QStringLiteral("offline");
    case AccountPanelView::signIn:
        return QStringLiteral("signIn");
    case AccountPanelView::registerAddress:
        return QStringLiteral("registerAddress");
    case AccountPanelView::registerCode:
        return QStringLiteral("registerCode");
    case AccountPanelView::registerPassword:
        return QStringLiteral("registerPassword");
    case AccountPanelView::profile:
        return QStringLiteral("profile");
    case AccountPanelView::signedIn:
        return QStringLiteral("signedIn");
    }
    return {};
}

bool AccountPanelModel::busy() const { return panel_->state().busy; }
bool AccountPanelModel::ready() const { return panel_->state().ready(); }
QString AccountPanelModel::message() const
{
    // The panel's own failure first, else what restoring the sign-in said (a refused sign-in, the offline notice).
    const AccountPanelState& state = panel_->state();
    if (!state.message.isEmpty() || !state.account)
        return state.message;
    return state.account->message;
}
QString AccountPanelModel::email() const { return panel_->state().email; }

QVariantMap AccountPanelModel::account() const
{
    const std::optional<AccountState>& state = panel_->state().account;
    if (!state || !state->account)
        return {};
    const UserAccount& account = *state->account;
    const AccountProfile& profile = account.profile;
    const QString fullName = (profile.firstName + QLatin1Char(' ') + profile.lastName).trimmed();
    QString name = profile.usage == AccountUsage::church && !profile.churchName.isEmpty() ? profile.churchName : fullName;
    if (name.isEmpty())
        name = account.displayName.isEmpty() ? account.email : account.displayName;
    return {{QStringLiteral("name"), name},
            {QStringLiteral("email"), account.email},
            {QStringLiteral("usage"), profile.usage ? wireText(*profile.usage) : QString()},
            {QStringLiteral("firstName"), profile.firstName},
            {QStringLiteral("lastName"), profile.lastName},
            {QStringLiteral("churchName"), profile.churchName},
            {QStringLiteral("phone"), profile.phone},
            {QStringLiteral("country"), profile.country},
            {QStringLiteral("missing"), account.missingFields}};
}

void AccountPanelModel::refresh() { runDetached(panel_->refresh()); }

void AccountPanelModel::signIn(const QString& login, const QString& password)
{
    runDetached(panel_->signIn(login, password));
}

void AccountPanelModel::chooseRegistration(bool registering) { panel_->chooseRegistration(registering); }

void AccountPanelModel::startRegistration(const QString& email, const QVariantMap& profile)
{
    runDetached(panel_->startRegistration(email, profileFrom(profile)));
}

void AccountPanelModel::verifyCode(const QString& code) { runDetached(panel_->verifyCode(code)); }

void AccountPanelModel::completeRegistration(const QString& password, const QString& confirmation)
{
    runDetached(panel_->completeRegistration(password, confirmation));
}

void AccountPanelModel::saveProfile(const QVariantMap& profile)
{
    const std::optional<AccountState>& state = panel_->state().account;
    const AccountProfile current = state && state->account ? state->account->profile : AccountProfile{};
    runDetached(panel_->saveProfile(profileFrom(profile, current)));
}

void AccountPanelModel::signOut() { runDetached(panel_->signOut()); }

} // namespace sorel::app

#include "moc_account_panel_model.cpp"
