// What the songbook page binds to: the books and songs of its category as the controller publishes them, the
// regions the page shows, the play-order bar of the selected song, and that song's preview and slides with their
// projection. The page holds no logic: it reads these properties and calls these methods.
//
// Everything runs on the interface thread. The model follows the songbook controller and the projection
// controller; it is rebuilt from their states on every change.
#pragma once

#include "core/app/state_notifier.h"
#include "core/controllers/songbooks/song_slides.h"
#include "core/models/api/api_records.h"
#include "core/models/songbooks/songbook_state.h"

#include <QCoro/QCoroTask>

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AgendaController;
class ProjectionController;
class SongbookController;
class SongEditor;

// What the page's menus read besides the page's controllers; any of them may be missing (then what needs it is).
struct SongbookPageSources {
    std::shared_ptr<StateNotifier<bool>> projectionMode;
    std::shared_ptr<StateNotifier<bool>> agendaShown;
    std::shared_ptr<AgendaController> agenda;
    // Puts a plain text on the system clipboard.
    std::function<void(const QString&)> copyText;
    // The server's songbooks.
    std::function<QCoro::Task<QList<RemoteLibraryFile>>()> serverSongbooks;
    // The full path of a book's file, by code.
    std::function<QString(const QString&)> bookPath;
};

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
    // The open book's row in `books`; -1 when none is open.
    Q_PROPERTY(int openBookRow READ openBookRow NOTIFY changed)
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
    // The preview as one selectable text: the head (the number, two blanks and the title), then the plain lyrics
    // of each play-order position.
    Q_PROPERTY(QStringList previewParagraphs READ previewParagraphs NOTIFY projectionChanged)
    // One map per slide: "index", "pos", "start", "end", "key" (its picture's key), "inputs" (what the output
    // screen view draws: "settings" and "frame").
    Q_PROPERTY(QVariantList slides READ slides NOTIFY slidesChanged)
    Q_PROPERTY(QAbstractItemModel* slideRows READ slideRowsModel CONSTANT)
    Q_PROPERTY(int slideCount READ slideCount NOTIFY slidesChanged)
    // The banner over the open book when the server offers a newer version: "text", "button" and "action"
    // ("update", or "revert" when it would replace local edits); empty when there is none.
    // The profile is in projection mode: the edit view then shows the slide pictures beside the text.
    Q_PROPERTY(bool projectionMode READ projectionMode NOTIFY changed)
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)
    // The songbook menu of the sidebar: one map per entry ("label", "action", "icon", "enabled"), dividers as the
    // action "divider".
    Q_PROPERTY(QVariantList songbookMenu READ songbookMenu NOTIFY changed)
    // The height of a songs-list row.
    Q_PROPERTY(double songRowHeight READ songRowHeight CONSTANT)
    Q_PROPERTY(int currentSlide READ currentSlide NOTIFY projectionChanged)
    // The projection's switches, for the reading toolbar.
    Q_PROPERTY(bool live READ live NOTIFY projectionChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY projectionChanged)
    Q_PROPERTY(bool textHidden READ textHidden NOTIFY projectionChanged)
    // The slide of this song on the song layer; -1 when another content or none is there.
    Q_PROPERTY(int projectedSlide READ projectedSlide NOTIFY projectionChanged)
    // The editor of the selected song (a `SongEditor`), made anew whenever another song is selected; null
    // without a selected song.
    Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
