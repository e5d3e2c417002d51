// The access-code check of the network host, with the block that follows repeated wrong codes: five wrong
// codes from one address (however far apart) refuse every check from it, right code included, until 60 s have
// passed since the last one. The record is shared by the HTTP routes and the WebSocket channel.
#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace sorel {

class AccessGuard {
public:
    // `now` gives monotonic milliseconds (tests pass a clock of their own).
    explicit AccessGuard(QString code, std::function<qint64()> now = {});

    // Accepts the right code from an address that is not blocked, forgetting its failures; refuses and counts
    // a wrong one. A blocked address is refused without counting.
    bool check(const QString& address, const QString& given);
    bool blocked(const QString& address);

private:
    struct Failures {
        int count = 0;
        qint64 last = 0;
    };
    QString code_;
    std::function<qint64()> now_;
    QHash<QString, Failures> failures_;
};

// Compares two texts' UTF-8 bytes in a time that depends only on the expected text's length.
bool sameCode(const QString& given, const QString& expected);

} // namespace sorel
