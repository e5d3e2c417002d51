/*
 * Asks the freedesktop portal for file paths over D-Bus and turns its two-stage answer into
 * awaitable results. Opening goes through choose(), saving builds its own option map, and both end
 * in ask(), which sends the method call, gets a request path back and then waits for the Response
 * signal on that path. The stream operators and registerTypes() let filters travel inside the
 * option map, so registration has to come before the first request; the constructor sees to it. A
 * missing portal, a failed call, a cancelled dialog and a choice without local files come out as
 * an empty list or nullopt.
 */
#include "app/services/native_file_dialog.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroSignal>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QDBusMetaType>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariantMap>

namespace sorel::app {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Receives the portal's Response signal for one request.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    // Filled before `done` is emitted; stays empty when the response code is not 0 or no returned
    // URI is a local file.
    QStringList paths;
    // Tells ask() that the response came before it began to wait: `done` has then been emitted
    // already, and awaiting it would never end.
    bool finished = false;

public slots:
    // Connected by name through SLOT in ask(), so the signature here and the strings there must
    // change together. A code other than 0 leaves `paths` empty but still ends the wait.
    void onResponse(uint code, const QVariantMap& results)
    {
        if (code == 0) {
            for (const QString& uri : results.value(QStringLiteral("uris")).toStringList()) {
                const QUrl url(uri);
                const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
                if (!local.isEmpty())
                    paths.append(local);
            }
        }
        finished = true;
        emit done();
    }

signals:
    void done();
};

} // namespace

// Writes the D-Bus structure (us). Field order and types form the signature the portal expects,
// and operator>> must read them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalPattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalPattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

// Writes (sa(us)): the pattern list is streamed as an array through the PortalPattern operator
// above.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter)
{
    argument.beginStructure();
    argument << filter.label << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter)
{
    argument.beginStructure();
    argument >> filter.label >> filter.patterns;
    argument.endStructure();
    return argument;
}

void NativeFileDialog::registerTypes()
{
    // The initialiser of a function-local static runs once per process, so each dialog may call
    // this at no further cost.
    static const bool done = [] {
        qDBusRegisterMetaType<PortalPattern>();
        // The list types need their own registration: a QVariant holding a list is marshalled by
        // the list's meta type, not by that of its elements.
        qDBusRegisterMetaType<QList<PortalPattern>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<PortalFilters>();
        return true;
    }();
    (void)done;
}

NativeFileDialog::NativeFileDialog(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    registerTypes();
}

// For {"png", "jpg"} and "Images" the result is "Images" with *.png and *.jpg, then the catch-all
// filter. The list is never empty, so choose() may take front() as the current filter.
PortalFilters NativeFileDialog::filtersFor(const QStringList& extensions, const QString& label)
{
    PortalFilter chosen{label, {}};
    for (const QString& extension : extensions)
        chosen.patterns.append({0, QStringLiteral("*.") + extension});
    return {chosen, PortalFilter{QStringLiteral("Tous les fichiers"), {{0, QStringLiteral("*")}}}};
}

bool NativeFileDialog::available() const
{
    // The order matters: the bus interface is only asked for on a live connection and only used
    // when not null. A failed query yields false, the default value of the reply.
    return m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(kPortalService).value();
}

// Parameters are taken by value because a coroutine outlives the caller's full expression;
// references could dangle after the first suspension.
QCoro::Task<std::optional<QString>> NativeFileDialog::openFile(QStringList extensions, QString filterLabel,
                                                               QString title, QString initialDirectory)
{
    const QStringList chosen = co_await choose(std::move(extensions), std::move(filterLabel), std::move(title),
                                               std::move(initialDirectory), false);
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.front();
}

QCoro::Task<QStringList> NativeFileDialog::openFiles(QStringList extensions, QString filterLabel, QString title,
                                                     QString initialDirectory)
{
    // Not a coroutine itself: it hands on the task of choose(), whose frame owns the moved
    // arguments.
    return choose(std::move(extensions), std::move(filterLabel), std::move(title), std::move(initialDirectory), true);
}

