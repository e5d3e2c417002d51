/*
 * Holds up to two D-Bus inhibitions and switches them with one flag. `KeepAwake::apply` filters
 * out repeated values and passes real changes to its inhibitor, first for the display, then for
 * the system. `DBusSleepInhibitor` keeps a cookie from the session bus for the display and a file
 * descriptor from the system bus for the system. Holding either one means that inhibition is
 * active, so a repeated `set` changes nothing.
 */
#include "app/services/keep_awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDebug>

namespace sorel::app {

namespace {

// The screen saver's interface bears the same name as its service, so this constant fills both
// places in the calls; logind's interface has a name of its own.
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindInterface = QStringLiteral("org.freedesktop.login1.Manager");

bool hasService(const QDBusConnection& bus, const QString& service)
{
    // The order matters: the interface is only asked for on a live connection and only used when
    // not null. A failed query yields false, the default value of the reply.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
}

} // namespace

DBusSleepInhibitor::DBusSleepInhibitor(QString reason)
    : m_reason(std::move(reason))
{
}

DBusSleepInhibitor::~DBusSleepInhibitor()
{
    // The cookie is a plain number that nothing releases on destruction, so it has to be handed
    // back by a call.
    clear(SleepRequest::Display);
    // The logind lock ends when its descriptor closes, with this object or the process.
}

QString DBusSleepInhibitor::defaultReason()
{
    return QStringLiteral("La Sorel : mise en veille empêchée (Paramètres › Apparence)");
}

bool DBusSleepInhibitor::ready()
{
    // One of the two services is enough. With only logind present, the display request ends in a
    // log line and the system lock is still taken.
    return hasService(QDBusConnection::sessionBus(), kScreenSaverService)
        || hasService(QDBusConnection::systemBus(), kLogindService);
}

void DBusSleepInhibitor::set(SleepRequest request)
{
    if (request == SleepRequest::Display) {
        // A second Inhibit would return another cookie and overwrite the first, which could then
        // no longer be released. The optional, rather than a test for zero, lets any number serve
        // as a cookie.
        if (m_screenSaverCookie)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                           QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << m_reason;
        const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call);
        if (reply.isValid())
            m_screenSaverCookie = reply.value();
        else
            qInfo() << "Mise en veille de l'écran non empêchée :" << reply.error().message();
        return;
    }
    if (m_sleepLock.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindInterface,
                                                       QStringLiteral("Inhibit"));
    // The lock covers both suspending and logind's idle action; "block" forbids them while it is
    // held, where "delay" would only postpone sleep.
    call << QStringLiteral("sleep:idle") << QCoreApplication::applicationName() << m_reason << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call);
    if (reply.isValid())
        m_sleepLock = reply.value();
    else
        qInfo() << "Mise en veille du système non empêchée :" << reply.error().message();
}

void DBusSleepInhibitor::clear(SleepRequest request)
{
    if (request == SleepRequest::Display) {
        if (!m_screenSaverCookie)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                           QStringLiteral("UnInhibit"));
        call << *m_screenSaverCookie;
        // No reply is awaited, so a slow screen saver cannot hold up the caller, which may be the
        // destructor. The cookie is forgotten whatever the outcome.
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
        m_screenSaverCookie.reset();
        return;
    }
    // Dropping our copy of the descriptor releases logind's lock.
    m_sleepLock = QDBusUnixFileDescriptor();
}

KeepAwake::KeepAwake(std::unique_ptr<SleepInhibitor> inhibitor)
    : m_inhibitor(std::move(inhibitor))
{
}

void KeepAwake::apply(bool wanted)
{
    // `m_last` starts empty, which differs from false too, so even a first `apply(false)` goes
    // through; with nothing held, the clears have nothing to release.
    if (m_last == wanted)
        return;
    if (!m_inhibitor || !m_inhibitor->ready())
        return;
    // Recorded only once a service is reachable, so that calling again with the same flag tries
    // again after an earlier attempt found none.
    m_last = wanted;
    for (SleepRequest request : {SleepRequest::Display, SleepRequest::System}) {
        if (wanted)
            m_inhibitor->set(request);
        else
            m_inhibitor->clear(request);
    }
}

KeepAwake& KeepAwake::instance()
{
    static KeepAwake keepAwake(std::make_unique<DBusSleepInhibitor>());
    return keepAwake;
}

} // namespace sorel::app
