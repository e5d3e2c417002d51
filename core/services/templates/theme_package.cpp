/*
 * Packs themes into a ZIP and installs them back, rewriting the `imagePath` of template elements
 * on the way. `build` resolves those paths to local files, numbers them as archive entries and
 * streams them with the manifest into a temporary file that then replaces the output. `install`
 * reads the manifest, checks the referenced entries in a first pass, extracts them in a second and
 * finally swaps the archive names for paths on disk. `forEachImagePath` is the walk these steps
 * share. Failures are thrown, and `install` removes the files it had extracted before rethrowing.
 */
#include "core/services/templates/theme_package.h"

#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <zip.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sorel {

namespace {

const QStringList& imageExtensions()
{
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jfif"),
        QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"),
        QStringLiteral("ico"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("tga"),
        QStringLiteral("psd"), QStringLiteral("pnm"), QStringLiteral("ppm"), QStringLiteral("pgm"),
        QStringLiteral("pbm"), QStringLiteral("exr"), QStringLiteral("pvr")};
    return list;
}

const QStringList& videoExtensions()
{
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
        QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("wmv"), QStringLiteral("webm"),
        QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("flv"), QStringLiteral("3gp"),
        QStringLiteral("ts"), QStringLiteral("mts"), QStringLiteral("m2ts"), QStringLiteral("ogv"),
        QStringLiteral("vob"), QStringLiteral("asf"), QStringLiteral("divx")};
    return list;
}

QString extensionOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }
bool isVideo(const QString& path) { return videoExtensions().contains(extensionOf(path)); }
bool isPictureOrVideo(const QString& path)
{
    const QString ext = extensionOf(path);
    return imageExtensions().contains(ext) || videoExtensions().contains(ext);
}

// Cuts at the last slash of either style, because QFileInfo does not split on backslashes on every
// platform. Without a separator both searches give -1, so `mid(0)` returns the whole text;
// "medias/3-a.jpg" gives "3-a.jpg".
QString baseName(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

[[noreturn]] void failZip(const char* what, zip_error_t* error)
{
    // The text belongs to `error`, so it is copied into a QString before `zip_error_fini` frees
    // it.
    const QString detail = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw ThemePackageError(QStringLiteral("%1 : %2").arg(QString::fromUtf8(what), detail));
}

// Discarding closes the archive without writing pending changes, so an exception in `build` before
// `zip_close` leaves no half-made archive. A successful `zip_close` frees the handle itself.
struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

const Json& arrayMember(const Json& object, const char* key)
{
    static const Json empty = Json::array();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return empty;
    if (!it->is_array())
        throw JsonReadError(QStringLiteral("« %1 » doit être une liste").arg(QString::fromUtf8(key)));
    return *it;
}

// Gives a null pointer for a missing or null member, since there is nothing to modify. The pointer
// aims into `object` and holds only while that member stays in place.
Json* arrayMemberMutable(Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_array())
        throw JsonReadError(QStringLiteral("« %1 » doit être une liste").arg(QString::fromUtf8(key)));
    return &*it;
}

// Each element object with a non-empty string "imagePath".
template <typename F>
void forEachImagePath(Json& templateObject, F&& visit)
{
    Json* elements = arrayMemberMutable(templateObject, "elements");
    if (!elements)
        return;
    // The string that `visit` returns replaces the path in place, so a visitor that only inspects
    // must return its argument unchanged.
    for (Json& element : *elements) {
        if (!element.is_object())
            continue;
        const auto it = element.find("imagePath");
        if (it == element.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            continue;
        *it = visit(QString::fromStdString(it->get<std::string>())).toStdString();
    }
}

// A destination that does not exist yet: another theme of the same name keeps its media.
QString freePath(const QString& folder, const QString& fileName)
{
    QString candidate = QDir(folder).filePath(fileName);
    const QFileInfo info(fileName);
    // With "photo.jpg" taken, "photo (2).jpg" is tried, then "photo (3).jpg". Only the last suffix
    // is split off.
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    return candidate;
}

// Copies one entry to `destination`, refusing to go past the entry cap whatever the header claimed.
void extractEntry(zip_t* zip, zip_int64_t index, const QString& destination, std::int64_t maxBytes)
{
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip, zip_uint64_t(index), 0));
    if (!file)
        throw ThemePackageError(QStringLiteral("Lecture de l'archive impossible : %1")
                                    .arg(QString::fromUtf8(zip_strerror(zip))));
    // QSaveFile writes to a temporary file and gives it the final name in `commit`, so a throw in
    // the loop below leaves nothing new at `destination`.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        throw ThemePackageError(QStringLiteral("Écriture impossible : %1").arg(destination));
    std::array<char, 1 << 16> buffer;
    std::int64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0)
            throw ThemePackageError(QStringLiteral("Archive endommagée : %1")
                                        .arg(QString::fromUtf8(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        // Counts the bytes really unpacked and checks them before they are written. With a cap of
        // 100000 and full 65536-byte reads, the second read brings the total to 131072 and throws.
        total += n;
        if (total > maxBytes)
            throw ThemePackageError(QStringLiteral("Fichier du thème trop volumineux"));
        if (out.write(buffer.data(), n) != n)
            throw ThemePackageError(QStringLiteral("Écriture impossible : %1").arg(destination));
    }
    if (!out.commit())
        throw ThemePackageError(QStringLiteral("Écriture impossible : %1").arg(destination));
}

} // namespace

