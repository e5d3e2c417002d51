// The installation record: what the system's registry holds for an installed program elsewhere, kept in one JSON
// file of the user's configuration folder ("la-sorel/installation.json"): keys holding named values (texts or
// integers), the uninstall entry among them.
//
// Every change rewrites the file atomically; a file that cannot be read is kept aside ("<name>.illisible") before
// anything new is written, and reads then see an empty record.
#pragma once

#include "app/installer/install_plan.h"
#include "core/error.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace sorel::app {

// A value of the record could not be written; the message is French.
class RegistryException : public ErrorOf<RegistryException> {
public:
    using ErrorOf::ErrorOf;
};

class InstallRegistry {
public:
    // `recordPath` the record file; `folders` where the desktop databases are that `notifyAssociationsChanged`
    // refreshes.
    InstallRegistry(QString recordPath, UserFolders folders);

    // The value's text, or none (missing key or value, an integer, an unreadable record).
    std::optional<QString> read(const QString& key, const QString& name) const;
    // Creates the key when missing and sets the value. Throws RegistryException.
    void write(const RegistryValue& value);
    // These three ignore a missing key or value and any failure.
    void deleteValue(const QString& key, const QString& name);
    void deleteTree(const QString& key);
    void deleteKeyIfEmpty(const QString& key);
    // Tells the desktop that file types and their programs changed: refreshes the user's MIME and desktop-entry
    // caches with update-mime-database and update-desktop-database when they are installed. Never fails.
    QCoro::Task<> notifyAssociationsChanged() const;

    const QString& recordPath() const { return recordPath_; }

private:
    QString recordPath_;
    UserFolders folders_;
};

} // namespace sorel::app
