// The profile's songbooks: one VideoPsalm file "<code>.json" and its side-car "<code>.meta.json" per installed
// book, in the profile's "songbooks" folder. A book counts as installed exactly when its side-car exists.
//
// Every code is checked with the safe-name rule before any file is touched (codes come from servers, sync and
// backups). Writes go through the file writer chain, so two saves of one book never share a temporary file and
// a crash leaves the old or the new file, never a mix. Large files are read and decoded off the interface
// thread. The store caches nothing.
#pragma once

#include "core/error.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/songbook_meta.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// A songbook file that cannot be read or removed; the message is French and names the file.
class SongbookFileError : public ErrorOf<SongbookFileError> {
public:
    using ErrorOf::ErrorOf;
};

class SongbookStore {
public:
    using Clock = std::function<QDateTime()>;

    struct InstallOptions {
        QString category = QStringLiteral("cantiques");
        bool localModified = false;
        // Empty: the book's own name, else the code.
        QString name;
        std::optional<QString> serverSha256;
        std::optional<int> serverVersion;
    };

    // `now` gives the local time of saves (the current time by default).
    explicit SongbookStore(QString folder, Clock now = {});
    QString folder() const { return folder_; }

    // Every readable side-car, sorted by lower-cased name; an unreadable one is skipped with one journal line.
    QCoro::Task<std::vector<SongbookMeta>> list() const;
    // Fails with SongbookFileError (missing or unreadable file), VideoPsalmFormatError or SongbookFormatError.
    QCoro::Task<std::shared_ptr<Songbook>> load(QString code) const;
    // None when the book has no side-car; fails with JsonReadError for one that cannot be read.
    QCoro::Task<std::optional<SongbookMeta>> meta(QString code) const;
    // Writes the edited book (encoded at once, before the call returns) and its side-car marked modified. An
    // unreadable side-car is kept aside as "<code>.meta.json.illisible" and replaced by a fresh record.
    QCoro::Task<SongbookMeta> save(QString code, const Songbook& songbook);
    // Stores the bytes exactly as given, after checking that they decode as a songbook (nothing is written
    // otherwise), with a new side-car; an existing book of that code is replaced.
    QCoro::Task<SongbookMeta> install(QString code, QByteArray bytes, InstallOptions options);
    QCoro::Task<SongbookMeta> install(QString code, QByteArray bytes) { return install(std::move(code), std::move(bytes), {}); }
    // Deletes the side-car first, then the book, so an interruption never leaves a listed book without file.
    QCoro::Task<void> remove(QString code);
    QCoro::Task<QByteArray> bytes(QString code) const;
    // The full path of "<code>.json".
    QString pathOf(const QString& code) const;

    // 64 lower-case hexadecimal digits.
    static QString sha256Of(const QByteArray& bytes);

    // Every operation refuses a code that is not a safe file name with SongbookFormatError.
    static void requireSafeCode(const QString& code);

private:
    QString metaPathOf(const QString& code) const;
    QCoro::Task<void> writeMeta(const QString& code, const SongbookMeta& meta);

    QString folder_;
    Clock now_;
};

// A file code for a name: its last path component without extension, folded, runs of other characters turned
// into "-", at most 60 characters, "recueil" when nothing is left. Not made unique here.
QString songbookCodeFromName(const QString& name);

} // namespace sorel
