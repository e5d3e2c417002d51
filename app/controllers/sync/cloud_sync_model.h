// What the frame's restore banner and the account page's backup row show of the profile's cloud sync, with the
// banner's retry and the row's way to the account's page on the web site. Texts come from the core's rules; the
// views only bind them.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sorel {

class CloudSyncController;

class CloudSyncModel : public QObject {
    Q_OBJECT
    // 0 nothing, 1 a restore under way, 2 a restore interrupted by an error.
    Q_PROPERTY(int banner READ banner NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The run's progress from 0 to 1, or -1 while it is not measured.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    using Opener = std::function<void(const QString& url)>;

    // `openUrl` opens a web page (the desktop's browser when none is given).
    explicit CloudSyncModel(std::shared_ptr<CloudSyncController> sync, Opener openUrl = {}, QObject* parent = nullptr);

    int banner() const;
    QString bannerText() const;
    bool busy() const;
    bool failed() const;
    double progress() const;
    QString subtitle() const;

    Q_INVOKABLE void retry();
    // "Modifier mon profil": the account's page under the web site's address ("/compte").
    Q_INVOKABLE void editProfile();
    static QString profilePage();

signals:
    void changed();

private:
    std::shared_ptr<CloudSyncController> sync_;
    Opener openUrl_;
};

} // namespace sorel
