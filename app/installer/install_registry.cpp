/*
 * Keeps the installation record as one JSON object that maps keys to objects of named values. Each
 * operation loads the whole file; the changing ones edit it in memory and store it whole, so no
 * content is held between calls and two changes must not run at the same time. Keys nest by
 * spelling only: a key lies below another when it starts with that key and "/". Writing reports
 * its failures, while the removals swallow them. Refreshing the desktop's caches is separate from
 * the record and should follow once the files those caches describe are in place or gone.
 */
#include "app/installer/install_registry.h"

#include "app/installer/hidden_process.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sorel::app {

namespace {

// The record as stored; an unreadable file reads as empty. `keepAside` moves such a file out of the way first, so
// that the next write never replaces it silently.
Json loadRecord(const QString& path, bool keepAside)
{
    QFile file(path);
    // A missing file is the normal state before the first install, so it is never set aside.
    if (!file.exists())
        return Json::object();
    // A file that cannot be opened becomes null and takes the same way as broken JSON or JSON that
    // is no object.
    Json record = file.open(QIODevice::ReadOnly) ? json::parseOrDiscarded(file.readAll()) : Json(nullptr);
    // Closed before the file may be moved aside below.
    file.close();
    if (record.is_object())
        return record;
    if (keepAside)
        keepUnreadableAside(path);
    return Json::object();
}

void storeRecord(const QString& path, const Json& record)
{
    // An empty record leaves no file behind instead of "{}", so removing the last key also removes
    // the file. A failed write, in contrast, throws FileWriteError, which each caller handles.
    if (record.empty()) {
        QFile::remove(path);
        return;
    }
    writeFileAtomically(path, json::dumpIndented(record));
}

Json dataOf(const QVariant& data)
{
    // Only these three types are stored as numbers; everything else goes in as its text. That
    // decides what `read` can find, as it answers texts only.
    if (data.typeId() == QMetaType::Int || data.typeId() == QMetaType::LongLong || data.typeId() == QMetaType::UInt)
        return Json(data.toLongLong());
    return json::value(data.toString());
}

} // namespace

InstallRegistry::InstallRegistry(QString recordPath, UserFolders folders)
    : recordPath_(std::move(recordPath))
    , folders_(std::move(folders))
{
}

std::optional<QString> InstallRegistry::read(const QString& key, const QString& name) const
{
    // Reading never moves an unreadable file aside, so this method has no effect on the disk.
    const Json record = loadRecord(recordPath_, false);
    const auto values = record.find(json::utf8(key));
    if (values == record.end() || !values->is_object())
        return std::nullopt;
    const auto value = values->find(json::utf8(name));
    if (value == values->end() || !value->is_string())
        return std::nullopt;
    return json::text(value->get<std::string>());
}

void InstallRegistry::write(const RegistryValue& value)
{
    Json record = loadRecord(recordPath_, true);
    // The index creates a missing key as null, and the check below turns that, or any other value
    // that is not an object, into an empty object.
    Json& values = record[json::utf8(value.key)];
    if (!values.is_object())
        values = Json::object();
    values[json::utf8(value.name)] = dataOf(value.data);
    try {
        storeRecord(recordPath_, record);
    } catch (const FileWriteError& error) {
        throw RegistryException(QStringLiteral("Inscription : écriture de %1 impossible (%2).")
                                    .arg(value.toText(), error.message()));
    }
}

void InstallRegistry::deleteValue(const QString& key, const QString& name)
{
    Json record = loadRecord(recordPath_, true);
    const auto values = record.find(json::utf8(key));
    // Returning before the store leaves the file untouched when there is nothing to remove.
    if (values == record.end() || !values->is_object() || !values->contains(json::utf8(name)))
        return;
    // The key stays even when this was its last value; deleteKeyIfEmpty is the call that removes
    // it.
    values->erase(json::utf8(name));
    try {
        storeRecord(recordPath_, record);
    } catch (const FileWriteError&) {
        // Removals are best effort: a value left behind names a folder that an uninstall already emptied.
    }
}

void InstallRegistry::deleteTree(const QString& key)
{
    Json record = loadRecord(recordPath_, true);
    // A key's sub-keys are the keys below it ("key/…").
    const std::string own = json::utf8(key);
    bool changed = false;
    for (auto it = record.begin(); it != record.end();) {
        // The added "/" keeps neighbours apart: deleting "Uninstall/LaSorel" takes
        // "Uninstall/LaSorel/x" but leaves "Uninstall/LaSorel2".
        if (it.key() == own || it.key().starts_with(own + '/')) {
            // erase answers the next position; advancing the erased iterator would be undefined.
            it = record.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (!changed)
        return;
    try {
        storeRecord(recordPath_, record);
    } catch (const FileWriteError&) {
    }
}

void InstallRegistry::deleteKeyIfEmpty(const QString& key)
{
    Json record = loadRecord(recordPath_, true);
    const std::string own = json::utf8(key);
    const auto values = record.find(own);
    // A value that is not an object counts as empty and may be removed; one with names in it
    // stays.
    if (values == record.end() || (values->is_object() && !values->empty()))
        return;
    // A key that still has keys below it is kept, even without values of its own.
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key().starts_with(own + '/'))
            return;
    record.erase(own);
    try {
        storeRecord(recordPath_, record);
    } catch (const FileWriteError&) {
    }
}

QCoro::Task<> InstallRegistry::notifyAssociationsChanged() const
{
    // update-mime-database expects the folder that holds "packages", not "packages" itself.
    const std::vector<std::pair<QString, QString>> refreshes{
        {QStringLiteral("update-mime-database"), folders_.dataHome + QStringLiteral("/mime")},
        {QStringLiteral("update-desktop-database"), folders_.applicationsFolder()},
    };
    for (const auto& refresh : refreshes) {
        const QString& tool = refresh.first;
        const QString program = QStandardPaths::findExecutable(tool);
        // A missing tool or folder skips only this refresh; the other one still runs.
        if (program.isEmpty() || !QFileInfo(refresh.second).isDir())
            continue;
        // Built before the await: GCC 12 cannot keep a braced list alive across one.
        QStringList arguments{refresh.second};
        try {
            QCoro::Task<int> running = HiddenProcess::run(program, std::move(arguments));
            const int code = co_await std::move(running);
            if (code != 0)
                qWarning("%s a échoué (code %d)", qPrintable(tool), code);
        } catch (const ProcessLaunchException& error) {
            qWarning("%s", qPrintable(error.message()));
        }
    }
}

} // namespace sorel::app
