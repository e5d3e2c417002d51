/*
 * Turns the songbook controller's state into what the page shows, and the page's gestures into
 * edits and projected slides. A published state runs through `songbookMoved`, which settles the
 * editor first, then the song rows, then the slides; new projection settings come in through
 * `projectionMoved` and cut the same song again. Slides reach the screen through `project`, which
 * either shows or merely stages one. Three kinds of index must be kept apart: a song's place in
 * the book, its row in the filtered list, and a block's position in the playing order. Song
 * pointers are borrowed from the open book and are looked up again for each use.
 */
#include "core/controllers/songbooks/songbook_page_model.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_actions.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/songbooks/song_editor.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/io/atomic_file.h"
#include "core/models/markup/markup.h"
#include "core/error.h"
#include "core/models/songbooks/songbook_page.h"
#include "core/session/profile_session.h"

#include <QColor>
#include <QDebug>
#include <QGuiApplication>
#include <QStyleHints>
#include <QJsonDocument>
#include <QPointer>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace sorel {

namespace {

QString contentName(SongbookContent content)
{
    switch (content) {
    case SongbookContent::placeholder: return QStringLiteral("placeholder");
    case SongbookContent::nothing: return QStringLiteral("nothing");
    case SongbookContent::noSongbook: return QStringLiteral("noSongbook");
    case SongbookContent::emptyBook: return QStringLiteral("emptyBook");
    case SongbookContent::chooseSong: return QStringLiteral("chooseSong");
    case SongbookContent::editor: return QStringLiteral("editor");
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler that
    // checks enum switches can point out a new value left without a name.
    return {};
}

QString sidebarName(SongbookSidebar sidebar)
{
    switch (sidebar) {
    case SongbookSidebar::placeholder: return QStringLiteral("placeholder");
    case SongbookSidebar::noBooks: return QStringLiteral("noBooks");
    case SongbookSidebar::books: return QStringLiteral("books");
    }
    return {};
}

QString songsAreaName(SongsArea area)
{
    switch (area) {
    case SongsArea::nothing: return QStringLiteral("nothing");
    case SongsArea::placeholder: return QStringLiteral("placeholder");
    case SongsArea::emptyBook: return QStringLiteral("emptyBook");
    case SongsArea::list: return QStringLiteral("list");
    }
    return {};
}

// JSON as the views take it: maps and lists of plain values.
QVariant viewValue(const Json& json)
{
    // Goes through JSON text to change from one library's values to Qt's. It is meant for objects
    // and lists, as used here for settings and frames.
    return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).toVariant();
}

QVariantMap sequenceEntry(int position, const SequenceItem& item)
{
    // A number below 1 means that the block is unnumbered, so the tooltip is the bare word. The
    // key starts with the position because one block may be played several times: the same chorus
    // at positions 1 and 3 gets two different keys.
    QString tooltip = verseTagHeaderWord(item.tag);
    if (item.number >= 1)
        tooltip += u' ' + QString::number(item.number);
    return {{QStringLiteral("key"), QString::number(position) + u'-' + item.token()},
            {QStringLiteral("label"), item.label()},
            {QStringLiteral("token"), item.token()},
            {QStringLiteral("chorus"), item.tag == VerseTag::chorus},
            {QStringLiteral("tooltip"), tooltip}};
}

// The first line of a block's lyrics that holds more than white space, markup removed.
QString firstLine(const QString& markup)
{
    // The markup goes before the lines are tested, so a line that holds nothing but markup counts
    // as blank and is passed over.
    const QStringList lines = stripMarkup(markup).split(u'\n');
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return {};
}

} // namespace

namespace {

// The key with the settings already written as JSON, so that the slides of one song write them once.
QString songSlideThumbnailKeyWith(const QString& bookCode, const Song& song, std::int64_t number,
                                  const SongSlide& slide, const std::string& settingsJson)
{
    // Title, number, both styled texts and the settings make up the key, so a change to one of
    // them gives another key, and `SlideRowsModel::update` then announces the row.
    const Json shown = {{"title", song.title().trimmed().toStdString()},
                        {"number", song.shownNumber(number).toStdString()},
                        {"fixed", slide.styled.fixed.toStdString()},
                        {"free", slide.styled.free.toStdString()}};
    std::string text = shown.dump();
    // Takes off the closing brace, adds the settings as a last member and closes the object again.
    // The leading comma is right because `shown` already has four members. This spares parsing and
    // writing the settings anew for each slide.
    text.pop_back();
    text += ",\"settings\":" + settingsJson + '}';
    return songSlideKey(bookCode, song, slide) + u'|' + QString::fromStdString(text);
}

} // namespace

QString songSlideThumbnailKey(const QString& bookCode, const Song& song, std::int64_t number, const SongSlide& slide,
                              const ProjectionSettings& settings)
{
    // The settings are written exactly as `rebuildSlides` writes them; another way of writing them
    // would give a different key for the same picture.
    return songSlideThumbnailKeyWith(bookCode, song, number, slide, settings.toJson().dump());
}

int SongRowsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a row has no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(indices_.size());
}

QVariant SongRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(indices_.size()))
        return {};
    // The row counts within the filtered list, while `book` is the song's place in the whole book.
    // With a search showing songs 4, 9 and 12, row 1 stands for song 9.
    const int book = indices_[size_t(index.row())];
    switch (role) {
    case indexRole: return book;
    case labelRole: return labels_.value(index.row());
    case selectedRole: return selected_ == book;
    default: return {};
    }
}

QHash<int, QByteArray> SongRowsModel::roleNames() const
{
    return {{indexRole, "songIndex"}, {labelRole, "label"}, {selectedRole, "selected"}};
}

void SongRowsModel::update(std::vector<int> indices, QStringList labels, std::optional<int> selected)
{
    // A change of songs or labels resets the model. A mere change of selection takes the short way
    // below and touches at most two rows, which spares the view from building the whole list again
    // at every click.
    if (indices != indices_ || labels != labels_) {
        beginResetModel();
        indices_ = std::move(indices);
        labels_ = std::move(labels);
        selected_ = selected;
        endResetModel();
        return;
    }
    if (selected == selected_)
        return;
    // The old row has to be found before `selected_` is overwritten. Either row may be -1, when
    // nothing is selected or the search hides the song, and is then skipped.
    const int before = rowOf(selected_);
    selected_ = selected;
    for (const int row : {before, rowOf(selected_)})
        if (row >= 0)
            emit dataChanged(index(row), index(row), {selectedRole});
}

