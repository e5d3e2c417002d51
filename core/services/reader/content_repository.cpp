/*
 * Reads and updates the content database for the reader: the catalogue, message texts, search,
 * remote audio and installed packages. A method copies or moves its arguments into a lambda, which
 * the shared connection runs on the database's worker, and the caller gets a future; inputs that
 * cannot match may be answered without a job. Catalogue rows come from the view "Vue_Contenus" and
 * pass through `Columns` and `summaryOf`, where a required cell of the wrong type throws and so
 * fails the whole result. Message ids have the form "language:identifier", which `findRow` splits
 * before a message's sentences are read by row id. Imports check the digest first, when one is
 * given, and only then hand the package to the worker.
 */
#include "core/services/reader/content_repository.h"

#include "core/app/off_main_thread.h"
#include "core/models/library/speaker.h"
#include "core/models/markup/markup.h"
#include "core/models/search/search_query.h"
#include "core/services/reader/best_hits.h"
#include "core/services/reader/content_package.h"

#include <QCoro/QCoroFuture>

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace sorel {

namespace {

// The cells of a result by column name.
class Columns {
public:
    // Maps names to positions once per result, so that each row's cells are then found by hash. If
    // two columns bear the same name, the later one wins.
    explicit Columns(const SqlResult& result)
    {
        for (qsizetype i = 0; i < result.columns.size(); ++i)
            index_.insert(result.columns[i], i);
    }
    // A name the result lacks gives a default-constructed value rather than an error. The
    // reference points into `row` or to the static, so it must not be kept longer than the row.
    const SqlValue& at(const std::vector<SqlValue>& row, const QString& name) const
    {
        static const SqlValue none;
        const auto it = index_.constFind(name);
        return it == index_.cend() ? none : row[size_t(*it)];
    }

private:
    QHash<QString, qsizetype> index_;
};

// `expected` completes the French sentence, article included, as in "un texte". Being
// `[[noreturn]]`, it lets the `required…` functions end on this call without a return value.
[[noreturn]] void wrongColumn(const QString& column, const char* expected)
{
    throw ContentTypeError(QStringLiteral("Bibliothèque illisible : la colonne « %1 » n'est pas %2.")
                               .arg(column, QString::fromUtf8(expected)));
}

// There is no conversion: a null or a number in a text column throws. Use `optionalText` where
// either is acceptable.
QString requiredText(const SqlValue& value, const QString& column)
{
    if (const auto* s = std::get_if<QString>(&value))
        return *s;
    wrongColumn(column, "un texte");
}

qint64 requiredInteger(const SqlValue& value, const QString& column)
{
    if (const auto* i = std::get_if<qint64>(&value))
        return *i;
    wrongColumn(column, "un entier");
}

// Only null counts as absent; a text or a real in the column still throws, through
// `requiredInteger`.
std::optional<qint64> optionalInteger(const SqlValue& value, const QString& column)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    return requiredInteger(value, column);
}

// A free text column: none when null, a number by its text form.
std::optional<QString> optionalText(const SqlValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    return sqlValueText(value);
}

// Null and empty text become the same here, so use it only for fields where the difference carries
// no meaning.
QString textOrEmpty(const SqlValue& value)
{
    return optionalText(value).value_or(QString());
}

// The cells are looked up by name, so the order of the view's columns is free. Identity, language,
// date code and title are mandatory; most other cells may be null.
MessageSummary summaryOf(const Columns& columns, const std::vector<SqlValue>& row)
{
    const auto cell = [&](const char* name) -> const SqlValue& { return columns.at(row, QString::fromLatin1(name)); };
    MessageSummary summary;
    summary.id = requiredText(cell("id"), QStringLiteral("id"));
    // Only "ouvrage" makes a book; any other type, null included, is taken as a sermon. Likewise a
    // null category falls back to "sermons" on the next line.
    summary.kind = textOrEmpty(cell("type")) == u"ouvrage" ? MessageKind::book : MessageKind::sermon;
    summary.category = optionalText(cell("categorie")).value_or(QStringLiteral("sermons"));
    summary.language = requiredText(cell("langue"), QStringLiteral("langue"));
    summary.dateCode = requiredText(cell("code_date"), QStringLiteral("code_date"));
    summary.title = requiredText(cell("titre"), QStringLiteral("titre"));
    summary.location = {textOrEmpty(cell("salle")), textOrEmpty(cell("ville")), textOrEmpty(cell("pays"))};
    summary.durationMs = parseDuration(optionalText(cell("duree")));
    summary.seriesName = optionalText(cell("nom_serie"));
    summary.packageAudio = optionalText(cell("audio_paquet"));
    // The address decides whether there is remote audio. Once it is present, digest, size and type
    // become mandatory, and a null in one of them throws instead of giving a half-filled
    // `RemoteAudio`.
    if (const auto url = optionalText(cell("audio_url")))
        summary.remoteAudio = RemoteAudio{*url, requiredText(cell("audio_empreinte"), QStringLiteral("audio_empreinte")),
                                          requiredInteger(cell("audio_taille"), QStringLiteral("audio_taille")),
                                          requiredText(cell("audio_type"), QStringLiteral("audio_type"))};
    summary.originalTitle = textOrEmpty(cell("titre_original"));
    summary.edition = textOrEmpty(cell("edition"));
    summary.person = textOrEmpty(cell("personne"));
    summary.firstDate = optionalText(cell("date1"));
    summary.secondDate = optionalText(cell("date2"));
    if (const auto year = optionalInteger(cell("annee"), QStringLiteral("annee")))
        summary.storedYear = int(*year);
    // Called for its check alone: a row without an integer row id is refused here, though the
    // summary does not carry the id. `findRow` reads it again for its own use.
    requiredInteger(cell("rid"), QStringLiteral("rid"));
    return summary;
}

QList<MessageSummary> summariesOf(const SqlResult& result)
{
    // One `Columns` serves all rows, since they share the result's column order.
    const Columns columns(result);
    QList<MessageSummary> summaries;
    summaries.reserve(qsizetype(result.rows.size()));
    for (const auto& row : result.rows)
        summaries.append(summaryOf(columns, row));
    return summaries;
}

// The catalogue row of a message id (a sermon before a book of the same id), or none.
struct CatalogueRow {
    MessageSummary summary;
    // Matches "IDOuvrage" for a book and "IDsermon" for a sermon. The two tables number
    // separately, so the id means nothing without `summary.kind`.
    qint64 rowId = 0;
};

std::optional<CatalogueRow> findRow(SqliteDb& db, const QString& messageId)
{
    // The split is at the first colon, so "fr:a:b" looks for language "fr" and identifier "a:b".
    // An id without a colon finds nothing and costs no query.
    const qsizetype colon = messageId.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    // `type = 'sermon'` evaluates to 1 or 0, so the descending order puts the sermon first and
    // `LIMIT 1` keeps it.
    const SqlResult found = db.query(
        QStringLiteral(R"(SELECT * FROM "Vue_Contenus" WHERE langue = ? AND identifiant = ? ORDER BY type = 'sermon' DESC LIMIT 1)"),
        {messageId.left(colon), messageId.mid(colon + 1)});
    if (found.rows.empty())
        return std::nullopt;
    const Columns columns(found);
    const auto& row = found.rows.front();
    return CatalogueRow{summaryOf(columns, row), requiredInteger(columns.at(row, QStringLiteral("rid")), QStringLiteral("rid"))};
}

// The sentences of a catalogue row in reading order, only those ids when given.
QList<Sentence> sentenceRows(SqliteDb& db, const CatalogueRow& row, QList<std::optional<QString>>& styles,
                             const std::vector<std::int64_t>* only = nullptr)
{
    // Both statements return the same six columns in the same positions, because the loop below
    // reads cells by index. Books have no "DebutMs", so NULL holds its place and the start time
    // becomes 0.
    const bool book = row.summary.kind == MessageKind::book;
    QString sql = book ? QStringLiteral(R"(SELECT "NumContenu", "Style", "NumPhrase", "Ordre", NULL, "Contenu" FROM "Contenu_Ouvrage"
  WHERE "IDOuvrage" = ?)")
                       : QStringLiteral(R"(SELECT "NumContenu", "Style", "NumPhrase", "Ordre", "DebutMs", "Contenu" FROM "Contenu_Sermon"
  WHERE "IDsermon" = ?)");
    std::vector<SqlValue> params{row.rowId};
    // The ids are bound after the row id, in the order of the marks in the text. A null pointer
    // means no restriction and returns the whole message.
    if (only) {
        sql += QStringLiteral(R"( AND "NumPhrase" IN (%1))").arg(sqlPlaceholders(only->size()));
        params.insert(params.end(), only->begin(), only->end());
    }
    sql += QStringLiteral(R"( ORDER BY "NumContenu", "Ordre")");
    QList<Sentence> sentences;
    const SqlResult rows = db.query(sql, params);
    sentences.reserve(qsizetype(rows.rows.size()));
    // `styles` is filled in step with `sentences`: entry i of one belongs to entry i of the other,
    // which `paragraphsOf` relies on. Clearing it first keeps that true when the caller passes a
    // used list.
    styles.clear();
    for (const auto& r : rows.rows) {
        const qint64 paragraph = requiredInteger(r[0], QStringLiteral("NumContenu"));
        // The value is not kept; the call only refuses a row whose order is not an integer, as the
        // sort depends on it.
        requiredInteger(r[3], QStringLiteral("Ordre"));
        sentences.append(Sentence{requiredInteger(r[2], QStringLiteral("NumPhrase")), int(paragraph),
                                  optionalInteger(r[4], QStringLiteral("DebutMs")).value_or(0),
                                  requiredText(r[5], QStringLiteral("Contenu"))});
        styles.append(optionalText(r[1]));
    }
    return sentences;
}

// Paragraphs in first-seen order of their numbers; a paragraph takes the style of its last row.
QList<Paragraph> paragraphsOf(const QList<Sentence>& sentences, const QList<std::optional<QString>>& styles)
{
    QList<Paragraph> paragraphs;
    // Holds positions in `paragraphs` rather than pointers, because appending may move the
    // elements. Rows numbered 1, 1, 2 give two paragraphs, of two sentences and one; a number that
    // comes back later joins its existing paragraph.
    QHash<int, qsizetype> byNumber;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        const Sentence& sentence = sentences[i];
        auto it = byNumber.find(sentence.paragraph);
        if (it == byNumber.end()) {
            it = byNumber.insert(sentence.paragraph, paragraphs.size());
            paragraphs.append(Paragraph{sentence.paragraph, {}, ParagraphStyle::normal});
        }
        Paragraph& paragraph = paragraphs[*it];
        paragraph.sentences.append(sentence);
        paragraph.style = paragraphStyleFromCode(styles[i]);
    }
    return paragraphs;
}

