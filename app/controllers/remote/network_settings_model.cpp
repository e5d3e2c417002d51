/*
 * Reads the shown values from the remote controller's state on each call, so nothing is cached
 * here and one `changed` signal covers them all. The commands go the other way, as detached tasks
 * that the caller does not wait for. The controller can be replaced or missing: the state getters
 * then fall back to false, 0 or empty values, and the commands that need it do nothing.
 */
#include "app/controllers/remote/network_settings_model.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/remote/remote_controller.h"

#include <QClipboard>
#include <QGuiApplication>

namespace sorel::app {

NetworkSettingsModel::NetworkSettingsModel(RemoteController* remote, QObject* parent)
    : QObject(parent)
{
    setRemote(remote);
}

void NetworkSettingsModel::setRemote(RemoteController* remote)
{
    // The old controller is disconnected first; otherwise its state changes would still reach the
    // view, and setting the same one twice would emit `changed` twice per change.
    if (remote_)
        remote_->disconnect(this);
    remote_ = remote;
    if (remote_)
        connect(remote_, &StateNotifierBase::stateChanged, this, &NetworkSettingsModel::changed);
    // Emitted for a null controller too, since the values then drop to their fallbacks.
    Q_EMIT changed();
}

bool NetworkSettingsModel::enabled() const
{
    return remote_ && remote_->state().settings.enabled;
}

bool NetworkSettingsModel::running() const
{
    return remote_ && remote_->state().running;
}

QString NetworkSettingsModel::status() const
{
    return remote_ ? remoteStatusText(remote_->state()) : QString();
}

QString NetworkSettingsModel::error() const
{
    return remote_ ? boundedText(remote_->state().error.value_or(QString())) : QString();
}

QString NetworkSettingsModel::code() const
{
    return remote_ ? remote_->state().settings.code : QString();
}

int NetworkSettingsModel::port() const
{
    return remote_ ? remote_->state().settings.port : 0;
}

QStringList NetworkSettingsModel::urls() const
{
    return remote_ ? remote_->state().urls() : QStringList();
}

QString NetworkSettingsModel::firewallHint() const
{
    return sorel::tr(QStringLiteral("Si un pare-feu est actif, autorisez le port {port}"), {{QStringLiteral("port"), QString::number(port())}});
}

void NetworkSettingsModel::setEnabled(bool on)
{
    if (remote_)
        runDetached(remote_->setEnabled(on));
}

void NetworkSettingsModel::submitPort(const QString& text)
{
    bool ok = false;
    // Spaces around the number are accepted: " 8080 " gives 8080, while "80a", an empty text or a
    // number too large for an int leaves `ok` false and sends nothing.
    const int port = text.trimmed().toInt(&ok);
    if (ok && remote_)
        runDetached(remote_->setPort(port));
}

void NetworkSettingsModel::newCode()
{
    if (remote_)
        runDetached(remote_->newCode());
}

void NetworkSettingsModel::copy(const QString& url)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(url);
    Q_EMIT snack(sorel::tr(QStringLiteral("Adresse copiée")));
}

} // namespace sorel::app

#include "moc_network_settings_model.cpp"
