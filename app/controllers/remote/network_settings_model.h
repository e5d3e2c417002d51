// The network settings section as its view sees it: the remote controller's state turned into texts (status,
// error, code, port, addresses) and the section's commands (switch, port, new code, copying an address).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace sorel {
class RemoteController;
}

namespace sorel::app {

class NetworkSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(int port READ port NOTIFY changed)
    Q_PROPERTY(QStringList urls READ urls NOTIFY changed)
    // The switch's tooltip: the port to let through a firewall.
    Q_PROPERTY(QString firewallHint READ firewallHint NOTIFY changed)
public:
    explicit NetworkSettingsModel(RemoteController* remote, QObject* parent = nullptr);
    // The remote control was built anew (the usage mode changed).
    void setRemote(RemoteController* remote);

    bool enabled() const;
    bool running() const;
    QString status() const;
    QString error() const;
    QString code() const;
    int port() const;
    QStringList urls() const;
    QString firewallHint() const;

    Q_INVOKABLE void setEnabled(bool on);
    // The field's text as a port; nothing when it is not a whole number.
    Q_INVOKABLE void submitPort(const QString& text);
    Q_INVOKABLE void newCode();
    // Puts the address on the clipboard and says so.
    Q_INVOKABLE void copy(const QString& url);

Q_SIGNALS:
    void changed();
    void snack(const QString& text);

private:
    QPointer<RemoteController> remote_;
};

} // namespace sorel::app
