/*
 * Keeps songbooks as pairs of files in one folder, the book itself and a small record describing
 * it. Public operations turn a code into paths through `pathOf` or `metaPathOf`, which refuse a
 * bad code before any file is reached. Saving and installing write the book first and its record
 * second, while removal deletes in the reverse order, so the record only stands beside a complete
 * book. Reads share one helper that picks the thread by file size, and writes share one queue that
 * removal waits for.
 */
#include "core/services/songbooks/songbook_store.h"

#include "core/app/off_main_thread.h"
#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"
#include "core/json/json.h"
#include "core/models/songbooks/normalize_for_search.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {

namespace {

const QString kSongbookMetaSuffix = QStringLiteral(".meta.json");

QString songbookStoreShown(const QString& text)
{
    return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
}

QByteArray songbookStoreRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SongbookFileError(
            QStringLiteral("Impossible de lire « %1 » : %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

// Reads a file on a worker when it is large, so a big book never stalls the interface.
QCoro::Task<QByteArray> songbookStoreReadAsync(QString path)
{
    // A missing file has size 0 here and raises no error yet; the failed open in
    // `songbookStoreRead` reports it.
    const qint64 size = QFileInfo(path).size();
    QFuture<QByteArray> reading = offMainThread(static_cast<qsizetype>(size), [path] { return songbookStoreRead(path); });
    auto awaited = co_await reading;
    co_return awaited;
}

SongbookMeta songbookStoreDecodeMeta(const QByteArray& bytes)
{
    return SongbookMeta::fromJson(json::parse(bytes));
}

void songbookStoreDelete(const QString& path)
{
    // A file that is already absent counts as deleted, so a removal that was interrupted can be
    // run again.
    QFile file(path);
    if (file.exists() && !file.remove())
        throw SongbookFileError(
            QStringLiteral("Impossible de supprimer « %1 » : %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace

// An empty clock is replaced here because calling an empty `std::function` throws. The folder is
// swept for leftover temporaries before this store starts any write of its own.
SongbookStore::SongbookStore(QString folder, Clock now)
    : folder_(std::move(folder))
    , now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); }))
{
    removeStaleTemporariesBelow(folder_);
}

void SongbookStore::requireSafeCode(const QString& code)
{
    if (!isSafeStoreCode(code))
        throw SongbookFormatError(QStringLiteral("Code de recueil refusé : « %1 ».").arg(songbookStoreShown(code)));
}

QString SongbookStore::pathOf(const QString& code) const
{
    requireSafeCode(code);
    return QDir(folder_).filePath(code + QStringLiteral(".json"));
}

QString SongbookStore::metaPathOf(const QString& code) const
{
    requireSafeCode(code);
    return QDir(folder_).filePath(code + kSongbookMetaSuffix);
}

QString SongbookStore::sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::vector<SongbookMeta>> SongbookStore::list() const
{
    std::vector<SongbookMeta> books;
    const QDir dir(folder_);
    if (!dir.exists())
        co_return books;
    // Only side-cars are searched for, so a book file without one does not appear in the list.
    const QStringList names = dir.entryList({QStringLiteral("*") + kSongbookMetaSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        try {
            const QByteArray text = co_await songbookStoreReadAsync(path);
            books.push_back(songbookStoreDecodeMeta(text));
        } catch (const SorelError& error) {
            // One bad side-car must not hide every other book.
            qWarning().noquote() << QStringLiteral("Fiche de recueil ignorée « %1 » : %2").arg(name, error.message());
        }
    }
    // Lower-casing both names puts "alpha" before "Beta"; a plain comparison would place capitals
    // first.
    std::sort(books.begin(), books.end(),
              [](const SongbookMeta& a, const SongbookMeta& b) { return a.name.toLower() < b.name.toLower(); });
    co_return books;
}

QCoro::Task<std::shared_ptr<Songbook>> SongbookStore::load(QString code) const
{
    const QByteArray bytes = co_await songbookStoreReadAsync(pathOf(code));
    auto awaited = co_await Songbook::decode(bytes);
    co_return awaited;
}

QCoro::Task<std::optional<SongbookMeta>> SongbookStore::meta(QString code) const
{
    // Absence is an ordinary answer, while a damaged side-car throws. `save` relies on the
    // difference: the first gives a new record silently, the second also sets the old file aside.
    const QString path = metaPathOf(code);
    if (!QFileInfo::exists(path))
        co_return std::nullopt;
    const QByteArray text = co_await songbookStoreReadAsync(path);
    co_return songbookStoreDecodeMeta(text);
}

QCoro::Task<void> SongbookStore::writeMeta(const QString& code, const SongbookMeta& meta)
{
    co_await FileWriteChain::write(metaPathOf(code), json::dump(meta.toJson()));
}

QCoro::Task<SongbookMeta> SongbookStore::save(QString code, const Songbook& songbook)
{
    // The path, the bytes and the name are all taken before the first suspension. `songbook` is a
    // reference, and the caller may change or destroy it while the write is awaited.
    const QString path = pathOf(code);
    const QByteArray bytes = songbook.toBytes();
    const QString name = songbook.name();
    co_await FileWriteChain::write(path, bytes);

    // Stays empty both when there is no side-car and when reading it fails, so both cases lead to
    // a fresh record below.
    std::optional<SongbookMeta> stored;
    try {
        stored = co_await meta(code);
    } catch (const SorelError& error) {
        const QString copy = keepUnreadableAside(metaPathOf(code));
        qWarning().noquote() << QStringLiteral("Fiche du recueil « %1 » illisible (%2) : remplacée, copie gardée dans %3")
                                    .arg(code, error.message(), copy.isEmpty() ? QStringLiteral("(aucune)") : copy);
    }
    SongbookMeta record;
    if (stored) {
        // An existing record keeps its stored name even if the songbook's own name differs; the
        // book's name is used only for a fresh record.
        record = *stored;
    } else {
        record.code = code;
        record.name = name;
    }
    record = record.copyWith(now_());
    co_await writeMeta(code, record);
    co_return record;
}

QCoro::Task<SongbookMeta> SongbookStore::install(QString code, QByteArray bytes, InstallOptions options)
{
    // Computed first so that a bad code is refused before the decoding work starts.
    const QString path = pathOf(code);
    const std::shared_ptr<Songbook> book = co_await Songbook::decode(bytes);
    SongbookMeta record;
    record.code = code;
    // The first non-empty choice wins: the caller's name, then the book's, then the code, so the
    // record has a name to show even for an untitled book.
    record.name = !options.name.isEmpty() ? options.name : !book->name().isEmpty() ? book->name() : code;
    record.category = options.category;
    record.serverVersion = options.serverVersion;
    record.serverSha256 = options.serverSha256;
    record.localModified = options.localModified;
    // A copy that matches the server gets no modification time here; only a locally modified one
    // is stamped.
    if (options.localModified)
        record.modifiedAt = now_();
    co_await FileWriteChain::write(path, bytes);
    co_await writeMeta(code, record);
    co_return record;
}

QCoro::Task<void> SongbookStore::remove(QString code)
{
    const QString book = pathOf(code);
    const QString side = metaPathOf(code);
    // Writes still queued for these files would bring them back.
    co_await FileWriteChain::pending(book);
    co_await FileWriteChain::pending(side);
    // Both waits are over by now and nothing suspends between the two deletions, so no other
    // coroutine on this thread can run between them. If the first one throws, the book is still
    // whole and listed.
    songbookStoreDelete(side);
    songbookStoreDelete(book);
}

QCoro::Task<QByteArray> SongbookStore::bytes(QString code) const
{
    auto awaited = co_await songbookStoreReadAsync(pathOf(code));
    co_return awaited;
}

QString songbookCodeFromName(const QString& name)
{
    // `lastIndexOf` gives -1 when there is no separator, and the added 1 then keeps the whole
    // name. Both slash styles are recognised on every platform.
    QString base = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot in first position is not taken as an extension: ".json" keeps its text and ends as
    // "json", where cutting would leave nothing.
    if (dot > 0)
        base.truncate(dot);
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // The pattern knows only lower-case letters and digits, so it depends on the folding done just
    // before. "Mon Recueil.v2.json" has become "Mon Recueil.v2" by now and ends as
    // "mon-recueil-v2". A name made only of punctuation shrinks to "-", loses it below and falls
    // back to "recueil".
    QString code = normalizeForSearch(base).replace(others, QStringLiteral("-"));
    while (code.startsWith(QLatin1Char('-')))
        code.remove(0, 1);
    while (code.endsWith(QLatin1Char('-')))
        code.chop(1);
    if (code.isEmpty())
        return QStringLiteral("recueil");
    return code.left(60);
}

} // namespace sorel