public:
    SongbookPageModel(std::shared_ptr<SongbookController> songbook, std::shared_ptr<ProjectionController> projection,
                      SongbookPageSources sources = {}, QObject* parent = nullptr);
    ~SongbookPageModel() override;

    QString content() const;
    QString sidebar() const;
    QString songsArea() const;
    bool progress() const;
    QVariantList books() const;
    QString openCode() const;
    int openBookRow() const;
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
    QStringList previewParagraphs() const;
    bool projectionMode() const;
    bool live() const;
    bool frozen() const;
    bool textHidden() const;
    QVariantMap banner() const;
    QVariantList songbookMenu() const;
    // The server's file of the open book; none while the list is unknown or the server has no such book.
    std::optional<RemoteLibraryFile> serverFile() const;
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
    // The reading toolbar's projection switches.
    Q_INVOKABLE void toggleProjection();
    Q_INVOKABLE void toggleFreeze();
    Q_INVOKABLE void toggleTextHidden();
    // The slide of play-order position `pos` holding the character `offset` of its block's plain lyrics (the
    // first slide of the position for -1 or an offset past its slides); -1 when the position has none.
    Q_INVOKABLE int slideAt(int pos, int offset) const;

    // The styled runs over the preview's paragraphs: the styles of the lyrics' markup, the head's number bold in
    // `accent`, and the shown slide on a `tint` background when slides are whole blocks, on `mark` when they are
    // parts of blocks.
    Q_INVOKABLE QVariantList previewStyles(const QString& accent, const QString& tint, const QString& mark) const;
    // Projects the lyrics that a selection of the preview covers (one {paragraph, start, end} per paragraph, the
    // head's part left out); a selection without lyrics shows the current slide again when this song's
    // selection is on the song layer.
    Q_INVOKABLE void projectSelection(const QVariantList& parts);

    // The lyrics as plain text, for the clipboard and the text file; of the song at book index `index`, or of
    // the selected song for -1.
    Q_INVOKABLE QString songPlainText(int index = -1) const;
    // The file name suggested when the song is saved as text.
    Q_INVOKABLE QString songFileName(int index = -1) const;
    // That file in the user's documents folder, where the share dialog starts.
    Q_INVOKABLE QUrl songFileSuggestion(int index = -1) const;
    // Writes the song's plain text to `path` (a path or a file URL) as UTF-8; reports the outcome as a message.
    Q_INVOKABLE void saveSongText(const QString& path, int index = -1);
    Q_INVOKABLE void reportCopied(int index = -1);

    // The context menu of the song at book index `index`: one map per entry ("label", "action", "icon" named in
    // the icon catalogue), a divider being the action "divider"; empty (no menu) while the open book has no
    // side-car record.
    Q_INVOKABLE QVariantList songMenu(int index) const;
    // Runs an entry of that menu: "project" (from the songs list: selects the song and presents its first slide),
    // "copy", "agenda:<id>". Saving and the new agenda ask first: see saveSongText and addToNewAgenda.
    Q_INVOKABLE void runSongMenu(int index, const QString& action);
    // The menu's projection from the preview: the current slide, shown, and projection made live.
    Q_INVOKABLE void presentCurrent();
    // A press on a slide of the preview or of the thumbnails: that slide is shown, and projection starts when it
    // has not (as the Bible page's project button does), so a press before "Démarrer la projection" projects.
    Q_INVOKABLE void pressSlide(int index);
    // A press on a song of the list selects it; a second press on the same song within the double-click time
    // projects its first slide, as the song menu's "Projeter" does (projection mode only).
    Q_INVOKABLE void pressSong(int index);
    // The new-agenda dialog confirmed from the song menu: the agenda is created with one of `songAgendaKinds`
    // (never a default one, see createAgendaForSong) and the song added to it. Returns the new agenda's id.
    Q_INVOKABLE QString addToNewAgenda(int index, const QString& title, const QString& kind = QStringLiteral("chorale"));
    // The kinds that dialog offers, by name.
    Q_INVOKABLE QStringList songAgendaKinds() const;

    // Asks the server for its songbooks (again), for the songbook menu and the banner.
    Q_INVOKABLE void fetchServerSongbooks();
    // Runs an entry of the songbook menu, a button of the banner or of the no-songbook state: "location" shows
    // the open book's file; the others ("serverSongbooks", "newSongbook", "importSongs", "upload", "restore",
    // "revert", "update", "remove") go to the songbook dialogs and operations through `songbookAction`.
    Q_INVOKABLE void runSongbookAction(const QString& action);

signals:
    void changed();
    void editorChanged();
    void slidesChanged();
    void projectionChanged();
    // A text for the page's snack bar.
    void message(const QString& text);
    // Slide `slide` (of play-order position `pos`) was shown from here: the views bring it into sight.
    void slideShown(int slide, int pos);
    // A songbook action that a dialog or a book operation carries out.
    void songbookAction(const QString& action);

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

    const Song* songAt(int index) const;
    QString labelOf(int index) const;
    QString previewHead() const;
    // The stored markup of the block at each play-order position.
    QStringList playOrderMarkup() const;
    void addToAgenda(int index, const QString& agendaId);

    std::shared_ptr<SongbookController> songbook_;
    std::shared_ptr<ProjectionController> projection_;
    SongbookPageSources sources_;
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

    // The server's songbooks; none while loading or after a failure.
    std::optional<QList<RemoteLibraryFile>> serverBooks_;
    int serverFetches_ = 0;
    struct SongPress {
        int index = -1;
        QElapsedTimer timer;
    };
    SongPress lastSongPress_;
    // The last list asked for failed: further failures are not written to the journal again.
    bool serverAway_ = false;
};

} // namespace sorel
