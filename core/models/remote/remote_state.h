// The remote control as the main window knows it: the settings kept in "reseau.json" and the state of the
// network host (running, how it runs, its addresses, the connected phones, the last error).
#pragma once

#include "core/json/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

struct RemoteSettings {
    bool enabled = false;
    int port = 7070;
    QString code;
    QString name = QStringLiteral("Sorel");

    // Anything but an object gives the defaults with an empty code; absent, null or mistyped keys take their
    // default; the port is kept as read (only `clampedPort` bounds what the user types).
    static RemoteSettings fromJson(const Json& value);
    // All four keys, always.
    Json toJson() const;

    friend bool operator==(const RemoteSettings&, const RemoteSettings&) = default;
};

// A port the user typed, bounded to 1024..65535.
int clampedPort(int port);
// Six decimal digits drawn from the system's secure random source.
QString newAccessCode();

struct RemoteState {
    RemoteSettings settings;
    bool running = false;
    std::optional<QString> mode; // "processus" or "isolat"
    QStringList addresses;
    std::optional<QString> host; // the mDNS host name
    int clients = 0;
    std::optional<QString> error;

    // "http://<host>:<port>" first when the host was announced, then one per address; always the settings' port.
    QStringList urls() const;

    friend bool operator==(const RemoteState&, const RemoteState&) = default;
};

// The status line of the settings section: "En service (…) · n appareil(s) connecté(s)", "Démarrage…" or
// "Arrêtée", translated.
QString remoteStatusText(const RemoteState& state);

} // namespace sorel
