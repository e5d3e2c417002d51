// The editor of one song of the open book: its title and its blocks as one text (header lines and lyrics, with
// one style per character), written into the book's map through the songbook controller as the operator types.
//
// Lyrics typed in a block reach the song at once. A change of the structure (a header line added, removed or
// retyped) is applied 600 ms after the last change, or on the next turn of the event loop after a second Enter
// opened a new verse; the text is then composed again from the song, so header numbers follow the model's.
// A restructure still waiting runs at once when the editor closes (another song, the page left, quit) and before
// the songbook controller writes or replaces its books, so nothing typed is lost.
//
// One editor per song: the page makes a new one whenever another song is selected. Everything runs on the
// interface thread.
#pragma once

#include "core/app/delay_timer.h"
#include "core/controllers/markup/song_text_controller.h"
#include "core/models/songbooks/song_text.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace sorel {

class Song;
class Songbook;
class SongbookController;

class SongEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* text READ textController CONSTANT)
    // True: the song in play order; false: the text of edit mode.
    Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    // The kind of the block at the caret (its code in `VerseTag`), -1 when the text has no block.
    Q_PROPERTY(int caretTag READ caretTag NOTIFY caretTagChanged)
    // The ten header words in the order of the kinds' codes (French source texts).
    Q_PROPERTY(QStringList tagWords READ tagWords CONSTANT)
    Q_PROPERTY(bool restructurePending READ restructurePending NOTIFY restructurePendingChanged)
    // The edited song's book and Guid (empty when the song has none), which scores are linked to.
    Q_PROPERTY(QString bookCode READ bookCode CONSTANT)
    Q_PROPERTY(QString guid READ guid CONSTANT)
public:
    static constexpr int restructureDelayMs = 600;

    // `song` is the index of the song in the controller's open book.
    SongEditor(std::shared_ptr<SongbookController> songbook, int song, std::unique_ptr<DelayTimer> restructure = {},
               QObject* parent = nullptr);
    // Applies a pending restructure before going.
    ~SongEditor() override;

    SongTextController* textController() { return &text_; }
    bool preview() const { return preview_; }
    // Switching to edit mode loads the text from the song as it is now.
    void setPreview(bool preview);
    QString title() const;
    int caretTag() const { return caretTag_; }
    QStringList tagWords() const;
    bool restructurePending() const { return restructure_->active(); }
    QString bookCode() const { return bookCode_; }
    QString guid() const { return guid_; }

    // The field's text and selection after the operator's edit.
    Q_INVOKABLE void edit(const QString& text, int selectionStart, int selectionEnd);
    // After the style bar changed the styles of the selection.
    Q_INVOKABLE void stylesChanged() { onTextChanged(); }
    Q_INVOKABLE void setTitle(const QString& title);
    // The block-bar actions, given a kind's code.
    Q_INVOKABLE void addBlock(int tag);
    Q_INVOKABLE void setBlockTag(int tag);
    Q_INVOKABLE void resetText();
    // Removes the song from the book (after the view asked).
    Q_INVOKABLE void removeSong();
    // How the linked-scores section names a song: this book's songs by their label, others by their book.
    Q_INVOKABLE QString songLabelOf(const QString& bookCode, const QString& guid) const;

    // Whether this editor edits song `index` (of that Guid) of `book`.
    bool edits(const std::shared_ptr<Songbook>& book, int index, const QString& guid) const
    {
        return book && book_.lock() == book && index_ == index && guid_ == guid;
    }
    // Runs a waiting restructure now; nothing when none waits.
    void applyPendingRestructure();

signals:
    void previewChanged();
    void songChanged();
    void caretTagChanged();
    void restructurePendingChanged();

private:
    // The edited song while it is still in the open book at its index; null once it went.
    Song* song() const;
    void onTextChanged();
    void syncStructure();
    void setText(const QString& text, int caret);
    bool sameStructure(const std::vector<SongTextBlock>& blocks, const Song& song) const;
    QString blockMarkup(const SongTextBlock& block) const;
    void startRestructure(int delayMs);
    void cancelRestructure();
    void updateCaretTag(const std::vector<SongTextBlock>& blocks);

    std::shared_ptr<SongbookController> songbook_;
    std::weak_ptr<Songbook> book_;
    int index_;
    QString bookCode_;
    QString guid_;
    std::unique_ptr<DelayTimer> restructure_;
    SongTextController text_;
    QString lastText_;
    bool preview_ = true;
    int caretTag_ = -1;
};

} // namespace sorel