int SongRowsModel::rowOf(std::optional<int> bookIndex) const
{
    if (!bookIndex)
        return -1;
    const auto it = std::find(indices_.begin(), indices_.end(), *bookIndex);
    return it == indices_.end() ? -1 : int(it - indices_.begin());
}

int SlideRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SlideRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const QVariantMap row = rows_[index.row()].toMap();
    switch (role) {
    case indexRole: return row.value(QStringLiteral("index"));
    case posRole: return row.value(QStringLiteral("pos"));
    case keyRole: return row.value(QStringLiteral("key"));
    case inputsRole: return row.value(QStringLiteral("inputs"));
    default: return {};
    }
}

QHash<int, QByteArray> SlideRowsModel::roleNames() const
{
    return {{indexRole, "slideIndex"}, {posRole, "pos"}, {keyRole, "key"}, {inputsRole, "inputs"}};
}

void SlideRowsModel::update(const QVariantList& rows)
{
    // Another number of slides resets the model. With the same number, rows are compared by key
    // and those with an equal key stay as they are, so editing one block announces only the slides
    // it altered. An input that changes the picture must therefore be part of the key.
    if (rows.size() != rows_.size()) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString key = rows[i].toMap().value(QStringLiteral("key")).toString();
        if (key == rows_[i].toMap().value(QStringLiteral("key")).toString())
            continue;
        rows_[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)), {keyRole, inputsRole});
    }
}

SongbookPageModel::SongbookPageModel(std::shared_ptr<SongbookController> songbook,
                                     std::shared_ptr<ProjectionController> projection, SongbookPageSources sources,
                                     QObject* parent)
    : QObject(parent)
    , songbook_(std::move(songbook))
    , projection_(std::move(projection))
    , sources_(std::move(sources))
{
    // Read before `songbookMoved` below, which cuts the first slides with these settings. Without
    // a projection the default settings stay.
    if (projection_)
        settings_ = projection_->state().settings;
    // A message already in the state when the page opens counts as reported, so an old outcome is
    // not announced again.
    lastMessage_ = songbook_->state().message;
    connect(songbook_.get(), &StateNotifierBase::stateChanged, this, &SongbookPageModel::songbookMoved);
    if (sources_.projectionMode)
        connect(sources_.projectionMode.get(), &StateNotifierBase::stateChanged, this, &SongbookPageModel::changed);
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &SongbookPageModel::projectionMoved);
    // Fills the rows and slides from the state as it already is; the connections above report
    // later changes only.
    songbookMoved();
}

// Closing here, and not leaving it to the destruction of the members, lets the editor hand over
// its edits while the model's members still exist.
SongbookPageModel::~SongbookPageModel() { closeEditor(); }

// The model keeps ownership. The pointer is good until the next `editorChanged`, after which it
// must be read again; it is null while no song is being edited.
QObject* SongbookPageModel::editor() const { return editor_.get(); }

void SongbookPageModel::closeEditor()
{
    if (!editor_)
        return;
    // Moved out first: the handed-over edits publish a state, which comes back here.
    std::unique_ptr<SongEditor> closing = std::move(editor_);
    // Announced while the old editor still lives, so that views drop it before it is destroyed on
    // the next line.
    emit editorChanged();
    closing.reset();
}

void SongbookPageModel::followSelection()
{
    const SongbookState& state = songbook_->state();
    const std::optional<int> index = selectedSongOf(state);
    if (!index) {
        closeEditor();
        return;
    }
    // A book read again is another object, even at the same address: the editor follows the object.
    if (editor_ && editor_->edits(state.songbook, *index, state.songbook->song(*index).guid()))
        return;
    // The new editor is in place and announced before the old one goes. The old one's last edits
    // publish a state that comes back to this method, which then finds an editor already following
    // the selection.
    std::unique_ptr<SongEditor> closing = std::move(editor_);
    editor_ = std::make_unique<SongEditor>(songbook_, *index);
    emit editorChanged();
    closing.reset();
}

// These answers are worked out from the controller's state at each read and are not stored, so the
// views depend on `changed` to ask again.
QString SongbookPageModel::content() const { return contentName(songbookContentOf(songbook_->state())); }
QString SongbookPageModel::sidebar() const { return sidebarName(songbookSidebarOf(songbook_->state())); }
QString SongbookPageModel::songsArea() const { return songsAreaName(songsAreaOf(songbook_->state())); }
bool SongbookPageModel::progress() const { return songbookShowsProgress(songbook_->state()); }

QVariantList SongbookPageModel::books() const
{
    const SongbookState& state = songbook_->state();
    QVariantList list;
    for (const SongbookMeta& meta : state.installed) {
        const bool open = state.meta && state.meta->code == meta.code;
        QString subtitle;
        // The songs are counted only for the open book, once it is loaded; the other rows have an
        // empty subtitle.
        if (open && state.songbook)
            subtitle = songCountText(state.songbook->songCount());
        list.append(QVariantMap{{QStringLiteral("code"), meta.code}, {QStringLiteral("name"), meta.name},
                                {QStringLiteral("open"), open}, {QStringLiteral("subtitle"), subtitle}});
    }
    return list;
}

int SongbookPageModel::openBookRow() const
{
    const SongbookState& state = songbook_->state();
    if (!state.meta)
        return -1;
    // The open book may be missing from the installed list, which gives -1 just as no open book
    // does.
    const auto found = std::find_if(state.installed.begin(), state.installed.end(),
                                    [&](const SongbookMeta& meta) { return meta.code == state.meta->code; });
    return found == state.installed.end() ? -1 : int(found - state.installed.begin());
}

QString SongbookPageModel::openCode() const
{
    const auto& meta = songbook_->state().meta;
    return meta ? meta->code : QString();
}

QString SongbookPageModel::openName() const
{
    const SongbookState& state = songbook_->state();
    // The installed record's name comes first; the book's own name serves while there is no record
    // or its name is empty.
    if (state.meta && !state.meta->name.isEmpty())
        return state.meta->name;
    return state.songbook ? state.songbook->name() : QString();
}

bool SongbookPageModel::bookLoaded() const { return songbook_->state().songbook != nullptr; }
bool SongbookPageModel::hasMeta() const { return songbook_->state().meta.has_value(); }
QString SongbookPageModel::query() const { return songbook_->state().query; }
// A row of the filtered list, unlike `selectedSong`, which is a place in the book: a selected song
// that the search hides gives -1 here and its index there.
int SongbookPageModel::selectedRow() const { return rows_.rowOf(selectedSongOf(songbook_->state())); }
int SongbookPageModel::selectedSong() const { return selectedSongOf(songbook_->state()).value_or(-1); }

