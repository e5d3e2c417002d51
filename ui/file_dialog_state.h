// The state of one opened file dialog of ours: the folder shown and its entries (listed on a one-shot worker,
// core/io/folder_listing.h), the name filter, the path field's answers and the selection (one file, or several
// with Ctrl and Shift when `multiple`). The dialog's view only draws this and forwards the gestures.
#pragma once

#include "core/io/folder_listing.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

class FileDialogState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    // Filters written "Label (*.a *.b)"; the chosen one keeps the files shown.
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY nameFiltersChanged)
    // The filters' labels alone, as the filter menu shows them.
    Q_PROPERTY(QStringList filterLabels READ filterLabels NOTIFY nameFiltersChanged)
    Q_PROPERTY(bool multiple READ multiple WRITE setMultiple NOTIFY multipleChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Why the folder or the typed path could not be shown, in French; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    // "« a.cho » et « b.cho »"-like line of the chosen names, or the folder to open.
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    // The row the keyboard and Shift start from; -1 when none.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY selectionChanged)
    // The user's usual folders that exist here, as {label, path}.
    Q_PROPERTY(QVariantList places READ places CONSTANT)
public:
    enum Role { NameRole = Qt::UserRole + 1, IsFolderRole, SizeTextRole, DateTextRole, SelectedRole };

    explicit FileDialogState(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return folder_; }
    bool canGoUp() const;
    QStringList nameFilters() const { return nameFilters_; }
    void setNameFilters(const QStringList& filters);
    int filterIndex() const { return filterIndex_; }
    QStringList filterLabels() const;
    void setFilterIndex(int index);
    bool multiple() const { return multiple_; }
    void setMultiple(bool multiple);
    bool loading() const { return loading_; }
    QString error() const { return error_; }
    int selectionCount() const { return int(selected_.size()); }
    QString selectionText() const;
    int currentRow() const { return current_; }
    QVariantList places() const;

    // Shows `folder` (the selection starts empty); a folder that cannot be listed keeps the one shown.
    Q_INVOKABLE void openFolder(const QString& folder);
    Q_INVOKABLE void up();
    // A press on a row: alone it chooses that file (or only points at a folder); Ctrl adds or removes a file,
    // Shift chooses the files from the current row to this one, both only when `multiple`.
    Q_INVOKABLE void press(int row, int modifiers);
    // A double click or Enter on a row: a folder opens; a file is chosen alone and true is returned (the dialog
    // then closes with it).
    Q_INVOKABLE bool activate(int row);
    // What the path field was given: a folder opens; an existing file is chosen (true: the dialog closes with it);
    // anything else sets `error` and keeps the folder.
    Q_INVOKABLE bool goTo(const QString& typed);
    // Every file shown, when `multiple`.
    Q_INVOKABLE void selectAll();
    // "Ouvrir": true when files are chosen; with none, a folder pointed at opens and false is returned.
    Q_INVOKABLE bool confirm();
    // The chosen files' absolute paths, in the listing's order.
    Q_INVOKABLE QStringList chosenFiles() const;

signals:
    void folderChanged();
    void nameFiltersChanged();
    void multipleChanged();
    void loadingChanged();
    void errorChanged();
    void selectionChanged();
    // A listing asked for has arrived (or failed).
    void listed();

private:
    void list(const QString& folder);
    void take(FolderListing listing, quint64 generation);
    void setError(const QString& error);
    void setLoading(bool loading);
    void chooseOnly(const QString& name);
    void announceSelection();
    QStringList patterns() const;

    QString folder_;
    std::vector<FolderEntry> entries_;
    QStringList nameFilters_;
    int filterIndex_ = 0;
    bool multiple_ = false;
    bool loading_ = false;
    QString error_;
    QSet<QString> selected_;
    int current_ = -1;
    // Only the latest listing asked for is taken; earlier ones arriving late are dropped.
    quint64 generation_ = 0;
};

} // namespace sorel::ui
