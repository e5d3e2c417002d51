/*
 * Holds the SQL of the content and user databases and the steps that bring an older file to the
 * present shape. A new file runs a whole statement list, and the content database then gets its
 * first categories. An older content file goes through steps chosen by its version number, or is
 * emptied and made again when it is too old. An older user file keeps its rows: its first format
 * is copied into the new tables, and later columns are added where they are absent. Several
 * statements are constants used by both creation and upgrade, so the two paths cannot drift apart
 * on them.
 */
#include "core/services/database/schemas.h"

#include <QSet>

namespace sorel::schema {

namespace {

// One row shape for sermons and ouvrages. UNION ALL pairs columns by position and takes their
// names from the first SELECT, so a new column goes at the same place in both halves, with NULL
// where it has no meaning. The id joins language and identifier: "fr" and "abc" give "fr:abc",
// which a sermon and an ouvrage may share, hence the type column. Package audio is matched by row
// id, server audio by language and identifier. A message gives a single row only while it has at
// most one audio row of each source and one video.
const QString kView = QStringLiteral(R"(CREATE VIEW "Vue_Contenus" AS
SELECT 'sermon' AS type, s."IDsermon" AS rid, l."Abrev" || ':' || s."Identifiant" AS id, l."Abrev" AS langue,
  c."Code" AS categorie, s."Identifiant" AS identifiant, s."CodeSermon" AS code, s."Titre_Sermon" AS titre,
  s."Titre_original_Sermon" AS titre_original, s."CodeDate" AS code_date, s."Annee" AS annee, s."Salle" AS salle,
  lx."Ville" AS ville, lx."Pays" AS pays, s."Duree_Sermon" AS duree, se."Code" AS code_serie,
  se."NomSerie" AS nom_serie, COALESCE(o."NomComplet", s."Orateur_Sermon") AS personne,
  o."urlimage" AS image_personne, s."Date_et_Heure_Preche" AS date1, s."Date_et_Heure_Retransmis" AS date2,
  ap."CheminAudio" AS audio_paquet, asv."CheminAudio" AS audio_url, asv."Empreinte" AS audio_empreinte,
  asv."Taille" AS audio_taille, asv."TypeMime" AS audio_type, v."cheminVideo" AS video,
  o."NomComplet" AS orateur, NULL AS edition
FROM "Contenus" s
JOIN "Langue" l ON l."IDLangue" = s."IDLangue"
JOIN "Categorie" c ON c."IDCategorie" = s."IDCategorie"
LEFT JOIN "Lieu_Expo" lx ON lx."IDLieu" = s."IDLieu"
LEFT JOIN "Serie_Sermon" se ON se."IDSerie" = s."IDSerie_Expo"
LEFT JOIN "Orateur" o ON o."IDOrateur" = s."IDOrateur"
LEFT JOIN "Sermon_Audio" ap ON ap."Source" = 'paquet' AND ap."IDsermon" = s."IDsermon"
LEFT JOIN "Sermon_Audio" asv ON asv."Source" = 'serveur' AND asv."IDLangue" = s."IDLangue"
  AND asv."CodeSermon" = s."Identifiant"
LEFT JOIN "Video_Expo" v ON v."IDsermon" = s."IDsermon"
UNION ALL
SELECT 'ouvrage', ov."IDOuvrage", l."Abrev" || ':' || ov."Identifiant", l."Abrev", c."Code", ov."Identifiant",
  ov."CodeOuvrage", ov."Titre_Ouvrage", ov."Titre_original_Ouvrage", ov."CodeDate", ov."Annee", '',
  lx."Ville", lx."Pays", NULL, NULL, NULL, COALESCE(ov."Auteur_Ouvrage", o."NomComplet"), o."urlimage",
  ov."Date_Edition", ov."Date_Imprime", NULL, NULL, NULL, NULL, NULL, NULL, o."NomComplet", ov."Edition"
FROM "Ouvrage" ov
JOIN "Langue" l ON l."IDLangue" = ov."IDLangue"
JOIN "Categorie" c ON c."IDCategorie" = ov."IDCategorie"
LEFT JOIN "Lieu_Expo" lx ON lx."IDLieu" = ov."IDLieu"
LEFT JOIN "Orateur" o ON o."IDOrateur" = ov."IDOrateur")");

// Used both by the step to version 11 and by `contentStatements`, which names the entries one by
// one from 0 to 3: an index added here needs its own line there, or new files would not get it.
const QStringList kNewIndexes = {
    QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "idx_Sermon_Audio_sermon" ON "Sermon_Audio" ("IDsermon"))"),
    QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "idx_Video_Expo" ON "Video_Expo" ("IDsermon"))"),
    QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "idx_Contenus_categorie" ON "Contenus" ("IDCategorie", "IDLangue"))"),
    QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "idx_Ouvrage_categorie" ON "Ouvrage" ("IDCategorie", "IDLangue"))"),
};