// The pointer leads into the open book of the current state. Fetch it again after a call that can
// publish a state, since the book may then be another object.
const Song* SongbookPageModel::song() const
{
    const SongbookState& state = songbook_->state();
    const std::optional<int> index = selectedSongOf(state);
    return index ? &state.songbook->song(*index) : nullptr;
}

std::int64_t SongbookPageModel::numberOf(int index) const
{
    const auto& book = songbook_->state().songbook;
    if (!book)
        return 0;
    const std::vector<std::int64_t> numbers = book->numbers();
    // Gives 0 without a book or for an index outside it, -1 included: a negative index does not
    // mean the selected song here, as it does in `songAt`. The numbers of the whole book are
    // worked out at each call, so loops fetch the list once instead.
    return index >= 0 && size_t(index) < numbers.size() ? numbers[size_t(index)] : 0;
}

QString SongbookPageModel::songLabel() const
{
    const Song* s = song();
    // The `sorel::` prefix is needed: inside the class the method of the same name hides the free
    // function.
    return s ? sorel::songLabel(s->shownNumber(numberOf(selectedSong())), s->title().trimmed()) : QString();
}

QString SongbookPageModel::songNumber() const
{
    const Song* s = song();
    return s ? s->shownNumber(numberOf(selectedSong())) : QString();
}

QString SongbookPageModel::songTitle() const
{
    const Song* s = song();
    return s ? s->title().trimmed() : QString();
}

std::vector<SequenceItem> SongbookPageModel::shownItems() const
{
    const Song* s = song();
    if (!s)
        return {};
    std::vector<SequenceItem> items = s->sequence();
    if (!items.empty())
        return items;
    // Without a stored sequence the blocks are listed once each in their own order, with 0 for a
    // missing number. The sequence edits start from this list: for verse 1, chorus, verse 2,
    // moving the last item to the front stores verse 2, verse 1, chorus as an explicit sequence.
    const std::vector<std::int64_t> numbers = s->verseNumbers();
    for (size_t i = 0; i < s->verses().size(); ++i)
        items.push_back({s->verses()[i].tag(), int(i < numbers.size() ? numbers[i] : 0)});
    return items;
}

QVariantList SongbookPageModel::sequence() const
{
    QVariantList list;
    const std::vector<SequenceItem> items = shownItems();
    for (size_t i = 0; i < items.size(); ++i)
        list.append(sequenceEntry(int(i), items[i]));
    return list;
}

bool SongbookPageModel::hasSequence() const
{
    // Tells a stored sequence from the order that `shownItems` derives, which looks the same in
    // `sequence`.
    const Song* s = song();
    return s && !s->sequence().empty();
}

// Lists the song's blocks themselves, once each, whatever the sequence says. The position in a key
// is the block's index, which `appendBlock` expects.
QVariantList SongbookPageModel::blocks() const
{
    QVariantList list;
    const Song* s = song();
    if (!s)
        return list;
    const std::vector<std::int64_t> numbers = s->verseNumbers();
    for (size_t i = 0; i < s->verses().size(); ++i) {
        QVariantMap entry = sequenceEntry(int(i), {s->verses()[i].tag(), int(i < numbers.size() ? numbers[i] : 0)});
        entry.insert(QStringLiteral("line"), firstLine(s->verses()[i].text()));
        list.append(entry);
    }
    return list;
}

void SongbookPageModel::storeSequence(const std::vector<SequenceItem>& items)
{
    const int index = selectedSong();
    if (index >= 0)
        songbook_->setSequence(index, items);
}

void SongbookPageModel::moveSequenceItem(int from, int to)
{
    std::vector<SequenceItem> items = shownItems();
    // Both places must exist before the move. `to` is the item's place in the finished list: in A
    // B C D, moving 0 to 2 erases A and inserts it before D, giving B C A D. The largest `to`
    // lands at the end of the shortened list, which is still a valid place to insert.
    if (from < 0 || from >= int(items.size()) || to < 0 || to >= int(items.size()) || from == to)
        return;
    const SequenceItem moved = items[size_t(from)];
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, moved);
    storeSequence(items);
}

void SongbookPageModel::removeSequenceItem(int position)
{
    std::vector<SequenceItem> items = shownItems();
    if (position < 0 || position >= int(items.size()))
        return;
    // Removing the only item stores an empty sequence, and `shownItems` then falls back to listing
    // the blocks in order.
    items.erase(items.begin() + position);
    storeSequence(items);
}

void SongbookPageModel::appendBlock(int block)
{
    const Song* s = song();
    if (!s || block < 0 || block >= int(s->verses().size()))
        return;
    const std::vector<std::int64_t> numbers = s->verseNumbers();
    // Starts from the list on view. For a song without a sequence the stored result is thus its
    // blocks in order followed by the added one, not the added one alone.
    std::vector<SequenceItem> items = shownItems();
    items.push_back({s->verses()[size_t(block)].tag(), int(size_t(block) < numbers.size() ? numbers[size_t(block)] : 0)});
    storeSequence(items);
}

void SongbookPageModel::applySequenceTemplate(const QString& name)
{
    const Song* s = song();
    if (!s)
        return;
    // The two orders come from the song's own blocks and replace a stored sequence. "clear" stores
    // an empty one, so the page shows the derived order again; an unknown name changes nothing.
    if (name == u"chorusAfterVerses")
        storeSequence(s->defaultSequence(true));
    else if (name == u"blocksInOrder")
        storeSequence(s->defaultSequence(false));
    else if (name == u"clear")
        storeSequence({});
}

void SongbookPageModel::open(const QString& code)
{
    // The opening holds the controller until it ends, so that the page may go meanwhile.
    runDetached([](std::shared_ptr<SongbookController> songbook, QString book) -> QCoro::Task<void> {
        // Controller and code are parameters, copied into the coroutine's frame; captures would be
        // gone with the lambda once the statement ends.
        QCoro::Task<void> opening = songbook->open(book);
        co_await std::move(opening);
    }(songbook_, code));
}
void SongbookPageModel::select(int index) { songbook_->select(index); }
void SongbookPageModel::addSong() { songbook_->addSong(); }
void SongbookPageModel::setQuery(const QString& text) { songbook_->setQuery(text); }

