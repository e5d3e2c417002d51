/*
 * Maps accounts and the guest to profile folders under one data folder and stores that map, with
 * the active profile, as JSON. `load` builds a registry from the file or from defaults; `dirFor`,
 * `guestDir`, `setActive` and `forget` then change it in memory, and the disk sees nothing of it
 * until `save`. A profile key is the folder's path relative to the data folder, and the empty key
 * stands for the data folder itself, so an empty key and an absent one must be kept apart.
 */
#include "core/services/profiles/profile_registry.h"

#include "core/io/atomic_file.h"
#include "core/json/json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace sorel {

// A relative XDG_DATA_HOME is ignored, as the XDG rules ask; LASOREL_DATA is taken as it stands.
QString locateDataFolder()
{
    const QString chosen = qEnvironmentVariable("LASOREL_DATA");
    if (!chosen.isEmpty())
        return chosen;
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/La Sorel");
}

QString ProfilePaths::sub(const char* name) const
{
    return QDir(root_).filePath(QString::fromLatin1(name));
}

// Lists entries instead of the profile's root, because the empty key's root is the data folder,
// which also holds the registry file and other profiles' folders.
QStringList ProfilePaths::personal() const
{
    const QDir dataDir(data());
    return {dataDir.filePath(QStringLiteral("user.db")),   dataDir.filePath(QStringLiteral("user.db-wal")),
            dataDir.filePath(QStringLiteral("user.db-shm")), dataDir.filePath(QStringLiteral("user.db-journal")),
            songbooks(), bibles(), projection(), medias(), agendas(), scores(), content()};
}

void ProfilePaths::wipe() const
{
    for (const QString& entry : personal()) {
        const QFileInfo info(entry);
        // exists() follows links and is false for a dangling one, so the link test is needed to
        // delete that too.
        if (!info.exists() && !info.isSymLink())
            continue;
        // A link to a folder is removed as a file: the link goes, its target's contents stay.
        const bool removed = info.isDir() && !info.isSymLink() ? QDir(entry).removeRecursively() : QFile::remove(entry);
        if (!removed)
            throw FileWriteError(QStringLiteral("Impossible de supprimer « %1 ».").arg(QDir::toNativeSeparators(entry)));
    }
}

bool ProfileRegistry::isSafeKey(const QString& key)
{
    if (key.isEmpty())
        return true;
    if (key.size() > maxKeyLength)
        return false;
    if (key.startsWith(QLatin1Char('/')) || key.startsWith(QLatin1Char('\\')) || key.contains(QLatin1Char(':'))
        || key.contains(QChar(0)))
        return false;
    // Both slashes split, so `a//b` and `a/` fail on an empty part. The length counts UTF-8 bytes:
    // 200 times `é` takes 400 and is refused.
    for (const QString& part : key.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.isEmpty()
            || part.toUtf8().size() > maxFolderNameBytes)
            return false;
    return true;
}

QString ProfileRegistry::file() const
{
    return QDir(dataFolder_).filePath(QStringLiteral("profils.json"));
}

ProfileRegistry ProfileRegistry::load(const QString& dataFolder)
{
    ProfileRegistry registry;
    registry.dataFolder_ = dataFolder;
    // The data folder's own files (this registry, the window bounds) lose what a killed save left beside them.
    removeStaleTemporaries(dataFolder);
    QFile f(registry.file());
    if (!f.exists()) {
        registry.unsaved_ = true;
        return registry;
    }
    try {
        if (!f.open(QIODevice::ReadOnly))
            throw JsonReadError(QStringLiteral("lecture impossible"));
        const Json doc = json::parse(f.readAll());
        if (!doc.is_object())
            throw JsonReadError(QStringLiteral("pas un objet"));
        // A missing or null entry gives nullopt; any other non-text throws and makes the whole
        // file count as unreadable. For the guest, null means no folder chosen, while an empty
        // text means the data folder.
        auto text = [&](const char* key) -> std::optional<QString> {
            const auto it = doc.find(key);
            if (it == doc.end() || it->is_null())
                return std::nullopt;
            if (!it->is_string())
                throw JsonReadError(QStringLiteral("« %1 » n'est pas un texte").arg(QLatin1String(key)));
            return json::text(it->get<std::string>());
        };
        // Filled as a copy, so an exception halfway leaves `registry` at the defaults for the
        // catch block.
        ProfileRegistry read = registry;
        read.active_ = text("active").value_or(QString());
        read.guest_ = text("guest");
        const auto accounts = doc.find("accounts");
        if (accounts != doc.end() && !accounts->is_null()) {
            if (!accounts->is_object())
                throw JsonReadError(QStringLiteral("« accounts » n'est pas un objet"));
            for (const auto& [key, value] : accounts->items()) {
                if (!value.is_object())
                    throw JsonReadError(QStringLiteral("compte mal formé"));
                // Looser than `text`: a missing field is empty and a number such as 42 becomes the
                // text `42`, so neither rejects the file.
                auto field = [&](const char* name) {
                    const auto it = value.find(name);
                    if (it == value.end())
                        return QString();
                    return it->is_string() ? json::text(it->get<std::string>()) : json::text(it->dump());
                };
                ProfileAccount account{json::text(key), field("dir"), field("email"), field("name")};
                if (!isSafeKey(account.dir)) {
                    qWarning().noquote() << QStringLiteral("profils.json : dossier de profil refusé « %1 »")
                                                   .arg(boundedText(account.dir));
                    continue;
                }
                read.accounts_.push_back(std::move(account));
            }
        }
        // A refused active key falls back to the data folder, a refused guest to none; the rest of
        // the file is still used.
        if (!isSafeKey(read.active_)) {
            qWarning().noquote()
                << QStringLiteral("profils.json : profil actif refusé « %1 »").arg(boundedText(read.active_));
            read.active_.clear();
        }
        if (read.guest_ && !isSafeKey(*read.guest_)) {
            qWarning().noquote()
                << QStringLiteral("profils.json : profil invité refusé « %1 »").arg(boundedText(*read.guest_));
            read.guest_.reset();
        }
        return read;
    } catch (const SorelError& error) {
        const QString copy = keepUnreadableAside(registry.file());
        qWarning().noquote() << QStringLiteral("profils.json illisible (%1), valeurs par défaut ; copie gardée : %2")
                                    .arg(error.message(), copy.isEmpty() ? QStringLiteral("aucune") : copy);
        registry.guest_ = QString();
        registry.unsaved_ = true;
        return registry;
    }
}

