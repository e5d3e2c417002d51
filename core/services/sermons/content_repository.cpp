/*
 * Answers questions about stored messages with jobs run on the content connection; each job
 * captures its arguments by value and not the repository itself. A message id is split at its
 * first colon into language and identifier and looked up in the view "Vue_Contenus", whose rid
 * then selects the sentences from the sermon or the book table. Bulk summaries match the whole id
 * in SQL instead of splitting it. Deletion collects the row ids from the same view first, then
 * clears the tables that use them inside one transaction.
 */
#include "core/services/sermons/content_repository.h"

#include "core/models/markup/markup.h"

#include <algorithm>

namespace sorel {

namespace {

// Accepts whichever type SQLite stored, so an integer 42 reads as "42"; NULL gives an empty
// string.
QString text(const SqlValue& value)
{
    if (const auto* s = std::get_if<QString>(&value))
        return *s;
    if (const auto* i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&value))
        return QString::number(*d);
    return {};
}

// Keeps NULL apart from an empty text, which text() alone cannot do: NULL gives nullopt, "" gives
// an empty string.
std::optional<QString> optionalText(const SqlValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    return text(value);
}

// A real number loses its fraction (2.9 gives 2), and NULL or a text that is not a whole number
// gives 0.
qint64 integer(const SqlValue& value)
{
    if (const auto* i = std::get_if<qint64>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return qint64(*d);
    if (const auto* s = std::get_if<QString>(&value))
        return s->toLongLong();
    return 0;
}

// The comparison is 1 for a sermon and 0 for a book, so DESC with LIMIT 1 prefers the sermon.
// summaryOf() reads these columns by position, so their order must change together with it and
// with kSummariesOf.
const QString kSummary = QStringLiteral(
    R"(SELECT type, rid, id, langue, code_date, titre, titre_original, personne, date1, date2, salle, ville, pays,
  nom_serie FROM "Vue_Contenus" WHERE langue = ? AND identifiant = ? ORDER BY type = 'sermon' DESC LIMIT 1)");

// "NumContenu" becomes the paragraph number. Sorting by it first keeps the sentences of a
// paragraph next to each other, which the Message constructor relies on to group them.
const QString kSermonSentences = QStringLiteral(
    R"(SELECT "NumPhrase", "NumContenu", "DebutMs", "Contenu" FROM "Contenu_Sermon" WHERE "IDsermon" = ?
  ORDER BY "NumContenu", "Ordre")");

// The constant 0 fills the place of the audio start, so that both sentence queries give the same
// four columns and share one reading loop.
const QString kBookSentences = QStringLiteral(
    R"(SELECT "NumPhrase", "NumContenu", 0, "Contenu" FROM "Contenu_Ouvrage" WHERE "IDOuvrage" = ?
  ORDER BY "NumContenu", "Ordre")");

// The left join keeps a language that has no row in "Langue": its name is then NULL, and since
// SQLite sorts NULL first, it comes before the named ones. MIN reduces several matching rows to
// one per language.
const QString kLanguages = QStringLiteral(
    R"(SELECT v.langue, MIN(l."Libelle_langue") FROM "Vue_Contenus" v LEFT JOIN "Langue" l ON l."Abrev" = v.langue
  WHERE v.identifiant = ? GROUP BY v.langue ORDER BY MIN(l."IDLangue"), v.langue)");

// Row ids and identifiers are bound at most this many to a statement.
constexpr qsizetype kDeleteChunk = 500;

// "?, ?, ?" for `count` parameters.
QString placeholders(qsizetype count)
{
    QStringList marks(count, QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// Runs `sql`, whose "%1" stands for a list of parameters, once per chunk of `values`, after the `leading` ones.
void execInChunks(SqliteDb& db, const QString& sql, const std::vector<SqlValue>& leading,
                  const std::vector<SqlValue>& values)
{
    // 1200 values run as 500, 500 and 200. An empty list runs no statement at all, so "IN ()" is
    // never sent.
    for (size_t start = 0; start < values.size(); start += kDeleteChunk) {
        const size_t end = std::min(values.size(), start + size_t(kDeleteChunk));
        // Parameters are bound by position, so the "?" of the leading values must stand before
        // "%1" in the statement.
        std::vector<SqlValue> params = leading;
        params.insert(params.end(), values.begin() + qsizetype(start), values.begin() + qsizetype(end));
        db.exec(sql.arg(placeholders(qsizetype(end - start))), params);
    }
}

// The columns of `kSummary`, from the first.
MessageSummary summaryOf(const std::vector<SqlValue>& row)
{
    MessageSummary summary;
    // Any type other than "ouvrage" counts as a sermon. Column 1, the rid, is left out of the
    // summary; callers read it themselves to find the sentences.
    summary.kind = text(row[0]) == u"ouvrage" ? MessageKind::book : MessageKind::sermon;
    summary.id = text(row[2]);
    summary.langue = text(row[3]);
    summary.codeDate = text(row[4]);
    summary.titre = text(row[5]);
    summary.titreOriginal = text(row[6]);
    summary.personne = text(row[7]);
    summary.date1 = optionalText(row[8]);
    summary.date2 = optionalText(row[9]);
    summary.location = {text(row[10]), text(row[11]), text(row[12])};
    summary.nomSerie = optionalText(row[13]);
    return summary;
}

// Books first, so that a sermon of the same id replaces its book.
const QString kSummariesOf = QStringLiteral(
    R"(SELECT type, rid, id, langue, code_date, titre, titre_original, personne, date1, date2, salle, ville, pays,
  nom_serie, langue || ':' || identifiant FROM "Vue_Contenus" WHERE langue || ':' || identifiant IN (%1)
  ORDER BY type = 'sermon')");

// Ids asked for at once, well under SQLite's limit of bound parameters.
constexpr qsizetype kIdsPerQuery = 500;

} // namespace

ContentRepository::ContentRepository(std::shared_ptr<SqliteConnection> content)
    : content_(std::move(content))
{
}

QFuture<std::shared_ptr<const Message>> ContentRepository::getMessage(const QString& messageId) const
{
    return content_->run([messageId](SqliteDb& db) -> std::shared_ptr<const Message> {
        // Only the first colon separates: "fr:A:B" is language "fr" and identifier "A:B". An id
        // without a colon has no language to look up and counts as not found.
        const qsizetype colon = messageId.indexOf(u':');
        if (colon < 0)
            return nullptr;
        const SqlResult found = db.query(kSummary, {messageId.left(colon), messageId.mid(colon + 1)});
        if (found.rows.empty())
            return nullptr;
        const auto& row = found.rows.front();
        MessageSummary summary = summaryOf(row);

        // The rid is a key of one table only, so the kind of the row found has to decide which
        // sentence query receives it.
        const QString& sql = summary.kind == MessageKind::book ? kBookSentences : kSermonSentences;
        QList<Sentence> sentences;
        const SqlResult rows = db.query(sql, {integer(row[1])});
        sentences.reserve(qsizetype(rows.rows.size()));
        for (const auto& r : rows.rows)
            sentences.append(Sentence{integer(r[0]), int(integer(r[1])), integer(r[2]), text(r[3])});
        return std::make_shared<const Message>(std::move(summary), std::move(sentences));
    });
}

QFuture<QList<MessageLanguage>> ContentRepository::languagesOf(const QString& identifier) const
{
    return content_->run([identifier](SqliteDb& db) {
        QList<MessageLanguage> out;
        for (const auto& row : db.query(kLanguages, {identifier}).rows) {
            const QString code = text(row[0]);
            const QString name = text(row[1]);
            // A NULL name was read as an empty string, so this one test covers both a language
            // without a row and one with an empty label.
            out.append({code, name.isEmpty() ? code : name});
        }
        return out;
    });
}

QFuture<QHash<QString, MessageSummary>> ContentRepository::summaries(const QStringList& messageIds) const
{
    QStringList ids = messageIds;
    // With each id asked for once, a sermon and a book of the same id always come back from the
    // same query, whose order lets the sermon replace the book in the hash.
    ids.removeDuplicates();
    return content_->run([ids](SqliteDb& db) {
        QHash<QString, MessageSummary> out;
        for (qsizetype start = 0; start < ids.size(); start += kIdsPerQuery) {
            const QStringList part = ids.mid(start, kIdsPerQuery);
            std::vector<SqlValue> parameters(part.begin(), part.end());
            QStringList marks(part.size(), QStringLiteral("?"));
            // Column 14 is the id as SQL built it, equal to the one asked for, so callers can look
            // up results with their own ids. Ids without a row are simply absent from the hash.
            for (const auto& row : db.query(kSummariesOf.arg(marks.join(u',')), parameters).rows)
                out.insert(text(row[14]), summaryOf(row));
        }
        return out;
    });
}

QFuture<QString> ContentRepository::sentencesText(const QString& messageId, std::vector<std::int64_t> sentenceIds) const
{
    return content_->run([messageId, sentenceIds = std::move(sentenceIds)](SqliteDb& db) {
        const qsizetype colon = messageId.indexOf(u':');
        // Tested before any query, so an empty request costs no read of the database.
        if (sentenceIds.empty() || colon < 0)
            return QString();
        const SqlResult found = db.query(kSummary, {messageId.left(colon), messageId.mid(colon + 1)});
        if (found.rows.empty())
            return QString();
        const auto& row = found.rows.front();
        const QString& sql = text(row[0]) == u"ouvrage" ? kBookSentences : kSermonSentences;
        QStringList texts;
        // Reads the whole message and keeps the wanted rows, so the order is that of the message
        // and not of the request: asking for 7 then 3 gives the text of 3 then 7. An id asked for
        // twice adds its text once.
        for (const auto& r : db.query(sql, {integer(row[1])}).rows)
            if (std::find(sentenceIds.begin(), sentenceIds.end(), integer(r[0])) != sentenceIds.end())
                texts << stripMarkup(text(r[3]));
        return texts.join(u' ');
    });
}

QFuture<void> ContentRepository::deletePackage(const QString& categoryCode, const QString& languageCode) const
{
    return content_->run([categoryCode, languageCode](SqliteDb& db) {
        inTransaction(db, [&] {
            std::vector<SqlValue> sermons;
            std::vector<SqlValue> books;
            // Server audio is matched by identifier and language, not by row id, so the
            // identifiers are collected beside the ids. Books have no such audio to remove and
            // give none.
            std::vector<SqlValue> sermonIdentifiers;
            // Read in full before the first delete, because the statements below still need these
            // ids once the content rows are gone.
            const SqlResult rows = db.query(
                QStringLiteral(R"(SELECT DISTINCT type, rid, identifiant FROM "Vue_Contenus" WHERE categorie = ? AND langue = ?)"),
                {categoryCode, languageCode});
            for (const auto& row : rows.rows) {
                if (text(row[0]) == u"sermon") {
                    sermons.push_back(integer(row[1]));
                    sermonIdentifiers.push_back(text(row[2]));
                } else {
                    books.push_back(integer(row[1]));
                }
            }
            // The type is part of the condition because sermons and books are numbered in separate
            // tables: sermon 12 and book 12 may both have index rows.
            const QString index = QStringLiteral(R"(DELETE FROM "Recherche_Contenu" WHERE "Type" = ? AND "IDContenu" IN (%1))");
            execInChunks(db, index, {QStringLiteral("sermon")}, sermons);
            execInChunks(db, QStringLiteral(R"(DELETE FROM "Contenu_Sermon" WHERE "IDsermon" IN (%1))"), {}, sermons);
            // Only audio that came with the package is matched by row id here; the rows with
            // source 'serveur' are removed further down through the identifiers.
            execInChunks(db, QStringLiteral(R"(DELETE FROM "Sermon_Audio" WHERE "Source" = 'paquet' AND "IDsermon" IN (%1))"), {},
                         sermons);
            execInChunks(db, QStringLiteral(R"(DELETE FROM "Video_Expo" WHERE "IDsermon" IN (%1))"), {}, sermons);
            // Comes after the statements that remove what refers to these sermons by "IDsermon",
            // so that none of them is left naming a removed row. The books below follow the same
            // order.
            execInChunks(db, QStringLiteral(R"(DELETE FROM "Contenus" WHERE "IDsermon" IN (%1))"), {}, sermons);
            execInChunks(db, index, {QStringLiteral("ouvrage")}, books);
            execInChunks(db, QStringLiteral(R"(DELETE FROM "Contenu_Ouvrage" WHERE "IDOuvrage" IN (%1))"), {}, books);
            execInChunks(db, QStringLiteral(R"(DELETE FROM "Ouvrage" WHERE "IDOuvrage" IN (%1))"), {}, books);
            // The server's audio of those sermons in that language goes with them.
            execInChunks(db,
                         QStringLiteral(R"(DELETE FROM "Sermon_Audio" WHERE "Source" = 'serveur' AND "IDLangue" =
  (SELECT "IDLangue" FROM "Langue" WHERE "Abrev" = ?) AND "CodeSermon" IN (%1))"),
                         {languageCode}, sermonIdentifiers);
            // The key joins both codes with a slash, so category "A" in "fr" is "A/fr". This and
            // the package row are removed even when the package held no messages.
            db.exec(QStringLiteral(R"(DELETE FROM "Revision_Audio" WHERE "Cle" = ?)"),
                    {categoryCode + u'/' + languageCode});
            db.exec(QStringLiteral(R"(DELETE FROM "Paquet" WHERE "CodeCategorie" = ? AND "Abrev" = ?)"),
                    {categoryCode, languageCode});
        });
    });
}

} // namespace sorel
