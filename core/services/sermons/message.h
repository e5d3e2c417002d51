// A loaded sermon or book of the content database: its summary, its paragraphs in reading order and every
// sentence with its paragraph number, audio start and text in inline markup.
//
// A Message is immutable once built and shared as `std::shared_ptr<const Message>`: readers and projection
// compare messages by object, so a reloaded message is a new object.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorel {

enum class MessageKind { sermon, book };

// Where a message was given: venue, city and country, each possibly empty.
struct MessageLocation {
    QString venue;
    QString city;
    QString country;

    // The non-empty parts joined with ", ".
    QString label() const;
};

struct MessageSummary {
    // Language code, ":" and the message identifier.
    QString id;
    MessageKind kind = MessageKind::sermon;
    QString langue;
    QString codeDate;
    QString titre;
    MessageLocation location;
    std::optional<QString> nomSerie;
    QString titreOriginal;
    QString personne;
    std::optional<QString> date1;
    std::optional<QString> date2;
};

struct Sentence {
    std::int64_t id = 0;
    int paragraph = 0;
    std::int64_t audioStartMs = 0;
    // Inline markup.
    QString text;
};

struct Paragraph {
    int number = 0;
    QList<Sentence> sentences;
};

class Message {
public:
    // Sentences in reading order; consecutive sentences of one paragraph number form one paragraph.
    Message(MessageSummary summary, QList<Sentence> sentences);

    const MessageSummary& summary() const { return summary_; }
    const QList<Paragraph>& paragraphs() const { return paragraphs_; }
    const QList<Sentence>& sentences() const { return sentences_; }
    // The first sentence with that id.
    const Sentence* sentenceById(std::int64_t id) const;
    // The first paragraph with that number.
    const Paragraph* paragraphByNumber(int number) const;

private:
    MessageSummary summary_;
    QList<Sentence> sentences_;
    QList<Paragraph> paragraphs_;
    QHash<std::int64_t, qsizetype> byId_;
};

// The message id without its language: the part after the first ":", the whole id when there is none.
QString messageIdentifier(const QString& messageId);

} // namespace sorel