// The row ids of each message's index rows, which the index cannot look up by message: a removal deletes them
// by range instead of reading the whole index.
const QString kIndexRanges = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "Recherche_Plages" ("Type" TEXT NOT NULL,
  "IDContenu" INTEGER NOT NULL, "Debut" INTEGER NOT NULL, "Fin" INTEGER NOT NULL, PRIMARY KEY ("Type", "IDContenu")))");

// The paragraphs' index and its two vocabularies. The index also keeps the words' first one and two letters, so
// that a short prefix ("d*") reads one list instead of merging those of thousands of words.
const QStringList kFullTextIndex = {
    QStringLiteral(R"(CREATE VIRTUAL TABLE "Recherche_Contenu" USING fts5("Contenu", "Type" UNINDEXED,
  "IDContenu" UNINDEXED, "Abrev" UNINDEXED, "NumContenu" UNINDEXED, "PremierePhrase" UNINDEXED,
  tokenize = 'unicode61 remove_diacritics 2', prefix = '1 2'))"),
    QStringLiteral(R"(CREATE VIRTUAL TABLE "Recherche_Vocabulaire" USING fts5vocab("Recherche_Contenu", 'row'))"),
    QStringLiteral(R"(CREATE VIRTUAL TABLE "Recherche_Occurrences" USING fts5vocab("Recherche_Contenu", 'instance'))"),
};
// Refers to no other table, so it can stand first in the creation list as well as run alone in the
// step to version 10.
const QString kTranslations = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "Traduction_Interface" (
  "Abrev" TEXT PRIMARY KEY, "Textes" TEXT NOT NULL, "MisAJour" TEXT))");

// The double key lets a speaker have several categories but each one once. The category is held by
// its code without a foreign key, so a row may name a code that "Categorie" does not have.
const QString kSpeakerCategories = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "Orateur_Categorie" (
  "IDOrateur" INTEGER NOT NULL REFERENCES "Orateur"("IDOrateur"), "CodeCategorie" TEXT NOT NULL,
  PRIMARY KEY ("IDOrateur", "CodeCategorie")))");

// Runs the statements in list order, which matters: an index can only be created once its table
// exists.
void run(SqliteDb& db, const QStringList& statements)
{
    for (const QString& statement : statements)
        db.exec(statement);
}

QStringList parametreColumns(SqliteDb& db)
{
    QStringList names;
    for (const auto& row : db.query(QStringLiteral(R"(PRAGMA table_info("Parametre"))")).rows)
        names << std::get<QString>(row[1]);
    return names;
}

} // namespace

