// The library audio player as its bars see it (the audio panel's player bar and queue, the shell's mini bar):
// the open file, the transport and settings, the second line of the bar and the queue rows, and the commands,
// which go to the core's `LibraryAudioController`. Positions are in milliseconds for the views.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>

namespace sorel {
class LibraryAudioController;
class ProviderScope;
} // namespace sorel

namespace sorel::app {

class LibraryAudioModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY positionChanged)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(double rate READ rate NOTIFY changed)
    // 0 off, 1 one, 2 all.
    Q_PROPERTY(int repeat READ repeat NOTIFY changed)
    Q_PROPERTY(QString repeatLabel READ repeatLabel NOTIFY changed)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY changed)
    Q_PROPERTY(bool preListen READ preListen NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    // The bar's second line: the error, "Analyse du spectre…", or the place in the queue; `errorShown` says red.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY changed)
    // The mini bar's title: the name, and "  ·  3/12" with two entries or more.
    Q_PROPERTY(QString miniTitle READ miniTitle NOTIFY changed)
    // The queue panel: "{source} · 3 / 12" and one row per entry {name, path, current, played}.
    Q_PROPERTY(QString queueLine READ queueLine NOTIFY changed)
    Q_PROPERTY(QVariantList queue READ queue NOTIFY changed)
public:
    explicit LibraryAudioModel(ProviderScope* scope, QObject* parent = nullptr);
    ~LibraryAudioModel() override;

    bool loaded() const;
    QString title() const;
    QString path() const;
    bool playing() const;
    double position() const;
    double duration() const;
    double volume() const;
    bool muted() const;
    double rate() const;
    int repeat() const;
    QString repeatLabel() const;
    bool shuffle() const;
    bool preListen() const;
    bool hasNext() const;
    QString status() const;
    bool errorShown() const;
    QString miniTitle() const;
    QString queueLine() const;
    QVariantList queue() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(double ms);
    Q_INVOKABLE void skip(double ms);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setRate(double rate);
    // off → one → all → off.
    Q_INVOKABLE void cycleRepeat();
    Q_INVOKABLE void setShuffle(bool on);
    Q_INVOKABLE void setPreListen(bool on);
    Q_INVOKABLE void playQueued(int position);
    // Plays the library audio files at `paths` (in that order) from `start`, `source` shown.
    Q_INVOKABLE void playPaths(const QStringList& paths, const QString& source, int start);

    LibraryAudioController* controller() const { return audio_.get(); }

signals:
    void changed();
    void positionChanged();

private:
    void stateChanged();

    std::shared_ptr<LibraryAudioController> audio_;
    qint64 lastPosition_ = -1;
    qint64 lastDuration_ = -1;
};

} // namespace sorel::app
