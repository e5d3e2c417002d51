/*
 * Joins the server's list of songbooks with the books installed here and turns dialog and menu
 * choices into operations of the `SongbookController`. A fetch collects the server list, the
 * category tree and the stored books, writes them to the members in one go and signals `changed`;
 * rows and confirmations are answered from those members and the controller's state. The actions
 * do not look for own work themselves, so a caller shows a confirmation that is not empty before
 * running the matching action. Row numbers refer to the list as it stands at the call, so a new
 * answer can shift them.
 */
#include "core/controllers/songbooks/songbook_management.h"

#include "core/models/songbooks/songbook_page.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/services/songbooks/songbook_store.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace sorel {

namespace {

QVariantMap managementConfirmation(const QString& title, const QString& text, const QString& confirm)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}, {QStringLiteral("confirm"), confirm}};
}

// Judges by the part after the last dot, in lower case: "Chants.JSON" counts as a whole book,
// "chants.json.txt" does not.
bool managementWholeBook(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"json" || suffix == u"vpc";
}

} // namespace

SongbookManagement::SongbookManagement(std::shared_ptr<SongbookController> songbook,
                                       std::shared_ptr<SongbookStore> store, ServerList serverList,
                                       SongbookController::CategorySource categories, QObject* parent)
    : QObject(parent)
    , songbook_(std::move(songbook))
    , store_(std::move(store))
    , serverList_(std::move(serverList))
    , categories_(std::move(categories))
{
    // The open name and the install labels are read from the controller's state, so its changes
    // are passed on as `changed`; otherwise a book installed from the dialog would keep the label
    // "Installer" until the next fetch.
    connect(songbook_.get(), &StateNotifierBase::stateChanged, this, &SongbookManagement::changed);
}

// ---- The server list

void SongbookManagement::fetch()
{
    // Numbers the request so that `load` can tell whether it is still the newest. With five files
    // already loaded the status stays "loaded" and the rows remain in view; after a failure or an
    // empty list it goes back to "loading".
    const int ask = ++asks_;
    serverStatus_ = files_.isEmpty() || serverStatus_ != u"loaded" ? QStringLiteral("loading") : serverStatus_;
    emit changed();
    runDetached(load(ask));
}

QCoro::Task<void> SongbookManagement::fetched()
{
    // Waits only while the status says that an answer is due; a call made after the answer would
    // otherwise wait for a `fetchEnded` that no request is going to send.
    if (serverStatus_ == u"loading")
        co_await qCoro(this, &SongbookManagement::fetchEnded);
}