// The whole schema in its latest shape. What an upgrade step adds must be written here too,
// because a new file never goes through `upgradeContent`: "Filtres" and "Edition" are both in
// their CREATE TABLE here and in an ALTER TABLE there.
const QStringList& contentStatements()
{
    // Built at the first call, then shared by reference. In "Sermon_Audio", "IDsermon" may be
    // null, so a row can be tied to a message by language and code alone. The "MOTDERECHERCHE"
    // view counts a word's occurrences in each message: twice in one paragraph and once in another
    // of the same message give a "POIDS" of 3. Paragraphs whose "Abrev" is not in "Langue" drop
    // out of that count, and only one of the two code columns is filled, according to the type.
    static const QStringList statements = {
        kTranslations,
        QStringLiteral(R"(CREATE TABLE "Langue" ("IDLangue" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Libelle_langue" TEXT NOT NULL, "Icone_langue" TEXT NOT NULL DEFAULT '', "Abrev" TEXT NOT NULL UNIQUE,
  "Statut" INTEGER NOT NULL DEFAULT 1))"),
        QStringLiteral(R"(CREATE TABLE "Categorie" ("IDCategorie" INTEGER PRIMARY KEY AUTOINCREMENT,
  "NomCategorie" TEXT NOT NULL, "Code" TEXT NOT NULL UNIQUE, "CodeParent" TEXT, "TypeContenu" TEXT NOT NULL,
  "Icone" TEXT NOT NULL DEFAULT 'folder', "Ordre" INTEGER NOT NULL DEFAULT 0, "Description" TEXT NOT NULL DEFAULT '',
  "Filtres" TEXT))"),
        QStringLiteral(R"(CREATE TABLE "Orateur" ("IDOrateur" INTEGER PRIMARY KEY AUTOINCREMENT,
  "NomComplet" TEXT NOT NULL UNIQUE, "Image" BLOB, "urlimage" TEXT))"),
        kSpeakerCategories,
        QStringLiteral(R"(CREATE TABLE "Lieu_Expo" ("IDLieu" INTEGER PRIMARY KEY AUTOINCREMENT, "Ville" TEXT NOT NULL,
  "Pays" TEXT NOT NULL DEFAULT '', "IDLangue" INTEGER NOT NULL REFERENCES "Langue"("IDLangue"),
  UNIQUE ("IDLangue", "Ville", "Pays")))"),
        QStringLiteral(R"(CREATE TABLE "Serie_Sermon" ("IDSerie" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDLangue" INTEGER NOT NULL REFERENCES "Langue"("IDLangue"), "NomSerie" TEXT NOT NULL, "Code" TEXT NOT NULL,
  "IDCategorie" INTEGER REFERENCES "Categorie"("IDCategorie"), UNIQUE ("IDLangue", "Code")))"),
        QStringLiteral(R"(CREATE TABLE "Contenus" ("IDsermon" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDLangue" INTEGER NOT NULL REFERENCES "Langue"("IDLangue"),
  "IDCategorie" INTEGER NOT NULL REFERENCES "Categorie"("IDCategorie"),
  "IDSerie_Expo" INTEGER REFERENCES "Serie_Sermon"("IDSerie"), "IDLieu" INTEGER REFERENCES "Lieu_Expo"("IDLieu"),
  "Duree_Sermon" TEXT, "Titre_Sermon" TEXT NOT NULL, "Date_et_Heure_Preche" TEXT, "Orateur_Sermon" TEXT,
  "Titre_original_Sermon" TEXT, "Date_et_Heure_Retransmis" TEXT, "CodeSermon" INTEGER DEFAULT 0,
  "IDOrateur" INTEGER REFERENCES "Orateur"("IDOrateur"), "Identifiant" TEXT NOT NULL,
  "CodeDate" TEXT NOT NULL DEFAULT '', "Annee" INTEGER, "Salle" TEXT NOT NULL DEFAULT '',
  UNIQUE ("IDLangue", "Identifiant")))"),
        QStringLiteral(R"(CREATE TABLE "Sermon_Audio" ("IDAudio_Sermon" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDLangue" INTEGER NOT NULL, "DureeAudio" TEXT, "IDsermon" INTEGER, "CheminAudio" TEXT NOT NULL,
  "CodeSermon" TEXT NOT NULL, "Source" TEXT NOT NULL, "Empreinte" TEXT, "Taille" INTEGER, "TypeMime" TEXT))"),
        QStringLiteral(R"(CREATE TABLE "Video_Expo" ("IDVideo_Expo" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDLangue" INTEGER NOT NULL, "DureeVideo" TEXT, "cheminVideo" TEXT NOT NULL,
  "IDsermon" INTEGER NOT NULL REFERENCES "Contenus"("IDsermon")))"),
        QStringLiteral(R"(CREATE TABLE "Contenu_Sermon" ("IDContenu_Sermon" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDsermon" INTEGER NOT NULL REFERENCES "Contenus"("IDsermon"), "IDLangue" INTEGER NOT NULL,
  "Contenu" TEXT NOT NULL, "Titre_Sermon" TEXT, "CodeSermon" INTEGER DEFAULT 0,
  "NumContenu" INTEGER NOT NULL DEFAULT 0, "NumPhrase" INTEGER NOT NULL, "Ordre" INTEGER NOT NULL,
  "DebutMs" INTEGER NOT NULL DEFAULT 0, "Style" TEXT NOT NULL DEFAULT 'normal'))"),
        QStringLiteral(R"(CREATE TABLE "Ouvrage" ("IDOuvrage" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDLangue" INTEGER NOT NULL REFERENCES "Langue"("IDLangue"),
  "IDCategorie" INTEGER NOT NULL REFERENCES "Categorie"("IDCategorie"),
  "IDLieu" INTEGER REFERENCES "Lieu_Expo"("IDLieu"), "Titre_Ouvrage" TEXT NOT NULL, "Date_Edition" TEXT,
  "Auteur_Ouvrage" TEXT, "Titre_original_Ouvrage" TEXT, "Date_Imprime" TEXT, "Edition" TEXT,
  "CodeOuvrage" INTEGER DEFAULT 0, "IDOrateur" INTEGER REFERENCES "Orateur"("IDOrateur"),
  "Identifiant" TEXT NOT NULL, "CodeDate" TEXT NOT NULL DEFAULT '', "Annee" INTEGER,
  UNIQUE ("IDLangue", "Identifiant")))"),
        QStringLiteral(R"(CREATE TABLE "Contenu_Ouvrage" ("IDOuvrage" INTEGER NOT NULL REFERENCES "Ouvrage"("IDOuvrage"),
  "IDContenu_Ouvrage" INTEGER PRIMARY KEY AUTOINCREMENT, "IDLangue" INTEGER NOT NULL, "Contenu" TEXT NOT NULL,
  "Titre_Ouvrage" TEXT, "CodeOuvrage" INTEGER DEFAULT 0, "NumContenu" INTEGER NOT NULL DEFAULT 0,
  "NumPhrase" INTEGER NOT NULL, "Ordre" INTEGER NOT NULL, "Style" TEXT NOT NULL DEFAULT 'normal'))"),
        QStringLiteral(R"(CREATE TABLE "Paquet" ("CodeCategorie" TEXT NOT NULL, "Abrev" TEXT NOT NULL,
  "Version" INTEGER NOT NULL, "DateImport" INTEGER NOT NULL, PRIMARY KEY ("CodeCategorie", "Abrev")))"),
        QStringLiteral(R"(CREATE TABLE "Revision_Audio" ("Cle" TEXT PRIMARY KEY, "Revision" TEXT NOT NULL))"),
        kFullTextIndex[0],
        kFullTextIndex[1],
        kFullTextIndex[2],
        kView,
        QStringLiteral(R"(CREATE VIEW "MOTDERECHERCHE" AS
SELECT o.term AS "MOT", COUNT(*) AS "POIDS", l."IDLangue" AS "IDLangue", s."CodeSermon" AS "CodeSermon",
  ov."CodeOuvrage" AS "CodeOuvrage"
FROM "Recherche_Occurrences" o
JOIN "Recherche_Contenu" r ON r.rowid = o.doc
JOIN "Langue" l ON l."Abrev" = r."Abrev"
LEFT JOIN "Contenus" s ON r."Type" = 'sermon' AND s."IDsermon" = r."IDContenu"
LEFT JOIN "Ouvrage" ov ON r."Type" = 'ouvrage' AND ov."IDOuvrage" = r."IDContenu"
GROUP BY o.term, r."Type", r."IDContenu")"),
        QStringLiteral(R"(CREATE INDEX "idx_Sermon_Audio" ON "Sermon_Audio" ("IDLangue", "CodeSermon"))"),
        QStringLiteral(R"(CREATE INDEX "idx_Contenu_Sermon" ON "Contenu_Sermon" ("IDsermon", "NumContenu", "Ordre"))"),
        QStringLiteral(R"(CREATE INDEX "idx_Contenu_Ouvrage" ON "Contenu_Ouvrage" ("IDOuvrage", "NumContenu", "Ordre"))"),
        kNewIndexes[0],
        kNewIndexes[1],
        kNewIndexes[2],
        kNewIndexes[3],
        kIndexRanges,
    };
    return statements;
}

