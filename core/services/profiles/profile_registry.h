// The data folder and its profiles: which profile is active, which folder is the guest's, and which folder belongs
// to which signed-in account (the file "profils.json"), plus the folders of one profile.
#pragma once

#include "core/error.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace sorel {

// The folder that holds all data: $LASOREL_DATA, else "$XDG_DATA_HOME/La Sorel" (or "~/.local/share/La Sorel").
QString locateDataFolder();

// A profile key that would leave the data folder or cannot name a folder there.
class ProfileKeyError : public ErrorOf<ProfileKeyError> {
public:
    using ErrorOf::ErrorOf;
};

// The folders of one profile, all named inside its folder.
class ProfilePaths {
public:
    explicit ProfilePaths(QString root)
        : root_(std::move(root))
    {
    }
    QString root() const { return root_; }
    QString data() const { return sub("data"); }
    QString songbooks() const { return sub("songbooks"); }
    QString bibles() const { return sub("bibles"); }
    QString projection() const { return sub("projection"); }
    QString medias() const { return sub("medias"); }
    QString agendas() const { return sub("agendas"); }
    QString scores() const { return sub("partitions"); }
    QString content() const { return sub("catalogue"); }

    // What belongs to this profile's person alone: the user database with its side files, then seven folders.
    QStringList personal() const;
    // Deletes every entry of `personal` that exists; throws FileWriteError on the first that cannot be deleted.
    void wipe() const;

private:
    QString sub(const char* name) const;
    QString root_;
};

struct ProfileAccount {
    QString key;
    QString dir;
    QString email;
    QString name;
};

class ProfileRegistry {
public:
    // Reads "<dataFolder>/profils.json"; never fails. A file that cannot be read gives the defaults, is kept
    // beside itself as "profils.json.illisible" and is logged in one line. Keys that would leave the data
    // folder ("..", absolute paths) or are too long to name a folder are refused, logged with the key cut short.
    static ProfileRegistry load(const QString& dataFolder);
    // `load`, then, when there was no file or it could not be read (and was kept aside), the registry is saved at
    // once: the data folder is complete from the first start, and an unreadable file is kept aside once, not at
    // every start. Throws FileWriteError when that save fails.
    static ProfileRegistry loadOrCreate(const QString& dataFolder);
    // Writes the registry atomically; throws FileWriteError, leaving the old file as it was.
    void save() const;

    QString support() const { return dataFolder_; }
    QString file() const;
    QString active() const { return active_; }
    void setActive(const QString& key) { active_ = key; }
    std::optional<QString> guest() const { return guest_; }
    const std::vector<ProfileAccount>& accounts() const { return accounts_; }

    // The folders of a profile: the data folder itself for the empty key. Throws ProfileKeyError for an unsafe key.
    ProfilePaths paths(const QString& profileKey) const;
    static QString accountKey(const QString& serverAddress, qint64 userId);
    std::optional<QString> dirOf(const QString& accountKey) const;
    QString dirFor(const QString& accountKey, const QString& email, const QString& name);
    QString guestDir();
    std::optional<QString> ownerOf(const QString& profileKey) const;
    void forget(const QString& accountKey);

    // Longest key, and longest folder name in it (the file system's own limit), that a key may have.
    static constexpr qsizetype maxKeyLength = 1024;
    static constexpr qsizetype maxFolderNameBytes = 255;
    // Whether a profile key stays inside the data folder (relative, no "." or ".." part) within those lengths.
    static bool isSafeKey(const QString& key);

private:
    QString freeFolder(const QString& base) const;

    QString dataFolder_;
    QString active_;
    std::optional<QString> guest_ = QString();
    // The file was absent or unreadable: what `load` gave is not what the disk holds.
    bool unsaved_ = false;
    std::vector<ProfileAccount> accounts_;
};

} // namespace sorel
