// The media page's video panel as its view sees it: the library's videos (the open one and the projected
// background marked), the library video player's state and the video output its surface draws, and the commands,
// which go to the core's `LibraryVideoController` and `MediaController`. The model holds the controller while it
// exists, so a paused video stays loaded while the panel is shown.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace sorel {
class LibraryVideoController;
class MediaController;
class ProjectionController;
class ProviderScope;
} // namespace sorel

namespace sorel::app {

class LibraryVideoModel : public QObject {
    Q_OBJECT
    // {name, path, thumbnail, current, projected}
    Q_PROPERTY(QVariantList videos READ videos NOTIFY changed)
    Q_PROPERTY(int videoCount READ videoCount NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool projected READ projected NOTIFY changed)
    // The title of the control bar: the error when there is one, else the open video's name.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(double rate READ rate NOTIFY changed)
    Q_PROPERTY(int repeat READ repeat NOTIFY changed)
    Q_PROPERTY(QString repeatLabel READ repeatLabel NOTIFY changed)
    // What the video surface draws (its `output`); null while no player exists.
    Q_PROPERTY(QObject* output READ output NOTIFY changed)
public:
    explicit LibraryVideoModel(ProviderScope* scope, QObject* parent = nullptr);
    ~LibraryVideoModel() override;

    QVariantList videos() const;
    int videoCount() const;
    bool loaded() const;
    bool playing() const;
    bool projected() const;
    QString title() const;
    bool errorShown() const;
    double position() const;
    double duration() const;
    double volume() const;
    bool muted() const;
    double rate() const;
    int repeat() const;
    QString repeatLabel() const;
    QObject* output() const;

    // A tap on a row: the open video plays or pauses, another opens the list from it.
    Q_INVOKABLE void tapRow(int row);
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void close();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void seek(double ms);
    Q_INVOKABLE void skip(double ms);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setRate(double rate);
    Q_INVOKABLE void cycleRepeat();
    // What the control bar shows at a width: {previousNext, repeat, rate, volume, muteAlone, projection,
    // projectionButton, fullScreen}.
    Q_INVOKABLE QVariantMap controlsAt(double width, bool fullScreen) const;
    // The open video becomes the projection background, or the plain colour again when it is.
    Q_INVOKABLE void toggleProjection();

signals:
    void changed();

private:
    void followList();

    std::shared_ptr<MediaController> media_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<LibraryVideoController> video_;
    QStringList listedPaths_;
};

} // namespace sorel::app
