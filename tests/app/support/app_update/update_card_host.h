// The update card and the strip's update button drawn in a scene of their own, over what the views ask of the
// application root (the model, the text revision, the colour mode and `tr`, which keeps the French texts).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace sorel::test {

class UpdateCardHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* appUpdate READ appUpdate CONSTANT)
    Q_PROPERTY(int textRevision READ textRevision CONSTANT)
    Q_PROPERTY(bool dark READ dark CONSTANT)
public:
    explicit UpdateCardHost(QObject* model)
        : model_(model)
    {
    }
    QObject* appUpdate() const { return model_; }
    int textRevision() const { return 0; }
    bool dark() const { return false; }
    Q_INVOKABLE QString tr(const QString& french, int = 0) const { return french; }

private:
    QObject* model_;
};

// The button (named "button") above the card, with the host as the root's "app".
inline const QByteArray updateCardScene = R"(
import QtQuick
import LaSorel
import LaSorel.Ui
Rectangle {
    id: root
    property var app
    color: Theme.background
    Column {
        width: 640
        x: 20
        y: 20
        spacing: 12
        AppUpdateButton { objectName: "button"; app: root.app }
        AppUpdateCard { app: root.app }
    }
}
)";

} // namespace sorel::test
