#include "app/services/native_file_dialog.h"
#include "tests/support/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

// A stand-in for the desktop's file-chooser portal: records the request and answers with a set response.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    explicit FakePortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    uint responseCode = 0;
    QStringList uris;
    QString title;
    QVariantMap options;

public slots:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QString& requestTitle, const QVariantMap& requestOptions,
                             const QDBusMessage& message)
    {
        Q_UNUSED(parentWindow);
        title = requestTitle;
        options = requestOptions;
        const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, requestOptions.value("handle_token").toString());
        QTimer::singleShot(10, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            signal << responseCode << QVariantMap{{"uris", uris}};
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

// A private message bus for the test, so no desktop session is needed or disturbed.
class PortalDialog : public testing::Test {
protected:
    void SetUp() override
    {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(test::processEventsUntil([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        portalBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "portal"));
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "client"));
        ASSERT_TRUE(portalBus->isConnected() && clientBus->isConnected());
    }
    void TearDown() override
    {
        portalBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("client");
        daemon.kill();
        daemon.waitForFinished();
    }

    void publish(FakePortal& portal)
    {
        ASSERT_TRUE(portalBus->registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus->registerService("org.freedesktop.portal.Desktop"));
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<QDBusConnection> clientBus;
};

} // namespace

TEST(NativeFileDialogFilters, ExtensionsThenAllFiles)
{
    const PortalFilters filters = NativeFileDialog::filtersFor({"txt", "log"}, "Journaux");
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], (PortalFilter{"Journaux", {{0, "*.txt"}, {0, "*.log"}}}));
    // "*.*" would hide files without an extension (OpenSong songs, some Bible modules).
    EXPECT_EQ(filters[1], (PortalFilter{"Tous les fichiers", {{0, "*"}}}));
}

TEST_F(PortalDialog, WithoutPortalThereIsNoPath)
{
    NativeFileDialog dialog(*clientBus);
    EXPECT_FALSE(dialog.available()) << "callers then show the toolkit's dialog";
    EXPECT_EQ(test::await(dialog.openFile({"pdf"}, "PDF", "Ouvrir")), std::nullopt);
}

TEST_F(PortalDialog, ChosenFileComesBackAsLocalPath)
{
    NativeFileDialog::registerTypes();
    FakePortal portal(*portalBus);
    portal.uris = {QUrl::fromLocalFile("/tmp/chant été.pdf").toString()};
    publish(portal);

    NativeFileDialog dialog(*clientBus);
    EXPECT_TRUE(dialog.available());
    const auto path = test::await(dialog.openFile({"pdf", "docx"}, "Partitions", "Joindre un fichier", "/nowhere/at/all"));
    EXPECT_EQ(path, "/tmp/chant été.pdf");
    EXPECT_EQ(portal.title, "Joindre un fichier");
    EXPECT_EQ(portal.options.value("current_folder").toByteArray(), QByteArray("/nowhere/at/all\0", 16));
    const auto filters = qdbus_cast<PortalFilters>(portal.options.value("filters"));
    EXPECT_EQ(filters, NativeFileDialog::filtersFor({"pdf", "docx"}, "Partitions"));
}

TEST_F(PortalDialog, CancelledOrRemoteChoiceGivesNone)
{
    FakePortal portal(*portalBus);
    publish(portal);
    NativeFileDialog dialog(*clientBus);

    portal.responseCode = 1; // cancelled
    portal.uris = {"file:///tmp/x.pdf"};
    EXPECT_EQ(test::await(dialog.openFile({"pdf"}, "PDF", "Ouvrir")), std::nullopt);

    portal.responseCode = 0; // a file the portal could only give as a remote address
    portal.uris = {"https://example.invalid/x.pdf"};
    EXPECT_EQ(test::await(dialog.openFile({"pdf"}, "PDF", "Ouvrir")), std::nullopt);
}

#include "native_file_dialog_test.moc"
