/*
 * Builds a message's paragraphs and id index once, in its constructor, and answers later lookups
 * from them with pointers into the message, valid only while it lives.
 */
#include "core/services/sermons/message.h"

#include <QStringList>

namespace sorel {

QString MessageLocation::label() const
{
    QStringList parts;
    for (const QString* part : {&venue, &city, &country})
        if (!part->isEmpty())
            parts << *part;
    return parts.join(QStringLiteral(", "));
}

Message::Message(MessageSummary summary, QList<Sentence> sentences)
    : summary_(std::move(summary))
    , sentences_(std::move(sentences))
{
    for (qsizetype i = 0; i < sentences_.size(); ++i) {
        const Sentence& sentence = sentences_[i];
        // Keeps the first position of a repeated id. The index holds positions in sentences_, not
        // copies.
        if (!byId_.contains(sentence.id))
            byId_.insert(sentence.id, i);
        // Compares with the last paragraph only, so numbers 1, 1, 2, 1 give three paragraphs;
        // paragraphByNumber(1) then finds the first.
        if (paragraphs_.isEmpty() || paragraphs_.last().number != sentence.paragraph)
            paragraphs_.append(Paragraph{sentence.paragraph, {}});
        paragraphs_.last().sentences.append(sentence);
    }
}

const Sentence* Message::sentenceById(std::int64_t id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.cend() ? nullptr : &sentences_[*it];
}

const Paragraph* Message::paragraphByNumber(int number) const
{
    for (const Paragraph& paragraph : paragraphs_)
        if (paragraph.number == number)
            return &paragraph;
    return nullptr;
}

QString messageIdentifier(const QString& messageId)
{
    const qsizetype colon = messageId.indexOf(u':');
    return colon < 0 ? messageId : messageId.mid(colon + 1);
}

} // namespace sorel
