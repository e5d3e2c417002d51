/*
 * Picks a source text from the environment, hashes it and prints the hash in hexadecimal, once for
 * the life of the process.
 */
#include "runner/instance_key.h"

#include <QDir>

namespace sorel::runner {

std::uint64_t instanceHash(const QString& sourceText)
{
    std::uint64_t h = 0x14650fb0739d0383ULL;
    for (const QChar unit : sourceText) {
        h ^= unit.unicode();
        h *= 0x100000001b3ULL;
    }
    return h;
}

QString instanceSourceText()
{
    // Unset and empty variables read alike here. The prefix keeps one path given through different
    // variables from yielding one text.
    const QString data = qEnvironmentVariable("LASOREL_DATA");
    if (!data.isEmpty())
        return QStringLiteral("data|") + data;
    QString appData = qEnvironmentVariable("XDG_DATA_HOME");
    if (appData.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.isEmpty())
            appData = home + QStringLiteral("/.local/share");
    }
    if (!appData.isEmpty())
        return QStringLiteral("appdata|") + appData;
    return QStringLiteral("default");
}

QString computeInstanceKey()
{
    // Zero padding keeps the length at sixteen: a hash of 0x2a gives fourteen zeros, then "2a".
    return QStringLiteral("%1").arg(instanceHash(instanceSourceText()), 16, 16, QLatin1Char('0'));
}

QString instanceKey()
{
    static const QString key = computeInstanceKey();
    return key;
}

} // namespace sorel::runner
