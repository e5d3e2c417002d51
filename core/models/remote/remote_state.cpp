#include "core/models/remote/remote_state.h"

#include "core/app/translations.h"
#include "core/json/json.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace sorel {

RemoteSettings RemoteSettings::fromJson(const Json& value)
{
    RemoteSettings settings;
    if (!value.is_object())
        return settings;
    if (const auto found = value.find("enabled"); found != value.end() && found->is_boolean())
        settings.enabled = found->get<bool>();
    if (const auto found = value.find("port"); found != value.end() && found->is_number()) {
        const double port = std::trunc(found->get<double>());
        // A number beyond any port keeps the default rather than wrapping around.
        if (port >= 0 && port <= 65535)
            settings.port = int(port);
    }
    if (const auto found = value.find("code"); found != value.end() && found->is_string())
        settings.code = json::text(found->get<std::string>());
    if (const auto found = value.find("name"); found != value.end() && found->is_string())
        settings.name = json::text(found->get<std::string>());
    return settings;
}

Json RemoteSettings::toJson() const
{
    return Json{{"enabled", enabled}, {"port", port}, {"code", json::utf8(code)}, {"name", json::utf8(name)}};
}

int clampedPort(int port)
{
    return std::clamp(port, 1024, 65535);
}

QString newAccessCode()
{
    QString code;
    for (int i = 0; i < 6; ++i)
        code += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return code;
}

QStringList RemoteState::urls() const
{
    const QString port = QString::number(settings.port);
    QStringList urls;
    if (host)
        urls << QStringLiteral("http://") + *host + u':' + port;
    for (const QString& address : addresses)
        urls << QStringLiteral("http://") + address + u':' + port;
    return urls;
}

QString remoteStatusText(const RemoteState& state)
{
    if (state.running) {
        QString text = tr(QStringLiteral("En service"));
        if (state.mode)
            text += QStringLiteral(" (")
                    + (*state.mode == QLatin1String("processus") ? tr(QStringLiteral("Réseau : processus séparé"))
                                                                 : tr(QStringLiteral("dans l'application")))
                    + u')';
        return text + tr(QStringLiteral(" · {n} appareil(s) connecté(s)"), {{QStringLiteral("n"), state.clients}});
    }
    return state.settings.enabled ? tr(QStringLiteral("Démarrage…")) : tr(QStringLiteral("Arrêtée"));
}

} // namespace sorel