// The word as the index's tokenizer keeps it: lower case, without diacritics.
QString foldedLikeIndex(const QString& word)
{
    // Form D separates a letter from its accents, so that the loop can drop the accents as
    // non-spacing marks: "Été" becomes "été", then "ete". Form C afterwards recomposes what is
    // left.
    const QString decomposed = word.toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    return folded.normalized(QString::NormalizationForm_C);
}

// The most hits one search page holds; `SearchPage::total` still counts the matches beyond it.
constexpr qint64 kSearchLimit = 200;
// From this many matches for each row of the page, the page's rows are looked up one by one rather than scanned for.
constexpr qint64 kSeekingMatches = 50;
constexpr qint64 kSuggestionLimit = 8;

} // namespace

// The message gets the French prefix, while `detail_` keeps the bare reason.
ContentFormatException::ContentFormatException(const QString& detail)
    : ErrorOf(QStringLiteral("Paquet de contenu invalide : ") + detail)
    , detail_(detail)
{
}

ContentRepository::ContentRepository(std::shared_ptr<SqliteConnection> content)
    : content_(std::move(content))
{
}

QFuture<std::shared_ptr<const Message>> ContentRepository::getMessage(const QString& messageId) const
{
    return content_->run([messageId](SqliteDb& db) -> std::shared_ptr<const Message> {
        std::optional<CatalogueRow> row = findRow(db, messageId);
        // An unknown id is an ordinary outcome and gives a null pointer, not an exception, so
        // callers must test it.
        if (!row)
            return nullptr;
        QList<std::optional<QString>> styles;
        // Must come before the summary is moved out of `row` below, since `sentenceRows` reads the
        // kind from it to choose the table.
        const QList<Sentence> sentences = sentenceRows(db, *row, styles);
        return std::make_shared<const Message>(std::move(row->summary), paragraphsOf(sentences, styles));
    });
}

