/*
 * Builds a description of the machine by parsing small text files and following symbolic links
 * under a configurable root. The file-local helpers turn a source into bytes and pick one field
 * out of them, and the public methods combine them with their own fallbacks. Nothing is cached: a
 * call reads its sources again, and the object holds only the root path.
 */
#include "core/services/support/linux_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace sorel {

namespace {

QByteArray readSource(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and an empty one give the same result, so callers can chain
    // fallbacks on `isEmpty` alone.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A value of an os-release line, with its shell quotes removed.
QString osReleaseValue(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        // The "=" is part of the match, so the key VERSION does not pick up a VERSION_ID line.
        if (!line.startsWith(key + '='))
            continue;
        QString value = QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        // Unmatched quotes stay in the value.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return {};
}

// The text after "key:" on the first line of a /proc file that begins with `key`.
std::optional<QString> procField(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The key is trimmed because cpuinfo pads it before the colon ("model name\t: ..."). A
        // line with no colon, or with nothing before it, is skipped.
        if (colon > 0 && line.left(colon).trimmed() == key)
            return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return std::nullopt;
}

// "0x8086\n" -> "8086".
QString pciId(const QByteArray& text)
{
    QString id = QString::fromLatin1(text).trimmed();
    if (id.startsWith(QLatin1String("0x")))
        id = id.mid(2);
    return id;
}

} // namespace

LinuxSystem::LinuxSystem(QString root)
    : root_(std::move(root))
{
}

QString LinuxSystem::path(const QString& relative) const
{
    // `relative` must not begin with "/": QDir::filePath returns an absolute path unchanged, which
    // would bypass the root.
    return QDir(root_).filePath(relative);
}

QString LinuxSystem::osVersion() const
{
    QByteArray osRelease = readSource(path(QStringLiteral("etc/os-release")));
    if (osRelease.isEmpty())
        osRelease = readSource(path(QStringLiteral("usr/lib/os-release")));
    QString distribution = osReleaseValue(osRelease, "PRETTY_NAME");
    // Blank parts are filtered out before joining, so a file with only NAME leaves no stray space.
    if (distribution.isEmpty())
        distribution = QStringList{osReleaseValue(osRelease, "NAME"), osReleaseValue(osRelease, "VERSION")}
                           .filter(QRegularExpression(QStringLiteral("\\S")))
                           .join(QLatin1Char(' '));
    if (distribution.isEmpty())
        distribution = QStringLiteral("Linux");
    const QString kernel = QString::fromUtf8(readSource(path(QStringLiteral("proc/sys/kernel/osrelease")))).trimmed();
    return kernel.isEmpty() ? distribution : QStringLiteral("%1 (noyau %2)").arg(distribution, kernel);
}

std::optional<QString> LinuxSystem::cpuName() const
{
    const std::optional<QString> name = procField(readSource(path(QStringLiteral("proc/cpuinfo"))), "model name");
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

std::optional<qint64> LinuxSystem::totalMemoryMb() const
{
    const std::optional<QString> total = procField(readSource(path(QStringLiteral("proc/meminfo"))), "MemTotal");
    if (!total)
        return std::nullopt;
    bool ok = false;
    // The field reads like "16384256 kB", so only the part before the first space is converted.
    // That example gives 16384256 * 1024 / 1048576 = 16000.
    const qint64 kib = total->section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return kib * 1024 / 1048576;
}

QStringList LinuxSystem::displayAdapters() const
{
    const QDir drm(path(QStringLiteral("sys/class/drm")));
    // card0, card1...; the connectors ("card0-HDMI-A-1") and render nodes are not adapters.
    static const QRegularExpression cardName(QStringLiteral("^card(\\d+)$"));
    QList<std::pair<int, QString>> cards;
    for (const QString& entry : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QRegularExpressionMatch match = cardName.match(entry);
        if (match.hasMatch())
            cards.append({match.captured(1).toInt(), entry});
    }
    // Sorting by the parsed number puts card2 before card10, which a sort by name would reverse.
    std::sort(cards.begin(), cards.end());
    QStringList names;
    for (const auto& [number, entry] : cards) {
        const QString device = drm.filePath(entry + QStringLiteral("/device"));
        // "driver" is a link, and the last component of its resolved target is the driver's name.
        // Without the link, the canonical path is empty and so is the name.
        const QString driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).canonicalFilePath()).fileName();
        const QString vendor = pciId(readSource(device + QStringLiteral("/vendor")));
        const QString model = pciId(readSource(device + QStringLiteral("/device")));
        QString name = driver;
        // Ids are added only as a pair. When the driver is unknown, trimming removes the leading
        // space, leaving "(8086:46a6)".
        if (!vendor.isEmpty() && !model.isEmpty())
            name = (name + QStringLiteral(" (%1:%2)").arg(vendor, model)).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace sorel