QString contentViewStatement()
{
    return kView;
}

// Expects a file without these tables: nearly all the CREATE statements lack IF NOT EXISTS and
// fail on a name already taken. The categories are inserted last, once their table is there.
void createContent(SqliteDb& db)
{
    run(db, contentStatements());
    // A category to insert. `parent` is the code of another category, not a row id, so no lookup
    // is needed; null marks a top-level one. `filters` is a comma-separated list stored as a
    // single text.
    struct Seed {
        const char* code;
        const char* name;
        const char* parent;
        const char* kind;
        const char* icon;
        qint64 order;
        const char* filters;
    };
    // The order restarts under a parent: "lettres-circulaires" is 1 within "ouvrages", just as
    // "sermons" is 1 at the top. It also has its parent's kind, so a kind does not identify one
    // category; the code does, being unique.
    static const Seed seeds[] = {
        {"sermons", "Sermon", nullptr, "sermons", "mic", 1, "year,title,duration,series,place"},
        {"ouvrages", "Ouvrages", nullptr, "ouvrages", "article", 2, "year,title,series,place"},
        {"bibles", "Bible", nullptr, "bibles", "bible", 3, "year,title,duration,series,place"},
        {"cantiques", "Recueils de Cantiques", nullptr, "cantiques", "music", 4, "year,title,duration,series,place"},
        {"lettres-circulaires", "Lettres circulaires", "ouvrages", "ouvrages", "mail", 1, "year,title,series,place"},
    };
    for (const Seed& s : seeds) {
        // Eight columns but seven bound values, since the description is a literal empty text. A
        // null parent is bound as a default `SqlValue` instead of going through `fromUtf8`, which
        // would make a string of it.
        db.exec(QStringLiteral(R"(INSERT INTO "Categorie" ("Code", "NomCategorie", "CodeParent", "TypeContenu",
  "Icone", "Ordre", "Description", "Filtres") VALUES (?, ?, ?, ?, ?, ?, '', ?))"),
                {QString::fromUtf8(s.code), QString::fromUtf8(s.name),
                 s.parent ? SqlValue(QString::fromUtf8(s.parent)) : SqlValue(), QString::fromUtf8(s.kind),
                 QString::fromUtf8(s.icon), s.order, QString::fromUtf8(s.filters)});
    }
}

