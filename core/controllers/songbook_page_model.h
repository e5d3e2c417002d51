// What the songbook page binds to: the books and songs of its category as the controller publishes them, the
// regions the page shows, the play-order bar of the selected song, and that song's preview and slides with their
// projection. The page holds no logic: it reads these properties and calls these methods.
//
// Everything runs on the interface thread. The model follows the songbook controller and the projection
// controller; it is rebuilt from their states on every change.
#pragma once

#include "core/controllers/song_slides.h"
#include "core/models/songbooks/songbook_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class ProjectionController;
class SongbookController;
class SongEditor;

// What a slide's picture shows: the slide's place and its projected text, the song's head and the settings that
// change the picture. An edit of the lyrics, the title or the number gives a new key.
QString songSlideThumbnailKey(const QString& bookCode, const Song& song, std::int64_t number, const SongSlide& slide,
                              const ProjectionSettings& settings);

// The songs the filter lets through, one row each: "index" (in the book), "label", "selected".
class SongRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { indexRole = Qt::UserRole + 1, labelRole, selectedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rebuilds the rows when the visible songs or their labels differ; otherwise moves the selection mark only.
    void update(std::vector<int> indices, QStringList labels, std::optional<int> selected);
    // The row of the song at `bookIndex`; -1 when it is filtered out.
    int rowOf(std::optional<int> bookIndex) const;

private:
    std::vector<int> indices_;
    QStringList labels_;
    std::optional<int> selected_;
};

// The slides of the selected song, one row each: "slideIndex", "pos", "key" (its picture's key), "inputs". A row
// keeps its place while its key stays, so that a view built for it (the slide's picture) is kept; a row whose key
// changed is given its new inputs.
class SlideRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { indexRole = Qt::UserRole + 1, posRole, keyRole, inputsRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void update(const QVariantList& rows);

private:
    QVariantList rows_;
};

class SongbookPageModel : public QObject {
    Q_OBJECT
    // "placeholder", "nothing", "noSongbook", "emptyBook", "chooseSong" or "editor".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    // "placeholder", "noBooks" or "books".
    Q_PROPERTY(QString sidebar READ sidebar NOTIFY changed)
    // "nothing", "placeholder", "emptyBook" or "list".
    Q_PROPERTY(QString songsArea READ songsArea NOTIFY changed)
    Q_PROPERTY(bool progress READ progress NOTIFY changed)
    // One map per installed book: "code", "name", "open", "subtitle".
    Q_PROPERTY(QVariantList books READ books NOTIFY changed)
    Q_PROPERTY(QString openCode READ openCode NOTIFY changed)
    Q_PROPERTY(QString openName READ openName NOTIFY changed)
    Q_PROPERTY(bool bookLoaded READ bookLoaded NOTIFY changed)
    Q_PROPERTY(bool hasMeta READ hasMeta NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* songs READ songs CONSTANT)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY changed)
    Q_PROPERTY(int selectedSong READ selectedSong NOTIFY changed)
    // The selected song: its label, its shown number and its trimmed title.
    Q_PROPERTY(QString songLabel READ songLabel NOTIFY changed)
    Q_PROPERTY(QString songNumber READ songNumber NOTIFY changed)
    Q_PROPERTY(QString songTitle READ songTitle NOTIFY changed)

    // The play-order bar: one map per shown item ("key", "label", "token", "chorus", "tooltip"), whether the song
    // has a sequence of its own, and one map per block for the add menu ("label", "chorus", "line").
    Q_PROPERTY(QVariantList sequence READ sequence NOTIFY changed)
    Q_PROPERTY(bool hasSequence READ hasSequence NOTIFY changed)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)

    // The preview in play order: one map per position ("pos", "text" as markup, "chorus", "shown", "highlight"
    // with "start" and "end" when only a part of the block is projected).
    Q_PROPERTY(QVariantList previewBlocks READ previewBlocks NOTIFY projectionChanged)
    // One map per slide: "index", "pos", "start", "end", "key" (its picture's key), "inputs" (what the output
    // screen view draws: "settings" and "frame").
    Q_PROPERTY(QVariantList slides READ slides NOTIFY slidesChanged)
    Q_PROPERTY(QAbstractItemModel* slideRows READ slideRowsModel CONSTANT)
    Q_PROPERTY(int slideCount READ slideCount NOTIFY slidesChanged)
    // The height of a songs-list row.
    Q_PROPERTY(double songRowHeight READ songRowHeight CONSTANT)
    Q_PROPERTY(int currentSlide READ currentSlide NOTIFY projectionChanged)
    // The slide of this song on the song layer; -1 when another content or none is there.
    Q_PROPERTY(int projectedSlide READ projectedSlide NOTIFY projectionChanged)
    // The editor of the selected song (a `SongEditor`), made anew whenever another song is selected; null
    // without a selected song.
    Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
