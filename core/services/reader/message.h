// A loaded sermon or book of the content database: its summary, its paragraphs in reading order and every
// sentence with its paragraph number, audio start and text in inline markup.
//
// A Message is immutable once built and shared as `std::shared_ptr<const Message>`: readers and projection
// compare messages by object, so a reloaded message is a new object.
#pragma once

#include "core/models/api/api_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorel {

// The catalogue's type "ouvrage" is a book; every other type a sermon.
enum class MessageKind { sermon, book };

enum class ParagraphStyle { normal, heading, quote, note, center };

// The style named by that code ("heading"…); an absent or unknown code is `normal`.
ParagraphStyle paragraphStyleFromCode(const std::optional<QString>& code);
QString paragraphStyleCode(ParagraphStyle style);

// Where a message was given: venue, city and country, each possibly empty.
struct Location {
    QString venue;
    QString city;
    QString country;

    // The non-empty parts joined with ", ".
    QString label() const;
    bool operator==(const Location&) const = default;
};

// One row of the catalogue view.
struct MessageSummary {
    // Language code, ":" and the message identifier.
    QString id;
    MessageKind kind = MessageKind::sermon;
    QString category = QStringLiteral("sermons");
    QString language;
    QString dateCode;
    QString title;
    Location location;
    qint64 durationMs = 0;
    std::optional<QString> seriesName;
    // Audio file delivered with the package.
    std::optional<QString> packageAudio;
    std::optional<RemoteAudio> remoteAudio;
    QString originalTitle;
    QString edition;
    // A sermon's speaker, a book's author.
    QString person;
    // Preached or edition date, broadcast or printing date.
    std::optional<QString> firstDate;
    std::optional<QString> secondDate;
    std::optional<int> storedYear;

    // The stored year, else the year of the date code, else 0.
    int year() const;
    bool hasLocalAudio() const { return packageAudio && !packageAudio->isEmpty(); }
    bool hasAudio() const { return hasLocalAudio() || remoteAudio.has_value(); }
};

struct Sentence {
    std::int64_t id = 0;
    int paragraph = 0;
    // Audio start; 0 when untimed.
    std::int64_t startMs = 0;
    // Inline markup.
    QString text;

    // The text without its markup.
    QString plain() const;
};

struct Paragraph {
    int number = 0;
    QList<Sentence> sentences;
    ParagraphStyle style = ParagraphStyle::normal;

    // The plain texts of its sentences joined by one blank.
    QString text() const;
};

class Message {
public:
    // Paragraphs in reading order.
    Message(MessageSummary summary, QList<Paragraph> paragraphs);
    // Sentences in reading order; consecutive sentences of one paragraph number form one `normal` paragraph.
    Message(MessageSummary summary, const QList<Sentence>& sentences);

    const MessageSummary& summary() const { return summary_; }
    const QList<Paragraph>& paragraphs() const { return paragraphs_; }
    // Every sentence of every paragraph in reading order.
    const QList<Sentence>& sentences() const { return sentences_; }
    // The first sentence with that id.
    const Sentence* sentenceById(std::int64_t id) const;
    // The first paragraph with that number.
    const Paragraph* paragraphByNumber(int number) const;
    // The sentence being heard at that audio position: the last whose start is not after it (the first before
    // any start). A start that goes back from the ones before it (an untimed 0 inside a timed message) is not a
    // position of its own: its time belongs to the sentence before. None without sentences.
    const Sentence* sentenceAt(std::int64_t ms) const;

private:
    void index();

    MessageSummary summary_;
    QList<Paragraph> paragraphs_;
    QList<Sentence> sentences_;
    QHash<std::int64_t, qsizetype> byId_;
    // Starts that never go back, with the index of their sentence, in reading order.
    QList<std::pair<std::int64_t, qsizetype>> timeline_;
};

// The message id without its language: the part after the first ":", the whole id when there is none.
QString messageIdentifier(const QString& messageId);

// The year a date code begins with: "1963-0521" and "1963" give 1963, "47-0412" gives 1947; none otherwise.
std::optional<int> yearFromDateCode(const QString& code);

// A stored duration "h:mm:ss" in milliseconds; anything but three integer fields gives 0.
qint64 parseDuration(const std::optional<QString>& text);
// The stored form of a duration, always "hh:mm:ss" (hours past 99 take more digits): what `parseDuration` reads.
QString formatStoredDuration(qint64 ms);

} // namespace sorel
