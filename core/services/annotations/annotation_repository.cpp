/*
 * Stores categories, highlights, notes and reading state in an SQLite database, and exchanges the
 * annotations with a server through a journal. The asynchronous methods hand a lambda to
 * user_->run, which supplies the SqliteDb and gives back a QFuture. A local annotation edit writes
 * its row and an outbox entry in one transaction; pendingEntries reads that outbox and markSent
 * clears what was delivered. Changes from the server come in through applyJournalEntry, which
 * writes a record only when it is newer and queues nothing. Deleting an annotation sets its
 * "Supprime" flag instead of removing the row, so a deletion travels like any other edit.
 */
#include "core/services/annotations/annotation_repository.h"

#include <QDebug>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

namespace sorel {

using namespace Qt::StringLiterals;

namespace {

using Row = std::vector<std::pair<QString, SqlValue>>;

// Only a "Supprime" of 1 marks a row deleted; any other value is live.
const QString kColors = QStringLiteral(
    R"(SELECT h."NumPhrases", c."couleurCat_surl" FROM "LigneSurligne_des_contenus" h
  JOIN "Categorie_Surligne" c ON c."GUID" = h."GUIDCategorie_Surligne" AND c."Supprime" IS NOT 1
  WHERE h."IDMessage" = ? AND h."Supprime" IS NOT 1 ORDER BY h."IDLigneSurligne")");

// highlightOf reads these cells by position, r[0] to r[5], so a change of order here must be made
// there too.
const QString kHighlightColumns =
    QStringLiteral(R"("GUID", "IDMessage", "NumPhrases", "GUIDCategorie_Surligne", "Date_Surligne", "Supprime")");
// Read by position in noteOf. "NumPhrase" holds one sentence id or NULL, whereas the "NumPhrases"
// of highlights holds a list written as text.
const QString kNoteColumns = QStringLiteral(R"("GUID", "IDMessage", "NumPhrase", "Notes", "DateModif", "Supprime")");
// Read by position in categoryOf.
const QString kCategoryColumns =
    QStringLiteral(R"("GUID", "NomCat_surl", "couleurCat_surl", "Ordre", "DateModif", "Supprime")");

// The annotation tables as backups carry them: every column but the integer key.
struct BackupTable {
    // Serves both as the SQL table name and as the key of the table's rows in the backup document,
    // so renaming it changes the backup format.
    QString name;
    // Serves as the SELECT list on export and as the list of accepted members on import.
    QStringList columns;
};

const std::array<BackupTable, 3>& backupTables()
{
    // Built on the first call and shared afterwards; C++ guarantees that the initialization of a
    // local static runs once, even with several threads.
    static const std::array<BackupTable, 3> tables = {{
        {QStringLiteral("Categorie_Surligne"),
         {u"GUID"_s, u"NomCat_surl"_s, u"couleurCat_surl"_s, u"Ordre"_s, u"DateModif"_s, u"Supprime"_s}},
        {QStringLiteral("LigneSurligne_des_contenus"),
         {u"GUID"_s, u"IDMessage"_s, u"NumPhrases"_s, u"Contenu"_s, u"GUIDCategorie_Surligne"_s,
          u"Date_Surligne"_s, u"Supprime"_s}},
        {QStringLiteral("MesNotes"),
         {u"GUID"_s, u"Notes"_s, u"IDMessage"_s, u"NumPhrase"_s, u"DateModif"_s, u"Supprime"_s}},
    }};
    return tables;
}

// Makes a name usable as an SQL identifier: quotes inside it are doubled, so a"b becomes "a""b".
// The replacement works on a copy, not on the caller's string.
QString quoted(const QString& identifier) { return u'"' + QString(identifier).replace(u'"', u"\"\""_s) + u'"'; }

QString newGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// UPDATE the row whose key column has the row's key; INSERT it when no row changed.
void upsert(SqliteDb& db, const QString& table, const QString& keyColumn, const Row& row)
{
    // The three lists are filled in the same order, so the nth placeholder receives the nth value.
    // The row must contain keyColumn, because the key for the WHERE clause is picked up from it in
    // the loop.
    QStringList assignments;
    QStringList names;
    std::vector<SqlValue> values;
    SqlValue key;
    for (const auto& [column, value] : row) {
        assignments << quoted(column) + u" = ?"_s;
        names << quoted(column);
        values.push_back(value);
        if (column == keyColumn)
            key = value;
    }
    // The UPDATE needs the key once more for its WHERE clause: a row of three columns binds four
    // values, the INSERT only three.
    std::vector<SqlValue> updateValues = values;
    updateValues.push_back(key);
    // Columns left out of the row keep their stored value here, and take the table's default in
    // the INSERT below. upsertHighlight and savePosition rely on this to leave a column alone.
    // SQLite counts a matched row as changed even if its values stay the same, so saving identical
    // data does not lead to the INSERT.
    const int changed = db.exec(u"UPDATE "_s + quoted(table) + u" SET "_s + assignments.join(u", "_s) + u" WHERE "_s
                                    + quoted(keyColumn) + u" = ?"_s,
                                updateValues);
    if (changed == 0)
        db.exec(u"INSERT INTO "_s + quoted(table) + u" ("_s + names.join(u", "_s) + u") VALUES ("_s
                    + QStringList(names.size(), u"?"_s).join(u", "_s) + u")"_s,
                values);
}

qint64 deletedCell(bool deleted) { return deleted ? 1 : 0; }

// Without `text` the "Contenu" column is left out, so an update keeps the passage already stored.
// Soft deletes and entries from the server come this way, since they have only the Highlight to
// write from.
void upsertHighlight(SqliteDb& db, const Highlight& h, const std::optional<QString>& text = std::nullopt)
{
    Row row = {{u"GUID"_s, h.guid}, {u"IDMessage"_s, h.messageId}, {u"NumPhrases"_s, sentenceIdsText(h.sentenceIds)}};
    if (text)
        row.emplace_back(u"Contenu"_s, *text);
    row.emplace_back(u"GUIDCategorie_Surligne"_s, h.categoryGuid);
    row.emplace_back(u"Date_Surligne"_s, annotationTimeText(h.updatedAt));
    row.emplace_back(u"Supprime"_s, deletedCell(h.deleted));
    upsert(db, u"LigneSurligne_des_contenus"_s, u"GUID"_s, row);
}

void upsertNote(SqliteDb& db, const Note& n)
{
    // A note without a sentence is stored with NULL, not 0, so that noteOf can tell it from a note
    // on sentence 0.
    upsert(db, u"MesNotes"_s, u"GUID"_s,
           {{u"GUID"_s, n.guid},
            {u"IDMessage"_s, n.messageId},
            {u"NumPhrase"_s, n.sentenceId ? SqlValue(qint64(*n.sentenceId)) : SqlValue()},
            {u"Notes"_s, n.text},
            {u"DateModif"_s, annotationTimeText(n.updatedAt)},
            {u"Supprime"_s, deletedCell(n.deleted)}});
}

void upsertCategory(SqliteDb& db, const Category& c)
{
    // The colour is widened to 64 bits and stays positive: 0xFFF2A93B is stored as 4294093115.
    upsert(db, u"Categorie_Surligne"_s, u"GUID"_s,
           {{u"GUID"_s, c.guid},
            {u"NomCat_surl"_s, c.name},
            {u"couleurCat_surl"_s, qint64(c.color)},
            {u"Ordre"_s, qint64(c.sortOrder)},
            {u"DateModif"_s, annotationTimeText(c.updatedAt)},
            {u"Supprime"_s, deletedCell(c.deleted)}});
}

// The entry's time to the microsecond: the record's own "updatedAt" when it is that time with more digits (the
// entry's date-time lost them), else the entry's time.
std::int64_t remoteMicroseconds(const JournalEntry& entry)
{
    // Milliseconds scaled to microseconds, so the last three digits are zero and the comparison
    // below has one unit.
    const std::int64_t entryTime = entry.clientUpdatedAt.toMSecsSinceEpoch() * 1000;
    const auto updatedAt = entry.payload.find("updatedAt");
    if (updatedAt == entry.payload.end() || !updatedAt->is_string())
        return entryTime;
    // Empty when the text is not a readable time; the entry's own time then decides.
    const std::optional<std::int64_t> precise = annotationMicroseconds(json::text(updatedAt->get<std::string>()));
    if (!precise)
        return entryTime;
    // Less than 1000 microseconds apart means the same instant to the millisecond. An entry at
    // .123 s with a payload at .123456 s differs by 456 and takes the payload's value; a payload
    // two seconds away is ignored. With an invalid entry time there is nothing to compare against,
    // so the payload's time is taken.
    return !entry.clientUpdatedAt.isValid() || std::abs(*precise - entryTime) < 1000 ? *precise : entryTime;
}

// Must run in the transaction that writes the record, so that a row and its outbox entry are kept
// or lost together. Each call gets an id of its own, so two edits of one record make two entries.
// The payload must hold "updatedAt" as a string, otherwise the JSON access throws; that same text
// becomes the outbox time, by which pendingEntries sorts.
void enqueueChange(SqliteDb& db, const QString& entity, const QString& guid, const Json& payload)
{
    db.exec(QStringLiteral("INSERT INTO outbox (client_entry_id, entity, guid, payload, updated_at) VALUES (?, ?, ?, ?, ?)"),
            {newGuid(), entity, guid, QString::fromUtf8(json::dump(payload)),
             json::text(payload.at("updatedAt").get<std::string>())});
}

// NULL becomes an empty string, so a caller that must tell the two apart has to test the cell
// first.
QString cellText(const SqlValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return std::holds_alternative<std::monostate>(value) ? QString() : sqlValueText(value);
}

// A real is cut towards zero, 2.9 giving 2. NULL, text and blobs give 0.
qint64 cellInteger(const SqlValue& value)
{
    if (const auto* number = std::get_if<qint64>(&value))
        return *number;
    if (const auto* real = std::get_if<double>(&value))
        return qint64(*real);
    return 0;
}

// NULL and text cells read as live, in line with the rule stated for kColors.
bool isDeletedCell(const SqlValue& value) { return cellInteger(value) == 1 && !std::holds_alternative<std::monostate>(value); }

// Row readers, in the column order of the SELECT lists above.
Highlight highlightOf(const std::vector<SqlValue>& r)
{
    // sentenceIdsFromText throws JsonReadError for ids it cannot read. It is not caught here, so
    // the error ends the read that called this reader.
    return {cellText(r[0]),          cellText(r[1]), sentenceIdsFromText(cellText(r[2])), cellText(r[3]),
            parseAnnotationTime(cellText(r[4])), isDeletedCell(r[5])};
}

Note noteOf(const std::vector<SqlValue>& r)
{
    // The NULL test comes first because cellInteger would turn NULL into 0, which would tie a note
    // on the whole message to sentence 0.
    std::optional<std::int64_t> sentence;
    if (!std::holds_alternative<std::monostate>(r[2]))
        sentence = cellInteger(r[2]);
    return {cellText(r[0]), cellText(r[1]), sentence, cellText(r[3]), parseAnnotationTime(cellText(r[4])), isDeletedCell(r[5])};
}

Category categoryOf(const std::vector<SqlValue>& r)
{
    // The colour comes back from its 64-bit cell and is converted to Argb, the reverse of
    // upsertCategory.
    return {cellText(r[0]),      cellText(r[1]), json::Argb(cellInteger(r[2])), cellInteger(r[3]),
            parseAnnotationTime(cellText(r[4])), isDeletedCell(r[5])};
}

// `reader` receives the cells in the order of the SELECT list, and the result keeps the order of
// the query. An exception from `reader` abandons the whole list.
template <typename T, typename Reader>
std::vector<T> readAll(SqliteDb& db, const QString& sql, const std::vector<SqlValue>& params, Reader reader)
{
    std::vector<T> out;
    for (const auto& row : db.query(sql, params).rows)
        out.push_back(reader(row));
    return out;
}

// Shared by highlightsFor and removeOverlapping, so what a caller sees as highlighted is also what
// a new highlight can replace.
std::vector<Highlight> liveHighlightsOf(SqliteDb& db, const QString& messageId)
{
    return readAll<Highlight>(db,
                              u"SELECT "_s + kHighlightColumns
                                  + uR"( FROM "LigneSurligne_des_contenus" WHERE "IDMessage" = ? AND "Supprime" = 0)"_s,
                              {messageId}, highlightOf);
}

// Soft-deletes, whole, every live highlight of the message that shares a sentence with `sentenceIds`.
void removeOverlapping(SqliteDb& db, const QString& messageId, const std::vector<std::int64_t>& sentenceIds,
                       const QDateTime& now)
{
    // A set makes the lookup independent of the order and duplicates of the ids. With 5 and 6
    // chosen, a highlight on 3, 4 and 5 shares 5 and is removed entirely, 3 and 4 included. An
    // empty choice removes nothing.
    const std::set<std::int64_t> chosen(sentenceIds.begin(), sentenceIds.end());
    // The list is read in full before the first write, so the updates do not disturb the query.
    // Each highlight is a copy, free to be changed.
    for (Highlight highlight : liveHighlightsOf(db, messageId)) {
        if (std::none_of(highlight.sentenceIds.begin(), highlight.sentenceIds.end(),
                         [&](std::int64_t id) { return chosen.contains(id); }))
            continue;
        highlight.deleted = true;
        highlight.updatedAt = now;
        upsertHighlight(db, highlight);
        // Each removed highlight is queued as its own change, so the server learns of every
        // deletion. The caller's transaction holds them all.
        enqueueChange(db, u"highlight"_s, highlight.guid, highlight.toJson());
    }
}

// Converts a JSON scalar to a cell for the two imports. JSON null becomes SQL NULL, and true and
// false become 1 and 0.
SqlValue sqlValueOf(const Json& value, const QString& column)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return json::text(value.get<std::string>());
    if (value.is_boolean())
        return qint64(value.get<bool>() ? 1 : 0);
    // Must be tested before is_number, which is also true for integers: a sort order of 3 would
    // otherwise be stored as the real 3.0.
    if (value.is_number_integer())
        return qint64(value.get<std::int64_t>());
    if (value.is_number())
        return value.get<double>();
    // Reached by arrays and objects. Both imports call this inside their transaction, so the
    // exception undoes the rows already written.
    throw JsonReadError(QStringLiteral("Sauvegarde des annotations : la colonne « %1 » n'a pas une valeur simple").arg(column));
}

// Counterpart of sqlValueOf for the exports. Integers and reals keep their kind, so they return
// unchanged on import; a blob is decoded as UTF-8 and would come back as text. NULL falls through
// to JSON null.
Json jsonOf(const SqlValue& value)
{
    if (const auto* number = std::get_if<qint64>(&value))
        return Json(std::int64_t(*number));
    if (const auto* real = std::get_if<double>(&value))
        return Json(*real);
    if (const auto* text = std::get_if<QString>(&value))
        return json::value(*text);
    if (const auto* blob = std::get_if<QByteArray>(&value))
        return json::value(QString::fromUtf8(*blob));
    return Json(nullptr);
}

// An optional text member of a backup row: none when absent or null, a JsonReadError for another type.
std::optional<QString> backupText(const Json& row, const char* key)
{
    const auto found = row.find(key);
    if (found == row.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw JsonReadError(QStringLiteral("Positions de lecture : « %1 » doit être un texte").arg(QString::fromLatin1(key)));
    return json::text(found->get<std::string>());
}

// `name` is UTF-8, which is why ensureDefaults converts it with fromUtf8; the accented names
// depend on that.
struct DefaultCategory {
    std::int64_t order;
    const char* name;
    json::Argb color;
};

// The first number becomes "Ordre", by which categories() sorts, so the values and not the
// position in this array decide the display order. The colours carry full opacity in their leading
// FF.
constexpr std::array<DefaultCategory, 6> kDefaultCategories = {{
    {0, "Favori", 0xFFF2A93B},
    {1, "Foi", 0xFF3BA55C},
    {2, "Espérance", 0xFF3B82F6},
    {3, "Amour", 0xFFE5484D},
    {4, "Prière", 0xFF8E4EC6},
    {5, "À méditer", 0xFF6B7280},
}};

} // namespace

// The clock may be empty; now() then uses the system time. Passing one fixes the time stamps of
// everything written here.
AnnotationRepository::AnnotationRepository(std::shared_ptr<SqliteConnection> user, Clock clock)
    : user_(std::move(user))
    , clock_(std::move(clock))
{
}

// Called before user_->run, so a stamp tells when the change was asked for, not when the database
// got to it. Annotation edits parse the text back into a QDateTime, so the record returned to the
// caller has the time as the stored text can express it.
QString AnnotationRepository::now() const
{
    return annotationTimeText(clock_ ? clock_() : QDateTime::currentDateTimeUtc());
}

// Categories with the same "Ordre" are sorted by name, which keeps the list stable.
QFuture<std::vector<Category>> AnnotationRepository::categories() const
{
    return user_->run([](SqliteDb& db) {
        return readAll<Category>(db,
                                 u"SELECT "_s + kCategoryColumns
                                     + uR"( FROM "Categorie_Surligne" WHERE "Supprime" = 0 ORDER BY "Ordre", "NomCat_surl")"_s,
                                 {}, categoryOf);
    });
}

QFuture<std::vector<Highlight>> AnnotationRepository::highlightsFor(const QString& messageId) const
{
    return user_->run([messageId](SqliteDb& db) { return liveHighlightsOf(db, messageId); });
}

// Maps each highlighted sentence to its category's colour: a row with ids 4 and 5 adds two entries
// of one colour. The join in kColors leaves out highlights whose category is deleted or absent,
// although highlightsFor still returns them.
QFuture<HighlightColors> AnnotationRepository::highlightColorsFor(const QString& messageId) const
{
    return user_->run([messageId](SqliteDb& db) {
        HighlightColors colors;
        for (const auto& row : db.query(kColors, {messageId}).rows) {
            // The cells are tested for their exact type, so a row with NULL ids or a colour stored
            // as text is passed over.
            const auto* ids = std::get_if<QString>(&row[0]);
            const auto* color = std::get_if<qint64>(&row[1]);
            if (!ids || !color)
                continue;
            // A row whose sentence ids cannot be read is skipped rather than costing the whole message its
            // highlights.
            std::vector<std::int64_t> sentences;
            try {
                sentences = sentenceIdsFromText(*ids);
            } catch (const JsonReadError&) {
                qWarning().noquote() << "Surlignage illisible dans" << messageId << ":" << *ids;
                continue;
            }
            for (std::int64_t id : sentences)
                colors.insert(id, json::Argb(*color));
        }
        return colors;
    });
}

QFuture<std::vector<Note>> AnnotationRepository::notesFor(const QString& messageId) const
{
    return user_->run([messageId](SqliteDb& db) {
        return readAll<Note>(db,
                             u"SELECT "_s + kNoteColumns
                                 + uR"( FROM "MesNotes" WHERE "IDMessage" = ? AND "Supprime" = 0)"_s,
                             {messageId}, noteOf);
    });
}

// Without a category the live highlights of all messages are returned, latest first.
QFuture<std::vector<Highlight>> AnnotationRepository::allHighlights(std::optional<QString> categoryGuid) const
{
    return user_->run([categoryGuid](SqliteDb& db) {
        QString sql = u"SELECT "_s + kHighlightColumns + uR"( FROM "LigneSurligne_des_contenus" WHERE "Supprime" = 0)"_s;
        std::vector<SqlValue> params;
        if (categoryGuid) {
            // The condition and its parameter are added together, so the number of placeholders
            // matches the values in both cases.
            sql += uR"( AND "GUIDCategorie_Surligne" = ?)"_s;
            params.push_back(*categoryGuid);
        }
        // The ORDER BY comes last because SQL does not accept a WHERE condition after it.
        return readAll<Highlight>(db, sql + uR"( ORDER BY "Date_Surligne" DESC)"_s, params, highlightOf);
    });
}

QFuture<std::vector<Note>> AnnotationRepository::allNotes() const
{
    return user_->run([](SqliteDb& db) {
        return readAll<Note>(db,
                             u"SELECT "_s + kNoteColumns
                                 + uR"( FROM "MesNotes" WHERE "Supprime" = 0 ORDER BY "DateModif" DESC)"_s,
                             {}, noteOf);
    });
}

// Replaces whatever live highlights touch the chosen sentences, so a sentence highlighted this way
// ends up under the new highlight alone.
QFuture<Highlight> AnnotationRepository::addHighlight(const QString& messageId, std::vector<std::int64_t> sentenceIds,
                                                      const QString& categoryGuid, const QString& text) const
{
    // Stores the ids in ascending order whatever the order of selection: 7, 5, 6 becomes 5, 6, 7.
    std::sort(sentenceIds.begin(), sentenceIds.end());
    // One stamp serves the new highlight and the ones it displaces, so their outbox entries sort
    // as a group.
    const QDateTime stamp = parseAnnotationTime(now());
    Highlight highlight{newGuid(), messageId, std::move(sentenceIds), categoryGuid, stamp, false};
    return user_->run([highlight, text](SqliteDb& db) {
        inTransaction(db, [&] {
            // Must come before the new row is written. The other way round, the new highlight
            // would itself be found live on these sentences and be deleted at once.
            removeOverlapping(db, highlight.messageId, highlight.sentenceIds, highlight.updatedAt);
            // The passage is handed over apart from the Highlight: it goes into the local row,
            // while the queued payload is built from the Highlight alone.
            upsertHighlight(db, highlight, text);
            enqueueChange(db, u"highlight"_s, highlight.guid, highlight.toJson());
        });
        return highlight;
    });
}

// Works by overlap, not by exact match: one shared sentence is enough to delete a highlight
// entirely. When nothing matches, no row and no outbox entry is written.
QFuture<void> AnnotationRepository::removeHighlightOn(const QString& messageId,
                                                      std::vector<std::int64_t> sentenceIds) const
{
    const QDateTime stamp = parseAnnotationTime(now());
    return user_->run([messageId, sentenceIds = std::move(sentenceIds), stamp](SqliteDb& db) {
        inTransaction(db, [&] { removeOverlapping(db, messageId, sentenceIds, stamp); });
    });
}

// Creates a note when `guid` is empty, otherwise overwrites the one with that guid. As the record
// is built with deleted set to false, saving under the guid of a deleted note brings it back.
QFuture<Note> AnnotationRepository::saveNote(std::optional<QString> guid, const QString& messageId,
                                             std::optional<std::int64_t> sentenceId, const QString& text) const
{
    Note note{guid.value_or(newGuid()), messageId, sentenceId, text, parseAnnotationTime(now()), false};
    return user_->run([note](SqliteDb& db) {
        inTransaction(db, [&] {
            upsertNote(db, note);
            enqueueChange(db, u"note"_s, note.guid, note.toJson());
        });
        return note;
    });
}

// The whole note is written, so the text and sentence in the caller's copy replace the stored ones
// along with the flag. A note not yet stored is inserted as already deleted.
QFuture<void> AnnotationRepository::deleteNote(const Note& note) const
{
    Note deleted = note;
    deleted.deleted = true;
    deleted.updatedAt = parseAnnotationTime(now());
    return user_->run([deleted](SqliteDb& db) {
        inTransaction(db, [&] {
            upsertNote(db, deleted);
            enqueueChange(db, u"note"_s, deleted.guid, deleted.toJson());
        });
    });
}

// Same rules as saveNote: an empty guid creates, a known one overwrites and makes the category
// live again.
QFuture<Category> AnnotationRepository::saveCategory(json::Argb color, const QString& name, std::int64_t sortOrder,
                                                     std::optional<QString> guid) const
{
    Category category{guid.value_or(newGuid()), name, color, sortOrder, parseAnnotationTime(now()), false};
    return user_->run([category](SqliteDb& db) {
        inTransaction(db, [&] {
            upsertCategory(db, category);
            enqueueChange(db, u"category"_s, category.guid, category.toJson());
        });
        return category;
    });
}

// The caller gives only a guid, but the row and the queued payload need the full record, so it is
// read first, in the same transaction. The category's highlights are left as they are; they merely
// lose their colour in highlightColorsFor.
QFuture<void> AnnotationRepository::deleteCategory(const QString& guid) const
{
    const QDateTime stamp = parseAnnotationTime(now());
    return user_->run([guid, stamp](SqliteDb& db) {
        inTransaction(db, [&] {
            const auto found = readAll<Category>(
                db, u"SELECT "_s + kCategoryColumns + uR"( FROM "Categorie_Surligne" WHERE "GUID" = ?)"_s, {guid},
                categoryOf);
            // An unknown guid ends here with nothing written or queued.
            if (found.empty())
                return;
            Category deleted = found.front();
            deleted.deleted = true;
            deleted.updatedAt = stamp;
            upsertCategory(db, deleted);
            enqueueChange(db, u"category"_s, deleted.guid, deleted.toJson());
        });
    });
}

// Gives an empty table its starting categories and queues them like edits made by hand.
QFuture<void> AnnotationRepository::ensureDefaults() const
{
    const QDateTime stamp = parseAnnotationTime(now());
    return user_->run([stamp](SqliteDb& db) {
        // The count includes soft-deleted rows, so a user who deleted every category does not get
        // the defaults back. COUNT gives one row even on an empty table, which makes front() valid
        // below.
        const SqlResult count = db.query(QStringLiteral(R"(SELECT COUNT(*) AS n FROM "Categorie_Surligne")"));
        if (cellInteger(count.rows.front()[0]) != 0)
            return;
        for (const DefaultCategory& standard : kDefaultCategories) {
            const Category category{newGuid(), QString::fromUtf8(standard.name), standard.color, standard.order, stamp,
                                    false};
            inTransaction(db, [&] {
                upsertCategory(db, category);
                enqueueChange(db, u"category"_s, category.guid, category.toJson());
            });
        }
    });
}

// Returns at most outboxPageSize entries, oldest first, and removes none. The same page comes back
// until markSent deletes its entries, and only then do later ones move up.
QFuture<std::vector<JournalEntry>> AnnotationRepository::pendingEntries() const
{
    return user_->run([](SqliteDb& db) {
        std::vector<JournalEntry> entries;
        // Entries of one change share their time stamp; the order of writing keeps them in sequence.
        const SqlResult result = db.query(
            QStringLiteral("SELECT client_entry_id, entity, guid, payload, updated_at FROM outbox "
                           "ORDER BY updated_at, rowid LIMIT ?"),
            {qint64(outboxPageSize)});
        for (const auto& row : result.rows) {
            // An entry whose payload or date cannot be read fails the whole call instead of being
            // left out, and stays in the outbox.
            Json payload = json::parse(cellText(row[3]).toUtf8());
            if (!payload.is_object())
                throw JsonReadError(QStringLiteral("Entrée d'annotation illisible : %1").arg(cellText(row[0])));
            const QDateTime updated = parseAnnotationTime(cellText(row[4]));
            if (!updated.isValid())
                throw JsonReadError(QStringLiteral("Entrée d'annotation sans date valable : %1").arg(cellText(row[0])));
            entries.push_back({cellText(row[0]), cellText(row[1]), cellText(row[2]), std::move(payload), updated});
        }
        return entries;
    });
}

// Takes the ids of outbox entries, not the guids of records. An edit made to the same record while
// the page was being sent has another entry id, so it stays queued.
QFuture<void> AnnotationRepository::markSent(const QStringList& clientEntryIds) const
{
    // The batch wants one parameter list per execution: two ids give two lists of one value.
    std::vector<std::vector<SqlValue>> rows;
    for (const QString& id : clientEntryIds)
        rows.push_back({id});
    return user_->run([rows = std::move(rows)](SqliteDb& db) {
        inTransaction(db, [&] { db.execBatch(QStringLiteral("DELETE FROM outbox WHERE client_entry_id = ?"), rows); });
    });
}

namespace {

// One entry of the server's journal applied when newer than the stored row; in a transaction of its own unless
// `own` is false (the caller's transaction holds a whole page).
bool applyJournalEntry(SqliteDb& db, const JournalEntry& entry, bool own)
{
    // Both names are chosen from fixed strings by the entity, so no text from the entry enters the
    // SQL. An unknown entity returns false before anything is read.
    QString table;
    QString dateColumn;
    if (entry.entity == u"category"_s) {
        table = u"Categorie_Surligne"_s;
        dateColumn = u"DateModif"_s;
    } else if (entry.entity == u"highlight"_s) {
        table = u"LigneSurligne_des_contenus"_s;
        dateColumn = u"Date_Surligne"_s;
    } else if (entry.entity == u"note"_s) {
        table = u"MesNotes"_s;
        dateColumn = u"DateModif"_s;
    } else {
        return false;
    }
    // The stored date compared is the entry's guid's: a payload for another record would overwrite that
    // record without that check, so it is refused.
    const auto payloadGuid = entry.payload.find("guid");
    if (payloadGuid == entry.payload.end() || !payloadGuid->is_string()
        || json::text(payloadGuid->get<std::string>()) != entry.guid) {
        qWarning().noquote() << "Entrée de synchronisation refusée : le contenu ne correspond pas à" << entry.guid;
        return false;
    }
    // There is no filter on "Supprime", so a deleted row is compared too and an older edit cannot
    // bring it back.
    const SqlResult stored = db.query(u"SELECT "_s + quoted(dateColumn) + u" FROM "_s + quoted(table)
                                          + uR"( WHERE "GUID" = ?)"_s,
                                      {entry.guid});
    const std::int64_t remote = remoteMicroseconds(entry);
    if (!stored.rows.empty()) {
        const std::optional<std::int64_t> local = annotationMicroseconds(cellText(stored.rows.front()[0]));
        // Only a strictly later entry wins. At equal times the stored row stays, so receiving the
        // same entry twice changes nothing the second time. A missing row or an unreadable stored
        // date lets the entry through.
        if (local && !(remote > *local))
            return false;
    }
    // The final UPDATE matters for the comparison above: had a time of .123456 s been stored as
    // .123 s, the same entry would look newer each time it came back. It runs after the upsert
    // because that writes the shorter time.
    const auto write = [&] {
        if (entry.entity == u"category"_s)
            upsertCategory(db, Category::fromJson(entry.payload));
        else if (entry.entity == u"highlight"_s)
            upsertHighlight(db, Highlight::fromJson(entry.payload));
        else
            upsertNote(db, Note::fromJson(entry.payload));
        // The record's date-time kept milliseconds only; the stored stamp keeps the microseconds.
        db.exec(u"UPDATE "_s + quoted(table) + u" SET "_s + quoted(dateColumn) + uR"( = ? WHERE "GUID" = ?)"_s,
                {annotationTimeText(remote), entry.guid});
        return true;
    };
    // SQLite does not allow a BEGIN inside an open transaction, so applyRemotePage passes false
    // and calls `write` directly.
    return own ? inTransaction(db, write) : write();
}

} // namespace

// The result is true when the entry was written, false when it was refused or not newer.
QFuture<bool> AnnotationRepository::applyRemote(const JournalEntry& entry) const
{
    return user_->run([entry](SqliteDb& db) { return applyJournalEntry(db, entry, true); });
}

// The result counts only the entries written: a page of ten with three stale ones gives 7.
QFuture<int> AnnotationRepository::applyRemotePage(const QList<JournalEntry>& entries, const QString& cursorKey,
                                                   const QString& cursor) const
{
    return user_->run([entries, cursorKey, cursor](SqliteDb& db) {
        return inTransaction(db, [&] {
            int applied = 0;
            for (const JournalEntry& entry : entries)
                if (applyJournalEntry(db, entry, false))
                    ++applied;
            // Saved in the same transaction as the entries, so the cursor cannot move past a page
            // that failed. It advances even when no entry was applied, otherwise a page of stale
            // entries would be asked for again and again.
            db.exec(QStringLiteral("INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)"), {cursorKey, cursor});
            return applied;
        });
    });
}

// Builds one object with an array of rows per table. Soft-deleted rows are exported as well, so a
// restored backup keeps its deletions.
QFuture<Json> AnnotationRepository::exportAll() const
{
    return user_->run([](SqliteDb& db) {
        Json tables = Json::object();
        for (const BackupTable& table : backupTables()) {
            QStringList names;
            for (const QString& column : table.columns)
                names << quoted(column);
            Json rows = Json::array();
            for (const auto& row :
                 db.query(u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + quoted(table.name) + uR"( ORDER BY "GUID")"_s)
                     .rows) {
                Json object = Json::object();
                // The SELECT list was built from table.columns, so cell i belongs to column i.
                for (qsizetype i = 0; i < table.columns.size(); ++i)
                    object[json::utf8(table.columns[i])] = jsonOf(row[size_t(i)]);
                rows.push_back(std::move(object));
            }
            tables[json::utf8(table.name)] = std::move(rows);
        }
        return tables;
    });
}

// Unlike importPositions, this compares no dates: a row in the backup replaces the stored row with
// the same GUID, even a later one. Nothing is queued in the outbox.
QFuture<int> AnnotationRepository::importAll(const Json& tables) const
{
    return user_->run([tables](SqliteDb& db) {
        if (!tables.is_object())
            throw JsonReadError(QStringLiteral("Sauvegarde des annotations : un objet JSON est attendu"));
        return inTransaction(db, [&] {
            int written = 0;
            for (const BackupTable& table : backupTables()) {
                const auto list = tables.find(json::utf8(table.name));
                // A table that is absent or not an array is skipped, so a partial backup still
                // restores the rest.
                if (list == tables.end() || !list->is_array())
                    continue;
                for (const Json& element : *list) {
                    if (!element.is_object())
                        continue;
                    const auto guid = element.find("GUID");
                    // The GUID is the key for upsert; without a text GUID the row could not be
                    // matched to a stored one.
                    if (guid == element.end() || !guid->is_string())
                        continue;
                    // Only the table's own columns, never a name taken from the document.
                    Row row;
                    // A column absent from the element is left out and keeps its stored value,
                    // while one given as null is written as NULL.
                    for (const QString& column : table.columns)
                        if (const auto value = element.find(json::utf8(column)); value != element.end())
                            row.emplace_back(column, sqlValueOf(*value, column));
                    upsert(db, table.name, u"GUID"_s, row);
                    // Counts updated and inserted rows alike.
                    ++written;
                }
            }
            return written;
        });
    });
}

// Empty when the key does not exist; a key stored with NULL gives an empty string instead.
QFuture<std::optional<QString>> AnnotationRepository::getValue(const QString& key) const
{
    return user_->run([key](SqliteDb& db) -> std::optional<QString> {
        const SqlResult result = db.query(QStringLiteral("SELECT value FROM kv WHERE key = ?"), {key});
        if (result.rows.empty())
            return std::nullopt;
        return cellText(result.rows.front()[0]);
    });
}

// The same table holds the device id and the cursors of applyRemotePage, so a key chosen here must
// not collide with theirs.
QFuture<void> AnnotationRepository::setValue(const QString& key, const QString& value) const
{
    return user_->run([key, value](SqliteDb& db) {
        db.exec(QStringLiteral("INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)"), {key, value});
    });
}

// The prefix is fixed to "etat:", with % matching whatever follows. The returned keys keep their
// prefix, and QMap sorts them.
QFuture<QMap<QString, QString>> AnnotationRepository::valuesWithPrefix() const
{
    return user_->run([](SqliteDb& db) {
        QMap<QString, QString> values;
        for (const auto& row : db.query(QStringLiteral("SELECT key, value FROM kv WHERE key LIKE ?"), {u"etat:%"_s}).rows)
            values.insert(cellText(row[0]), cellText(row[1]));
        return values;
    });
}

// The first call stores a new identifier and later calls return that one. `fresh` is made
// beforehand in each call and dropped when a value already exists.
QFuture<QString> AnnotationRepository::deviceId() const
{
    const QString fresh = newGuid();
    return user_->run([fresh](SqliteDb& db) {
        const SqlResult stored = db.query(QStringLiteral("SELECT value FROM kv WHERE key = 'device_id'"));
        if (!stored.rows.empty())
            return cellText(stored.rows.front()[0]);
        db.exec(QStringLiteral("INSERT OR REPLACE INTO kv (key, value) VALUES ('device_id', ?)"), {fresh});
        return fresh;
    });
}

// Clearing the table first and inserting with the fixed id 1 keeps at most one profile. Without an
// account only the clearing takes place. The transaction keeps the former profile if the insertion
// fails.
QFuture<void> AnnotationRepository::saveProfile(std::optional<UserAccount> account) const
{
    return user_->run([account](SqliteDb& db) {
        inTransaction(db, [&] {
            db.exec(QStringLiteral(R"(DELETE FROM "User")"));
            if (account)
                db.exec(QStringLiteral(R"(INSERT INTO "User" ("IDUser", "Pseudo", "Email") VALUES (1, ?, ?))"),
                        {account->displayName, account->email});
        });
    });
}

// Empty when the message has no row; a row whose position is NULL gives 0.
QFuture<std::optional<std::int64_t>> AnnotationRepository::positionFor(const QString& messageId) const
{
    return user_->run([messageId](SqliteDb& db) -> std::optional<std::int64_t> {
        const SqlResult result =
            db.query(QStringLiteral(R"(SELECT "PositionAudio" FROM "Position_Lecture" WHERE "IDMessage" = ?)"), {messageId});
        if (result.rows.empty())
            return std::nullopt;
        return cellInteger(result.rows.front()[0]);
    });
}

QFuture<void> AnnotationRepository::savePosition(const QString& messageId, std::int64_t positionMs,
                                                 std::optional<std::int64_t> index) const
{
    Row row = {{u"IDMessage"_s, messageId}, {u"PositionAudio"_s, qint64(positionMs)}};
    // Without an index the column is left out, so saving an audio position does not reset the
    // reading index already stored.
    if (index)
        row.emplace_back(u"indice"_s, qint64(*index));
    // This stamp is what importPositions compares with a backup's to decide which position is
    // kept.
    row.emplace_back(u"DateModif"_s, now());
    return user_->run([row](SqliteDb& db) { upsert(db, u"Position_Lecture"_s, u"IDMessage"_s, row); });
}

// Leaves "PositionAudio" out, so the audio position of a known message is preserved.
QFuture<void> AnnotationRepository::saveReadingIndex(const QString& messageId, std::int64_t index) const
{
    const Row row = {{u"IDMessage"_s, messageId}, {u"indice"_s, qint64(index)}, {u"DateModif"_s, now()}};
    return user_->run([row](SqliteDb& db) { upsert(db, u"Position_Lecture"_s, u"IDMessage"_s, row); });
}

QFuture<void> AnnotationRepository::recordReading(const QString& messageId) const
{
    const QString stamp = now();
    return user_->run([messageId, stamp](SqliteDb& db) {
        // For a message already in the history only the date moves: 0 is added to the duration,
        // and COALESCE with NULL keeps the stored "indice".
        const int changed = db.exec(
            QStringLiteral(R"(UPDATE "Historique_Lecture" SET "DateDerniereLecture" = ?, "DureeLecture" = "DureeLecture" + ?,
  "indice" = COALESCE(?, "indice") WHERE "IDMessage" = ?)"),
            {stamp, qint64(0), SqlValue(), messageId});
        // No row matched, so this is the first reading of the message and its counters start at 0.
        if (changed == 0)
            db.exec(QStringLiteral(R"(INSERT INTO "Historique_Lecture" ("IDMessage", "DateDerniereLecture", "DureeLecture",
  "indice") VALUES (?, ?, 0, 0))"),
                    {messageId, stamp});
    });
}