void SongbookPageModel::rememberSongListOffset(double offset)
{
    const QString code = openCode();
    // Offsets are kept per book code, so without an open book there is nothing to file this one
    // under.
    if (!code.isEmpty())
        songbook_->rememberSongListOffset(code, offset);
}

void SongbookPageModel::rememberBooksListOffset(double offset) { songbook_->rememberBooksListOffset(offset); }

// -1 stands for no remembered place, as the views need a plain number; `initialSongsOffset` turns
// a negative value back into none.
double SongbookPageModel::songListOffset() const { return songbook_->songListOffset(openCode()).value_or(-1); }
double SongbookPageModel::booksListOffset() const { return songbook_->booksListOffset().value_or(-1); }

double SongbookPageModel::songRowHeight() const { return sidebarRowExtent(1.0); }

double SongbookPageModel::initialSongsOffset(double viewport) const
{
    const double remembered = songListOffset();
    // Starts from the remembered offset when there is one and takes the selected song's place in
    // the filtered list into account. `revealSongsOffset` does the same from the offset the view
    // has now.
    return initialScrollOffset(remembered >= 0 ? std::optional(remembered) : std::nullopt, viewport,
                               songsListReveal(songbook_->state(), visible_, songRowHeight()));
}

double SongbookPageModel::revealSongsOffset(double offset, double viewport) const
{
    return revealOffset(offset, viewport, songsListReveal(songbook_->state(), visible_, songRowHeight()));
}

double SongbookPageModel::clampSplit(double height, double available) const
{
    return clampBooksSplit(height, available);
}

void SongbookPageModel::songbookMoved()
{
    // Must come first: ending an editor can publish its last edits, and the rows and labels below
    // are to be built from the state after them.
    followSelection();
    const SongbookState& state = songbook_->state();
    visible_ = state.songbook ? state.visible() : std::vector<int>{};
    QStringList labels;
    labels.reserve(qsizetype(visible_.size()));
    if (state.songbook) {
        // Fetched once for the loop, since `numberOf` would work out the numbers of the whole book
        // again for every label.
        const std::vector<std::int64_t> numbers = state.songbook->numbers();
        for (const int index : visible_) {
            const Song& s = state.songbook->song(index);
            labels << sorel::songLabel(s.shownNumber(numbers[size_t(index)]), s.title().trimmed());
        }
    }
    rows_.update(visible_, labels, selectedSongOf(state));
    // A text is announced when it differs from the last one, so states published for other reasons
    // do not repeat it. Because an empty message is remembered too, the same text is announced
    // again once it has been cleared in between.
    if (state.message && state.message != lastMessage_)
        emit message(*state.message);
    lastMessage_ = state.message;
    emit changed();
    rebuildSlides();
}

void SongbookPageModel::rebuildSlides()
{
    // Cuts the selected song into slides and rebuilds their rows, unless song and revision are
    // those of the last run. `slides_` and `slideRows_` stay parallel, one row per slide in the
    // same order.
    const Song* s = song();
    // Book code, Guid and index name the song, and the revision follows after '#'. Going from
    // "a:g:3#17" to "a:g:3#18" is an edit of the same song; "a:g:4#18" counts as a newly opened
    // one, even if the Guid is the same and the song merely moved.
    const QString identity = s ? openCode() + u':' + s->guid() + u':' + QString::number(selectedSong()) : QString();
    const bool newSong = identity != slidesFor_.section(u'#', 0, 0);
    const QString revision = identity + u'#' + QString::number(songbook_->state().revision);
    if (revision == slidesFor_ && !newSong)
        return;
    slidesFor_ = revision;
    slides_ = s ? songSlidesOf(*s, settings_) : std::vector<SongSlide>{};
    slideRows_.clear();
    if (s) {
        const std::int64_t number = numberOf(selectedSong());
        // The settings are the same for all slides, so their text and their view form are made
        // once and shared by the rows.
        const Json settingsJson = settings_.toJson();
        const std::string settingsText = settingsJson.dump();
        const QVariant settingsView = viewValue(settingsJson);
        for (size_t i = 0; i < slides_.size(); ++i) {
            const SongSlide& slide = slides_[i];
            // A slide without content still gets a row, with an empty frame. Skipping it would
            // shift the later rows against the indices of `slides_`.
            const std::optional<ProjectedContent> content
                = songSlide(*s, number, openCode(), slides_, qsizetype(i), settings_.songLines);
            ScreenFrame frame;
            if (content)
                frame.contents.emplace(ProjectionLayer::cantiques, *content);
            slideRows_.append(QVariantMap{
                {QStringLiteral("index"), int(i)},
                {QStringLiteral("pos"), slide.pos},
                {QStringLiteral("start"), slide.start},
                {QStringLiteral("end"), slide.end},
                {QStringLiteral("key"), songSlideThumbnailKeyWith(openCode(), *s, number, slide, settingsText)},
                {QStringLiteral("inputs"), QVariantMap{{QStringLiteral("settings"), settingsView},
                                                       {QStringLiteral("frame"), viewValue(frame.toJson())}}},
            });
        }
    }
    slideModel_.update(slideRows_);
    // Another song starts at its first slide and forgets what was projected. After an edit the
    // current slide is kept within the new count: slide 6 becomes 3 when four slides are left. The
    // inner maximum keeps the upper bound at 0 or more for a song without slides, as `clamp`
    // requires.
    if (newSong) {
        current_ = 0;
        lastProjected_.reset();
    } else {
        current_ = std::clamp(current_, 0, std::max(0, int(slides_.size()) - 1));
    }
    emit slidesChanged();
    emit projectionChanged();
    // Opening a song prepares its first slide without showing it.
    if (newSong && s)
        project(0, false);
}

void SongbookPageModel::projectionMoved()
{
    const ProjectionSettings next = projection_->state().settings;
    // Compared before `settings_` is overwritten. Sentences and lines per slide decide where the
    // slides are cut; other settings, when they change, only need the rows built again.
    const bool resplitNeeded = next.songSentences != settings_.songSentences || next.songLines != settings_.songLines;
    const bool settingsMoved = !(next.toJson() == settings_.toJson());
    // Set before the calls below, which may project and so publish a projection state. When that
    // state comes back here the settings are equal, and the second pass goes no further than
    // `projectionChanged`.
    settings_ = next;
    if (settingsMoved) {
        // The slides are cut again for the same song.
        slidesFor_ = slidesFor_.section(u'#', 0, 0) + QStringLiteral("#settings");
        // The mark set above keeps the song's identity but matches no revision number, so the
        // rebuild runs without taking the song for a new one and losing the current slide.
        rebuildSlides();
        if (resplitNeeded)
            resplit();
    }
    emit projectionChanged();
}

