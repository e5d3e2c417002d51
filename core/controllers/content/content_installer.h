// Brings the server's contents of some languages into the profile: content packages (through the content
// controller), Bibles and songbooks, then the interface texts; and describes what is installed in the map the
// configuration export carries between computers.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/bibles/bible.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/services/reader/content_repository.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace sorel {

class ApiClient;
class BibleRepository;
class CategoryController;
class ChosenLanguages;
class ContentController;
class SongbookStore;
class SpeakerController;
struct RemoteLanguage;

// What is installed: "languages" (of the packages, then of the Bibles, each once, none empty), "packages"
// ("<category>/<language>"), "bibles" and "songbooks" (their codes).
struct InstalledContents {
    QStringList languages;
    QStringList packages;
    QStringList bibles;
    QStringList songbooks;

    static InstalledContents of(const QList<InstalledPackage>& packages, const QList<BibleInfo>& bibles,
                                const std::vector<SongbookMeta>& songbooks);
    // Each key's list as texts; a key that is not a list gives nothing.
    static InstalledContents fromJson(const Json& map);
    Json toJson() const;
};

struct ContentInstallerSources {
    std::function<std::shared_ptr<CategoryController>()> categories;
    std::function<std::shared_ptr<SpeakerController>()> speakers;
    std::shared_ptr<ContentController> content;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ContentRepository> repository;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongbookStore> songbooks;
    std::shared_ptr<ChosenLanguages> languages;
    // Downloads the interface texts of the chosen languages that changed.
    std::function<QCoro::Task<void>(QList<RemoteLanguage>)> refreshTexts;
    // Makes the Bible and songbook pages read their books again.
    std::function<void()> reloadLibraries;
};

class ContentInstaller {
public:
    // A label (empty at the end) and the fraction done, from 0 to 1.
    using Progress = std::function<void(const QString& label, double fraction)>;

    explicit ContentInstaller(ContentInstallerSources sources);

    // Installs what is newer on the server among the packages, Bibles and songbooks of `languages` (Bibles and
    // songbooks in `skipped` aside) and those `contents` lists; returns how many items it installed. A Bible or
    // songbook whose download differs from its published SHA-256 is refused (only the user's own copy of a
    // songbook may differ); the others go on, and the refusals end the call with a `SorelError` naming them.
    QCoro::Task<int> install(Progress progress, InstalledContents contents = {}, QSet<QString> languages = {},
                             QSet<QString> skipped = {});
    QCoro::Task<InstalledContents> installed();

private:
    ContentInstallerSources sources_;
};

} // namespace sorel