QFuture<QList<MessageSummary>> ContentRepository::listMessages(const QStringList& categories, const QString& language,
                                                               const std::optional<QString>& speaker) const
{
    return content_->run([categories, language, speaker](SqliteDb& db) {
        // No category means no message, not every message, and the query is skipped.
        if (categories.isEmpty())
            return QList<MessageSummary>();
        std::vector<SqlValue> params(categories.begin(), categories.end());
        params.emplace_back(language);
        QString sql = QStringLiteral(R"(SELECT * FROM "Vue_Contenus" WHERE categorie IN (%1) AND langue = ?)")
                          .arg(sqlPlaceholders(std::size_t(categories.size())));
        // The "others" speaker also gathers the messages with no speaker recorded, which a plain
        // equality would miss because NULL equals nothing in SQL. With no speaker given, neither
        // branch applies and all speakers are listed.
        if (speaker == Speaker::others()) {
            sql += QStringLiteral(" AND (orateur = ? OR orateur IS NULL)");
            params.emplace_back(*speaker);
        } else if (speaker) {
            sql += QStringLiteral(" AND orateur = ?");
            params.emplace_back(*speaker);
        }
        return summariesOf(db.query(sql + QStringLiteral(" ORDER BY code_date, titre"), params));
    });
}

QFuture<QList<MessageLanguage>> ContentRepository::languagesOf(const QString& identifier) const
{
    return content_->run([identifier](SqliteDb& db) {
        QList<MessageLanguage> out;
        // `DISTINCT` is needed because one identifier can have several view rows in a language,
        // for instance a sermon and a book. The left join keeps a language that has no "Langue"
        // row; its code then serves as its name.
        const SqlResult rows = db.query(QStringLiteral(R"(SELECT DISTINCT v.langue, l."Libelle_langue" FROM "Vue_Contenus" v
  LEFT JOIN "Langue" l ON l."Abrev" = v.langue WHERE v.identifiant = ? ORDER BY v.langue)"),
                                        {identifier});
        for (const auto& row : rows.rows) {
            const QString code = requiredText(row[0], QStringLiteral("langue"));
            const QString name = textOrEmpty(row[1]);
            out.append({code, name.isEmpty() ? code : name});
        }
        return out;
    });
}

