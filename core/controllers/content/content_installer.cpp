/*
 * Selects what the server offers for the wanted languages and listed codes, compares it with what
 * is installed and fetches the difference. `install` first records the languages, then gathers
 * packages, Bibles and songbooks into three lists, takes snapshots of the installed versions, and
 * works through the lists in that order under one progress count. Packages are handed to the
 * content controller, while Bible and songbook bytes are downloaded and hashed here before being
 * stored. Refused files are collected and thrown as one error at the very end, after the interface
 * texts and the page reload.
 */
#include "core/controllers/content/content_installer.h"

#include "core/app/translations.h"
#include "core/controllers/library/category_controller.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/songbooks/songbook_store.h"

#include <QCryptographicHash>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

// Tolerates a damaged map: a value that is not an object, a missing key or a non-array gives an
// empty list. Items that are not strings are kept as their JSON text, so ["fr", 3] gives "fr" and
// "3".
QStringList textsOf(const Json& map, const char* key)
{
    QStringList texts;
    if (!map.is_object() || !map.contains(key) || !map[key].is_array())
        return texts;
    for (const Json& item : map[key])
        texts << (item.is_string() ? QString::fromStdString(item.get<std::string>()) : QString::fromUtf8(json::dump(item)));
    return texts;
}

// Starts from an explicit array so that an empty list is written as [] and not as null, which
// `textsOf` would not accept as a list.
Json arrayOf(const QStringList& texts)
{
    Json array = Json::array();
    for (const QString& text : texts)
        array.push_back(json::utf8(text));
    return array;
}

// The explicit code wins; the code is derived from the `language` text only when the entry has
// none.
QString languageCodeOf(const RemoteLibraryFile& file)
{
    return file.languageCode.isEmpty() ? AppLanguages::codeOf(file.language) : file.languageCode;
}

// `toHex` gives lower-case digits, which is why callers lower-case the published digest before
// comparing.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString refusedText(const QStringList& names)
{
    return sorel::tr(QStringLiteral("Téléchargement altéré, non installé : {noms}"),
                     {{QStringLiteral("noms"), names.join(QStringLiteral(", "))}});
}

} // namespace

// Order matters for `languages`: packages are walked first and a code is appended only when new,
// so packages in "fr" and "en" plus a Bible in "fr" give "fr", "en". Songbooks contribute their
// codes but no language.
InstalledContents InstalledContents::of(const QList<InstalledPackage>& packages, const QList<BibleInfo>& bibles,
                                        const std::vector<SongbookMeta>& songbooks)
{
    InstalledContents contents;
    const auto addLanguage = [&](const QString& code) {
        if (!code.isEmpty() && !contents.languages.contains(code))
            contents.languages << code;
    };
    for (const InstalledPackage& package : packages) {
        addLanguage(package.languageCode);
        contents.packages << package.categoryCode + u'/' + package.languageCode;
    }
    for (const BibleInfo& bible : bibles) {
        addLanguage(AppLanguages::codeOf(bible.language));
        contents.bibles << bible.code;
    }
    for (const SongbookMeta& book : songbooks)
        contents.songbooks << book.code;
    return contents;
}

// The braces fill the fields in the order they are declared, so the four keys must follow that
// order.
InstalledContents InstalledContents::fromJson(const Json& map)
{
    return {textsOf(map, "languages"), textsOf(map, "packages"), textsOf(map, "bibles"), textsOf(map, "songbooks")};
}

Json InstalledContents::toJson() const
{
    return Json{{"languages", arrayOf(languages)},
                {"packages", arrayOf(packages)},
                {"bibles", arrayOf(bibles)},
                {"songbooks", arrayOf(songbooks)}};
}

ContentInstaller::ContentInstaller(ContentInstallerSources sources)
    : sources_(std::move(sources))
{
}