ProfileRegistry ProfileRegistry::loadOrCreate(const QString& dataFolder)
{
    ProfileRegistry registry = load(dataFolder);
    if (registry.unsaved_) {
        registry.save();
        registry.unsaved_ = false;
    }
    return registry;
}

void ProfileRegistry::save() const
{
    Json accounts = Json::object();
    for (const ProfileAccount& a : accounts_)
        accounts[json::utf8(a.key)] = Json{{"dir", json::utf8(a.dir)}, {"email", json::utf8(a.email)},
                                           {"name", json::utf8(a.name)}};
    Json doc = Json::object();
    doc["active"] = json::utf8(active_);
    // null and the empty text stay distinct, so `load` gets back the same guest state.
    doc["guest"] = guest_ ? Json(json::utf8(*guest_)) : Json(nullptr);
    doc["accounts"] = accounts;
    writeFileAtomically(file(), json::dumpIndented(doc));
}

ProfilePaths ProfileRegistry::paths(const QString& profileKey) const
{
    // An unsafe key never falls back to the default profile: a wipe would then delete the default's data.
    if (!isSafeKey(profileKey))
        throw ProfileKeyError(QStringLiteral("Le profil « %1 » n'est pas un dossier valide du dossier des données.")
                                  .arg(boundedText(profileKey)));
    if (profileKey.isEmpty())
        return ProfilePaths(dataFolder_);
    return ProfilePaths(QDir(dataFolder_).filePath(profileKey));
}

// Host `chant.local` with user 42 gives `chant-local-42`; an address without a usable host gives
// `serveur-42`. Scheme, port and path do not enter the key.
QString ProfileRegistry::accountKey(const QString& serverAddress, qint64 userId)
{
    const QUrl url(serverAddress, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    if (host.isEmpty())
        host = QStringLiteral("serveur");
    return host + QLatin1Char('-') + QString::number(userId);
}

// nullopt means an unknown account; an empty text is a real answer, the data folder.
std::optional<QString> ProfileRegistry::dirOf(const QString& key) const
{
    for (const ProfileAccount& a : accounts_)
        if (a.key == key)
            return a.dir;
    return std::nullopt;
}

std::optional<QString> ProfileRegistry::ownerOf(const QString& profileKey) const
{
    for (const ProfileAccount& a : accounts_)
        if (a.dir == profileKey)
            return a.key;
    return std::nullopt;
}

// Tries `profils/invite`, then `profils/invite-2` and so on. The registry is asked as well as the
// disk, since a folder given out earlier may not have been created yet; this method creates none
// either.
QString ProfileRegistry::freeFolder(const QString& base) const
{
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        const bool taken = ownerOf(candidate) || (guest_ && *guest_ == candidate)
                           || QFileInfo::exists(QDir(dataFolder_).filePath(candidate));
        if (!taken)
            return candidate;
    }
}

QString ProfileRegistry::dirFor(const QString& key, const QString& email, const QString& name)
{
    QString dir;
    if (auto known = dirOf(key))
        dir = *known;
    else if (accounts_.empty() && guest_ && *guest_ == active_) {
        // The first account takes over the active guest's folder, data included. From the defaults
        // that is the empty key, so the account then lives in the data folder itself; the guest is
        // reset so that `guestDir` picks a new one.
        dir = *guest_;
        guest_.reset();
    } else {
        // `chant-local-42` becomes `profils/chant-local-42`, with `-2` appended when that is
        // taken.
        QString folder = key;
        folder.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("-"));
        dir = freeFolder(QStringLiteral("profils/") + folder);
    }
    ProfileAccount account{key, dir, email, name};
    for (ProfileAccount& a : accounts_)
        if (a.key == key) {
            // For a known account this refreshes the email and name; the folder is unchanged.
            a = account;
            return dir;
        }
    accounts_.push_back(account);
    return dir;
}

// The first pick is remembered, so later calls return the same folder even once it exists on disk.
QString ProfileRegistry::guestDir()
{
    if (!guest_)
        guest_ = freeFolder(QStringLiteral("profils/invite"));
    return *guest_;
}

// Drops the record alone; the folder stays on disk, and `freeFolder` passes over its name while it
// exists.
void ProfileRegistry::forget(const QString& key)
{
    std::erase_if(accounts_, [&](const ProfileAccount& a) { return a.key == key; });
}

} // namespace sorel