QFuture<QList<InstalledPackage>> ContentRepository::installedPackages() const
{
    return content_->run([](SqliteDb& db) {
        QList<InstalledPackage> out;
        const SqlResult rows = db.query(QStringLiteral(R"(SELECT p."CodeCategorie", p."Abrev", p."Version", l."Libelle_langue"
  FROM "Paquet" p LEFT JOIN "Langue" l ON l."Abrev" = p."Abrev" ORDER BY p."CodeCategorie", l."Libelle_langue")"));
        for (const auto& row : rows.rows) {
            const QString code = requiredText(row[1], QStringLiteral("Abrev"));
            // The left join leaves the name null when "Langue" has no row for the code, and the
            // code is shown instead.
            out.append({requiredText(row[0], QStringLiteral("CodeCategorie")), code,
                        int(requiredInteger(row[2], QStringLiteral("Version"))), optionalText(row[3]).value_or(code)});
        }
        return out;
    });
}

QFuture<QHash<QString, MessageSummary>> ContentRepository::summaries(const QStringList& messageIds) const
{
    QStringList ids = messageIds;
    // Each distinct id is bound once. Ids not in the catalogue are simply missing from the
    // returned hash, so callers must not expect one entry per id asked.
    ids.removeDuplicates();
    return content_->run([ids](SqliteDb& db) {
        QHash<QString, MessageSummary> out;
        if (ids.isEmpty())
            return out;
        // Books first, so that a sermon of the same id replaces its book.
        const SqlResult rows = db.query(
            QStringLiteral(R"(SELECT * FROM "Vue_Contenus" WHERE id IN (%1) ORDER BY type = 'sermon')").arg(sqlPlaceholders(std::size_t(ids.size()))),
            std::vector<SqlValue>(ids.begin(), ids.end()));
        for (const MessageSummary& summary : summariesOf(rows))
            out.insert(summary.id, summary);
        return out;
    });
}

QFuture<QString> ContentRepository::sentencesText(const QString& messageId, std::vector<std::int64_t> sentenceIds) const
{
    return content_->run([messageId, sentenceIds = std::move(sentenceIds)](SqliteDb& db) {
        // Returning here keeps an empty list from reaching the `IN` clause. An unknown message
        // gives an empty string too.
        if (sentenceIds.empty())
            return QString();
        const std::optional<CatalogueRow> row = findRow(db, messageId);
        if (!row)
            return QString();
        QList<std::optional<QString>> styles;
        QStringList texts;
        // The texts come in reading order, whatever the order of `sentenceIds`, and ids that do
        // not belong to this message are ignored. `styles` is only there because `sentenceRows`
        // requires it.
        for (const Sentence& sentence : sentenceRows(db, *row, styles, &sentenceIds))
            texts << sentence.plain();
        return texts.join(u' ');
    });
}

QFuture<int> ContentRepository::messageCount(const QString& category, const QString& language) const
{
    return content_->run([category, language](SqliteDb& db) {
        const SqlResult rows = db.query(QStringLiteral(R"(SELECT COUNT(*) FROM "Vue_Contenus" WHERE categorie = ? AND langue = ?)"),
                                        {category, language});
        return int(requiredInteger(rows.rows.at(0).at(0), QStringLiteral("COUNT")));
    });
}

QFuture<QList<MessageSummary>> ContentRepository::messagesWithRemoteAudio(const QString& category, const QString& language) const
{
    return content_->run([category, language](SqliteDb& db) {
        // The condition on "audio_url" ensures that `summaryOf` fills `remoteAudio` in each
        // summary returned.
        return summariesOf(db.query(
            QStringLiteral(R"(SELECT * FROM "Vue_Contenus" WHERE categorie = ? AND langue = ? AND audio_url IS NOT NULL)"),
            {category, language}));
    });
}

QFuture<std::optional<QString>> ContentRepository::audioRevision(const QString& key) const
{
    return content_->run([key](SqliteDb& db) -> std::optional<QString> {
        const SqlResult rows = db.query(QStringLiteral(R"(SELECT "Revision" FROM "Revision_Audio" WHERE "Cle" = ?)"), {key});
        if (rows.rows.empty())
            return std::nullopt;
        // A key without a row and a row whose revision is null both read as none.
        return optionalText(rows.rows.front().front());
    });
}

QFuture<void> ContentRepository::setAudioRevision(const QString& key, const std::optional<QString>& revision) const
{
    // Giving no revision deletes the row, so `audioRevision` answers none again for that key.
    return content_->run([key, revision](SqliteDb& db) {
        if (revision)
            db.exec(QStringLiteral(R"(INSERT OR REPLACE INTO "Revision_Audio" ("Cle", "Revision") VALUES (?, ?))"), {key, *revision});
        else
            db.exec(QStringLiteral(R"(DELETE FROM "Revision_Audio" WHERE "Cle" = ?)"), {key});
    });
}

QFuture<void> ContentRepository::replaceRemoteAudio(const QString& language, QList<RemoteAudioItem> items) const
{
    return content_->run([language, items = std::move(items)](SqliteDb& db) {
        // One row per identifier: the view joins a sermon to every row of its identifier.
        QHash<QString, qsizetype> last;
        // Inserting overwrites, so each identifier ends with the position of its last item. For
        // items A, B, A the hash holds A at 2 and B at 1; the loop below then skips position 0 and
        // writes B, then A.
        for (qsizetype i = 0; i < items.size(); ++i)
            last.insert(items[i].messageId, i);
        // Deletion and insertion share one transaction, so a failed insert does not leave the
        // language stripped of its audio. An empty list just clears it.
        inTransaction(db, [&] {
            // Creates the language when it is new, with its code as name. An existing row stays as
            // it is, since neither name nor icon is given.
            const qint64 languageId = languageRowId(db, language, std::nullopt, std::nullopt);
            // Only rows marked 'serveur' go; audio of the same language from another source stays.
            db.exec(QStringLiteral(R"(DELETE FROM "Sermon_Audio" WHERE "Source" = 'serveur' AND "IDLangue" = ?)"), {languageId});
            std::vector<std::vector<SqlValue>> rows;
            for (qsizetype i = 0; i < items.size(); ++i) {
                const RemoteAudioItem& item = items[i];
                if (last.value(item.messageId) != i)
                    continue;
                // "CodeSermon" takes the bare identifier, without the language prefix:
                // `deletePackage` matches this column against the view's "identifiant". The digest
                // is stored in lower case, the form `sha256Hex` produces.
                rows.push_back({languageId, item.audio.url, item.messageId, item.audio.sha256.toLower(), item.audio.sizeBytes,
                                item.audio.contentType});
            }
            db.execBatch(QStringLiteral(R"(INSERT INTO "Sermon_Audio" ("IDLangue", "CheminAudio", "CodeSermon", "Source", "Empreinte",
  "Taille", "TypeMime") VALUES (?, ?, ?, 'serveur', ?, ?, ?))"),
                         rows);
        });
    });
}