// Makes a single file or folder name: control characters and the characters Windows forbids each
// become "_", so "a/b:c" gives "a_b_c". Outer spaces are trimmed after that, and a text with
// nothing left becomes "fichier".
QString ThemePackage::safe(const QString& text)
{
    QString out = text;
    for (QChar& ch : out)
        if (ch.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(ch))
            ch = u'_';
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("fichier") : out;
}

bool ThemePackage::unsafeEntryName(const QString& name)
{
    return !isSafeArchivePath(name);
}

// An "asset:" path is tried under the roots in order and the first existing file wins; another
// path is taken as it stands. A folder does not count as a file, and nullopt means nothing was
// found.
std::optional<QString> ThemePackage::local(const QString& imagePath, const QStringList& assetRoots)
{
    if (imagePath.startsWith(QLatin1String("asset:"))) {
        const QString rest = imagePath.mid(6);
        for (const QString& root : assetRoots) {
            const QString candidate = QDir(root).filePath(rest);
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
        return std::nullopt;
    }
    if (QFileInfo(imagePath).isFile())
        return imagePath;
    return std::nullopt;
}

QStringList ThemePackage::defaultAssetRoots()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")), QDir::currentPath()};
}

void ThemePackage::build(const QString& kind, const QString& name, const std::vector<Json>& templates,
    const QStringList& assetRoots, const QString& outputPath)
{
    Json list = Json::array();
    // Entries are added by file name and read by libzip while it writes the archive, one buffer at a time.
    std::vector<std::pair<QString, QString>> media; // entry name, file
    // Maps an image path to its entry, so a picture shown by several elements is packed once. The
    // key is the path text: two spellings of the same file give two entries.
    QHash<QString, QString> entryOf;
    for (const Json& original : templates) {
        if (!original.is_object())
            throw JsonReadError(QStringLiteral("Un modèle du thème n'est pas un objet"));
        Json copy = json::parse(json::dump(original));
        forEachImagePath(copy, [&](const QString& path) -> QString {
            if (const auto known = entryOf.constFind(path); known != entryOf.constEnd())
                return *known;
            const std::optional<QString> file = local(path, assetRoots);
            // Only media library pictures and videos travel: never an arbitrary file a template names.
            if (!file || !isPictureOrVideo(*file))
                return QString();
            // The running number keeps entries apart when files from different folders share a
            // name: "x/logo.png" packed first becomes "medias/1-logo.png" and "y/logo.png" packed
            // next becomes "medias/2-logo.png".
            const QString entry = QStringLiteral("medias/%1-%2").arg(media.size() + 1).arg(safe(baseName(path)));
            media.emplace_back(entry, *file);
            entryOf.insert(path, entry);
            return entry;
        });
        list.push_back(std::move(copy));
    }
    Json manifest = Json::object();
    manifest["format"] = "lasorel-theme";
    manifest["version"] = 1;
    manifest["kind"] = json::utf8(kind);
    manifest["name"] = json::utf8(name);
    manifest["templates"] = std::move(list);
    const QByteArray manifestBytes = json::dump(manifest);

    // The archive is made beside the chosen file and renamed over it once whole: a failure (a full disk, a
    // vanished video) leaves the file that was there, or none, never a partial package.
    const QString temporary = temporarySiblingOf(outputPath);
    QFile::remove(temporary);
    int code = 0;
    ZipHandle zip(zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        failZip("Création du thème impossible", &error);
    }
    for (const auto& [entry, file] : media) {
        zip_source_t* source = zip_source_file(zip.get(), QFile::encodeName(file).constData(), 0, -1);
        // `zip_file_add` takes ownership of the source when it succeeds; after a failure the
        // source still belongs to this function and has to be freed here.
        if (!source || zip_file_add(zip.get(), entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            throw ThemePackageError(QStringLiteral("Ajout impossible de %1 : %2")
                                        .arg(file, QString::fromUtf8(zip_strerror(zip.get()))));
        }
    }
    // libzip reads the buffer when the archive is closed below, while `manifestBytes` is still alive.
    zip_source_t* source = zip_source_buffer(zip.get(), manifestBytes.constData(), zip_uint64_t(manifestBytes.size()), 0);
    if (!source || zip_file_add(zip.get(), "manifest.json", source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source)
            zip_source_free(source);
        throw ThemePackageError(QStringLiteral("Écriture du manifeste impossible"));
    }
    // The archive is really written here, so a vanished medium or a full disk shows up at this
    // call. On failure the handle stays open and ZipHandle discards it; on success it is already
    // freed, hence the `release` after this block.
    if (zip_close(zip.get()) < 0) {
        const QString detail = QString::fromUtf8(zip_strerror(zip.get()));
        QFile::remove(temporary);
        // The media are read only now: one that went since it was found is named.
        for (const auto& [entry, file] : media)
            if (!QFileInfo(file).isFile())
                throw ThemePackageError(QStringLiteral("Fichier introuvable : %1").arg(file));
        throw ThemePackageError(QStringLiteral("Écriture du thème impossible : %1").arg(detail));
    }
    (void)zip.release();
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(outputPath).constData()) != 0) {
        // Copied first, because `QFile::remove` may change `errno`.
        const QString detail = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        throw ThemePackageError(QStringLiteral("Écriture du thème impossible : %1").arg(detail));
    }
}

