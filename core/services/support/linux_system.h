// What the machine says of itself, read from the Linux sources below a root folder ("/" on the machine, a
// fixture folder in tests): os-release, /proc and the DRM devices in sysfs. Every absent or unreadable source is
// a normal outcome with an empty or absent value.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

class LinuxSystem {
public:
    explicit LinuxSystem(QString root = QStringLiteral("/"));

    // The distribution ("PRETTY_NAME" of os-release, else "NAME" and "VERSION", else "Linux") and the kernel in
    // parentheses when known: "Debian GNU/Linux 12 (bookworm) (noyau 6.1.0-18-amd64)".
    QString osVersion() const;
    // "model name" of the first processor in /proc/cpuinfo, trimmed; absent when missing.
    std::optional<QString> cpuName() const;
    // MemTotal of /proc/meminfo in MiB (integer division); absent when missing.
    std::optional<qint64> totalMemoryMb() const;
    // One name per DRM card, distinct, in card order: its driver and PCI ids, "i915 (8086:46a6)".
    QStringList displayAdapters() const;

private:
    QString path(const QString& relative) const;
    QString root_;
};

} // namespace sorel