void SongbookPageModel::resplit()
{
    const Song* s = song();
    if (!s)
        return;
    // Nothing of this song has been projected or staged yet, or it has no slides: there is no
    // place to find again, so the first slide is prepared without being shown.
    if (!lastProjected_ || slides_.empty()) {
        project(0, false);
        return;
    }
    int found = -1;
    // Looks for the slide that now holds the first character of the last one. If that was position
    // 2 from character 120, and position 2 is now cut into 0–90 and 90–200, the second is taken.
    // If no range holds it, the first slide at that position serves, and failing that the first of
    // the song.
    for (size_t i = 0; i < slides_.size() && found < 0; ++i)
        if (slides_[i].pos == lastProjected_->pos && slides_[i].start <= lastProjected_->start
            && lastProjected_->start < slides_[i].end)
            found = int(i);
    if (found < 0)
        found = slideAt(lastProjected_->pos, -1);
    // Shown at once only if the projection's song layer already carries this song; otherwise the
    // slide is just staged, so a change of settings never puts a song on screen in place of
    // something else.
    const std::optional<ProjectedContent> onLayer = projection_->state().contentOf(ProjectionLayer::cantiques);
    const QString prefix = openCode() + u':' + s->guid() + u':';
    project(std::max(found, 0), onLayer && onLayer->key.startsWith(prefix));
}

void SongbookPageModel::project(int index, bool display)
{
    const Song* s = song();
    if (!s || slides_.empty() || !projection_)
        return;
    // An index outside the song goes to the nearest end, so callers may pass one too many or too
    // few.
    current_ = std::clamp(index, 0, int(slides_.size()) - 1);
    const SongSlide& slide = slides_[size_t(current_)];
    // Records position and first character and not the slide's index, because indices change
    // meaning when the song is cut again; `resplit` finds the place from these two. Staged slides
    // are recorded as well.
    lastProjected_ = Projected{slide.pos, slide.start};
    const std::optional<ProjectedContent> content
        = songSlide(*s, numberOf(selectedSong()), openCode(), slides_, current_, settings_.songLines);
    emit projectionChanged();
    if (!content)
        return;
    if (display) {
        projection_->show(*content);
        emit slideShown(current_, slide.pos);
    } else {
        projection_->stage(*content);
    }
}

// At the last slide a step forward projects that slide again, since `project` limits the index;
// there is no wrap to the start.
void SongbookPageModel::step(int delta) { project(current_ + delta, true); }

bool SongbookPageModel::live() const { return projection_ && projection_->state().live; }
bool SongbookPageModel::frozen() const { return projection_ && projection_->state().frozen; }
bool SongbookPageModel::textHidden() const { return projection_ && projection_->state().textHidden; }

void SongbookPageModel::toggleProjection()
{
    if (projection_)
        projection_->toggle();
}

void SongbookPageModel::toggleFreeze()
{
    if (projection_)
        projection_->toggleFreeze();
}

void SongbookPageModel::toggleTextHidden()
{
    if (projection_)
        projection_->toggleTextHidden();
}

// Finds the slide at `pos` that holds the character `offset`. With slides 0–80 and 80–150, offset
// 80 gives the second, because an end is not part of its slide. A negative offset, or one beyond
// the last end, gives the first slide of that position; -1 means that the position has no slide.
int SongbookPageModel::slideAt(int pos, int offset) const
{
    int first = -1;
    for (size_t i = 0; i < slides_.size(); ++i) {
        if (slides_[i].pos != pos)
            continue;
        if (first < 0)
            first = int(i);
        if (offset >= 0 && slides_[i].end > offset)
            return int(i);
    }
    return first;
}

int SongbookPageModel::projectedSlide() const
{
    const Song* s = song();
    if (!s || !projection_)
        return -1;
    // Judged by the key of what the projection holds and not by `current_`, which also moves when
    // a slide is merely staged. Another song or a projected selection matches no slide and gives
    // -1.
    const std::optional<ProjectedContent> onLayer = projection_->state().contentOf(ProjectionLayer::cantiques);
    if (!onLayer)
        return -1;
    for (size_t i = 0; i < slides_.size(); ++i)
        if (songSlideKey(openCode(), *s, slides_[i]) == onLayer->key)
            return int(i);
    return -1;
}

QVariantList SongbookPageModel::previewBlocks() const
{
    QVariantList list;
    const Song* s = song();
    if (!s)
        return list;
    const int shown = projectedSlide();
    // Walks the playing order, so a repeated chorus appears as often as it is sung. The position,
    // not the block, decides which entry is marked: in the order 0, 1, 2, 1 a slide at position 3
    // marks the second chorus alone. Indices that lead to no block are passed over.
    const std::vector<int> order = s->slideOrder();
    for (size_t pos = 0; pos < order.size(); ++pos) {
        const int block = order[pos];
        if (block < 0 || block >= int(s->verses().size()))
            continue;
        const SongVerse& verse = s->verses()[size_t(block)];
        const bool holdsShown = shown >= 0 && slides_[size_t(shown)].pos == int(pos);
        QVariantMap entry{{QStringLiteral("pos"), int(pos)},
                          {QStringLiteral("text"), verse.text()},
                          {QStringLiteral("chorus"), verse.tag() == VerseTag::chorus},
                          {QStringLiteral("shown"), holdsShown}};
        // When slides are cut by sentences just a part of the block is on screen, so its range is
        // added; otherwise the whole block counts as shown.
        if (holdsShown && settings_.songSentences > 0)
            entry.insert(QStringLiteral("highlight"),
                         QVariantMap{{QStringLiteral("start"), slides_[size_t(shown)].start},
                                     {QStringLiteral("end"), slides_[size_t(shown)].end}});
        list.append(entry);
    }
    return list;
}

QStringList SongbookPageModel::playOrderMarkup() const
{
    QStringList blocks;
    const Song* s = song();
    if (!s)
        return blocks;
    // Repeats included and markup kept: `previewParagraphs`, `previewStyles` and
    // `projectSelection` all build on this list and must see the same order.
    for (const int block : s->slideOrder())
        if (block >= 0 && block < int(s->verses().size()))
            blocks << s->verses()[size_t(block)].text();
    return blocks;
}

