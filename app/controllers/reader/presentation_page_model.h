// The full-screen presentation of one message as its view sees it: the paragraph shown with the spoken sentence
// coloured, the footer placing it, the arrows that move it and the player's play and pause. The rules are the
// core's (`presentation_page.h`); the message comes from the reader controller of its id, the sentence from the
// message player.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace sorel {
class PlayerController;
class ProviderScope;
class ReaderController;
class ReaderRetention;
} // namespace sorel

namespace sorel::app {

class PresentationPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString messageId READ messageId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY changed)
    // A loaded message without paragraphs.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The paragraph shown, -1 for none; its text as rich text built from escaped pieces, the spoken sentence in
    // the accent colour.
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(QString paragraphText READ paragraphText NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    // Where leaving goes: the reader of the message.
    Q_PROPERTY(QString readerLocation READ readerLocation CONSTANT)
public:
    PresentationPageModel(ProviderScope* scope, QString messageId, QObject* parent = nullptr);
    ~PresentationPageModel() override;

    QString messageId() const { return messageId_; }
    bool loading() const;
    QString error() const;
    bool hasMessage() const;
    bool empty() const;
    int index() const { return shown_; }
    QString paragraphText() const { return text_; }
    QString footer() const { return footer_; }
    QString readerLocation() const;

    Q_INVOKABLE void step(int delta);
    Q_INVOKABLE void togglePlay();

    static constexpr double fontSize = 40;

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    QPointer<ProviderScope> scope_;
    QString messageId_;
    std::shared_ptr<ReaderRetention> retention_;
    std::shared_ptr<ReaderController> reader_;
    std::shared_ptr<PlayerController> player_;
    int index_ = 0;
    int shown_ = -1;
    QString text_;
    QString footer_;
};

} // namespace sorel::app