QFuture<QHash<QString, StoredInterfaceTexts>> ContentRepository::interfaceTranslations() const
{
    return content_->run([](SqliteDb& db) { return readStoredInterfaceTexts(db.handle()); });
}

QFuture<SearchPage> ContentRepository::search(const QString& language, const QString& text,
                                              const std::optional<QStringList>& categories, qint64 offset) const
{
    // Parsed before any job is queued, so text that yields no expression gets an empty page at
    // once.
    const SearchQuery query = SearchQuery::parse(text);
    if (query.expression.isEmpty())
        return QtFuture::makeReadyFuture(SearchPage());
    // Whether the page's rows can be looked up one by one in the index: not when a prefix is longer than the
    // index's own prefix lists (one or two letters), since each look-up would merge the lists of every word it
    // starts, nor with an excluded word, whose list each look-up would read from its start.
    const bool seekable = query.longestPrefix <= 2 && !query.excluding;
    return content_->run([expression = query.expression, seekable, language, categories, offset](SqliteDb& db) {
        // The page's rows are ranked on the index alone, with the count of every match; only they are joined to
        // the catalogue and cut into excerpts. Reading the language of every matching row costs as much as the
        // ranking, so it is left out while every installed package is of that language: the index holds no other.
        QString filter;
        std::vector<SqlValue> params{expression};
        // Gives 1 when some package is of another language, or when there is no package at all and
        // nothing vouches for the language of the index. With only "fr" packages a search in "fr"
        // gets 0 and goes unfiltered; once "en" is installed too, it gets 1.
        const SqlValue otherLanguages = db.query(QStringLiteral(R"(SELECT EXISTS (SELECT 1 FROM "Paquet" WHERE "Abrev" <> ?1)
  OR NOT EXISTS (SELECT 1 FROM "Paquet"))"),
                                                 {language})
                                            .rows.front()[0];
        if (requiredInteger(otherLanguages, QStringLiteral("EXISTS")) != 0) {
            filter = QStringLiteral(R"("Abrev" = ?)");
            params.emplace_back(language);
        }
        if (categories) {
            if (!filter.isEmpty())
                filter += QStringLiteral(" AND ");
            // The pair is compared, not the id alone, because a sermon and a book may have the
            // same row id. The values are appended after the language, if bound, to follow the
            // order of the marks.
            filter += QStringLiteral(R"(("Type", "IDContenu") IN (SELECT type, rid FROM "Vue_Contenus" WHERE categorie IN (%1)))")
                          .arg(sqlPlaceholders(std::size_t(categories->size())));
            params.insert(params.end(), categories->begin(), categories->end());
        }
        // A negative offset counts as 0. `params` is moved away here and must not be used
        // afterwards; the excerpt query builds its own list.
        const BestRows best
            = bestFullTextRows(db, QStringLiteral("Recherche_Contenu"), filter, std::move(params), std::max<qint64>(offset, 0),
                               kSearchLimit);
        SearchPage page;
        // Set before the early return, so a page past the last match still reports how many there
        // are.
        page.total = best.matched;
        if (best.rowids.empty())
            return page;
        // Excerpts are cut for the page's rows only. They are looked up one by one when the matches are many,
        // where each word's list has its own index to seek in; else found by one scan over the rows' span.
        std::vector<SqlValue> wanted{expression};
        QString rows = QStringLiteral("r.rowid IN (%1)").arg(sqlPlaceholders(best.rowids.size()));
        // A full page of 200 rows is looked up one by one from 10,000 matches on. Below that, or
        // when the query is not seekable, the scan is used.
        if (!seekable || best.matched < kSeekingMatches * qint64(best.rowids.size())) {
            const auto [low, high] = std::minmax_element(best.rowids.begin(), best.rowids.end());
            wanted.insert(wanted.end(), {*low, *high});
            // The unary plus keeps SQLite from using the `IN` list for look-ups, so the range
            // drives the scan and the list only filters. Row ids 7, 3, 9 bind 3 and 9 as ?2 and
            // ?3, then 7, 3, 9 to the plain marks, which SQLite numbers from 4 on. The bounds must
            // therefore be inserted before the list.
            rows = QStringLiteral("r.rowid BETWEEN ?2 AND ?3 AND +") + rows;
        }
        wanted.insert(wanted.end(), best.rowids.begin(), best.rowids.end());
        // In SQLite, `CROSS JOIN` fixes the order: the full-text table is read first and the
        // catalogue is looked up for its rows. The excerpt comes from column 0, at most 40 tokens
        // long, with matched words between square brackets.
        const QString sql = QStringLiteral(R"(SELECT r.rowid, r."NumContenu", r."PremierePhrase",
  snippet("Recherche_Contenu", 0, '[', ']', '…', 40) AS snippet, v.id, v.titre, v.code_date, v.categorie
FROM "Recherche_Contenu" r CROSS JOIN "Vue_Contenus" v ON v.type = r."Type" AND v.rid = r."IDContenu"
WHERE "Recherche_Contenu" MATCH ?1 AND %1)")
                                .arg(rows);
        // Keyed by row id because this query returns rows in no promised order. It also reduces to
        // one hit an index row that the view joins several times.
        QHash<qint64, SearchHit> found;
        for (const auto& row : db.query(sql, wanted).rows)
            found.insert(requiredInteger(row[0], QStringLiteral("rowid")),
                         SearchHit{requiredText(row[4], QStringLiteral("id")),
                                   optionalText(row[7]).value_or(QStringLiteral("sermons")),
                                   requiredText(row[5], QStringLiteral("titre")),
                                   requiredText(row[6], QStringLiteral("code_date")),
                                   int(requiredInteger(row[1], QStringLiteral("NumContenu"))),
                                   requiredInteger(row[2], QStringLiteral("PremierePhrase")), textOrEmpty(row[3])});
        // Restores the ranking of `best.rowids`. A ranked row with no catalogue entry is left out,
        // so there may be fewer hits than row ids.
        for (const qint64 rowid : best.rowids) {
            const auto it = found.constFind(rowid);
            if (it != found.cend())
                page.hits.append(*it);
        }
        return page;
    });
}