QString SongbookPageModel::previewHead() const
{
    const QString number = songNumber();
    const QString title = songTitle().isEmpty() ? sorel::tr(kUntitledSong) : songTitle();
    // The number stands at the very start, where `previewStyles` colours it by its length, and two
    // spaces part it from the title. Without a number the title stands alone.
    return number.isEmpty() ? title : number + QStringLiteral("  ") + title;
}

QStringList SongbookPageModel::previewParagraphs() const
{
    if (!song())
        return {};
    // Paragraph 0 is the head and the block at place n is paragraph n + 1. The styles and the
    // selection use the same count, so a paragraph added here must be added there too.
    QStringList paragraphs{previewHead()};
    for (const QString& markup : playOrderMarkup())
        paragraphs << stripMarkup(markup);
    return paragraphs;
}

namespace {

QString argbName(std::uint32_t argb)
{
    // Eight hex digits with the alpha first: 0xFFCC0000 becomes "#ffcc0000".
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

QVariantMap styleRun(int paragraph, qsizetype start, qsizetype end)
{
    // The end is the first character no longer covered. `previewStyles` counts on exactly these
    // three members to recognise a run without style, so its check has to follow if one is added.
    return {{QStringLiteral("paragraph"), paragraph}, {QStringLiteral("start"), int(start)},
            {QStringLiteral("end"), int(end)}};
}

} // namespace

QVariantList SongbookPageModel::previewStyles(const QString& accent, const QString& tint, const QString& mark) const
{
    QVariantList styles;
    if (!song())
        return styles;
    if (const qsizetype number = songNumber().size(); number > 0) {
        QVariantMap head = styleRun(0, 0, number);
        head.insert(QStringLiteral("bold"), true);
        head.insert(QStringLiteral("color"), accent);
        styles << head;
    }
    const QStringList blocks = playOrderMarkup();
    for (qsizetype pos = 0; pos < blocks.size(); ++pos) {
        const int paragraph = int(pos) + 1;
        // Counts characters without markup, as the paragraph shows them. Plain runs move it on
        // too: after 7 plain characters, a bold run of 6 covers 7 to 13.
        qsizetype at = 0;
        for (const MarkupRun& run : parseMarkup(blocks[pos])) {
            QVariantMap styled = styleRun(paragraph, at, at + run.text.size());
            at += run.text.size();
            if (run.bold)
                styled.insert(QStringLiteral("bold"), true);
            if (run.italic)
                styled.insert(QStringLiteral("italic"), true);
            if (run.underline)
                styled.insert(QStringLiteral("underline"), true);
            if (run.color)
                styled.insert(QStringLiteral("color"), argbName(*run.color));
            // More than paragraph, start and end means that at least one style was set; plain runs
            // are left out.
            if (styled.size() > 3)
                styles << styled;
        }
    }
    const int shown = projectedSlide();
    if (shown >= 0) {
        const SongSlide& slide = slides_[size_t(shown)];
        const int paragraph = slide.pos + 1;
        // Cut by sentences, only the slide's own range is lit, in the `mark` colour; otherwise the
        // whole paragraph is lit in `tint`. It is added after the text styles and carries nothing
        // but a background.
        QVariantMap lit = settings_.songSentences > 0
            ? styleRun(paragraph, slide.start, slide.end)
            : styleRun(paragraph, 0, stripMarkup(blocks.value(slide.pos)).size());
        lit.insert(QStringLiteral("background"), settings_.songSentences > 0 ? mark : tint);
        styles << lit;
    }
    return styles;
}

void SongbookPageModel::projectSelection(const QVariantList& parts)
{
    const Song* s = song();
    if (!s || !projection_)
        return;
    const QString head = previewHead();
    QStringList blocks;
    for (const QString& markup : playOrderMarkup())
        blocks << stripMarkup(markup);
    // The selected characters of each paragraph, in order and without separators, as they stand in the head
    // followed by the blocks.
    QString selected;
    for (const QVariant& value : parts) {
        const QVariantMap part = value.toMap();
        const int paragraph = part.value(QStringLiteral("paragraph")).toInt();
        const QString& text = paragraph == 0 ? head : blocks.value(paragraph - 1);
        // Both ends are held within the paragraph, and the end cannot come before the start: a
        // part from 5 to 2 becomes 5 to 5 and adds nothing. A paragraph that does not exist has an
        // empty text and adds nothing either.
        const int start = std::clamp(part.value(QStringLiteral("start")).toInt(), 0, int(text.size()));
        const int end = std::clamp(part.value(QStringLiteral("end")).toInt(), start, int(text.size()));
        selected += text.mid(start, end - start);
    }
    const QString lyrics = songSelectionText(selected, head, blocks);
    if (!lyrics.isEmpty()) {
        projection_->show(songSelectionSlide(*s, numberOf(selectedSong()), openCode(), lyrics));
        return;
    }
    // No lyrics are left, for example because nothing is selected. If this song's selection is on
    // the layer the current slide takes its place; anything else there is left alone.
    const std::optional<ProjectedContent> onLayer = projection_->state().contentOf(ProjectionLayer::cantiques);
    if (onLayer && onLayer->key == songSelectionKey(openCode(), *s))
        project(current_, true);
}

std::optional<RemoteLibraryFile> SongbookPageModel::serverFile() const
{
    return serverFileOf(serverBooks_, songbook_->state().meta);
}

bool SongbookPageModel::projectionMode() const
{
    // Without a source for the mode it counts as off.
    return sources_.projectionMode && sources_.projectionMode->state();
}

QVariantMap SongbookPageModel::banner() const
{
    // An empty map means no banner. The two forms differ in their action: "update" when no edits
    // are at stake, "revert" when installing would replace them.
    const std::optional<SongbookUpdate> update = songbookUpdateOf(songbook_->state().meta, serverFile());
    if (!update)
        return {};
    const TrArgs version{{QStringLiteral("version"), update->version}};
    if (!update->replacesEdits)
        return {{QStringLiteral("text"),
                 sorel::tr(QStringLiteral("Version {version} du recueil commun disponible."), version)},
                {QStringLiteral("button"), sorel::tr(QStringLiteral("Mettre à jour"))},
                {QStringLiteral("action"), QStringLiteral("update")}};
    return {{QStringLiteral("text"),
             sorel::tr(QStringLiteral("Version {version} du recueil commun disponible. Vous avez modifié ce recueil : "
                                      "l'installer remplacerait vos modifications (enregistrez-les d'abord sur votre "
                                      "compte si besoin)."),
                       version)},
            {QStringLiteral("button"), sorel::tr(QStringLiteral("Remplacer mes modifications"))},
            {QStringLiteral("action"), QStringLiteral("revert")}};
}

QVariantList SongbookPageModel::songbookMenu() const
{
    const auto entry = [](const QString& label, const QString& action, const QString& icon, bool enabled = true) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("action"), action},
                           {QStringLiteral("icon"), icon}, {QStringLiteral("enabled"), enabled}};
    };
    QVariantList entries{
        entry(sorel::tr(QStringLiteral("Recueils du serveur…")), QStringLiteral("serverSongbooks"),
              QStringLiteral("server")),
        entry(sorel::tr(QStringLiteral("Nouveau recueil…")), QStringLiteral("newSongbook"), QStringLiteral("new")),
        entry(sorel::tr(QStringLiteral("Importer des chants ou un recueil…")), QStringLiteral("importSongs"),
              QStringLiteral("import")),
    };
    // The entries below act on the open book, so without one the menu ends here. Restoring is
    // enabled only if the server lists a copy on the account, and reverting only if it has the
    // book at all; both are therefore disabled until a list has come.
    if (!songbook_->state().meta)
        return entries;
    const std::optional<RemoteLibraryFile> file = serverFile();
    entries << entry(QString(), QStringLiteral("divider"), QString())
            << entry(sorel::tr(QStringLiteral("Enregistrer ma version sur mon compte")), QStringLiteral("upload"),
                     QStringLiteral("save"))
            << entry(sorel::tr(QStringLiteral("Récupérer ma version depuis mon compte")), QStringLiteral("restore"),
                     QStringLiteral("restore"), file && file->myCopy.has_value())
            << entry(sorel::tr(QStringLiteral("Revenir au recueil commun du serveur")), QStringLiteral("revert"),
                     QStringLiteral("revert"), file.has_value())
            << entry(QString(), QStringLiteral("divider"), QString())
            << entry(sorel::tr(QStringLiteral("Emplacement du fichier JSON")), QStringLiteral("location"),
                     QStringLiteral("open_folder"))
            << entry(sorel::tr(QStringLiteral("Supprimer de ce poste")), QStringLiteral("remove"),
                     QStringLiteral("delete"));
    return entries;
}

