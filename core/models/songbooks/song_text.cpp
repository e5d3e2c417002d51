/*
 * Turns a song into one editable text and reads such a text back into blocks. Going out,
 * `composeStyled` joins header lines and lyrics and lengthens the style list by as many entries as
 * the text. Coming back, `parse` walks the lines, lets `parseHeader` decide which ones open a
 * block, and records offsets into that same text, which `blockAt` then searches for a caret.
 * `newBlockOnDoubleEnter` compares two states of the text and parses the part before the caret.
 * Between calls nothing is kept but the compiled header pattern.
 */
#include "core/models/songbooks/song_text.h"

#include "core/models/songbooks/songbook.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sorel {

namespace {

// Joins the words and aliases of the codes below `verseTagCount` into one pattern, compiled on the
// first call. It is anchored at both ends, so a line with lyrics after the header word does not
// match.
const QRegularExpression& songHeaderExpression()
{
    static const QRegularExpression expression = [] {
        QStringList alternatives;
        for (int code = 0; code < verseTagCount; ++code) {
            const auto tag = static_cast<VerseTag>(code);
            alternatives << QRegularExpression::escape(verseTagHeaderWord(tag));
            if (const auto alias = verseTagAlias(tag))
                alternatives << *alias;
        }
        return QRegularExpression(u"^("_s + alternatives.join(u'|') + u")(?:\\s+(\\d+))?\\s*$"_s,
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }();
    return expression;
}

bool songLineBlank(QStringView line) { return line.trimmed().isEmpty(); }

} // namespace

namespace SongText {

// A number below 1 leaves the bare word, which `parseHeader` reads back as 0.
QString header(VerseTag tag, int number)
{
    const QString word = verseTagHeaderWord(tag);
    return number >= 1 ? word + u' ' + QString::number(number) : word;
}

std::optional<SequenceItem> parseHeader(const QString& line)
{
    const QRegularExpressionMatch match = songHeaderExpression().match(line.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The match does not tell which kind was written, so the captured word is compared again with
    // each kind's word and alias, in lower case on both sides.
    const QString word = match.captured(1).toLower();
    for (int code = 0; code < verseTagCount; ++code) {
        const auto tag = static_cast<VerseTag>(code);
        const auto alias = verseTagAlias(tag);
        if (verseTagHeaderWord(tag).toLower() != word && !(alias && alias->toLower() == word))
            continue;
        bool ok = false;
        // "Strophe 2" gives 2; without digits the capture is empty, the conversion fails and the
        // number is 0.
        const int number = match.captured(2).toInt(&ok);
        return SequenceItem{tag, ok ? number : 0};
    }
    return std::nullopt;
}

StyledText editorLyrics(const QString& markup)
{
    StyledText styled = styledFromMarkup(markup);
    if (!styled.text.contains(u'\r'))
        return styled;
    StyledText lines;
    lines.text.reserve(styled.text.size());
    lines.styles.reserve(styled.styles.size());
    // Text and styles are copied at the same index, so dropping a carriage return drops its style
    // too: "a\r\nb" ends with three characters and three styles.
    for (qsizetype i = 0; i < styled.text.size(); ++i) {
        const QChar c = styled.text[i];
        if (c == u'\r' && i + 1 < styled.text.size() && styled.text[i + 1] == u'\n')
            continue; // the line feed that follows ends the line
        lines.text += c == u'\r' ? QChar(u'\n') : c;
        lines.styles.append(styled.styles[i]);
    }
    return lines;
}

StyledText composeStyled(const Song& song)
{
    StyledText composed;
    const std::vector<std::int64_t> numbers = song.verseNumbers();
    const std::vector<SongVerse>& verses = song.verses();
    for (size_t i = 0; i < verses.size(); ++i) {
        QString head = i == 0 ? QString() : u"\n\n"_s;
        const std::int64_t number = i < numbers.size() ? numbers[i] : 0;
        head += header(verses[i].tag(), int(number)) + u'\n';
        composed.text += head;
        // One plain style per header character keeps both lists equally long: "\n\nStrophe 2\n"
        // adds 12 to each.
        composed.styles.append(QList<MarkStyle>(head.size(), MarkStyle::plain()));
        const StyledText lyrics = editorLyrics(verses[i].text());
        composed.text += lyrics.text;
        composed.styles.append(lyrics.styles);
    }
    return composed;
}

std::vector<SongTextBlock> parse(const QString& text)
{
    std::vector<SongTextBlock> blocks;
    struct Current {
        SequenceItem item;
        int headerOffset = -1;
        int textStart = 0;
        int textEnd = 0;
        bool started = false;
    } current;
    const auto close = [&] {
        if (!current.started)
            return;
        SongTextBlock block;
        block.tag = current.item.tag;
        block.number = current.item.number;
        // Without a non-blank lyric line the end never passes the start, and the text stays empty.
        if (current.textStart < current.textEnd)
            block.text = text.mid(current.textStart, current.textEnd - current.textStart);
        block.headerOffset = current.headerOffset;
        block.textOffset = current.textStart;
        blocks.push_back(std::move(block));
    };
    const int length = int(text.size());
    // The bound includes `length`, so a last line without a line feed, even an empty one, is still
    // visited.
    for (int lineStart = 0; lineStart <= length;) {
        int lineEnd = int(text.indexOf(u'\n', lineStart));
        if (lineEnd < 0)
            lineEnd = length;
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        if (const auto head = parseHeader(line)) {
            close();
            current = Current{*head, lineStart, 0, 0, true};
            current.textStart = current.textEnd = lineEnd < length ? lineEnd + 1 : lineEnd;
        } else {
            const bool blank = songLineBlank(line);
            if (!current.started && !blank) {
                current.started = true;
                current.textStart = lineStart;
            }
            // Blank lines between lyrics stay in the block, trailing ones fall off: "Strophe
            // 1\nA\n\nB\n\n" gives the range 10 to 14, "A\n\nB".
            if (!blank)
                current.textEnd = lineEnd;
        }
        lineStart = lineEnd + 1;
    }
    close();
    return blocks;
}

int blockAt(const std::vector<SongTextBlock>& blocks, int offset)
{
    if (blocks.empty())
        return -1;
    int found = 0;
    // Blocks must be in text order, as `parse` returns them, since the last match wins. With
    // starts 0 and 13, offset 12 gives block 0 and 13 gives block 1.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int start = blocks[i].headerOffset >= 0 ? blocks[i].headerOffset : blocks[i].textOffset;
        if (start <= offset)
            found = int(i);
    }
    return found;
}

std::optional<SongTextEdit> newBlockOnDoubleEnter(const QString& previous, const QString& text, int caret)
{
    if (text.size() != previous.size() + 1 || caret < 2 || caret > text.size())
        return std::nullopt;
    if (text[caret - 1] != u'\n' || text[caret - 2] != u'\n')
        return std::nullopt;
    // Taking out the typed line feed must restore the previous text exactly, which rules out
    // pastes and replacements.
    if (QString(text).remove(caret - 1, 1) != previous)
        return std::nullopt;
    const std::vector<SongTextBlock> before = parse(text.left(caret));
    // The last block before the caret needs lyrics, so pressing Enter twice below a bare header
    // opens nothing.
    if (before.empty() || songLineBlank(before.back().text))
        return std::nullopt;
    // Line feeds right after the caret are dropped, so the remaining text starts directly below
    // the new header, where the caret lands.
    qsizetype rest = caret;
    while (rest < text.size() && text[rest] == u'\n')
        ++rest;
    const QString word = verseTagHeaderWord(VerseTag::verse);
    return SongTextEdit{text.left(caret) + word + u'\n' + text.mid(rest), caret + int(word.size()) + 1};
}

} // namespace SongText

} // namespace sorel