QFuture<QStringList> ContentRepository::suggestions(const QString& word) const
{
    // The vocabulary holds folded terms and is compared character by character, so the typed word
    // must be folded the same way or "Grâ" would not find "grace".
    const QString folded = foldedLikeIndex(word.trimmed());
    // A single letter would match too much of the vocabulary to be useful, and a term never spans
    // a space, so both give an empty list without a job.
    if (folded.size() < 2 || std::any_of(folded.begin(), folded.end(), [](QChar c) { return c.isSpace(); }))
        return QtFuture::makeReadyFuture(QStringList());
    return content_->run([folded](SqliteDb& db) {
        QStringList terms;
        // The two bounds form a prefix search: for "gr" they take in "grace" but not "gs", as
        // U+10FFFF sorts after any character that may follow. Terms found in the most rows come
        // first.
        const SqlResult rows = db.query(
            QStringLiteral(R"(SELECT term FROM "Recherche_Vocabulaire" WHERE term >= ? AND term < ? ORDER BY doc DESC LIMIT ?)"),
            {folded, folded + QString::fromUcs4(U"\U0010FFFF", 1), kSuggestionLimit});
        for (const auto& row : rows.rows)
            terms << textOrEmpty(row[0]);
        return terms;
    });
}

QCoro::Task<InstalledPackage> ContentRepository::importBytes(QByteArray bytes, std::optional<QString> expectedSha256) const
{
    // The coroutine keeps its own share of the connection, so that it no longer needs `this` after
    // a suspension. The parameters are taken by value for the same reason.
    const std::shared_ptr<SqliteConnection> content = content_;
    if (expectedSha256) {
        QFuture<QString> hashing = offMainThread(bytes.size(), [bytes] { return sha256Hex(bytes); });
        // Throws on a mismatch before any import job is queued, so the database is left untouched.
        checkPackageDigest(*expectedSha256, co_await hashing);
    }
    QFuture<InstalledPackage> importing
        = content->run([bytes](SqliteDb& db) { return importContentPackage(db, PackageInput{bytes, std::nullopt}); });
    co_return co_await importing;
}

