// What the frame's player bar shows of the message player, reduced to texts and flags, and the player
// commands its buttons, slider and rate menu call. Shown only while a message is loaded.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>

namespace sorel {
class PlayerController;
class ProviderScope;
class SettingsController;
} // namespace sorel

namespace sorel::app {

class PlayerBarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString readerLocation READ readerLocation NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY changed)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
    Q_PROPERTY(QString rateText READ rateText NOTIFY rateChanged)
    Q_PROPERTY(QVariantList rates READ rates CONSTANT)
public:
    explicit PlayerBarModel(ProviderScope* scope, QObject* parent = nullptr);
    ~PlayerBarModel() override;

    bool shown() const;
    QString title() const;
    // The error, else "{date} · lecture simulée (pas d'audio)", "{date} · en streaming" or the date alone.
    QString subtitle() const;
    // The reader on the message at the sentence being played; empty while no message is loaded.
    QString readerLocation() const;
    bool failed() const;
    bool playing() const;
    double position() const; // milliseconds
    double duration() const; // milliseconds
    double rate() const;
    QString rateText() const;
    QVariantList rates() const; // the menu's rates, each {value, label}
    // "×" and the rate with at least one decimal: ×1.0, ×1.25.
    static QString rateLabel(double rate);

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void stepSentence(int step);
    Q_INVOKABLE void skip(int seconds);
    Q_INVOKABLE void seek(double milliseconds);
    Q_INVOKABLE void setRate(double rate);
    Q_INVOKABLE void close();

signals:
    void changed();
    void rateChanged();

private:
    std::shared_ptr<PlayerController> player_;
    std::shared_ptr<SettingsController> settings_;
};

} // namespace sorel::app