void SongbookPageModel::fetchServerSongbooks()
{
    if (!sources_.serverSongbooks)
        return;
    // Numbers the request, so that of several under way only the last may set the list.
    const int serial = ++serverFetches_;
    runDetached([](QPointer<SongbookPageModel> self, std::function<QCoro::Task<QList<RemoteLibraryFile>>()> source,
                   int asked) -> QCoro::Task<void> {
        std::optional<QList<RemoteLibraryFile>> books;
        QString failure;
        try {
            QCoro::Task<QList<RemoteLibraryFile>> fetching = source();
            books = co_await std::move(fetching);
        } catch (const SorelError& error) {
            // A failed list hides the banner and the entries that need the server's file.
            failure = error.message();
        }
        if (!self)
            co_return;
        // The journal hears of the server going away once, not at every visit while it stays away.
        if (books)
            self->serverAway_ = false;
        else if (!std::exchange(self->serverAway_, true))
            qInfo().noquote() << "Recueils du serveur indisponibles :" << failure;
        // An older answer stops here, after it has still told whether the server could be reached.
        // With requests 1 and 2 under way, answer 1 never replaces the list.
        if (self->serverFetches_ != asked)
            co_return;
        self->serverBooks_ = std::move(books);
        emit self->changed();
    }(this, sources_.serverSongbooks, serial));
}

void SongbookPageModel::runSongbookAction(const QString& action)
{
    // The file's place is answered here with a message; the other actions are handed on by signal,
    // as they are not carried out by this model.
    if (action == u"location") {
        if (sources_.bookPath && !openCode().isEmpty())
            emit message(sorel::tr(QStringLiteral("Fichier : {chemin}"),
                                   {{QStringLiteral("chemin"), sources_.bookPath(openCode())}}));
        return;
    }
    emit songbookAction(action);
}

const Song* SongbookPageModel::songAt(int index) const
{
    // A negative index means the selected song; one past the end gives null. Callers test the
    // result before using it.
    if (index < 0)
        return song();
    const auto& book = songbook_->state().songbook;
    return book && index < book->songCount() ? &book->song(index) : nullptr;
}

QString SongbookPageModel::labelOf(int index) const
{
    // Resolved before the number is looked up, because `numberOf` gives 0 for a negative index
    // instead of the selected song's number.
    const int at = index < 0 ? selectedSong() : index;
    const Song* s = songAt(at);
    return s ? sorel::songLabel(s->shownNumber(numberOf(at)), s->title().trimmed()) : QString();
}

QString SongbookPageModel::songPlainText(int index) const
{
    const int at = index < 0 ? selectedSong() : index;
    const Song* s = songAt(at);
    return s ? sorel::songPlainText(*s, numberOf(at)) : QString();
}

QString SongbookPageModel::songFileName(int index) const { return songTextFileName(labelOf(index)); }

QUrl SongbookPageModel::songFileSuggestion(int index) const
{
    return QUrl::fromLocalFile(QDir(userExportsFolder()).filePath(songFileName(index)));
}

void SongbookPageModel::saveSongText(const QString& chosen, int index)
{
    // The save dialog gives a file URL.
    const QString path = chosen.startsWith(u"file:") ? QUrl(chosen).toLocalFile() : chosen;
    const QString text = songPlainText(index);
    // A missing song has an empty plain text, so without this check an empty file would be written
    // in its name.
    if (path.isEmpty() || !songAt(index))
        return;
    // Success and a `SorelError` from the writing both end as a message on the page.
    try {
        writeFileAtomically(path, text.toUtf8());
        emit message(sorel::tr(QStringLiteral("Enregistré : {chemin}"), {{QStringLiteral("chemin"), path}}));
    } catch (const SorelError& error) {
        emit message(error.message());
    }
}

void SongbookPageModel::reportCopied(int index)
{
    // Only reports: the text has been put on the clipboard by the caller before.
    if (songAt(index))
        emit message(sorel::tr(QStringLiteral("« {titre} » copié."), {{QStringLiteral("titre"), labelOf(index)}}));
}

namespace {

QVariantMap menuEntry(const QString& label, const QString& action, const QString& icon)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("action"), action}, {QStringLiteral("icon"), icon}};
}

