/*
 * Keeps the text being edited and the verses of one song in step, writing through the songbook
 * controller. Each text change is parsed into blocks. While their tags and numbers match the
 * stored verses, the changed blocks are written at once; otherwise a delayed restructure replaces
 * the verses and reloads the text composed from them. The block bar changes the text and
 * restructures without the delay. Most paths look the song up again through song(), which gives
 * null once the book or the song at the index is another one.
 */
#include "core/controllers/songbooks/song_editor.h"

#include "core/app/translations.h"
#include "core/controllers/songbooks/song_slides.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/songbooks/songbook.h"

#include <algorithm>

namespace sorel {

SongEditor::SongEditor(std::shared_ptr<SongbookController> songbook, int song, std::unique_ptr<DelayTimer> restructure,
                       QObject* parent)
    : QObject(parent)
    , songbook_(std::move(songbook))
    , book_(songbook_->state().songbook)
    , index_(song)
    , restructure_(restructure ? std::move(restructure) : std::make_unique<QtDelayTimer>())
{
    // The Guid is kept beside the index because the index alone would point to another song after
    // an insertion or removal. The text is not filled here; resetText() does that.
    if (const auto& book = songbook_->state().songbook; book && song >= 0 && song < book->songCount())
        guid_ = book->song(song).guid();
    if (const auto& meta = songbook_->state().meta)
        bookCode_ = meta->code;
    text_.setHeaders(true);
    // The controller writes or replaces books only after a flush: the waiting structure goes in first.
    connect(songbook_.get(), &SongbookController::flushing, this, &SongEditor::applyPendingRestructure);
}

// A structure still waiting for its delay is written now, or the operator's last header changes
// would be lost with the timer.
SongEditor::~SongEditor() { applyPendingRestructure(); }

// The book object, the index range and the Guid must all still match. If this editor was made for
// index 3 and a song is inserted before it, the Guid at 3 differs and the result is null, so
// verses are not written into the neighbour.
Song* SongEditor::song() const
{
    const auto& book = songbook_->state().songbook;
    if (!book || book != book_.lock() || index_ < 0 || index_ >= book->songCount())
        return nullptr;
    Song& song = book->song(index_);
    return song.guid() == guid_ ? &song : nullptr;
}

QString SongEditor::title() const
{
    const Song* s = song();
    return s ? s->title() : QString();
}

QStringList SongEditor::tagWords() const
{
    QStringList words;
    for (int code = 0; code < verseTagCount; ++code)
        words << verseTagHeaderWord(static_cast<VerseTag>(code));
    return words;
}

void SongEditor::setPreview(bool preview)
{
    if (preview == preview_)
        return;
    // The text is composed anew before the signal, so whoever reacts to previewChanged finds the
    // song's current text.
    if (!preview)
        resetText();
    preview_ = preview;
    emit previewChanged();
}

void SongEditor::setTitle(const QString& title)
{
    songbook_->setTitle(index_, title);
    emit songChanged();
}

void SongEditor::removeSong()
{
    // The wait is dropped first, so neither the timer nor a flush writes verses for a song that is
    // being removed.
    cancelRestructure();
    if (song())
        songbook_->removeSong(index_);
}

// ---- Text changes

void SongEditor::edit(const QString& text, int selectionStart, int selectionEnd)
{
    if (text == text_.text() && selectionStart == text_.selectionStart() && selectionEnd == text_.selectionEnd())
        return;
    // Compared before setValue() replaces the old text. A pure caret move then refreshes the
    // caret's tag and leaves the book alone.
    const bool textChanged = text != text_.text();
    text_.setValue(text, selectionStart, selectionEnd);
    if (textChanged)
        onTextChanged();
    else
        updateCaretTag(SongText::parse(text_.text()));
}

void SongEditor::onTextChanged()
{
    bool newVerse = false;
    // lastText_ must still hold the text before this keystroke here, since the double Enter is
    // recognised from the difference. setText() puts the caret in the opened block.
    if (const auto opened = SongText::newBlockOnDoubleEnter(lastText_, text_.text(), text_.selectionStart())) {
        setText(opened->text, opened->caret);
        newVerse = true;
    }
    lastText_ = text_.text();
    const std::vector<SongTextBlock> blocks = SongText::parse(lastText_);
    updateCaretTag(blocks);
    Song* s = song();
    if (!s)
        return;
    // Each keystroke restarts the delay. If the structure matches again, for instance after a
    // half-typed header was deleted, no restructure follows.
    cancelRestructure();
    if (!sameStructure(blocks, *s)) {
        startRestructure(newVerse ? 0 : restructureDelayMs);
        return;
    }
    // A block the operator did not change keeps its stored text, even where the editor holds it in another form
    // (line ends, the way its tags are written), so the book is not marked modified by a click or a keystroke
    // elsewhere.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const SongTextBlock& block = blocks[i];
        const StyledText stored = SongText::editorLyrics(s->verses()[i].text());
        // Styles are compared as well as text: a change of style alone leaves the characters equal
        // but must still be stored.
        if (stored.text == block.text && stored.styles == text_.styles().mid(block.textOffset, block.text.size()))
            continue;
        songbook_->setVerseText(index_, int(i), blockMarkup(block));
    }
}