public:
    SongbookPageModel(std::shared_ptr<SongbookController> songbook, std::shared_ptr<ProjectionController> projection,
                      QObject* parent = nullptr);
    ~SongbookPageModel() override;

    QString content() const;
    QString sidebar() const;
    QString songsArea() const;
    bool progress() const;
    QVariantList books() const;
    QString openCode() const;
    QString openName() const;
    bool bookLoaded() const;
    bool hasMeta() const;
    QString query() const;
    QAbstractItemModel* songs() { return &rows_; }
    int selectedRow() const;
    int selectedSong() const;
    QString songLabel() const;
    QString songNumber() const;
    QString songTitle() const;
    QVariantList sequence() const;
    bool hasSequence() const;
    QVariantList blocks() const;
    QVariantList previewBlocks() const;
    QVariantList slides() const { return slideRows_; }
    QAbstractItemModel* slideRowsModel() { return &slideModel_; }
    int slideCount() const { return int(slides_.size()); }
    double songRowHeight() const;
    int currentSlide() const { return current_; }
    int projectedSlide() const;

    SongbookController* controller() const { return songbook_.get(); }
    QObject* editor() const;
    SongEditor* songEditor() const { return editor_.get(); }
    // The page is gone: the editor hands over what it holds and goes; the next song shown gets a new one.
    Q_INVOKABLE void closeEditor();
    // The page is shown again: the selected song gets its editor.
    Q_INVOKABLE void openEditor() { followSelection(); }

    Q_INVOKABLE void open(const QString& code);
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void addSong();
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void rememberSongListOffset(double offset);
    Q_INVOKABLE void rememberBooksListOffset(double offset);
    // The remembered offsets; -1 when none is remembered.
    Q_INVOKABLE double songListOffset() const;
    Q_INVOKABLE double booksListOffset() const;
    // Where the songs list starts in a viewport of `viewport`, and `offset` moved just enough to show the selected
    // song.
    Q_INVOKABLE double initialSongsOffset(double viewport) const;
    Q_INVOKABLE double revealSongsOffset(double offset, double viewport) const;
    // The books split's top height kept between its limits for `available` pixels.
    Q_INVOKABLE double clampSplit(double height, double available) const;

    // Play-order edits, each from the shown items, stored through the controller.
    Q_INVOKABLE void moveSequenceItem(int from, int to);
    Q_INVOKABLE void removeSequenceItem(int position);
    Q_INVOKABLE void appendBlock(int block);
    // "chorusAfterVerses", "blocksInOrder" or "clear".
    Q_INVOKABLE void applySequenceTemplate(const QString& name);

    // Projects (`display`) or stages slide `index` of the selected song, clamped to its slides.
    Q_INVOKABLE void project(int index, bool display);
    // The next or previous slide, shown; the first and last stay where they are.
    Q_INVOKABLE void step(int delta);
    // The slide of play-order position `pos` holding the character `offset` of its block's plain lyrics (the
    // first slide of the position for -1 or an offset past its slides); -1 when the position has none.
    Q_INVOKABLE int slideAt(int pos, int offset) const;

    // The block at play-order position `pos` as rich text, the characters `start` to `end` of its plain lyrics on
    // a `color` background.
    Q_INVOKABLE QString highlightedText(int pos, int start, int end, const QString& color) const;

    // The lyrics as plain text, for the clipboard and the text file.
    Q_INVOKABLE QString songPlainText() const;
    // The file name suggested when the selected song is saved as text.
    Q_INVOKABLE QString songFileName() const;
    // Writes the selected song's plain text to `path` as UTF-8; reports the outcome as a message.
    Q_INVOKABLE void saveSongText(const QString& path);
    Q_INVOKABLE void reportCopied();

signals:
    void changed();
    void editorChanged();
    void slidesChanged();
    void projectionChanged();
    // A text for the page's snack bar.
    void message(const QString& text);

private:
    void songbookMoved();
    void followSelection();
    void projectionMoved();
    void rebuildSlides();
    void resplit();
    const Song* song() const;
    std::int64_t numberOf(int index) const;
    std::vector<SequenceItem> shownItems() const;
    void storeSequence(const std::vector<SequenceItem>& items);

    std::shared_ptr<SongbookController> songbook_;
    std::shared_ptr<ProjectionController> projection_;
    SongRowsModel rows_;
    SlideRowsModel slideModel_;
    std::vector<int> visible_;
    std::optional<QString> lastMessage_;
    std::unique_ptr<SongEditor> editor_;

    // The selected song the slides were cut for, by Guid and book revision.
    QString slidesFor_;
    std::vector<SongSlide> slides_;
    QVariantList slideRows_;
    ProjectionSettings settings_;
    int current_ = 0;
    struct Projected {
        int pos = 0;
        int start = 0;
    };
    std::optional<Projected> lastProjected_;
};

} // namespace sorel