QCoro::Task<void> SongbookManagement::load(int ask)
{
    QPointer<SongbookManagement> alive(this);
    // The page may go while the server answers: from here on only copies are used until the end.
    const ServerList serverList = serverList_;
    const SongbookController::CategorySource categories = categories_;
    const std::shared_ptr<SongbookStore> store = store_;
    std::optional<QList<RemoteLibraryFile>> files;
    QString error;
    try {
        // A missing source is thrown into the same catch as a server error, so both end as
        // "failed" with a text in `serverError_`.
        if (!serverList)
            throw SorelError(sorel::tr(QStringLiteral("Serveur indisponible.")));
        auto listing = serverList();
        files = co_await listing;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    std::optional<CategoryTree> tree;
    std::vector<SongbookMeta> everywhere;
    // These two reads only refine the list, so their failure does not spoil the server's answer.
    // They share one try and the tree comes first: when the tree fails, the stored books are not
    // read either.
    try {
        if (categories) {
            auto reading = categories();
            tree = co_await reading;
        }
        auto stored = store->list();
        everywhere = co_await stored;
    } catch (...) {
        // Without the tree only the category itself matches; without the list only this category's books count.
    }
    // Only the newest request may write the members. With requests 1 and 2 under way `asks_` is 2,
    // so answer 1 is dropped even if it arrives last, and the waiters are released by answer 2.
    // There is no suspension after this point, so readers never see new files beside an old tree.
    if (!alive || ask != asks_)
        co_return;
    tree_ = std::move(tree);
    everywhere_ = std::move(everywhere);
    if (files) {
        files_ = std::move(*files);
        serverStatus_ = QStringLiteral("loaded");
        serverError_.clear();
    } else {
        files_.clear();
        serverStatus_ = QStringLiteral("failed");
        serverError_ = error;
    }
    emit changed();
    emit fetchEnded();
}

// Keeps the order of `files_`, which ties the row numbers of `serverRows` to those given to
// `install` and `restore`. The pointers lead into `files_` and die when the next answer replaces
// it, so they must not be kept across a wait.
std::vector<const RemoteLibraryFile*> SongbookManagement::listedFiles() const
{
    const QString category = songbook_->category();
    const QStringList subtree = tree_ ? tree_->subtree(category) : QStringList{category};
    std::vector<const RemoteLibraryFile*> listed;
    for (const RemoteLibraryFile& file : files_)
        if (subtree.contains(file.category))
            listed.push_back(&file);
    return listed;
}

QVariantList SongbookManagement::serverRows() const
{
    QVariantList rows;
    const SongbookState& state = songbook_->state();
    for (const RemoteLibraryFile* file : listedFiles()) {
        QString subtitle = songCountText(file->count) + QStringLiteral(" · v") + QString::number(file->version);
        if (file->myCopy)
            subtitle += QStringLiteral(" · ")
                + sorel::tr(QStringLiteral("votre copie : {date}"),
                            {{QStringLiteral("date"),
                              file->myCopy->updatedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
        // Looks at the installed books of the page's category; a code installed under another
        // category still reads "Installer", although `holdsOwnWork` may find it through
        // `everywhere_`.
        const bool here = std::any_of(state.installed.begin(), state.installed.end(),
                                      [&](const SongbookMeta& meta) { return meta.code == file->code; });
        rows.append(QVariantMap{{QStringLiteral("code"), file->code},
                                {QStringLiteral("title"), file->name},
                                {QStringLiteral("subtitle"), subtitle},
                                {QStringLiteral("hasCopy"), file->myCopy.has_value()},
                                {QStringLiteral("installLabel"),
                                 here ? QStringLiteral("Réinstaller") : QStringLiteral("Installer")}});
    }
    return rows;
}

// ---- The open book

bool SongbookManagement::hasOpenBook() const { return songbook_->state().meta.has_value(); }

QString SongbookManagement::openName() const
{
    const auto& meta = songbook_->state().meta;
    return meta ? meta->name : QString();
}

// Searches the whole server list, not just the listed categories, and gives a copy, so the result
// outlives a later change of `files_`. Before a list has loaded there is no server file and the
// actions built on it do nothing.
std::optional<RemoteLibraryFile> SongbookManagement::openServerFile() const
{
    const auto& meta = songbook_->state().meta;
    if (!meta || serverStatus_ != u"loaded")
        return std::nullopt;
    for (const RemoteLibraryFile& file : files_)
        if (file.code == meta->code)
            return file;
    return std::nullopt;
}

void SongbookManagement::uploadMine()
{
    QPointer<SongbookManagement> alive(this);
    // The pointers are parameters and not captures, because a coroutine copies its parameters into
    // its own frame while captures would vanish with this temporary lambda. The controller is held
    // until the upload ends; the dialog object may go meanwhile and is checked after the wait. The
    // new fetch brings in the state of the account's copy.
    runDetached([](QPointer<SongbookManagement> self, std::shared_ptr<SongbookController> songbook) -> QCoro::Task<> {
        co_await songbook->uploadToAccount();
        if (self) {
            self->fetch();
            emit self->uploaded();
        }
    }(alive, songbook_));
}

void SongbookManagement::restoreMine()
{
    if (const auto file = openServerFile(); file && file->myCopy)
        runDetached(songbook_->restoreFromAccount(*file));
}

void SongbookManagement::update()
{
    if (const auto file = openServerFile())
        runDetached(songbook_->installFromServer(*file));
}

QVariantMap SongbookManagement::revertConfirmation() const
{
    // Asks whenever the server has the open book, modified or not. An empty map here means that
    // there is nothing to go back to, and `revert` then does nothing, since it makes the same
    // lookup.
    const auto file = openServerFile();
    if (!file)
        return {};
    return managementConfirmation(
        sorel::tr(QStringLiteral("Revenir au recueil commun ?")),
        sorel::tr(QStringLiteral("Vos modifications de « {nom} » sur ce poste seront remplacées par la version {version} "
                                 "du serveur. Votre copie sur le compte, si vous en avez une, est conservée."),
                  {{QStringLiteral("nom"), file->name}, {QStringLiteral("version"), QString::number(file->version)}}),
        sorel::tr(QStringLiteral("Remplacer")));
}

void SongbookManagement::revert() { update(); }

// The first match wins: the open book, then the category's installed books, then the books of any
// category as of the last fetch.
std::optional<SongbookMeta> SongbookManagement::installedMeta(const QString& code) const
{
    const SongbookState& state = songbook_->state();
    // The open book's record is the one kept current by its writes.
    if (state.meta && state.meta->code == code)
        return state.meta;
    for (const SongbookMeta& meta : state.installed)
        if (meta.code == code)
            return meta;
    for (const SongbookMeta& meta : everywhere_)
        if (meta.code == code)
            return meta;
    return std::nullopt;
}

bool SongbookManagement::holdsOwnWork(const QString& code) const
{
    // A book from the server at version 3 and untouched gives false; once edited, or with no
    // server version, it gives true. A code that is not installed gives false, as there is nothing
    // to lose.
    const auto meta = installedMeta(code);
    return meta && (meta->localModified || !meta->serverVersion);
}

QVariantMap SongbookManagement::removeConfirmation() const
{
    const auto& meta = songbook_->state().meta;
    if (!meta || !holdsOwnWork(meta->code))
        return {};
    return managementConfirmation(
        sorel::tr(QStringLiteral("Supprimer ce recueil ?")),
        sorel::tr(QStringLiteral("« {nom} » contient vos modifications : il sera supprimé de ce poste. Votre copie sur le "
                                 "compte, si vous en avez une, est conservée."),
                  {{QStringLiteral("nom"), meta->name}}),
        sorel::tr(QStringLiteral("Supprimer")));
}

void SongbookManagement::removeOpen()
{
    // `remove` takes the code by value, so the operation keeps its own copy although it changes
    // the state the code is read from.
    if (const auto& meta = songbook_->state().meta)
        runDetached(songbook_->remove(meta->code));
}

// ---- Rows of the server dialog

QVariantMap SongbookManagement::installConfirmation(int row) const
{
    const auto listed = listedFiles();
    // The range is tested before the row is used as an index. Past this line `installedMeta` has a
    // value, because `holdsOwnWork` is true only for a record found by the same lookup.
    if (row < 0 || row >= int(listed.size()) || !holdsOwnWork(listed[size_t(row)]->code))
        return {};
    const RemoteLibraryFile& file = *listed[size_t(row)];
    const QString name = installedMeta(file.code)->name;
    return managementConfirmation(
        sorel::tr(QStringLiteral("Remplacer mes modifications ?")),
        sorel::tr(QStringLiteral("Vos modifications de « {nom} » sur ce poste seront remplacées par la version {version} "
                                 "du serveur. Votre copie sur le compte, si vous en avez une, est conservée."),
                  {{QStringLiteral("nom"), name}, {QStringLiteral("version"), QString::number(file.version)}}),
        sorel::tr(QStringLiteral("Remplacer")));
}

void SongbookManagement::install(int row)
{
    const auto listed = listedFiles();
    if (row >= 0 && row < int(listed.size()))
        runDetached(songbook_->installFromServer(*listed[size_t(row)]));
}

QVariantMap SongbookManagement::restoreConfirmation(int row) const
{
    const auto listed = listedFiles();
    if (row < 0 || row >= int(listed.size()) || !holdsOwnWork(listed[size_t(row)]->code))
        return {};
    const QString name = installedMeta(listed[size_t(row)]->code)->name;
    return managementConfirmation(
        sorel::tr(QStringLiteral("Remplacer mes modifications ?")),
        sorel::tr(QStringLiteral("Vos modifications de « {nom} » sur ce poste seront remplacées par votre copie du "
                                 "compte."),
                  {{QStringLiteral("nom"), name}}),
        sorel::tr(QStringLiteral("Remplacer")));
}

void SongbookManagement::restore(int row)
{
    const auto listed = listedFiles();
    if (row >= 0 && row < int(listed.size()))
        runDetached(songbook_->restoreFromAccount(*listed[size_t(row)]));
}

// ---- New books and imports

QString SongbookManagement::newSongbookNameProblem(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return sorel::tr(QStringLiteral("Donnez un nom au recueil."));
    // Both names are trimmed and compared without letter case, so " noël " is refused beside
    // "Noël". The message quotes the installed book's own spelling.
    for (const SongbookMeta& meta : songbook_->state().installed)
        if (meta.name.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return sorel::tr(QStringLiteral("Un recueil « {nom} » existe déjà."), {{QStringLiteral("nom"), meta.name}});
    return {};
}

void SongbookManagement::createSongbook(const QString& name, const QString& abbreviation)
{
    // Checked again here because the installed books may have changed since the dialog last asked.
    if (!newSongbookNameProblem(name).isEmpty())
        return;
    runDetached(songbook_->createSongbook(name, abbreviation));
}

QStringList SongbookManagement::pathsOf(const QVariantList& files)
{
    QStringList paths;
    for (const QVariant& file : files) {
        // A local file address becomes its path. A plain path has no file scheme, so its text is
        // kept as it came.
        const QUrl url = file.toUrl();
        paths << (url.isLocalFile() ? url.toLocalFile() : file.toString());
    }
    return paths;
}

bool SongbookManagement::importAsksTarget(const QVariantList& files) const
{
    const QStringList paths = pathsOf(files);
    // One song file among whole books is enough to ask. An empty choice does not ask, since
    // `all_of` is true for an empty list.
    return hasOpenBook() && !std::all_of(paths.begin(), paths.end(), managementWholeBook);
}

QString SongbookManagement::importName(const QVariantList& files) const
{
    const QStringList paths = pathsOf(files);
    // Cuts at the last dot only: "Noel.v2.txt" gives "Noel.v2".
    return paths.isEmpty() ? QString() : QFileInfo(paths.front()).completeBaseName();
}

void SongbookManagement::importNow(const QVariantList& files)
{
    const QStringList paths = pathsOf(files);
    if (!paths.isEmpty())
        runDetached(songbook_->importSongs(paths));
}

void SongbookManagement::importIntoNew(const QVariantList& files, const QString& name)
{
    const QStringList paths = pathsOf(files);
    if (paths.isEmpty())
        return;
    // The target is never blank, so the songs go into a new book even while another one is open;
    // `importNow` passes no name and leaves that choice to the controller.
    const QString target = name.trimmed().isEmpty() ? sorel::tr(QStringLiteral("Recueil importé")) : name.trimmed();
    runDetached(songbook_->importSongs(paths, target));
}

} // namespace sorel
