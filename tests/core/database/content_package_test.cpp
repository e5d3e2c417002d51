// Deleting an installed content package from a real content database: everything the package brought goes, in
// one transaction, and nothing of the packages beside it; the controller publishes the new list with its message.
#include "core/controllers/content/content_controller.h"
#include "core/services/database/app_databases.h"
#include "core/services/reader/content_repository.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Two installed packages: sermons in French ("predications/fr", two sermons with sentences, index rows, the
// package's audio and video, the server's audio and an audio revision) and sermons in English
// ("predications/en", one sermon, also with server audio under the same identifier), and a French book package.
class InstalledLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        databases_ = test::await(AppDatabases::open(dir_.path(), dir_.path()));
        run(uR"(INSERT INTO "Langue" ("Libelle_langue", "Abrev") VALUES ('Français', 'fr'), ('English', 'en'))"_s);
        run(uR"(INSERT INTO "Categorie" ("NomCategorie", "Code", "TypeContenu") VALUES ('Prédications', 'predications',
  'sermons'), ('Livres', 'livres', 'ouvrages'))"_s);
        sermon(u"fr"_s, u"47-0412"_s);
        sermon(u"fr"_s, u"47-0413"_s);
        sermon(u"en"_s, u"47-0412"_s);
        const qint64 fr = id(u"SELECT \"IDLangue\" FROM \"Langue\" WHERE \"Abrev\" = 'fr'"_s);
        run(uR"(INSERT INTO "Ouvrage" ("IDLangue", "IDCategorie", "Titre_Ouvrage", "Identifiant")
  VALUES (?, (SELECT "IDCategorie" FROM "Categorie" WHERE "Code" = 'livres'), 'Un livre', 'L1'))"_s, {fr});
        const qint64 book = lastId();
        run(uR"(INSERT INTO "Contenu_Ouvrage" ("IDOuvrage", "IDLangue", "Contenu", "NumPhrase", "Ordre")
  VALUES (?, ?, 'Page', 1, 1))"_s, {book, fr});
        run(uR"(INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev") VALUES ('Page', 'ouvrage', ?, 'fr'))"_s,
            {book});
        indexed(u"ouvrage"_s, book);
        run(uR"(INSERT INTO "Paquet" VALUES ('predications', 'fr', 3, 0), ('predications', 'en', 2, 0),
  ('livres', 'fr', 1, 0))"_s);
        run(uR"(INSERT INTO "Revision_Audio" VALUES ('predications/fr', 'r1'), ('predications/en', 'r2'))"_s);
    }

    ContentSources sources() const
    {
        ContentSources sources;
        sources.repository = std::make_shared<ContentRepository>(databases_.content());
        return sources;
    }

    // One sermon of a package with a sentence, its index row, its video and its audio from the package and the server.
    void sermon(const QString& language, const QString& identifier)
    {
        const qint64 lang = id(u"SELECT \"IDLangue\" FROM \"Langue\" WHERE \"Abrev\" = ?"_s, {language});
        run(uR"(INSERT INTO "Contenus" ("IDLangue", "IDCategorie", "Titre_Sermon", "Identifiant")
  VALUES (?, (SELECT "IDCategorie" FROM "Categorie" WHERE "Code" = 'predications'), 'Titre', ?))"_s, {lang, identifier});
        const qint64 sermonId = lastId();
        run(uR"(INSERT INTO "Contenu_Sermon" ("IDsermon", "IDLangue", "Contenu", "NumPhrase", "Ordre")
  VALUES (?, ?, 'Une phrase.', 1, 1))"_s, {sermonId, lang});
        run(uR"(INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev") VALUES ('Une phrase.', 'sermon', ?, ?))"_s,
            {sermonId, language});
        indexed(u"sermon"_s, sermonId);
        run(uR"(INSERT INTO "Video_Expo" ("IDLangue", "cheminVideo", "IDsermon") VALUES (?, 'v.mp4', ?))"_s, {lang, sermonId});
        run(uR"(INSERT INTO "Sermon_Audio" ("IDLangue", "IDsermon", "CheminAudio", "CodeSermon", "Source")
  VALUES (?, ?, 'a.mp3', ?, 'paquet'), (?, NULL, 'https://x/a.mp3', ?, 'serveur'))"_s,
            {lang, sermonId, identifier, lang, identifier});
    }

    // The range of the index row just written, as an import records it.
    void indexed(const QString& type, qint64 message)
    {
        run(uR"(INSERT INTO "Recherche_Plages" SELECT ?, ?, MAX(rowid), MAX(rowid) FROM "Recherche_Contenu")"_s, {type, message});
    }

    void run(const QString& sql, std::vector<SqlValue> params = {})
    {
        databases_.content()->exec(sql, std::move(params)).waitForFinished();
    }
    qint64 id(const QString& sql, std::vector<SqlValue> params = {})
    {
        return std::get<qint64>(databases_.content()->query(sql, std::move(params)).result().rows.at(0).at(0));
    }
    qint64 lastId() { return id(u"SELECT last_insert_rowid()"_s); }
    qint64 count(const QString& table, const QString& where = u"1"_s)
    {
        return id(u"SELECT COUNT(*) FROM \"%1\" WHERE %2"_s.arg(table, where));
    }

    QTemporaryDir dir_;
    AppDatabases databases_;
};

} // namespace

