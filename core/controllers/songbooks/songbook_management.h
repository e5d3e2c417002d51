// What the songbook page's management dialogs bind to: the server's songbooks (listed for the page's category)
// and the whole-book actions the page's menu, banner and dialogs ask for, with the file import. (Which entries the
// menu and banner show is the page model's.) Every action ends in a book operation of the category's `SongbookController`,
// which reports its outcome as the page's message.
//
// Replacing or deleting a book that holds the operator's own work (modified on this machine, or never from the
// server) is confirmed first: the `…Confirmation` methods give the dialog's texts, or an empty map when the action
// may run at once.
//
// Everything runs on the interface thread.
#pragma once

#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/api/api_records.h"
#include "core/models/library/category_tree.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class SongbookStore;

class SongbookManagement : public QObject {
    Q_OBJECT
    // "idle" (never asked), "loading", "failed" or "loaded".
    Q_PROPERTY(QString serverStatus READ serverStatus NOTIFY changed)
    Q_PROPERTY(QString serverError READ serverError NOTIFY changed)
    // The dialog's rows, one per server book of the category or of one below it: "title", "subtitle", "hasCopy",
    // "installLabel" ("Installer" or "Réinstaller").
    Q_PROPERTY(QVariantList serverRows READ serverRows NOTIFY changed)
    Q_PROPERTY(QString openName READ openName NOTIFY changed)
public:
    using ServerList = std::function<QCoro::Task<QList<RemoteLibraryFile>>()>;

    SongbookManagement(std::shared_ptr<SongbookController> songbook, std::shared_ptr<SongbookStore> store,
                       ServerList serverList, SongbookController::CategorySource categories = {},
                       QObject* parent = nullptr);

    QString serverStatus() const { return serverStatus_; }
    QString serverError() const { return serverError_; }
    QVariantList serverRows() const;
    bool hasOpenBook() const;
    QString openName() const;

    // Asks the server for its list again; the previous list stays until the answer.
    Q_INVOKABLE void fetch();
    // Ends when the list asked for last has come or failed.
    QCoro::Task<void> fetched();

    // Rows of `serverRows`.
    Q_INVOKABLE QVariantMap installConfirmation(int row) const;
    Q_INVOKABLE void install(int row);
    Q_INVOKABLE QVariantMap restoreConfirmation(int row) const;
    Q_INVOKABLE void restore(int row);

    // The open book.
    Q_INVOKABLE void uploadMine();
    Q_INVOKABLE void restoreMine();
    Q_INVOKABLE void update();
    Q_INVOKABLE QVariantMap revertConfirmation() const;
    Q_INVOKABLE void revert();
    Q_INVOKABLE QVariantMap removeConfirmation() const;
    Q_INVOKABLE void removeOpen();

    // Why `name` cannot name a new songbook of the category, for the dialog to show under its field: blank, or the
    // name (trimmed, letter case ignored) of an installed book of the category; empty when it can.
    Q_INVOKABLE QString newSongbookNameProblem(const QString& name) const;
    // A name with a problem creates nothing.
    Q_INVOKABLE void createSongbook(const QString& name, const QString& abbreviation);
    // Files chosen in the open dialog (local file addresses or paths). Whether the import must ask where the songs
    // go: a book is open and not every file is a whole book.
    Q_INVOKABLE bool importAsksTarget(const QVariantList& files) const;
    // The first file's name without folder and extension.
    Q_INVOKABLE QString importName(const QVariantList& files) const;
    // A blank name gives "Recueil importé".
    Q_INVOKABLE void importIntoNew(const QVariantList& files, const QString& name);
    // Into the open book, or into a new one named after the first file when none is open.
    Q_INVOKABLE void importNow(const QVariantList& files);

signals:
    void changed();
    void fetchEnded();
    // The account's copy of the open book was written: other lists of the server's books are stale.
    void uploaded();

private:
    QCoro::Task<void> load(int ask);
    std::vector<const RemoteLibraryFile*> listedFiles() const;
    std::optional<RemoteLibraryFile> openServerFile() const;
    std::optional<SongbookMeta> installedMeta(const QString& code) const;
    // The book of `code` installed here holds the operator's own work.
    bool holdsOwnWork(const QString& code) const;
    static QStringList pathsOf(const QVariantList& files);

    std::shared_ptr<SongbookController> songbook_;
    std::shared_ptr<SongbookStore> store_;
    ServerList serverList_;
    SongbookController::CategorySource categories_;
    std::optional<CategoryTree> tree_;
    QList<RemoteLibraryFile> files_;
    // Every installed book of any category as last listed, for codes installed beside this category.
    std::vector<SongbookMeta> everywhere_;
    QString serverStatus_ = QStringLiteral("idle");
    QString serverError_;
    int asks_ = 0;
};

} // namespace sorel