QCoro::Task<QStringList> NativeFileDialog::choose(QStringList extensions, QString filterLabel, QString title,
                                                  QString initialDirectory, bool multiple)
{
    if (!available())
        co_return {};

    const PortalFilters filters = filtersFor(extensions, filterLabel);
    // Distinguishes this request from others of the same connection; ask() reads it back to work
    // out the path of the answer.
    const QString token = QStringLiteral("sorel%1").arg(QRandomGenerator::global()->generate());
    QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("modal"), true},
        {QStringLiteral("filters"), QVariant::fromValue(filters)},
        {QStringLiteral("current_filter"), QVariant::fromValue(filters.front())},
        {QStringLiteral("multiple"), multiple},
    };
    if (!initialDirectory.isEmpty()) {
        // The portal takes a NUL-terminated byte path; a folder that does not exist is left to the desktop.
        QByteArray folder = QFile::encodeName(QDir(initialDirectory).absolutePath());
        folder.append('\0');
        options.insert(QStringLiteral("current_folder"), folder);
    }

    // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<QStringList> asking = ask(QStringLiteral("OpenFile"), title, std::move(options));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> NativeFileDialog::saveFile(QString title, QString suggestedName,
                                                               QString filterLabel, QString pattern)
{
    if (!available())
        co_return std::nullopt;
    // The pattern is used as given, "*." included, unlike the bare extensions that filtersFor()
    // completes. There is no catch-all filter here.
    const PortalFilters filters{PortalFilter{filterLabel, {{0, pattern}}}};
    QVariantMap options{
        {QStringLiteral("handle_token"), QStringLiteral("sorel%1").arg(QRandomGenerator::global()->generate())},
        {QStringLiteral("modal"), true},
        {QStringLiteral("filters"), QVariant::fromValue(filters)},
        {QStringLiteral("current_filter"), QVariant::fromValue(filters.front())},
        {QStringLiteral("current_name"), suggestedName},
    };
    QCoro::Task<QStringList> asking = ask(QStringLiteral("SaveFile"), std::move(title), std::move(options));
    const QStringList chosen = co_await std::move(asking);
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.front();
}

QCoro::Task<QStringList> NativeFileDialog::ask(QString method, QString title, QVariantMap options)
{
    // Taken from the options rather than passed separately, so the path listened on and the token
    // sent cannot differ.
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    // Listen on the request path the portal will use before calling, so a fast answer is not missed.
    QString sender = m_bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    // With the unique name ":1.42" and the token "sorel7", the sender part is "1_42" and the path
    // ends in "request/1_42/sorel7".
    const QString expectedPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Lives in the coroutine frame, so it stays valid across both awaits; its destruction at the
    // end also drops the signal connection.
    ResponseWaiter waiter;
    m_bus.connect(kPortalService, expectedPath, kRequestInterface, QStringLiteral("Response"), &waiter,
                  SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kChooserInterface,
                                                       method);
    // The argument order is fixed by the portal's methods: parent window, title, options.
    call << QString() << title << options;
    // This first answer only carries the path of the request object; the chosen files come later
    // with the Response signal.
    const QDBusMessage answer = co_await QDBusPendingCall(m_bus.asyncCall(call));
    const QDBusReply<QDBusObjectPath> reply(answer);
    if (!reply.isValid()) {
        qInfo() << "Sélecteur de fichiers indisponible :" << reply.error().message();
        co_return {};
    }
    const QString handle = reply.value().path();
    if (handle != expectedPath) {
        // Older portals answer on a path of their own choosing.
        m_bus.disconnect(kPortalService, expectedPath, kRequestInterface, QStringLiteral("Response"), &waiter,
                         SLOT(onResponse(uint, QVariantMap)));
        m_bus.connect(kPortalService, handle, kRequestInterface, QStringLiteral("Response"), &waiter,
                      SLOT(onResponse(uint, QVariantMap)));
    }
    // The signal may have been delivered while the method call was awaited; `finished` then skips
    // a wait that nothing would end.
    if (!waiter.finished)
        co_await qCoro(&waiter, &ResponseWaiter::done);
    co_return waiter.paths;
}

} // namespace sorel::app

#include "native_file_dialog.moc"
