/*
 * Backs a file dialog with a list model of one folder, the set of chosen file names and a current
 * row. Opening a folder, going up or changing the filter calls list, which reads the folder on
 * another thread; take then swaps the result in on this object's thread. A generation counter ties
 * each result to its request. Files are chosen by name and so can outlast a new listing, whereas
 * the current row is an index into the entries and is reset with them.
 */
#include "ui/file_dialog_state.h"

#include "core/app/off_main_thread.h"
#include "core/app/translations.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace sorel::ui {

FileDialogState::FileDialogState(QObject* parent)
    : QAbstractListModel(parent)
{
}

int FileDialogState::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant FileDialogState::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(entries_.size()))
        return {};
    const FolderEntry& entry = entries_[size_t(index.row())];
    switch (role) {
    case NameRole:
        return entry.name;
    case IsFolderRole:
        return entry.folder;
    case SizeTextRole:
        return entry.folder ? QString() : readableSize(entry.size);
    case DateTextRole:
        return QLocale().toString(entry.modified, QStringLiteral("dd/MM/yyyy HH:mm"));
    case SelectedRole:
        // A folder is shown as selected only while it is the current row and no file is chosen;
        // files go by the set of names.
        return entry.folder ? index.row() == current_ && selected_.isEmpty() : selected_.contains(entry.name);
    default:
        return {};
    }
}

QHash<int, QByteArray> FileDialogState::roleNames() const
{
    return {{NameRole, "name"}, {IsFolderRole, "isFolder"}, {SizeTextRole, "sizeText"}, {DateTextRole, "dateText"},
            {SelectedRole, "selected"}};
}

bool FileDialogState::canGoUp() const
{
    return !folder_.isEmpty() && !QDir(folder_).isRoot();
}

void FileDialogState::setNameFilters(const QStringList& filters)
{
    if (filters == nameFilters_)
        return;
    nameFilters_ = filters;
    // The old index may not exist in the new list of filters, so the first one applies.
    filterIndex_ = 0;
    emit nameFiltersChanged();
    // Before the first listing there is nothing to refresh; the next openFolder picks up the new
    // patterns.
    if (!folder_.isEmpty())
        list(folder_);
}

QStringList FileDialogState::filterLabels() const
{
    QStringList labels;
    for (const QString& filter : nameFilters_) {
        // "Images (*.png *.jpg)" becomes "Images"; a filter without a closing parenthesis at its
        // end, or with nothing before the opening one, is shown whole.
        const qsizetype open = filter.lastIndexOf(QStringLiteral(" ("));
        labels << (open > 0 && filter.endsWith(u')') ? filter.left(open) : filter);
    }
    return labels;
}

void FileDialogState::setFilterIndex(int index)
{
    if (index == filterIndex_ || index < 0 || index >= nameFilters_.size())
        return;
    filterIndex_ = index;
    emit nameFiltersChanged();
    if (!folder_.isEmpty())
        list(folder_);
}

void FileDialogState::setMultiple(bool multiple)
{
    if (multiple == multiple_)
        return;
    multiple_ = multiple;
    emit multipleChanged();
    // A single choice stays valid in single mode; of several none is preferred, so all are
    // dropped.
    if (!multiple_ && selected_.size() > 1) {
        selected_.clear();
        announceSelection();
    }
}

QString FileDialogState::selectionText() const
{
    QStringList names;
    // Walking the entries gives the names in list order, which the set does not keep.
    for (const FolderEntry& entry : entries_)
        if (!entry.folder && selected_.contains(entry.name))
            names << entry.name;
    if (names.isEmpty() && current_ >= 0 && entries_[size_t(current_)].folder)
        return entries_[size_t(current_)].name;
    return names.join(QStringLiteral(", "));
}