QCoro::Task<InstalledPackage> ContentRepository::importFile(QString path, std::optional<QString> expectedSha256) const
{
    const std::shared_ptr<SqliteConnection> content = content_;
    if (expectedSha256) {
        // The file is hashed as a stream away from the main thread, with its size passed along as
        // `importBytes` does with its byte count. The import then opens the path itself, so the
        // content is not held in memory whole.
        QFuture<QString> hashing = offMainThread(QFileInfo(path).size(), [path] { return sha256HexOfFile(path); });
        checkPackageDigest(*expectedSha256, co_await hashing);
    }
    QFuture<InstalledPackage> importing
        = content->run([path](SqliteDb& db) { return importContentPackage(db, PackageInput{{}, path}); });
    co_return co_await importing;
}

namespace {
// A marker kept among the audio revisions. It has no slash, so it cannot equal a
// "category/language" key, and deleting a package does not remove it.
const QString kFirstContentsKey = QStringLiteral("premiers-contenus");
} // namespace

QFuture<bool> ContentRepository::firstContentsGiven() const
{
    return content_->run([](SqliteDb& db) {
        // Only the presence of the row counts; its value is not looked at.
        return !db.query(QStringLiteral(R"(SELECT 1 FROM "Revision_Audio" WHERE "Cle" = ?)"), {kFirstContentsKey}).rows.empty();
    });
}