QString rawText(const Song& song, const char* key)
{
    const Json& raw = song.raw();
    const auto found = raw.find(key);
    // A missing key and a value that is not a string both give an empty text, which callers treat
    // as not given.
    return found != raw.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()).trimmed()
                                                    : QString();
}

} // namespace

QVariantList SongbookPageModel::songMenu(int index) const
{
    QVariantList entries;
    // Here a negative index is refused, although `songAt` would take it for the selected song: the
    // menu belongs to one given row.
    if (!songbook_->state().meta || index < 0 || !songAt(index))
        return entries;
    if (sources_.projectionMode && sources_.projectionMode->state() && projection_)
        entries << menuEntry(sorel::tr(QStringLiteral("Projeter")), QStringLiteral("project"),
                             QStringLiteral("monitor"));
    entries << menuEntry(sorel::tr(QStringLiteral("Copier les paroles")), QStringLiteral("copy"),
                         QStringLiteral("copy"));
    entries << menuEntry(sorel::tr(QStringLiteral("Partager (enregistrer en texte)…")), QStringLiteral("share"),
                         QStringLiteral("share"));
    if (sources_.agendaShown && sources_.agendaShown->state() && sources_.agenda) {
        // Each agenda's id travels inside its action after "agenda:", and `runSongMenu` cuts off
        // those 7 characters to get it back; the two must change together.
        entries << menuEntry(QString(), QStringLiteral("divider"), QString());
        // Songs go to the agendas of singers and of the other kinds, never to those of passages or quotations.
        for (const AgendaMenuTarget& target : addToAgendaTargets(sources_.agenda->state(), offeredForSongs))
            entries << menuEntry(addToAgendaLabel(target), QStringLiteral("agenda:") + target.id,
                                 QStringLiteral("calendar"));
        entries << menuEntry(sorel::tr(QStringLiteral("Ajouter à un nouvel agenda…")), QStringLiteral("newAgenda"),
                             QStringLiteral("calendar_tick"));
    }
    return entries;
}

// Carries out "project", "copy" and the agenda entries. Other actions, "share" and "newAgenda"
// among them, do nothing here.
void SongbookPageModel::runSongMenu(int index, const QString& action)
{
    const Song* s = songAt(index);
    if (!s)
        return;
    if (action == u"project") {
        if (!projection_)
            return;
        // The first slide is made before the selection changes, because `select` can publish a new
        // state and `s` is not to be used after that. Presenting comes last, since selecting
        // another song stages its first slide on the way.
        const std::vector<SongSlide> slides = songSlidesOf(*s, settings_);
        const std::optional<ProjectedContent> first
            = slides.empty() ? std::nullopt
                             : songSlide(*s, numberOf(index), openCode(), slides, 0, settings_.songLines);
        select(index);
        if (first)
            projection_->present(*first);
    } else if (action == u"copy") {
        if (!sources_.copyText)
            return;
        sources_.copyText(songPlainText(index));
        reportCopied(index);
    } else if (action.startsWith(u"agenda:")) {
        addToAgenda(index, action.mid(7));
    }
}

void SongbookPageModel::presentCurrent()
{
    // The slide is put in place before the projection goes live, so the screen does not come up
    // with what was there before.
    project(current_, true);
    if (projection_)
        projection_->ensureLive();
}

void SongbookPageModel::pressSlide(int index)
{
    project(index, true);
    // Goes live only when there is a slide to show, whereas `presentCurrent` does so in any case.
    if (projection_ && song() && !slides_.empty())
        projection_->ensureLive();
}

void SongbookPageModel::pressSong(int index)
{
    // The desktop's double-click time; Qt's usual one without a graphical application.
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const int interval = gui ? gui->styleHints()->mouseDoubleClickInterval() : 400;
    // A second press counts when it hits the same song within the interval. The timer is tested
    // first, as the elapsed time of one never started has no meaning.
    const bool again = lastSongPress_.index == index && lastSongPress_.timer.isValid()
                       && lastSongPress_.timer.elapsed() <= interval;
    if (again && projectionMode()) {
        // Forgets the press, so a third quick one starts afresh: with an interval of 400 ms and
        // presses at 0, 250 and 400 ms, the second projects and the third only selects. Outside
        // projection mode a second press is an ordinary selection.
        lastSongPress_.index = -1;
        runSongMenu(index, QStringLiteral("project"));
        return;
    }
    lastSongPress_.index = index;
    lastSongPress_.timer.start();
    select(index);
}

void SongbookPageModel::addToAgenda(int index, const QString& agendaId)
{
    const Song* s = songAt(index);
    if (!s || !sources_.agenda)
        return;
    // A copy of the list, so the iterator found in it does not depend on the agenda controller's
    // state. An agenda that has gone since the menu opened is not found, and nothing is added or
    // reported.
    const QList<Agenda> agendas = sources_.agenda->state().agendas;
    const auto target = std::find_if(agendas.begin(), agendas.end(), [&](const Agenda& a) { return a.id == agendaId; });
    if (target == agendas.end())
        return;
    const QString agendaTitle = target->title;
    SongOrigin origin;
    origin.songbook = openCode();
    origin.songbookName = openName();
    origin.number = int(numberOf(index));
    origin.title = s->title().trimmed();
    if (const QString author = rawText(*s, "Author"); !author.isEmpty())
        origin.details.append({QStringLiteral("auteur"), author});
    if (const QString copyright = s->copyright().trimmed(); !copyright.isEmpty())
        origin.details.append({QStringLiteral("copyright"), copyright});
    sources_.agenda->add(agendaId, origin);
    emit message(sorel::tr(QStringLiteral("« {titre} » ajouté à « {agenda} »."),
                           {{QStringLiteral("titre"), labelOf(index)}, {QStringLiteral("agenda"), agendaTitle}}));
}

QString SongbookPageModel::addToNewAgenda(int index, const QString& title, const QString& kind)
{
    // Tested before the agenda is made, so a missing song leaves no empty agenda behind.
    if (!songAt(index) || !sources_.agenda)
        return {};
    const QString created = createAgendaForSong(*sources_.agenda, title, kind);
    // Looks the new agenda up again by its id, which requires it to be in the agenda controller's
    // state by now.
    addToAgenda(index, created);
    return created;
}

QStringList SongbookPageModel::songAgendaKinds() const
{
    return sorel::songAgendaKinds();
}

} // namespace sorel