QVariantList FileDialogState::places() const
{
    struct Place {
        const char* label;
        QString path;
    };
    const auto at = [](QStandardPaths::StandardLocation location) { return QStandardPaths::writableLocation(location); };
    // The home folder comes first, so when another place resolves to the same path it is the home
    // entry that stays.
    const Place all[] = {{"Dossier personnel", QDir::homePath()},
                         {"Documents", at(QStandardPaths::DocumentsLocation)},
                         {"Téléchargements", at(QStandardPaths::DownloadLocation)},
                         {"Images", at(QStandardPaths::PicturesLocation)},
                         {"Vidéos", at(QStandardPaths::MoviesLocation)},
                         {"Musique", at(QStandardPaths::MusicLocation)},
                         {"Bureau", at(QStandardPaths::DesktopLocation)}};
    QVariantList places;
    QSet<QString> seen;
    for (const Place& place : all) {
        const QString path = QDir::cleanPath(place.path);
        // Where the user's folders are not set up they all name the home folder: it is listed once.
        if (path.isEmpty() || seen.contains(path) || !QFileInfo(path).isDir())
            continue;
        seen.insert(path);
        places << QVariantMap{{QStringLiteral("label"), sorel::tr(QString::fromUtf8(place.label))},
                              {QStringLiteral("path"), path}};
    }
    return places;
}

QStringList FileDialogState::patterns() const
{
    return filterIndex_ < nameFilters_.size() ? filterPatterns(nameFilters_[filterIndex_]) : QStringList();
}

void FileDialogState::openFolder(const QString& folder)
{
    list(folder.isEmpty() ? QDir::homePath() : folder);
}

void FileDialogState::up()
{
    if (!canGoUp())
        return;
    QDir parent(folder_);
    parent.cdUp();
    list(parent.absolutePath());
}

void FileDialogState::list(const QString& folder)
{
    // Each request outdates the ones before it. Open A (1), then B (2) before A has answered: A's
    // result carries 1 and is ignored, whichever arrives first.
    const quint64 generation = ++generation_;
    setLoading(true);
    // The patterns are computed here and copied into the closure, so the worker thread does not
    // touch this object.
    QFuture<FolderListing> listing =
        onOneShotThread([folder, patterns = patterns()] { return listFolder(folder, patterns); });
    // With `this` as context the continuation runs on this object's thread, and not at all once
    // the object is destroyed.
    listing.then(this, [this, generation](FolderListing result) { take(std::move(result), generation); });
}

void FileDialogState::take(FolderListing listing, quint64 generation)
{
    // The loading flag is left alone too, as it now belongs to the newer request.
    if (generation != generation_)
        return;
    setLoading(false);
    // A failed listing leaves the folder, its rows and the selection as they were, yet `listed` is
    // still emitted so that a listener learns the request has ended.
    if (!listing.error.isEmpty()) {
        setError(listing.error);
        emit listed();
        return;
    }
    setError({});
    // Must be compared before `folder_` takes the new path further down.
    const bool sameFolder = listing.folder == folder_;
    beginResetModel();
    entries_ = std::move(listing.entries);
    // A new filter in the same folder keeps the chosen files it still shows.
    QSet<QString> kept;
    if (sameFolder)
        for (const FolderEntry& entry : entries_)
            if (!entry.folder && selected_.contains(entry.name))
                kept.insert(entry.name);
    selected_ = kept;
    current_ = -1;
    endResetModel();
    if (!sameFolder) {
        folder_ = listing.folder;
        emit folderChanged();
    }
    announceSelection();
    emit listed();
}

void FileDialogState::setError(const QString& error)
{
    if (error == error_)
        return;
    error_ = error;
    emit errorChanged();
}

void FileDialogState::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    emit loadingChanged();
}

void FileDialogState::announceSelection()
{
    // One press can change the state of many rows, so the whole range is announced; an empty list
    // has no valid index to give.
    if (!entries_.empty())
        emit dataChanged(index(0), index(int(entries_.size()) - 1), {SelectedRole});
    emit selectionChanged();
}

void FileDialogState::chooseOnly(const QString& name)
{
    selected_.clear();
    selected_.insert(name);
}

