/*
 * Builds the JSON record that describes the computer, from small system files under a root folder
 * and from Qt for the rest. One helper reads each file and turns an unreadable one into empty
 * text; the parsers then work on that text alone and open nothing themselves. No fact is kept
 * between calls, so a new collection reads its sources again.
 */
#include "core/services/api/machine_info.h"

#include "core/services/api/api_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>

namespace sorel {

namespace {

// `relative` must not begin with a slash: QDir::filePath returns an absolute path unchanged, so
// the root folder would be ignored.
QString machineFileText(const QString& root, const QString& relative)
{
    QFile file(QDir(root).filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The read stops at 1 MiB. Trimming drops the final newline, which would otherwise change the
    // hash of the machine id.
    return QString::fromUtf8(file.read(1 << 20)).trimmed();
}

// The value of `key` in an os-release text (quotes removed).
QString machineOsReleaseValue(const QString& text, const QString& key)
{
    for (const QString& line : text.split(u'\n')) {
        // The equals sign is part of the test, so that a key `NAME` does not match a line starting
        // with `NAME_X=`.
        if (!line.startsWith(key + u'='))
            continue;
        QString value = line.mid(key.size() + 1).trimmed();
        // The size test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value[0]))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QString machineCpuModel(const QString& cpuinfo)
{
    // Multiline mode lets ^ match at each line. Only the first match is used, so a machine with
    // several processors reports the first one's model.
    static const QRegularExpression model(QStringLiteral("^model name\\s*:\\s*(.+)$"),
                                          QRegularExpression::MultilineOption);
    return model.match(cpuinfo).captured(1).trimmed();
}

} // namespace

QString MachineInfo::machineId(const QString& systemId, const QString& fallbackId, const QString& hostName)
{
    // Changing this order or the prefix below would give the same computer a different id.
    const QString identity = !systemId.isEmpty() ? systemId : !fallbackId.isEmpty() ? fallbackId : hostName;
    return QString::fromLatin1(
        QCryptographicHash::hash((QStringLiteral("ob-vitre:") + identity).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

std::optional<qint64> MachineInfo::memoryMb(const QString& meminfo)
{
    static const QRegularExpression total(QStringLiteral("^MemTotal:\\s*(\\d+)\\s*kB"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(meminfo);
    bool ok = false;
    // Without a match the captured text is empty and the conversion clears `ok`; a number too
    // large for qint64 clears it too.
    const qint64 kib = match.captured(1).toLongLong(&ok);
    if (!match.hasMatch() || !ok)
        return std::nullopt;
    // Integer division rounds down: 16384000 kB gives 16000, and 2047 kB gives 1.
    return kib / 1024;
}

Json MachineInfo::collect(const QString& appVersion, const QString& fallbackId, const MachineSources& sources)
{
    const QString root = sources.root;
    const QString host = !sources.hostName.isEmpty() ? sources.hostName : QSysInfo::machineHostName();
    QString user = sources.userName;
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    const QString kernel = !sources.kernelText.isEmpty()
                               ? sources.kernelText
                               : QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion();
    const QString release = machineFileText(root, QStringLiteral("etc/os-release"));
    const QString distribution = machineOsReleaseValue(release, QStringLiteral("PRETTY_NAME"));
    const std::optional<qint64> memory = memoryMb(machineFileText(root, QStringLiteral("proc/meminfo")));

    Json j = Json::object();
    j["machine_id"] = json::utf8(machineId(machineFileText(root, QStringLiteral("etc/machine-id")), fallbackId, host));
    j["computer_name"] = json::utf8(host);
    j["os_user"] = json::utf8(user);
    j["platform"] = json::utf8(ApiClient::platformName());
    j["os_version"] = json::utf8(distribution.isEmpty() ? kernel : distribution + QStringLiteral(" · ") + kernel);
    j["manufacturer"] = json::utf8(machineFileText(root, QStringLiteral("sys/class/dmi/id/sys_vendor")));
    j["model"] = json::utf8(machineFileText(root, QStringLiteral("sys/class/dmi/id/product_name")));
    j["cpu"] = json::utf8(machineCpuModel(machineFileText(root, QStringLiteral("proc/cpuinfo"))));
    // Qt counts logical processors here, so hardware threads are included.
    j["cpu_cores"] = QThread::idealThreadCount();
    // An unknown size is written as null, which keeps the key present and distinct from a size of
    // 0.
    j["memory_mb"] = memory ? Json(*memory) : Json(nullptr);
    j["locale"] = json::utf8(QLocale::system().name());
    j["timezone"] = json::utf8(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    j["app_version"] = json::utf8(appVersion);
    return j;
}

} // namespace sorel
