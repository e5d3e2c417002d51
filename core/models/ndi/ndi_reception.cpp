/*
 * Turns the runner's status numbers into a record, stores and reads back the reception choice, and
 * builds the texts and the aspect shown for a source. The name functions cut an NDI name at its
 * first " (", and the status functions read only the record passed to them. Settings are changed
 * by copy, and an empty source name is turned into no source both when set and when read.
 */
#include "core/models/ndi/ndi_reception.h"

#include "core/app/translations.h"
#include "core/json/json.h"

#include <QHostInfo>
#include <QStringList>

#include <cmath>

namespace sorel {

NdiReceiveStatus NdiReceiveStatus::fromRunner(const std::array<std::int32_t, 8>& v)
{
    NdiReceiveStatus status;
    // Any number other than 1 or 2 counts as off.
    status.state = v[0] == 2 ? NdiReceiveState::receiving : v[0] == 1 ? NdiReceiveState::waiting : NdiReceiveState::off;
    status.width = v[1];
    status.height = v[2];
    status.rateN = v[3];
    status.rateD = v[4];
    status.audio = v[5] != 0;
    status.fallbackCount = v[6];
    // The aspect arrives in thousandths: 1778 gives 1.778. A 0 stays 0, which sends
    // ndiPictureAspect on to the picture's size.
    status.aspect = v[7] / 1000.0;
    return status;
}

NdiReceiveSettings NdiReceiveSettings::withEnabled(bool on) const
{
    NdiReceiveSettings next = *this;
    next.enabled = on;
    return next;
}

NdiReceiveSettings NdiReceiveSettings::withSource(const std::optional<QString>& name) const
{
    NdiReceiveSettings next = *this;
    // NdiReceiveView::receives tests only has_value, so an empty name kept here would count as a
    // chosen source.
    next.source = name && !name->isEmpty() ? name : std::nullopt;
    return next;
}

Json NdiReceiveSettings::toJson() const
{
    // No source is written as null, which fromJson passes over because it is not a text.
    return Json{{"enabled", enabled}, {"source", source ? json::value(*source) : Json(nullptr)}};
}

NdiReceiveSettings NdiReceiveSettings::fromJson(const Json& value)
{
    NdiReceiveSettings settings;
    if (!value.is_object())
        return settings;
    if (const auto found = value.find("enabled"); found != value.end() && found->is_boolean())
        settings.enabled = found->get<bool>();
    if (const auto found = value.find("source"); found != value.end() && found->is_string()) {
        const QString name = json::text(found->get<std::string>());
        if (!name.isEmpty())
            settings.source = name;
    }
    return settings;
}

QString ndiMachineName(const QString& name)
{
    const qsizetype separator = name.indexOf(QLatin1String(" ("));
    // A name that begins with " (" has no machine part and is kept whole.
    return separator >= 1 ? name.left(separator) : name;
}

QString ndiShortName(const QString& name, const QString& hostName)
{
    const QString machine = ndiMachineName(name);
    const qsizetype separator = name.indexOf(QLatin1String(" ("));
    if (separator >= 1 && !hostName.isEmpty() && name.endsWith(u')')
        && machine.toUpper() == hostName.toUpper())
        return name.mid(separator + 2, name.size() - separator - 3);
    return machine;
}

QString ndiShortName(const QString& name)
{
    // The name is looked up on the first call and kept; a later change of host name shows only
    // after a restart.
    static const QString host = QHostInfo::localHostName();
    return ndiShortName(name, host);
}

double ndiPictureAspect(const NdiReceiveStatus& status)
{
    if (status.aspect > 0)
        return status.aspect;
    if (status.width >= 1 && status.height >= 1)
        return double(status.width) / double(status.height);
    return 16.0 / 9.0;
}

QString ndiReceiveStatusLabel(const NdiReceiveStatus& status)
{
    switch (status.state) {
    case NdiReceiveState::off:
        return tr(QStringLiteral("Arrêtée"));
    case NdiReceiveState::waiting:
        return tr(QStringLiteral("Introuvable ou connexion en cours…"));
    case NdiReceiveState::receiving:
        break;
    }
    QStringList parts{tr(QStringLiteral("Connecté")),
        QString::number(status.width) + QStringLiteral(" × ") + QString::number(status.height)};
    if (status.rateN >= 1) {
        // A denominator of 0 or less is replaced by 1 to avoid dividing by zero.
        const double rate = double(status.rateN) / double(status.rateD > 0 ? status.rateD : 1);
        // A whole rate is shown without decimals: 25/1 gives "25", while 30000/1001 gives "29.97".
        const bool whole = std::floor(rate) == rate;
        parts.append((whole ? QString::number(qint64(rate)) : QString::number(rate, 'f', 2)) + QStringLiteral(" i/s"));
    }
    if (status.audio)
        parts.append(tr(QStringLiteral("son reçu")));
    return parts.join(QStringLiteral(" · "));
}

} // namespace sorel