QFuture<void> ContentRepository::markFirstContentsGiven() const
{
    return content_->run([](SqliteDb& db) {
        // Stores the current UTC time in ISO form. Marking again replaces the row, so repeated
        // calls do no harm.
        db.exec(QStringLiteral(R"(INSERT OR REPLACE INTO "Revision_Audio" ("Cle", "Revision") VALUES (?, ?))"),
                {kFirstContentsKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    });
}

QFuture<void> ContentRepository::deletePackage(const QString& categoryCode, const QString& languageCode) const
{
    return content_->run([categoryCode, languageCode](SqliteDb& db) {
        inTransaction(db, [&] {
            std::vector<std::pair<MessageKind, qint64>> rows;
            std::vector<SqlValue> sermonIdentifiers;
            // Has to run before anything is deleted, as the row ids and identifiers come from the
            // catalogue itself. `DISTINCT` drops the repeats of a sermon that the view joins to
            // several audio rows.
            const SqlResult found = db.query(
                QStringLiteral(R"(SELECT DISTINCT type, rid, identifiant FROM "Vue_Contenus" WHERE categorie = ? AND langue = ?)"),
                {categoryCode, languageCode});
            for (const auto& row : found.rows) {
                const bool sermon = textOrEmpty(row[0]) == u"sermon";
                rows.emplace_back(sermon ? MessageKind::sermon : MessageKind::book, requiredInteger(row[1], QStringLiteral("rid")));
                // Books are left out, so that removing a book does not take the server audio of a
                // sermon with the same identifier.
                if (sermon)
                    sermonIdentifiers.emplace_back(textOrEmpty(row[2]));
            }
            deleteMessageRows(db, rows);
            // The server's audio of those sermons in that language goes with them.
            execInChunks(db,
                         QStringLiteral(R"(DELETE FROM "Sermon_Audio" WHERE "Source" = 'serveur' AND "IDLangue" =
  (SELECT "IDLangue" FROM "Langue" WHERE "Abrev" = ?) AND "CodeSermon" IN (%1))"),
                         {languageCode}, sermonIdentifiers);
            // The revision key is category, slash, language, as in "sermons/fr". Forgetting it
            // along with the audio rows keeps a later `audioRevision` from reporting a revision
            // whose audio is gone.
            db.exec(QStringLiteral(R"(DELETE FROM "Revision_Audio" WHERE "Cle" = ?)"), {categoryCode + u'/' + languageCode});
            db.exec(QStringLiteral(R"(DELETE FROM "Paquet" WHERE "CodeCategorie" = ? AND "Abrev" = ?)"),
                    {categoryCode, languageCode});
        });
    });
}

} // namespace sorel