// True when blocks and verses correspond one to one, which lets onTextChanged() use one index for
// both. Changing a header from number 2 to 3 keeps count and tag but is still a structure change.
// A verse without an entry in the numbers counts as 0.
bool SongEditor::sameStructure(const std::vector<SongTextBlock>& blocks, const Song& s) const
{
    if (blocks.size() != s.verses().size())
        return false;
    const std::vector<std::int64_t> numbers = s.verseNumbers();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].tag != s.verses()[i].tag() || blocks[i].number != (i < numbers.size() ? numbers[i] : 0))
            return false;
    return true;
}

// Styles run parallel to the characters of the whole text: a block at offset 10 with 5 characters
// takes entries 10 to 14.
QString SongEditor::blockMarkup(const SongTextBlock& block) const
{
    return markupFromStyled(block.text, text_.styles().mid(block.textOffset, block.text.size()));
}

// Replaces the text without writing to the song; callers follow with syncStructure() or their own
// comparison. lastText_ moves along, so the next keystroke is compared with this text.
void SongEditor::setText(const QString& text, int caret)
{
    const int at = std::clamp(caret, 0, int(text.size()));
    text_.setValue(text, at, at);
    lastText_ = text;
    updateCaretTag(SongText::parse(text));
}

// ---- Structure

void SongEditor::startRestructure(int delayMs)
{
    // The pending signal goes out when the wait begins and again when it ends, before the verses
    // are written.
    restructure_->start(delayMs, [this] {
        emit restructurePendingChanged();
        syncStructure();
    });
    emit restructurePendingChanged();
}

void SongEditor::cancelRestructure()
{
    if (!restructure_->active())
        return;
    restructure_->stop();
    emit restructurePendingChanged();
}

void SongEditor::applyPendingRestructure()
{
    if (!restructure_->active())
        return;
    // Stopped before the write, so a flushing signal raised during syncStructure() finds nothing
    // waiting and does not enter it again.
    cancelRestructure();
    syncStructure();
}

void SongEditor::syncStructure()
{
    if (!song())
        return;
    const QString current = text_.text();
    const std::vector<SongTextBlock> blocks = SongText::parse(current);
    std::vector<VerseContent> records;
    records.reserve(blocks.size());
    // The markup takes its styles from text_, so the records must be built before load() replaces
    // the text below.
    for (const SongTextBlock& block : blocks)
        records.push_back({block.tag, block.number, blockMarkup(block)});
    songbook_->replaceVerses(index_, records);

    // Looked up again because replaceVerses() ran controller code, after which the earlier pointer
    // might not hold.
    const Song* s = song();
    if (!s)
        return;
    const StyledText composed = SongText::composeStyled(*s);
    // When the song composes to exactly what is on screen, the text and caret are left untouched.
    if (composed.text == current)
        return;
    const int caret = text_.selectionStart();
    int oldBlock = SongText::blockAt(blocks, caret);
    // A caret just after a header with nothing below it, right before the next header, belongs to the empty block
    // (where a second Enter leaves it), not to the next one.
    if (oldBlock > 0 && caret == blocks[size_t(oldBlock)].headerOffset
        && blocks[size_t(oldBlock) - 1].textOffset == caret)
        --oldBlock;
    const std::vector<SongTextBlock> fresh = SongText::parse(composed.text);
    // The caret keeps its block and its place there; the end of the text serves when that block no
    // longer exists. With the old block text at 20 and the caret at 25, a new start of 22 gives
    // 27, or 24 if only 2 characters remain. A caret inside the header goes to the header line's
    // end.
    int at = int(composed.text.size());
    if (oldBlock >= 0 && oldBlock < int(fresh.size())) {
        const SongTextBlock& before = blocks[size_t(oldBlock)];
        const SongTextBlock& after = fresh[size_t(oldBlock)];
        if (caret < before.textOffset)
            at = std::max(after.textOffset - 1, 0);
        else
            at = after.textOffset + std::min(caret - before.textOffset, int(after.text.size()));
    }
    text_.load(composed.text, composed.styles, at);
    lastText_ = composed.text;
    updateCaretTag(fresh);
}