TEST_F(InstalledLibrary, deletingAPackageRemovesWhatItBroughtAndKeepsTheOthers)
{
    ContentRepository(databases_.content()).deletePackage(u"predications"_s, u"fr"_s).waitForFinished();

    struct Left {
        const char* table;
        const char* where;
        qint64 rows;
    };
    const Left left[] = {
        {"Contenus", "1", 1},                                   // the English sermon
        {"Contenu_Sermon", "1", 1},
        {"Video_Expo", "1", 1},
        {"Sermon_Audio", "\"Source\" = 'paquet'", 1},
        {"Sermon_Audio", "\"Source\" = 'serveur'", 1},         // the English one, same identifier
        {"Recherche_Contenu", "\"Type\" = 'sermon'", 1},
        {"Recherche_Contenu", "\"Type\" = 'ouvrage'", 1},      // the book package is untouched
        {"Ouvrage", "1", 1},
        {"Revision_Audio", "\"Cle\" = 'predications/fr'", 0},
        {"Revision_Audio", "1", 1},
        {"Paquet", "\"Abrev\" = 'fr' AND \"CodeCategorie\" = 'predications'", 0},
        {"Paquet", "1", 2},
        {"Langue", "\"Abrev\" = 'fr'", 1},                     // languages and categories stay
        {"Categorie", "\"Code\" = 'predications'", 1},
    };
    for (const Left& l : left)
        EXPECT_EQ(count(QLatin1String(l.table), QLatin1String(l.where)), l.rows) << l.table << " where " << l.where;
    EXPECT_EQ(count(u"Sermon_Audio"_s, u"\"IDLangue\" = (SELECT \"IDLangue\" FROM \"Langue\" WHERE \"Abrev\" = 'en')"_s), 2);
}

TEST_F(InstalledLibrary, theControllerPublishesTheListReadAgainWithItsMessage)
{
    ContentController controller(sources());
    ASSERT_TRUE(test::processEventsUntil([&] { return controller.state().known(); }));
    EXPECT_EQ(controller.state().installed.size(), 3);
    EXPECT_FALSE(controller.state().message);

    test::await(controller.deletePackage({u"livres"_s, u"fr"_s, 1}));
    const QList<InstalledPackage> expected{{u"predications"_s, u"fr"_s, 3, u"Français"_s},
                                           {u"predications"_s, u"en"_s, 2, u"English"_s}};
    QList<InstalledPackage> installed = controller.state().installed;
    std::sort(installed.begin(), installed.end(), [](const auto& a, const auto& b) { return a.languageCode > b.languageCode; });
    EXPECT_EQ(installed, expected);
    EXPECT_EQ(controller.state().message, u"Bibliothèque supprimée."_s);
    EXPECT_EQ(count(u"Ouvrage"_s), 0);
    EXPECT_EQ(count(u"Contenu_Ouvrage"_s), 0);
}

TEST_F(InstalledLibrary, aFailedDeletionKeepsTheListAndSaysWhy)
{
    ContentController controller(sources());
    ASSERT_TRUE(test::processEventsUntil([&] { return controller.state().known(); }));
    const QList<InstalledPackage> before = controller.state().installed;
    // A trigger that refuses the package row's removal makes the whole transaction fail.
    run(uR"(CREATE TRIGGER keep BEFORE DELETE ON "Paquet" BEGIN SELECT RAISE(ABORT, 'refusé'); END)"_s);

    test::await(controller.deletePackage({u"predications"_s, u"fr"_s, 3}));
    EXPECT_EQ(controller.state().installed, before);
    ASSERT_TRUE(controller.state().message);
    EXPECT_NE(controller.state().message, u"Bibliothèque supprimée."_s);
    // Rolled back: the sermons the package brought are still there.
    EXPECT_EQ(count(u"Contenus"_s), 3);
    EXPECT_EQ(count(u"Sermon_Audio"_s, u"\"Source\" = 'serveur'"_s), 3);
}
