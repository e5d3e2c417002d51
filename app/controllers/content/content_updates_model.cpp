/*
 * Holds the current update controller and derives the shown texts and flags from its state on
 * demand. `follow` fetches the controller, at construction and again after its provider is
 * invalidated, and connects it to `moved`. `moved` raises `snack` for a new message, then
 * `changed` so the views read everything again. Commands go straight to the controller, and state
 * changes they cause return by the same path.
 */
#include "app/controllers/content/content_updates_model.h"

#include "app/app/read_optional.h"
#include "core/app/banners.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"

namespace sorel::app {

ContentUpdatesModel::ContentUpdatesModel(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , scope_(scope)
{
    follow();
    if (scope_)
        connect(scope_.data(), &ProviderScope::invalidated, this, [this](const QString& name) {
            // Read again once the scope has finished disposing what it held.
            if (name == updateControllerProvider().name())
                QMetaObject::invokeMethod(this, &ContentUpdatesModel::follow, Qt::QueuedConnection);
        });
}

ContentUpdatesModel::~ContentUpdatesModel() = default;

void ContentUpdatesModel::follow()
{
    // The former controller may live on elsewhere and must no longer drive this model. If the same
    // one is read again, this also prevents a double connection.
    if (updates_)
        disconnect(updates_.get(), nullptr, this, nullptr);
    updates_ = readOptional(scope_.data(), updateControllerProvider());
    if (updates_)
        connect(updates_.get(), &StateNotifierBase::stateChanged, this, &ContentUpdatesModel::moved);
    moved();
}

void ContentUpdatesModel::moved()
{
    const std::optional<QString> message = state().message;
    // A state change with the same message stays quiet. A cleared message is remembered too, so
    // the sequence A, none, A raises `snack` twice.
    if (message != lastMessage_) {
        lastMessage_ = message;
        if (message && !message->isEmpty())
            Q_EMIT snack(*message);
    }
    Q_EMIT changed();
}

UpdateState ContentUpdatesModel::state() const
{
    // An empty state stands in for an absent controller, so the getters need no check of their
    // own.
    return updates_ ? updates_->state() : UpdateState{};
}

QString ContentUpdatesModel::banner() const
{
    const UpdateState s = state();
    switch (updateBannerOf({s.labels(), s.dismissed, s.busy})) {
    case UpdateBanner::running:
        return QStringLiteral("running");
    case UpdateBanner::available:
        return QStringLiteral("available");
    case UpdateBanner::none:
        break;
    }
    return QStringLiteral("none");
}

QString ContentUpdatesModel::bannerText() const
{
    const UpdateState s = state();
    return updateBannerText({s.labels(), s.dismissed, s.busy});
}

bool ContentUpdatesModel::highlighted() const
{
    return !state().items.isEmpty();
}

QString ContentUpdatesModel::headline() const
{
    const UpdateState s = state();
    // The order decides: with two items found and an update running, the running text wins over
    // the count.
    if (s.busy)
        return sorel::tr(QStringLiteral("Mise à jour en cours…"));
    if (s.checking)
        return sorel::tr(QStringLiteral("Vérification…"));
    // The up-to-date text needs `checked`; until that is set, an empty list gives only the plain
    // title.
    if (s.items.isEmpty())
        return sorel::tr(s.checked ? QStringLiteral("Tout est à jour") : QStringLiteral("Mises à jour"));
    if (s.items.size() == 1)
        return sorel::tr(QStringLiteral("1 mise à jour disponible"));
    return sorel::tr(QStringLiteral("{n} mises à jour disponibles"), {{QStringLiteral("n"), int(s.items.size())}});
}

bool ContentUpdatesModel::running() const
{
    const UpdateState s = state();
    return s.busy || s.checking;
}

QStringList ContentUpdatesModel::labels() const
{
    return running() ? QStringList() : state().labels();
}

bool ContentUpdatesModel::canUpdate() const
{
    return !state().items.isEmpty();
}

QString ContentUpdatesModel::note() const
{
    // Unlike the one-time `snack`, the message is given for as long as the state holds it, except
    // during a check or an update.
    return running() ? QString() : state().message.value_or(QString());
}

void ContentUpdatesModel::updateAll()
{
    if (updates_)
        runDetached(updates_->updateAll());
}

void ContentUpdatesModel::check()
{
    if (updates_)
        runDetached(updates_->check(true));
}

void ContentUpdatesModel::dismiss()
{
    if (updates_)
        updates_->dismiss();
}

} // namespace sorel::app