// Empties the database and creates it again in the latest shape. No row is carried over, so this
// suits only content that can be imported again.
void rebuildContent(SqliteDb& db)
{
    // The names are copied out before anything is dropped, because the drops change the very table
    // being read and because the list is reordered first.
    std::vector<std::pair<QString, QString>> objects;
    for (const auto& row : db.query(QStringLiteral(
             "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view')")).rows)
        objects.emplace_back(std::get<QString>(row[0]), std::get<QString>(row[1]));
    // Full-text tables first: dropping one also drops its shadow tables, which are then skipped.
    std::stable_partition(objects.begin(), objects.end(),
                          [](const auto& o) { return o.first.endsWith(QLatin1String("_fts")); });
    for (const auto& [name, type] : objects) {
        // Names with this prefix belong to SQLite, such as "sqlite_sequence", which it keeps for
        // AUTOINCREMENT; it refuses to drop them.
        if (name.startsWith(QLatin1String("sqlite_")))
            continue;
        // Asked again for each name because an earlier drop may have removed it: dropping "x_fts"
        // also takes "x_fts_data", which is still in the list.
        const auto still = db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {name});
        if (still.rows.empty())
            continue;
        // Inside a quoted SQL name a quote is written twice: a"b becomes "a""b".
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        // SQLite refuses DROP TABLE on a view and DROP VIEW on a table, so the word follows the
        // recorded type. Both arguments are given to one `arg` call, which replaces them in a
        // single pass, so a "%1" within a name is left alone.
        db.exec(QStringLiteral("DROP %1 IF EXISTS \"%2\"")
                    .arg(type == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TABLE"), quoted));
    }
    // Dropping a table also drops its indexes, so the plain CREATE INDEX statements find their
    // names free.
    createContent(db);
}

// `v` is the version the file has now. Each test "v < n" guards the change that came with version
// n, and the steps run in rising order, so a file at 9 skips the first ones and goes through those
// of 10, 11, 12 and 13. A new step goes at the end, with the same change made in
// `contentStatements`.
void upgradeContent(SqliteDb& db, int v)
{
    // The rebuild already gives the latest shape, so the later steps must not follow: adding
    // "Filtres" again, for one, would fail on a duplicate column.
    if (v < 7) {
        rebuildContent(db);
        return;
    }
    if (v < 8)
        db.exec(kSpeakerCategories);
    // SQLite has no IF NOT EXISTS for a column, so the version test alone keeps this from running
    // twice. Categories already stored get NULL here, not the filters that `createContent` gives
    // to new ones.
    if (v < 9)
        db.exec(QStringLiteral(R"(ALTER TABLE "Categorie" ADD COLUMN "Filtres" TEXT)"));
    if (v < 10) {
        db.exec(QStringLiteral(R"(ALTER TABLE "Ouvrage" ADD COLUMN "Edition" TEXT)"));
        db.exec(kTranslations);
        // SQLite cannot alter a view, so it is dropped and created again. This comes after
        // "Edition" is added, since the new text reads that column.
        db.exec(QStringLiteral(R"(DROP VIEW IF EXISTS "Vue_Contenus")"));
        db.exec(kView);
    }
    if (v < 11)
        run(db, kNewIndexes);
    if (v < 12) {
        // A range is the lowest and highest row id of one message: sermon 5 with rows 120 to 164
        // gives ('sermon', 5, 120, 164). It stands for that message alone only if its rows follow
        // one another with no other message's rows between them, so whatever fills the index has
        // to write a message in one run.
        db.exec(kIndexRanges);
        // One pass over the index, once: the ranges of the messages already there.
        db.exec(QStringLiteral(R"(INSERT OR REPLACE INTO "Recherche_Plages" SELECT "Type", "IDContenu", MIN(rowid), MAX(rowid)
  FROM "Recherche_Contenu" WHERE "Type" IN ('sermon', 'ouvrage') AND "IDContenu" IS NOT NULL GROUP BY "Type", "IDContenu")"));
    }
    // The prefix setting of an fts5 table is fixed when it is created, which is why a new table is
    // needed and not an ALTER.
    if (v < 13) {
        // The index is made again with its prefixes: its rows go out and back with their row ids, which the ranges
        // above name. The vocabularies are made again over the new index.
        db.exec(QStringLiteral(R"(CREATE TEMP TABLE "Recherche_Copie" AS SELECT rowid AS "Rang", "Contenu", "Type",
  "IDContenu", "Abrev", "NumContenu", "PremierePhrase" FROM "Recherche_Contenu")"));
        // The statements in `kFullTextIndex` have no IF NOT EXISTS, so all three names must be
        // free before they run. The vocabularies go first because they read the index.
        db.exec(QStringLiteral(R"(DROP TABLE IF EXISTS "Recherche_Occurrences")"));
        db.exec(QStringLiteral(R"(DROP TABLE IF EXISTS "Recherche_Vocabulaire")"));
        // The "MOTDERECHERCHE" view can stay: SQLite looks up the tables of a view when it is
        // queried, and they come back under the same names.
        db.exec(QStringLiteral(R"(DROP TABLE "Recherche_Contenu")"));
        run(db, kFullTextIndex);
        // The row id is written explicitly. Left to SQLite, rows 1, 2 and 9 would come back as 1,
        // 2 and 3, and a range of 9 to 9 would point at nothing.
        db.exec(QStringLiteral(R"(INSERT INTO "Recherche_Contenu" (rowid, "Contenu", "Type", "IDContenu", "Abrev", "NumContenu",
  "PremierePhrase") SELECT "Rang", "Contenu", "Type", "IDContenu", "Abrev", "NumContenu", "PremierePhrase"
  FROM temp."Recherche_Copie" ORDER BY "Rang")"));
        // A temporary table lasts as long as the connection, so without this the second copy of
        // the whole text would stay until the database is closed.
        db.exec(QStringLiteral(R"(DROP TABLE temp."Recherche_Copie")"));
    }
}

// The whole user schema in its latest shape. Messages are named by text ids without foreign keys,
// because they live in the content database and SQLite keys cannot cross files. Highlights name
// their category by GUID, not by row id, so the link survives a copy into new tables. "kv" and
// "outbox" have IF NOT EXISTS because the migration from the first format runs this list over an
// existing file, which may already hold them.
const QStringList& userStatements()
{
    static const QStringList statements = {
        QStringLiteral(R"(CREATE TABLE "Categorie_Surligne" ("IDCategorie_Surligne" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GUID" TEXT NOT NULL UNIQUE, "NomCat_surl" TEXT NOT NULL, "couleurCat_surl" INTEGER NOT NULL DEFAULT 0,
  "Ordre" INTEGER NOT NULL DEFAULT 0, "DateModif" TEXT NOT NULL, "Supprime" INTEGER NOT NULL DEFAULT 0))"),
        QStringLiteral(R"(CREATE TABLE "LigneSurligne_des_contenus" ("IDLigneSurligne" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GUID" TEXT NOT NULL UNIQUE, "IDMessage" TEXT NOT NULL, "NumPhrases" TEXT NOT NULL,
  "Contenu" TEXT NOT NULL DEFAULT '', "GUIDCategorie_Surligne" TEXT NOT NULL, "Date_Surligne" TEXT NOT NULL,
  "Supprime" INTEGER NOT NULL DEFAULT 0))"),
        QStringLiteral(R"(CREATE INDEX "idx_LigneSurligne" ON "LigneSurligne_des_contenus" ("IDMessage"))"),
        QStringLiteral(R"(CREATE TABLE "MesNotes" ("IDMesNotes" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GUID" TEXT NOT NULL UNIQUE, "Notes" TEXT NOT NULL, "IDMessage" TEXT NOT NULL, "NumPhrase" INTEGER,
  "DateModif" TEXT NOT NULL, "Supprime" INTEGER NOT NULL DEFAULT 0))"),
        QStringLiteral(R"(CREATE INDEX "idx_MesNotes" ON "MesNotes" ("IDMessage"))"),
        QStringLiteral(R"(CREATE TABLE "Position_Lecture" ("IDPosition_Lecture" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDMessage" TEXT NOT NULL UNIQUE, "PositionAudio" INTEGER NOT NULL DEFAULT 0,
  "PositionEcran" INTEGER NOT NULL DEFAULT 0, "indice" INTEGER NOT NULL DEFAULT 0, "Contenu" TEXT,
  "DateModif" TEXT NOT NULL))"),
        QStringLiteral(R"(CREATE TABLE "Historique_Lecture" ("IDHistorique_Lecture" INTEGER PRIMARY KEY AUTOINCREMENT,
  "IDMessage" TEXT NOT NULL UNIQUE, "DateDerniereLecture" TEXT NOT NULL, "DureeLecture" INTEGER NOT NULL DEFAULT 0,
  "PositionEcran" INTEGER NOT NULL DEFAULT 0, "indice" INTEGER NOT NULL DEFAULT 0))"),
        QStringLiteral(R"(CREATE TABLE "Historique_Recherche" ("Recherche" TEXT PRIMARY KEY,
  "NbResultats" INTEGER NOT NULL, "DateModif" TEXT NOT NULL))"),
        QStringLiteral(R"(CREATE TABLE "User" ("IDUser" INTEGER PRIMARY KEY, "Prenom" TEXT, "Nom" TEXT,
  "Pseudo" TEXT, "Email" TEXT, "Photo" TEXT))"),
        QStringLiteral(R"(CREATE TABLE "Parametre" ("IDParametre" INTEGER PRIMARY KEY,
  "CodeSermon" INTEGER DEFAULT 0, "IDLangue" INTEGER DEFAULT 0, "PositionEcran" INTEGER DEFAULT 0,
  "NomPoliceInterface" TEXT, "TaillePoliceInterface" INTEGER DEFAULT 100, "CouleurPoliceInterface" INTEGER DEFAULT 0,
  "AlignPoliceInterface" INTEGER DEFAULT 0, "GrasPoliceInterface" INTEGER DEFAULT 0,
  "ItalicPoliceInterface" INTEGER DEFAULT 0, "SoulignPoliceInterface" INTEGER DEFAULT 0,
  "NomPoliceProjection" TEXT, "TaillePoliceProjection" INTEGER DEFAULT 0, "CouleurPoliceProjection" INTEGER DEFAULT 0,
  "AlignPoliceProjection" INTEGER DEFAULT 0, "GrasPoliceProjection" INTEGER DEFAULT 0,
  "ItalicPoliceProjection" INTEGER DEFAULT 0, "SoulignPoliceProjection" INTEGER DEFAULT 0,
  "ThemePrefere" INTEGER DEFAULT 0, "PositionDerniereContenuLU" INTEGER DEFAULT 0,
  "PositionDernierePredicationLU" INTEGER DEFAULT 0, "IDDernierContenuLu" INTEGER DEFAULT 0,
  "IDDernierPredicationLu" INTEGER DEFAULT 0, "PositionDeLAscenseurDerniereContenuLu" TEXT,
  "PositionDeLAscenseurDernierePredicationLu" TEXT, "Langue" TEXT NOT NULL DEFAULT 'fr', "DernierMessageLu" TEXT,
  "SuivreAudio" INTEGER NOT NULL DEFAULT 1, "DecalageSyncMs" INTEGER NOT NULL DEFAULT -250,
  "VitesseLecture" REAL NOT NULL DEFAULT 1.0, "AdresseServeur" TEXT NOT NULL DEFAULT 'http://127.0.0.1:8000',
  "VerifierMisesAJour" INTEGER NOT NULL DEFAULT 1, "TelechargerAudioAuto" INTEGER NOT NULL DEFAULT 0,
  "ModeLecture" INTEGER NOT NULL DEFAULT 0, "ModulesInactifs" TEXT NOT NULL DEFAULT '',
  "EmpecherVeille" INTEGER NOT NULL DEFAULT 0, "NumerosParagraphes" INTEGER NOT NULL DEFAULT 0,
  "FondLecture" TEXT NOT NULL DEFAULT 'auto', "PoliceLecture" TEXT NOT NULL DEFAULT 'literata',
  "TexteJustifie" INTEGER NOT NULL DEFAULT 0))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS outbox (client_entry_id TEXT PRIMARY KEY, entity TEXT NOT NULL, "
                       "guid TEXT NOT NULL, payload TEXT NOT NULL, updated_at TEXT NOT NULL)"),
    };
    return statements;
}