void FileDialogState::press(int row, int modifiers)
{
    if (row < 0 || row >= int(entries_.size()))
        return;
    const FolderEntry& entry = entries_[size_t(row)];
    const bool adding = multiple_ && (modifiers & Qt::ControlModifier);
    // Shift needs a current row to extend from; without one the press counts as a plain or Ctrl
    // press.
    const bool extending = multiple_ && (modifiers & Qt::ShiftModifier) && current_ >= 0;
    if (extending) {
        if (!(modifiers & Qt::ControlModifier))
            selected_.clear();
        // With the anchor at row 2, Shift on 5 chooses the files of rows 2 to 5, and Shift on 3
        // then leaves those of 2 and 3. Ctrl with Shift adds the range to what was chosen. Folders
        // inside it are skipped.
        for (int k = std::min(current_, row); k <= std::max(current_, row); ++k)
            if (!entries_[size_t(k)].folder)
                selected_.insert(entries_[size_t(k)].name);
        // The anchor stays where the range started, so a second Shift press reshapes the same range.
        announceSelection();
        return;
    }
    if (entry.folder) {
        // Ctrl on a folder keeps the chosen files and only moves the current row.
        if (!adding)
            selected_.clear();
    } else if (adding) {
        // remove tells whether the name was there, so a Ctrl press toggles the file.
        if (!selected_.remove(entry.name))
            selected_.insert(entry.name);
    } else {
        chooseOnly(entry.name);
    }
    current_ = row;
    announceSelection();
}

// Returns true when a file was chosen and the dialog can close; a folder is opened instead and
// gives false.
bool FileDialogState::activate(int row)
{
    if (row < 0 || row >= int(entries_.size()))
        return false;
    const FolderEntry& entry = entries_[size_t(row)];
    if (entry.folder) {
        list(QDir(folder_).filePath(entry.name));
        return false;
    }
    chooseOnly(entry.name);
    current_ = row;
    announceSelection();
    return true;
}

bool FileDialogState::goTo(const QString& typed)
{
    QString path = typed.trimmed();
    if (path.startsWith(u'~'))
        path = QDir::homePath() + path.mid(1);
    if (path.isEmpty())
        return false;
    // A relative path is taken from the folder shown, an absolute one stays as typed.
    const QFileInfo info(QDir(folder_).absoluteFilePath(path));
    if (info.isDir()) {
        list(info.absoluteFilePath());
        return false;
    }
    if (info.isFile()) {
        // A file elsewhere: its folder is shown with it chosen, and the dialog closes with it.
        const QString folder = QDir::cleanPath(info.absolutePath());
        if (folder != folder_) {
            beginResetModel();
            // The selection text and the chosen files are read from the entries, so a file from
            // elsewhere needs a row here without waiting for a listing.
            entries_ = {{info.fileName(), false, info.size(), info.lastModified()}};
            endResetModel();
            folder_ = folder;
            emit folderChanged();
            // A listing still under way would replace this row, so it is outdated; take then
            // ignores it, which is why loading has to be ended here.
            ++generation_;
            setLoading(false);
        }
        setError({});
        chooseOnly(info.fileName());
        announceSelection();
        return true;
    }
    setError(sorel::tr(QStringLiteral("Introuvable : {chemin}"), {{QStringLiteral("chemin"), path}}));
    return false;
}

void FileDialogState::selectAll()
{
    if (!multiple_)
        return;
    for (const FolderEntry& entry : entries_)
        if (!entry.folder)
            selected_.insert(entry.name);
    announceSelection();
}

bool FileDialogState::confirm()
{
    if (!selected_.isEmpty())
        return true;
    // Chosen files win over a current folder. With none chosen, confirming enters the folder and
    // the dialog stays open.
    if (current_ >= 0 && entries_[size_t(current_)].folder)
        activate(current_);
    return false;
}

QStringList FileDialogState::chosenFiles() const
{
    QStringList files;
    const QDir dir(folder_);
    for (const FolderEntry& entry : entries_)
        if (!entry.folder && selected_.contains(entry.name))
            files << dir.filePath(entry.name);
    return files;
}

} // namespace sorel::ui