// -1 stands for a caret outside the blocks; the signal is sent only when the tag really changes.
void SongEditor::updateCaretTag(const std::vector<SongTextBlock>& blocks)
{
    const int at = SongText::blockAt(blocks, text_.selectionStart());
    const int tag = at < 0 ? -1 : verseTagCode(blocks[size_t(at)].tag);
    if (tag == caretTag_)
        return;
    caretTag_ = tag;
    emit caretTagChanged();
}

// ---- Block bar

void SongEditor::addBlock(int tag)
{
    if (tag < 0 || tag >= verseTagCount)
        return;
    const QString text = text_.text();
    const std::vector<SongTextBlock> blocks = SongText::parse(text);
    const int at = SongText::blockAt(blocks, text_.selectionStart());
    // The new block goes after the caret's block, not at the caret, so it does not split lyrics. A
    // block text at 8 with 12 characters gives 20; without a block it is the end of the text.
    // Blank lines are left out at position 0.
    const int insertAt = at < 0 ? int(text.size()) : blocks[size_t(at)].textOffset + int(blocks[size_t(at)].text.size());
    const QString inserted = (insertAt == 0 ? QString() : QStringLiteral("\n\n"))
        + verseTagHeaderWord(static_cast<VerseTag>(tag)) + u'\n';
    setText(QString(text).insert(insertAt, inserted), insertAt + int(inserted.size()));
    // setText() has placed the caret after the new header, and syncStructure() starts from that
    // caret, so this order matters.
    cancelRestructure();
    syncStructure();
}

void SongEditor::setBlockTag(int tag)
{
    if (tag < 0 || tag >= verseTagCount)
        return;
    const QString text = text_.text();
    const std::vector<SongTextBlock> blocks = SongText::parse(text);
    const int at = SongText::blockAt(blocks, text_.selectionStart());
    if (at < 0)
        return;
    const SongTextBlock& block = blocks[size_t(at)];
    const QString head = SongText::header(static_cast<VerseTag>(tag), block.number);
    QString next = text;
    int lineStart = block.textOffset;
    // An existing header line is replaced up to its line break, which stays; a header ending the
    // text has none, so the text's end is used. A block without a header gets a new line above its
    // lyrics. The block's number is carried over in both cases.
    if (block.headerOffset >= 0) {
        lineStart = block.headerOffset;
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        next.replace(lineStart, lineEnd - lineStart, head);
    } else {
        next.insert(lineStart, head + u'\n');
    }
    // lineStart was measured in the old text but still holds, because the change begins there.
    setText(next, lineStart + int(head.size()));
    cancelRestructure();
    syncStructure();
}

void SongEditor::resetText()
{
    // Without this, a waiting restructure would later run on the freshly loaded text. With no
    // song, the editor becomes empty.
    cancelRestructure();
    const Song* s = song();
    const StyledText composed = s ? SongText::composeStyled(*s) : StyledText{};
    text_.load(composed.text, composed.styles, 0);
    lastText_ = composed.text;
    updateCaretTag(SongText::parse(composed.text));
}

// ---- Labels

QString SongEditor::songLabelOf(const QString& bookCode, const QString& guid) const
{
    const SongbookState& state = songbook_->state();
    // Only the open book can turn a Guid into a label. Another book, or a Guid not found in this
    // one, falls through to the book's installed name, or its code if it is not installed.
    if (state.meta && state.meta->code == bookCode && state.songbook) {
        const std::vector<std::int64_t> numbers = state.songbook->numbers();
        for (int i = 0; i < state.songbook->songCount(); ++i) {
            const Song& s = state.songbook->song(i);
            if (s.guid() != guid)
                continue;
            const QString label =
                sorel::songLabel(s.shownNumber(numbers[size_t(i)]), s.title().trimmed());
            return QStringLiteral("« ") + label + QStringLiteral(" »");
        }
    }
    QString name = bookCode;
    for (const SongbookMeta& meta : state.installed)
        if (meta.code == bookCode)
            name = meta.name;
    return sorel::tr(QStringLiteral("un cantique de « {nom} »"), {{QStringLiteral("nom"), name}});
}

} // namespace sorel
