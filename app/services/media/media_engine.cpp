/*
 * Opens libmpv once per process, checks its client API version and keeps the result for later
 * callers. One guarded pass sets the numeric locale, runs the check and records either a failure
 * text or success. The readiness and version queries read that record and never trigger the set-up
 * themselves.
 */
#include "app/services/media/media_engine.h"

#include "app/services/media/mpv_library.h"

#include <QDebug>

#include <clocale>
#include <cstring>
#include <mutex>
#include <optional>

namespace sorel::app {
namespace {

std::once_flag initOnce;
std::optional<QString> initFailure;
// Tells a set-up that has not run from one that succeeded, since initFailure is empty in both
// cases.
bool initDone = false;

// The major number sits above the low 16 bits, the minor in them: 0x20003 gives "2.3".
QString versionText(unsigned long version)
{
    return QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xffff);
}

// Why the library cannot serve, or nothing when it can.
std::optional<QString> checkLibrary()
{
    QString failure;
    const MpvLibrary* library = loadMpvLibrary(&failure);
    if (!library)
        return failure;
    const unsigned long loaded = library->client_api_version();
    const unsigned long built = MPV_CLIENT_API_VERSION;
    // Same major version and at least the minor one we were built with.
    if ((loaded >> 16) != (built >> 16) || loaded < built)
        return QStringLiteral("Moteur multimédia incompatible : libmpv %1 au lieu de %2")
            .arg(versionText(loaded), versionText(built));
    return std::nullopt;
}

} // namespace

void keepNumericLocale()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

QString mediaEngineApiVersion()
{
    return mediaEngineReady() ? versionText(mpv().client_api_version()) : QString();
}

void initMediaEngine()
{
    std::call_once(initOnce, [] {
        keepNumericLocale();
        initFailure = checkLibrary();
        if (initFailure)
            qCritical().noquote() << *initFailure;
        else
            qInfo().noquote() << "Moteur multimédia prêt : libmpv API" << versionText(mpv().client_api_version());
        initDone = true;
    });
    // Thrown outside call_once: an exception leaving the lambda would keep the flag unset, and the
    // next call would run the set-up again.
    if (initFailure)
        throw MediaEngineError(*initFailure);
}

bool mediaEngineReady()
{
    return initDone && !initFailure;
}

} // namespace sorel::app