// The 50 latest readings, newest first. The sort compares the stored dates as text, so it depends
// on all of them being written in the format of now().
QFuture<std::vector<std::pair<QString, QDateTime>>> AnnotationRepository::readingHistory() const
{
    return user_->run([](SqliteDb& db) {
        std::vector<std::pair<QString, QDateTime>> history;
        for (const auto& row : db.query(QStringLiteral(R"(SELECT "IDMessage", "DateDerniereLecture" FROM "Historique_Lecture"
  ORDER BY "DateDerniereLecture" DESC LIMIT 50)"))
                                   .rows)
            history.emplace_back(cellText(row[0]), parseAnnotationTime(cellText(row[1])));
        return history;
    });
}

QFuture<QStringList> AnnotationRepository::searchHistory() const
{
    return user_->run([](SqliteDb& db) {
        QStringList texts;
        for (const auto& row :
             db.query(QStringLiteral(R"(SELECT "Recherche" FROM "Historique_Recherche" ORDER BY "DateModif" DESC LIMIT 15)"))
                 .rows)
            texts << cellText(row[0]);
        return texts;
    });
}

// The text is trimmed, so " foi " and "foi" are recorded as the same search. REPLACE lets a
// repeated search take over the earlier row wherever the table's uniqueness rule makes them
// collide, which renews its date and result count.
QFuture<void> AnnotationRepository::addSearchHistory(const QString& text, std::int64_t resultCount) const
{
    const QString stamp = now();
    return user_->run([search = text.trimmed(), resultCount, stamp](SqliteDb& db) {
        db.exec(QStringLiteral(R"(INSERT OR REPLACE INTO "Historique_Recherche" ("Recherche", "NbResultats", "DateModif")
  VALUES (?, ?, ?))"),
                {search, qint64(resultCount), stamp});
    });
}

// Removes the rows for good: searches have no deleted flag and are not queued for the server.
QFuture<void> AnnotationRepository::clearSearchHistory() const
{
    return user_->run([](SqliteDb& db) { db.exec(QStringLiteral(R"(DELETE FROM "Historique_Recherche")")); });
}

QFuture<Json> AnnotationRepository::exportPositions() const
{
    return user_->run([](SqliteDb& db) {
        // Must follow the order of the SELECT below, since names and cells are paired by index.
        static const std::array<const char*, 4> columns = {"IDMessage", "PositionAudio", "indice", "DateModif"};
        Json rows = Json::array();
        for (const auto& row :
             db.query(QStringLiteral(R"(SELECT "IDMessage", "PositionAudio", "indice", "DateModif" FROM "Position_Lecture")"))
                 .rows) {
            Json object = Json::object();
            for (size_t i = 0; i < columns.size(); ++i)
                object[columns[i]] = jsonOf(row[i]);
            rows.push_back(std::move(object));
        }
        return rows;
    });
}

// Merges a backup by date: a position is taken when the message has none or when the backup's is
// later. The result counts the rows taken.
QFuture<int> AnnotationRepository::importPositions(const Json& rows) const
{
    return user_->run([rows](SqliteDb& db) {
        if (!rows.is_array())
            throw JsonReadError(QStringLiteral("Positions de lecture : une liste est attendue"));
        // One transaction: a row the table refuses leaves none of the others applied either.
        return inTransaction(db, [&] {
            int applied = 0;
            for (const Json& row : rows) {
                if (!row.is_object())
                    continue;
                // Absent or null members skip the row, whereas a member of another type throws and
                // cancels the whole import.
                const std::optional<QString> messageId = backupText(row, "IDMessage");
                const std::optional<QString> modified = backupText(row, "DateModif");
                if (!messageId || !modified)
                    continue;
                const SqlResult local = db.query(
                    QStringLiteral(R"(SELECT "DateModif" FROM "Position_Lecture" WHERE "IDMessage" = ?)"), {*messageId});
                // The dates are compared as text and the backup must be strictly later. Importing
                // the same backup twice therefore applies nothing the second time.
                if (!local.rows.empty() && !(cellText(local.rows.front()[0]) < *modified))
                    continue;
                const auto position = row.find("PositionAudio");
                const auto index = row.find("indice");
                // A missing or null position or index is written as 0 instead of being left out,
                // so the row is replaced as a whole and does not mix the backup's values with
                // older local ones. The backup's own date is kept, not the time of the import, so
                // later comparisons stay correct.
                upsert(db, u"Position_Lecture"_s, u"IDMessage"_s,
                       {{u"IDMessage"_s, *messageId},
                        {u"PositionAudio"_s,
                         position == row.end() || position->is_null() ? SqlValue(qint64(0))
                                                                      : sqlValueOf(*position, u"PositionAudio"_s)},
                        {u"indice"_s, index == row.end() || index->is_null() ? SqlValue(qint64(0))
                                                                               : sqlValueOf(*index, u"indice"_s)},
                        {u"DateModif"_s, *modified}});
                ++applied;
            }
            return applied;
        });
    });
}

} // namespace sorel
