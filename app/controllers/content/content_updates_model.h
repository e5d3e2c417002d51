// What the update banner of the frame and the update card of the "contenu" settings show of the content-update
// check, and the user's commands on it. Every text is made here, translated; the views only lay them out. The
// controller is read again when its provider builds it anew (the automatic-check setting changed), and the
// model keeps it alive meanwhile so its timer runs from the frame's first build.
#pragma once

#include "core/controllers/content/update_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sorel {
class ProviderScope;
}

namespace sorel::app {

class ContentUpdatesModel : public QObject {
    Q_OBJECT
    // The banner: "none", "running" or "available", and its text.
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    // The card.
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QStringList labels READ labels NOTIFY changed)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
public:
    explicit ContentUpdatesModel(ProviderScope* scope, QObject* parent = nullptr);
    ~ContentUpdatesModel() override;

    QString banner() const;
    QString bannerText() const;
    bool highlighted() const;
    QString headline() const;
    bool running() const;
    QStringList labels() const;
    bool canUpdate() const;
    QString note() const;

    Q_INVOKABLE void updateAll();
    Q_INVOKABLE void check();
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    // A new result message of the check or the update run, to show once.
    void snack(const QString& text);

private:
    void follow();
    void moved();
    UpdateState state() const;

    QPointer<ProviderScope> scope_;
    std::shared_ptr<UpdateController> updates_;
    std::optional<QString> lastMessage_;
};

} // namespace sorel::app
