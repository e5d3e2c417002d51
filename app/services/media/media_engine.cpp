#include "app/services/media/media_engine.h"

#include <QDebug>

#include <mpv/client.h>

#include <clocale>
#include <cstring>
#include <mutex>
#include <optional>

namespace sorel::app {
namespace {

std::once_flag initOnce;
std::optional<QString> initFailure;
bool initDone = false;

QString versionText(unsigned long version)
{
    return QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xffff);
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
    return versionText(mpv_client_api_version());
}

void initMediaEngine()
{
    std::call_once(initOnce, [] {
        keepNumericLocale();
        const unsigned long loaded = mpv_client_api_version();
        const unsigned long built = MPV_CLIENT_API_VERSION;
        // Same major version and at least the minor one we were built with.
        if ((loaded >> 16) != (built >> 16) || loaded < built) {
            initFailure = QStringLiteral("Moteur multimédia incompatible : libmpv %1 au lieu de %2")
                              .arg(versionText(loaded), versionText(built));
            qCritical().noquote() << *initFailure;
        } else {
            qInfo().noquote() << "Moteur multimédia prêt : libmpv API" << versionText(loaded);
        }
        initDone = true;
    });
    if (initFailure)
        throw MediaEngineError(*initFailure);
}

bool mediaEngineReady()
{
    return initDone && !initFailure;
}

} // namespace sorel::app
