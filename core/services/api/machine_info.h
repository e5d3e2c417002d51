// The description of this computer sent to the server with a registration and as an installation report.
//
// Facts come from Linux sources under a root folder ("/" in the program, a fixture folder in tests):
// "/etc/machine-id", DMI ("/sys/class/dmi/id"), "/proc/cpuinfo", "/proc/meminfo" and "/etc/os-release". A fact
// that cannot be read becomes the empty text (memory: null); collecting never fails. The raw machine id never
// leaves the computer: only a SHA-256 of it is sent.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <optional>

namespace sorel {

struct MachineSources {
    QString root = QStringLiteral("/");
    QString hostName;    // empty: the system's
    QString userName;    // empty: USERNAME, else USER
    QString kernelText;  // empty: the running kernel's type and version
};

class MachineInfo {
public:
    // The keys in their fixed order: machine_id, computer_name, os_user, platform, os_version, manufacturer, model,
    // cpu, cpu_cores, memory_mb, locale, timezone, app_version.
    static Json collect(const QString& appVersion, const QString& fallbackId, const MachineSources& sources = {});
    // "ob-vitre:" + the first non-empty of machine id, fallback id, host name, hashed with SHA-256.
    static QString machineId(const QString& systemId, const QString& fallbackId, const QString& hostName);
    // Total memory in MiB from a meminfo text; absent when it has no readable MemTotal.
    static std::optional<qint64> memoryMb(const QString& meminfo);
};

} // namespace sorel