// Inserts no rows: "Parametre" and "User" start empty, so a reader must cope with having no
// settings row.
void createUser(SqliteDb& db)
{
    run(db, userStatements());
}

// The new tables are created beside the old ones, whose names differ, then filled, and only then
// are the old ones dropped. Row ids are given afresh, while GUIDs, message ids and modification
// dates are carried over.
void migrateUserFromFirstFormat(SqliteDb& db)
{
    createUser(db);
    // The GUIDs are kept as they are, so the `category_guid` of the highlights copied next still
    // finds its category.
    db.exec(QStringLiteral(R"(INSERT INTO "Categorie_Surligne" ("GUID", "NomCat_surl", "couleurCat_surl", "Ordre",
  "DateModif", "Supprime") SELECT guid, name, color, sort_order, updated_at, deleted FROM categories)"));
    // "Contenu" is not among the copied columns, so migrated highlights hold its default, an empty
    // text.
    db.exec(QStringLiteral(R"(INSERT INTO "LigneSurligne_des_contenus" ("GUID", "IDMessage", "NumPhrases",
  "GUIDCategorie_Surligne", "Date_Surligne", "Supprime")
  SELECT guid, message_id, sentence_ids, category_guid, updated_at, deleted FROM highlights)"));
    db.exec(QStringLiteral(R"(INSERT INTO "MesNotes" ("GUID", "Notes", "IDMessage", "NumPhrase", "DateModif",
  "Supprime") SELECT guid, text, message_id, sentence_id, updated_at, deleted FROM notes)"));
    // The old position in milliseconds becomes the audio position; the screen position and
    // "indice" start at 0.
    db.exec(QStringLiteral(R"(INSERT INTO "Position_Lecture" ("IDMessage", "PositionAudio", "DateModif")
  SELECT message_id, position_ms, updated_at FROM positions)"));
    db.exec(QStringLiteral(R"(INSERT INTO "Historique_Recherche" ("Recherche", "NbResultats", "DateModif")
  SELECT query, hit_count, updated_at FROM search_history)"));
    // Without IF EXISTS, all five old tables are expected to be there, as the copies above already
    // require.
    for (const char* old : {"categories", "highlights", "notes", "positions", "search_history"})
        db.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(old)));
}

