// A video drawn into the Qt Quick scene: one libmpv player per item, rendered through the player's OpenGL render
// API into the item's framebuffer. Loops or plays once, follows mute and volume, fits the video to the box
// (cover, contain, fill) and can vanish for good once a non-looping video has ended.
#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorel::app {

class MpvPlayer;

class VideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VideoSurface)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY loopChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool hideAtEnd READ hideAtEnd WRITE setHideAtEnd NOTIFY hideAtEndChanged)
    Q_PROPERTY(bool lowFilterQuality READ lowFilterQuality WRITE setLowFilterQuality NOTIFY lowFilterQualityChanged)
    Q_PROPERTY(bool hardwareDecoding READ hardwareDecoding WRITE setHardwareDecoding NOTIFY hardwareDecodingChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)
    Q_PROPERTY(bool hidden READ hidden NOTIFY hiddenChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    // A player that lives elsewhere (a library video player's output): drawn in place of `source`, which is
    // then not opened; the item neither opens, stops, routes nor sets the volume of such a player.
    Q_PROPERTY(QObject* output READ output WRITE setOutput NOTIFY outputChanged)
public:
    enum class FillMode { Cover, Contain, Fill };
    Q_ENUM(FillMode)

    explicit VideoItem(QQuickItem* parent = nullptr);
    ~VideoItem() override;

    Renderer* createRenderer() const override;

    QString source() const { return m_source; }
    void setSource(const QString& source);
    bool loop() const { return m_loop; }
    void setLoop(bool loop);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    int volume() const { return m_volume; }
    void setVolume(int volume);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    bool hideAtEnd() const { return m_hideAtEnd; }
    void setHideAtEnd(bool hide);
    // On (the default): bilinear scaling; off: bicubic.
    bool lowFilterQuality() const { return m_lowFilterQuality; }
    void setLowFilterQuality(bool low);
    // Off by default; when on, decoded frames are copied back (no decoder interop in the renderer).
    bool hardwareDecoding() const { return m_hardwareDecoding; }
    void setHardwareDecoding(bool on);
    // Drawn where the video leaves room (transparent by default).
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    // The video played to its end without looping (since the last opening).
    bool ended() const { return m_ended; }
    // Hidden at the end: the item shows nothing until its source changes.
    bool hidden() const { return m_hidden; }
    double position() const { return m_position; }
    bool failed() const { return m_failed; }

    // The player's own value of a property, as text ("volume", "loop-file", "hwdec"...); empty without player.
    Q_INVOKABLE QString playerProperty(const QString& name) const;
    // The volume the player really has (0 to 100), -1 without player.
    Q_INVOKABLE double playerVolume() const;

    std::shared_ptr<MpvPlayer> player() const { return m_player; }
    QObject* output() const { return m_output; }
    void setOutput(QObject* output);

signals:
    void sourceChanged();
    void loopChanged();
    void mutedChanged();
    void volumeChanged();
    void fillModeChanged();
    void hideAtEndChanged();
    void lowFilterQualityChanged();
    void hardwareDecodingChanged();
    void backgroundColorChanged();
    void endedChanged();
    void hiddenChanged();
    void positionChanged();
    void failedChanged();
    void outputChanged();
    // A non-looping video reached its end.
    void completed();

protected:
    void componentComplete() override;

private:
    bool ensurePlayer();
    void applyVolume();
    void applyAll();
    void reopen();
    void setEnded(bool ended);
    void setFailed(bool failed);

    std::shared_ptr<MpvPlayer> m_player;
    QPointer<QObject> m_output;
    // The connections to a player of `output`, cut when the output changes.
    std::unique_ptr<QObject> m_outputLinks;
    QString m_source;
    bool m_loop = false;
    bool m_muted = false;
    int m_volume = 100;
    FillMode m_fillMode = FillMode::Contain;
    bool m_hideAtEnd = false;
    bool m_lowFilterQuality = true;
    bool m_hardwareDecoding = false;
    QColor m_backgroundColor = Qt::transparent;
    bool m_ended = false;
    bool m_hidden = false;
    double m_position = 0;
    bool m_failed = false;
    bool m_complete = false;
};

} // namespace sorel::app
