// The profile's copy of the online catalogue in its "catalogue" folder: the first page of each kind as last fetched
// ("catalogue/<kind>.json"), the records of what was downloaded ("telechargements.json"), partial downloads
// ("en_cours", emptied at every load) and previews ("apercus"). Every file is written atomically through
// `FileWriteChain`, so two writes of one file never overlap and the last one carries the whole list.
//
// Item ids come from the server and name files here: an id that is not a safe file name ("../x", "a/b") is
// replaced by its hexadecimal SHA-256, so nothing is ever written outside these folders.
#pragma once

#include "core/models/catalogue/remote_content_item.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace sorel {

class CatalogueStore : public QObject {
    Q_OBJECT
public:
    explicit CatalogueStore(QString folder, QObject* parent = nullptr);

    QString folder() const { return folder_; }
    // "catalogue": the cached lists.
    QString listsFolder() const;
    // "en_cours": where downloads are written.
    QString incoming() const;
    // "apercus": the previews.
    QString thumbnails() const;
    QString recordsPath() const;

    // The part of a file name that stands for an item id: the id itself when it is a safe file name, else the
    // lower-case hexadecimal SHA-256 of its UTF-8 text.
    static QString fileStem(const QString& id);
    // "en_cours/<stem>.part".
    QString incomingPath(const QString& id) const;
    // "apercus/<stem>-v<version>.img".
    QString thumbnailPath(const RemoteContentItem& item) const;

    // Reads the records once (later calls give the same future), then removes "en_cours". A missing file gives
    // no records; a damaged one gives none either and is kept aside as "telechargements.json.illisible" before
    // any later `remember` can replace it. Never fails.
    QFuture<void> load();
    bool loaded() const { return loaded_; }
    // The records by id, in the order they were first stored.
    const QList<ContentDownloadRecord>& records() const { return records_; }
    QHash<QString, ContentDownloadRecord> recordMap() const;
    // The ids of the downloaded items this store knows of.
    QStringList downloads() const;

    // The cached first page of `kind`; none when missing, not JSON, not a list of objects, or any item unreadable.
    QCoro::Task<std::optional<QList<RemoteContentItem>>> readCatalog(ContentKind kind);
    // Writes the list of `kind`; a write failure (FileWriteError) reaches the caller.
    QCoro::Task<void> writeCatalog(ContentKind kind, QList<RemoteContentItem> items);
    // Stores the record under its id (in place when the id is known) and writes the records after the store has
    // loaded; a write failure reaches the caller.
    QCoro::Task<void> remember(ContentDownloadRecord record);

    // The text of "telechargements.json".
    static QByteArray encodeRecords(const QList<ContentDownloadRecord>& records);
    // Reads it; a wrong shape anywhere is a JsonReadError. A later record of one id replaces the earlier one.
    static QList<ContentDownloadRecord> decodeRecords(const QByteArray& text,
                                                      const QDateTime& now = QDateTime::currentDateTime());

private:
    QString listPath(ContentKind kind) const;

    QString folder_;
    QList<ContentDownloadRecord> records_;
    std::optional<QFuture<void>> load_;
    bool loaded_ = false;
};

} // namespace sorel