QFuture<void> ThemePackage::buildAsync(QString kind, QString name, std::vector<Json> templates,
    QStringList assetRoots, QString outputPath)
{
    return QtConcurrent::run([=] { build(kind, name, templates, assetRoots, outputPath); });
}

ThemeInstallResult ThemePackage::install(const QString& packagePath, const QString& mediaRoot,
    const QString& themeName, std::int64_t maxEntryBytes)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly))
        throw ThemePackageError(QStringLiteral("Lecture impossible : %1").arg(packagePath));
    // `peek` leaves the read position at the start, so `readAll` still gets the whole text of a
    // bare manifest. A file shorter than 5 bytes is taken as a manifest too.
    const QByteArray head = file.peek(5);
    const bool isZip = head.size() >= 5 && head.startsWith("PK");

    ZipHandle zip;
    QHash<QString, zip_int64_t> index;
    QByteArray manifestText;
    if (isZip) {
        file.close();
        int code = 0;
        zip.reset(zip_open(QFile::encodeName(packagePath).constData(), ZIP_RDONLY, &code));
        if (!zip) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            failZip("Archive du thème illisible", &error);
        }
        const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
        // Maps names to entry numbers, leaving out folder entries, whose names end in "/". When a
        // name occurs twice the later entry replaces the earlier one.
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* entryName = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!entryName)
                continue;
            const QString entry = QString::fromUtf8(entryName);
            if (!entry.endsWith(u'/'))
                index.insert(entry, i);
        }
        const auto manifest = index.constFind(QStringLiteral("manifest.json"));
        if (manifest == index.constEnd())
            throw ThemeFormatError(QStringLiteral("Thème sans manifest.json"));
        zip_stat_t st;
        zip_stat_init(&st);
        // The size is checked before a buffer is allocated from it; the cap is 64 MiB (64 << 20 =
        // 67108864 bytes).
        if (zip_stat_index(zip.get(), zip_uint64_t(*manifest), 0, &st) < 0 || st.size > maxManifestBytes)
            throw ThemePackageError(QStringLiteral("Manifeste du thème illisible ou trop volumineux"));
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(zip.get(), zip_uint64_t(*manifest), 0));
        if (!entry)
            throw ThemePackageError(QStringLiteral("Manifeste du thème illisible"));
        manifestText.resize(qsizetype(st.size));
        if (zip_fread(entry.get(), manifestText.data(), st.size) != zip_int64_t(st.size))
            throw ThemePackageError(QStringLiteral("Archive du thème endommagée"));
    } else {
        // A bare manifest carries no media: `index` stays empty, so the image paths it names end
        // up empty in the result.
        if (file.size() > maxManifestBytes)
            throw ThemePackageError(QStringLiteral("Manifeste du thème trop volumineux"));
        manifestText = file.readAll();
    }

    Json manifest = json::parse(manifestText);
    if (!manifest.is_object())
        throw JsonReadError(QStringLiteral("Le manifeste du thème n'est pas un objet"));
    const auto format = manifest.find("format");
    if (format == manifest.end() || !format->is_string() || *format != "lasorel-theme")
        throw ThemeFormatError(QStringLiteral("Ce n'est pas un thème La Sorel"));
    // The folder is named after the argument, not the manifest. An empty name gives "Thème", while
    // one made only of spaces goes through `safe` and gives "fichier".
    const QString folderName = themeName.isEmpty() ? QStringLiteral("Thème") : safe(themeName);

    ThemeInstallResult result;
    // `kept` holds pointers into this array, so `manifest` must outlive them and the array must
    // not grow or shrink. Items that are not objects are dropped.
    Json* templates = arrayMemberMutable(manifest, "templates");
    std::vector<Json*> kept;
    if (templates)
        for (Json& t : *templates)
            if (t.is_object())
                kept.push_back(&t);
    if (kept.empty())
        throw ThemeFormatError(QStringLiteral("Thème sans modèle"));

    // First pass: which entries are used, and are they all safe and within the size cap? Nothing is written
    // until every entry has passed.
    QHash<QString, QString> installed;
    std::vector<std::pair<QString, zip_int64_t>> toWrite;
    for (Json* t : kept) {
        (void)arrayMember(*t, "elements");
        forEachImagePath(*t, [&](const QString& path) -> QString {
            // A path already seen, whether queued, refused or missing, needs no second check. The
            // visitor returns paths unchanged, since the last pass looks them up by their original
            // text.
            if (installed.contains(path))
                return path;
            const auto entry = index.constFind(path);
            // Tested before the name check, so `refused` lists only names the archive contains. An
            // absent entry is no error; its path is emptied later.
            if (entry == index.constEnd()) {
                installed.insert(path, QString());
            } else if (unsafeEntryName(path)) {
                installed.insert(path, QString());
                result.refused << path;
                qWarning() << "Thème : entrée refusée" << path;
            } else {
                zip_stat_t st;
                zip_stat_init(&st);
                // A size the archive does not state passes here and is left to the byte count in
                // `extractEntry`.
                if (zip_stat_index(zip.get(), zip_uint64_t(*entry), 0, &st) < 0
                    || ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(maxEntryBytes)))
                    throw ThemePackageError(QStringLiteral("Fichier du thème trop volumineux : %1").arg(path));
                installed.insert(path, QString());
                toWrite.emplace_back(path, *entry);
            }
            return path;
        });
    }

    QStringList written;
    QStringList createdFolders; // outermost first, removed innermost first on failure
    try {
        for (const auto& [path, entry] : toWrite) {
            // The extension picks the branch: for a theme folder "Noël", "medias/2-a.mp4" goes to
            // "videos/Catalogue/Noël/2-a.mp4" and "medias/1-b.jpg" to
            // "images/Catalogue/Noël/1-b.jpg".
            const QString kindFolder = isVideo(path) ? QStringLiteral("videos") : QStringLiteral("images");
            const QString folder = QDir(mediaRoot).filePath(QStringLiteral("%1/Catalogue/%2").arg(kindFolder, folderName));
            // Missing folders are noted before `mkpath`, so a call that fails halfway can still be
            // undone. Folders that were already there are not listed.
            for (const QString& step : {mediaRoot, QDir(mediaRoot).filePath(kindFolder),
                     QDir(mediaRoot).filePath(kindFolder + QStringLiteral("/Catalogue")), folder})
                if (!QFileInfo::exists(step) && !createdFolders.contains(step))
                    createdFolders << step;
            if (!QDir().mkpath(folder))
                throw ThemePackageError(QStringLiteral("Création du dossier impossible : %1").arg(folder));
            // Entries from different archive folders can share a file name. Each file is committed
            // before the next name is chosen, so "a/x.jpg" and "b/x.jpg" become "x.jpg" and "x
            // (2).jpg".
            const QString destination = freePath(folder, safe(baseName(path)));
            extractEntry(zip.get(), entry, destination, maxEntryBytes);
            written << destination;
            installed[path] = destination;
        }
    } catch (...) {
        // Files go first, as `rmdir` only removes empty folders. A folder that has meanwhile
        // received other files therefore stays.
        for (const QString& path : written)
            QFile::remove(path);
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            QDir().rmdir(*it);
        throw;
    }

    for (Json* t : kept) {
        // Missing and refused paths have an empty value and are blanked; the others get their file
        // on disk. This must precede the move, which takes the content out of `*t`.
        forEachImagePath(*t, [&](const QString& path) { return installed.value(path); });
        result.templates.push_back(std::move(*t));
    }
    return result;
}

QFuture<ThemeInstallResult> ThemePackage::installAsync(QString packagePath, QString mediaRoot, QString themeName)
{
    return QtConcurrent::run([=] { return install(packagePath, mediaRoot, themeName); });
}

} // namespace sorel