// Without a Bible or songbook store the corresponding list is simply empty; the content repository
// is required.
QCoro::Task<InstalledContents> ContentInstaller::installed()
{
    const ContentInstallerSources sources = sources_;
    QFuture<QList<InstalledPackage>> reading = sources.repository->installedPackages();
    const QList<InstalledPackage> packages = co_await reading;
    QList<BibleInfo> bibles;
    if (sources.bibles)
        bibles = co_await sources.bibles->installed();
    std::vector<SongbookMeta> songbooks;
    if (sources.songbooks)
        songbooks = co_await sources.songbooks->list();
    co_return InstalledContents::of(packages, bibles, songbooks);
}

QCoro::Task<int> ContentInstaller::install(Progress progress, InstalledContents contents, QSet<QString> languages,
                                           QSet<QString> skipped)
{
    const ContentInstallerSources sources = sources_;
    // Both the function and the pointer it returns may be null, and either skips the refresh. An
    // error from a refresh ends the install before the languages are recorded.
    if (sources.categories)
        if (const std::shared_ptr<CategoryController> categories = sources.categories())
            co_await categories->refresh();
    if (sources.speakers)
        if (const std::shared_ptr<SpeakerController> speakers = sources.speakers())
            co_await speakers->refresh();
    // Arguments of awaited calls are named: GCC 12 destroys some of their temporaries twice.
    if (sources.languages) {
        // Recorded before the server is asked, so the choice stands even if the install fails
        // later. The languages in `contents` are only recorded here: the selection below uses
        // `languages` and the listed codes. Duplicates don't matter because `add` stores a union.
        const QStringList added = QStringList(languages.begin(), languages.end()) + contents.languages;
        co_await sources.languages->add(added);
    }
    if (!sources.api)
        throw SorelError(sorel::tr(QStringLiteral("Aucun serveur n'est configuré.")));

    QList<RemotePackage> packages;
    const QList<RemotePackage> catalogue = co_await sources.api->catalog();
    // With `languages` holding "de" and "a/es" listed in `contents.packages`, this takes every
    // German package and that one Spanish package.
    for (const RemotePackage& package : catalogue)
        if (languages.contains(package.language) || contents.packages.contains(package.category + u'/' + package.language))
            packages << package;
    // `skipped` only holds back files that come in through their language. A code that `contents`
    // lists is taken even when it is also in `skipped`.
    const auto chosenFile = [&](const RemoteLibraryFile& file, const QStringList& listed) {
        return (languages.contains(languageCodeOf(file)) && !skipped.contains(file.code)) || listed.contains(file.code);
    };
    QList<RemoteLibraryFile> bibles;
    const QList<RemoteLibraryFile> serverBibles = co_await sources.api->bibles();
    for (const RemoteLibraryFile& file : serverBibles)
        if (chosenFile(file, contents.bibles))
            bibles << file;
    QList<RemoteLibraryFile> songbooks;
    const QList<RemoteLibraryFile> serverSongbooks = co_await sources.api->songbooks();
    for (const RemoteLibraryFile& file : serverSongbooks)
        if (chosenFile(file, contents.songbooks))
            songbooks << file;

    QFuture<QList<InstalledPackage>> reading = sources.repository->installedPackages();
    const QList<InstalledPackage> installedPackages = co_await reading;
    // Snapshot taken before the first item is installed; the songbook loop uses it to tell which
    // books were already there.
    const InstalledContents before = co_await installed();
    QHash<QString, int> installedBibles;
    if (sources.bibles) {
        const QList<BibleInfo> stored = co_await sources.bibles->installed();
        for (const BibleInfo& bible : stored)
            installedBibles.insert(bible.code, bible.version);
    }

    const qsizetype total = packages.size() + bibles.size() + songbooks.size();
    qsizetype done = 0;
    // Called once at the start of each item, including those then skipped, so four items report 0,
    // 0.25, 0.5 and 0.75 before the closing 1.0. It runs only inside the item loops, so `total` is
    // at least 1 in the division.
    const auto report = [&](const QString& label) {
        if (progress)
            progress(label, double(done) / double(total));
        ++done;
    };
    int count = 0;
    QStringList refused;
    for (const RemotePackage& package : packages) {
        report(package.categoryName + QStringLiteral(" — ") + package.languageName);
        // Stays 0 when no installed package has this category and language, so a first install
        // takes the same path as an update.
        int version = 0;
        for (const InstalledPackage& installed : installedPackages)
            if (installed.categoryCode == package.category && installed.languageCode == package.language)
                version = installed.version;
        if (version < package.version && sources.content) {
            // The content controller reports its own outcome; a failure there does not stop the installer.
            co_await sources.content->install(package);
            ++count;
        } else if (sources.content && sources.repository && package.audioUpdatedAt) {
            // Installed already (the built-in package) but not with the server's audio: brought in too, so that
            // the first update check does not offer it right after the set-up.
            QFuture<std::optional<QString>> reading =
                sources.repository->audioRevision(package.category + u'/' + package.language);
            const std::optional<QString> stored = co_await reading;
            // A package with no stored revision differs as well. `applyUpdate` compares the
            // versions again and, for an up-to-date package, takes only the audio.
            if (stored != package.audioUpdatedAt)
                co_await sources.content->applyUpdate(package);
        }
    }
    for (const RemoteLibraryFile& file : bibles) {
        report(file.name);
        // The default of -1 lets a Bible that is missing here install even at version 0. With
        // version 3 stored, a server version of 3 is skipped and 4 is downloaded.
        if (installedBibles.value(file.code, -1) >= file.version || !sources.bibles)
            continue;
        const QByteArray bytes = co_await sources.api->downloadBytes(file.downloadUrl, true);
        // Compared before the import, so refused bytes never reach the store. The loop goes on
        // with the next Bible.
        if (sha256Of(bytes) != file.sha256.toLower()) {
            refused << file.name;
            continue;
        }
        const QString category = file.category.isEmpty() ? QStringLiteral("bibles") : file.category;
        const std::optional<QString> name = file.name;
        co_await sources.bibles->importBytes(bytes, file.code, category, name, int(file.version));
        ++count;
    }
    for (const RemoteLibraryFile& file : songbooks) {
        report(file.name);
        // Updates of an installed songbook belong to the content-update check.
        if ((before.songbooks.contains(file.code) && !file.myCopy) || !sources.songbooks)
            continue;
        const QString address = file.myCopy ? file.myCopy->downloadUrl : file.downloadUrl;
        const QByteArray bytes = co_await sources.api->downloadBytes(address, true);
        const QString digest = sha256Of(bytes);
        // The download, from either address, is measured against the published book. Equal digests
        // give an unmodified book; a difference is refused without `myCopy` and accepted with it.
        const bool differs = digest != file.sha256.toLower();
        // Only the user's own copy may differ from the published book; it is then marked as changed here.
        if (differs && !file.myCopy) {
            refused << file.name;
            continue;
        }
        // The version and digest stored are those of the published book, even when the bytes come
        // from the user's copy. `localModified` records that the two differ.
        SongbookStore::InstallOptions options;
        options.name = file.name;
        options.category = file.category.isEmpty() ? QStringLiteral("cantiques") : file.category;
        options.serverVersion = int(file.version);
        options.serverSha256 = file.sha256.toLower();
        options.localModified = differs;
        co_await sources.songbooks->install(file.code, bytes, options);
        ++count;
    }
    // The contents are already stored at this point, so a `SorelError` from the interface texts is
    // only logged and does not fail the install.
    try {
        if (sources.refreshTexts) {
            QList<RemoteLanguage> published = co_await sources.api->languages();
            co_await sources.refreshTexts(std::move(published));
        }
    } catch (const SorelError& error) {
        qInfo("Textes de l'interface non repris : %s", qPrintable(error.message()));
    }
    if (progress)
        progress(QString(), 1.0);
    // Done before the refusals are thrown, so the pages also show the books that did install. When
    // there are refusals, the caller gets the error instead of the count.
    if (count > 0 && sources.reloadLibraries)
        sources.reloadLibraries();
    if (!refused.isEmpty())
        throw SorelError(refusedText(refused));
    co_return count;
}

} // namespace sorel