// Takes a user file from version `v` to the latest shape without losing rows. The early steps go
// by version, the later ones by which columns "Parametre" really has, so they suit both a file
// just migrated and one that lacks only some of them.
void upgradeUser(SqliteDb& db, int v)
{
    if (v < 2)
        migrateUserFromFirstFormat(db);
    // Equal to 2, not below 3: a file from version 1 has just received "Parametre" in its latest
    // shape from the migration, and adding these columns again would fail.
    if (v == 2) {
        db.exec(QStringLiteral(R"(ALTER TABLE "Parametre" ADD COLUMN "ModeLecture" INTEGER NOT NULL DEFAULT 0)"));
        db.exec(QStringLiteral(R"(ALTER TABLE "Parametre" ADD COLUMN "ModulesInactifs" TEXT NOT NULL DEFAULT '')"));
    }
    // Read after the steps above, so a table the migration has just created counts as complete.
    // The list is not refreshed afterwards, which is enough because each test below asks about a
    // column that no earlier test adds.
    const QStringList columns = parametreColumns(db);
    // SQLite accepts a NOT NULL column on an existing table only with a default that is not null;
    // the rows already there take that default.
    if (!columns.contains(QLatin1String("EmpecherVeille")))
        db.exec(QStringLiteral(R"(ALTER TABLE "Parametre" ADD COLUMN "EmpecherVeille" INTEGER NOT NULL DEFAULT 0)"));
    if (!columns.contains(QLatin1String("NumerosParagraphes")))
        db.exec(QStringLiteral(
            R"(ALTER TABLE "Parametre" ADD COLUMN "NumerosParagraphes" INTEGER NOT NULL DEFAULT 0)"));
    // "FondLecture" stands for the three columns added together here. A further column needs a
    // test of its own, or files that already have this one would never receive it.
    if (!columns.contains(QLatin1String("FondLecture"))) {
        db.exec(QStringLiteral(R"(ALTER TABLE "Parametre" ADD COLUMN "FondLecture" TEXT NOT NULL DEFAULT 'auto')"));
        db.exec(QStringLiteral(
            R"(ALTER TABLE "Parametre" ADD COLUMN "PoliceLecture" TEXT NOT NULL DEFAULT 'literata')"));
        db.exec(QStringLiteral(R"(ALTER TABLE "Parametre" ADD COLUMN "TexteJustifie" INTEGER NOT NULL DEFAULT 0)"));
    }
}

} // namespace sorel::schema
