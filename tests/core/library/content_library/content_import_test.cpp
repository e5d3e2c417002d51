// Content packages imported into a real content database: plain and gzip alike, a second import in place of the
// first, messages moving between categories, and every bad package refused with nothing stored changed, even
// when the importing process is killed in the middle.
#include "tests/core/library/content_library/library_fixture.h"

#include "core/services/reader/content_package.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <zlib.h>

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

namespace {

// An empty read is reported here with the name of the fixture, so that a missing file is not
// mistaken for a fault of the import.
QByteArray fixture(const char* name)
{
    const QByteArray bytes = readFile(fixturePath(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes;
}

// The failure of an import as (kind of error, its text), or empty texts when it succeeded.
struct Failure {
    // One of "format", "decode", "type" or "sqlite", the words that the table of bad packages uses
    // in its own `kind` column.
    QString kind;
    QString message;
};

// Runs `run` and turns the four kinds of error an import is expected to raise into plain texts
// that can be compared. An exception of another type passes through and fails the test that called
// it.
template <typename Run>
Failure failureOf(Run run)
{
    try {
        run();
    } catch (const ContentFormatException& error) {
        return {u"format"_s, error.message()};
    } catch (const ContentDecodeError& error) {
        return {u"decode"_s, error.message()};
    } catch (const ContentTypeError& error) {
        return {u"type"_s, error.message()};
    } catch (const SqliteError& error) {
        return {u"sqlite"_s, error.message()};
    }
    return {};
}

// `bytes` as a gzip stream.
QByteArray gzipped(const QByteArray& bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the output can reach with the settings just made, so it
    // has to follow deflateInit2. With that much room, a single deflate call with Z_FINISH reaches
    // the end of the stream and no loop is needed.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    // zlib declares its input pointer as non-const, but deflate only reads through it, so the
    // caller's bytes stay as they are.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case, so it is cut to the bytes really written; otherwise
    // uninitialized bytes would follow the stream.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

// The name of this suite is also written in the filter that starts the child process in
// `aKilledReimportLeavesTheOldPackageWhole`, so the two must be changed together.
class ContentImport : public ContentLibrary {};

TEST_F(ContentImport, plainAndGzipCopiesStoreTheSameRows)
{
    const InstalledPackage installed = await(repository().importBytes(fixture("predications-fr.json")));
    EXPECT_EQ(installed, (InstalledPackage{u"predications"_s, u"fr"_s, 3, u"Français"_s}));

    // Declared before the database it holds, so that the database is destroyed first and the
    // folder removed after it.
    QTemporaryDir other;
    AppDatabases gzipped = await(AppDatabases::open(other.path(), other.path()));
    await(ContentRepository(gzipped.content()).importFile(fixturePath("predications-fr.json.gz")));
    const QString plainDump = dump();
    // dump() takes no database and works on the fixture's own, so the gzip copy takes that place
    // for one dump. The second swap puts the first database back for the queries below.
    std::swap(databases_, gzipped);
    EXPECT_EQ(dump(), plainDump);
    std::swap(databases_, gzipped);

    // What the rows hold, as the package says.
    const SqlResult sermon = query(uR"(SELECT "Duree_Sermon", "Salle", "Orateur_Sermon", "Annee", "CodeSermon",
  (SELECT "NomSerie" FROM "Serie_Sermon" WHERE "IDSerie" = "IDSerie_Expo"), (SELECT "Ville" || '/' || "Pays" FROM "Lieu_Expo"
  WHERE "IDLieu" = c."IDLieu") FROM "Contenus" c WHERE "Identifiant" = '58-0101')"_s);
    // The sermon's row keeps the speaker's text as the package wrote it, spaces included; the
    // trimming shows in the speakers' table, counted below.
    EXPECT_EQ(sermon.rows.at(0), (std::vector<SqlValue>{u"01:02:03"_s, u"Salle des fêtes"_s, u" Jean Morel "_s, qint64(1958),
                                                        qint64(12), u"Les semences"_s, u"Lyon/France"_s}));
    const SqlResult numbered = query(uR"(SELECT "Annee", (SELECT "NomSerie" FROM "Serie_Sermon" WHERE "IDSerie" = "IDSerie_Expo"),
  (SELECT "Ville" || '/' || "Pays" FROM "Lieu_Expo" WHERE "IDLieu" = c."IDLieu") FROM "Contenus" c WHERE "Identifiant" = '581231')"_s);
    EXPECT_EQ(numbered.rows.at(0), (std::vector<SqlValue>{qint64(1958), u"veillées"_s, u"France/France"_s}));
    EXPECT_EQ(count(u"Orateur"_s), 2);  // names are trimmed: one Jean Morel
    EXPECT_EQ(count(u"Categorie"_s, uR"("Code" = 'predications' AND "NomCategorie" = 'predications' AND "Ordre" = 99
  AND "TypeContenu" = 'sermons')"_s), 1);
    EXPECT_EQ(query(uR"(SELECT "DureeAudio", "CheminAudio", "CodeSermon" FROM "Sermon_Audio")"_s).rows.at(0),
              (std::vector<SqlValue>{u"01:02:03"_s, u"audio/58-0101.mp3"_s, u"58-0101"_s}));
    EXPECT_EQ(query(uR"(SELECT "DureeVideo" FROM "Video_Expo")"_s).rows.at(0).at(0), SqlValue(u"00:01:01"_s));
    // One index row per paragraph that has sentences, its text without markup.
    EXPECT_EQ(count(u"Recherche_Contenu"_s), 5);
    // Sentences 2 and 3 share this paragraph: their texts are joined by a space, and
    // "PremierePhrase" keeps the number of the first, 2.
    EXPECT_EQ(query(uR"(SELECT "Contenu", "PremierePhrase" FROM "Recherche_Contenu" WHERE "NumContenu" = 2)"_s).rows.at(0),
              (std::vector<SqlValue>{u"Un semeur sortit pour semer dès l'aube. Une partie tomba le long du chemin."_s, qint64(2)}));
    EXPECT_EQ(count(u"Contenu_Sermon"_s, uR"("Style" = 'quote' AND "Ordre" = 0 AND "DebutMs" = 9000)"_s), 1);
}

TEST_F(ContentImport, aSecondImportReplacesTheFirstAndAMessageMovesBetweenCategories)
{
    await(repository().importBytes(fixture("predications-fr.json")));
    // Row counts after one import. Importing the same content again must give these numbers and
    // not their double, since the second import first removes what the first one stored.
    const std::map<QString, qint64> once = counts();
    await(repository().importBytes(fixture("predications-fr.json.gz")));
    EXPECT_EQ(counts(), once);

    // "58-0101" filed under another category leaves "predications" with its index and sentence rows.
    importJson(package("fr", "archives", Json::array({sermonMessage("58-0101", {"Le semeur, autrement dit."})})));
    // Still three messages and not four: a message is known by its language and identifier, so
    // filing it under another category moves it instead of adding a copy.
    EXPECT_EQ(count(u"Contenus"_s), 3);
    // Five index rows before, less the three of the old "58-0101", plus the one paragraph of the
    // new one, makes three.
    EXPECT_EQ(count(u"Recherche_Contenu"_s), 3);
    EXPECT_EQ(await(repository().getMessage(u"fr:58-0101"_s))->summary().category, u"archives"_s);
    EXPECT_EQ(await(repository().messageCount(u"predications"_s, u"fr"_s)), 2);
    // Each index row lies in the recorded range of its message, and each range belongs to a message there: a
    // removal deletes by those ranges alone.
    EXPECT_EQ(count(u"Recherche_Contenu"_s, uR"(NOT EXISTS (SELECT 1 FROM "Recherche_Plages" p WHERE p."Type" = "Recherche_Contenu"."Type"
  AND p."IDContenu" = "Recherche_Contenu"."IDContenu" AND "Recherche_Contenu".rowid BETWEEN p."Debut" AND p."Fin"))"_s), 0);
    // One range for each of the three messages: the range of the moved message's former rows is
    // gone.
    EXPECT_EQ(count(u"Recherche_Plages"_s), 3);

    // An empty package of a category removes its messages and is recorded.
    importJson(package("fr", "predications", Json::array()));
    EXPECT_EQ(await(repository().messageCount(u"predications"_s, u"fr"_s)), 0);
    // The sentence left is the one of "58-0101", which now belongs to "archives" and is not
    // touched by an import into "predications".
    EXPECT_EQ(count(u"Contenu_Sermon"_s), 1);
    EXPECT_EQ(count(u"Paquet"_s, uR"("CodeCategorie" = 'predications' AND "Version" = 1)"_s), 1);
    EXPECT_EQ(count(u"Serie_Sermon"_s), 2);  // series, places and speakers stay
}

TEST_F(ContentImport, booksTakeTheirAuthorAndTheirYearFromWhatTheyHave)
{
    Json book = sermonMessage("L-1", {"Première page."}, "Le livre");
    // This date code holds no year, so the year 1952 has to come from the edition date.
    book["dateCode"] = "sans date";
    book["editionDate"] = "1952-03-01";
    book["author"] = "Anne Dubois";
    // The venue is given on purpose: the label read back below is "Genève" alone, so a book keeps
    // the city without it.
    book["location"] = {{"venue", "ignorée"}, {"city", "Genève"}};
    Json books = package("fr", "recits", Json::array({book}));
    books["kind"] = "ouvrages";
    importJson(books);

    EXPECT_EQ(count(u"Categorie"_s, uR"("Code" = 'recits' AND "TypeContenu" = 'ouvrages')"_s), 1);
    // The author is stored twice, as a text on the book and as a row among the speakers to which
    // the book is linked.
    EXPECT_EQ(query(uR"(SELECT "Annee", "Auteur_Ouvrage", (SELECT "NomComplet" FROM "Orateur" o WHERE o."IDOrateur" = b."IDOrateur")
  FROM "Ouvrage" b)"_s).rows.at(0),
              (std::vector<SqlValue>{qint64(1952), u"Anne Dubois"_s, u"Anne Dubois"_s}));
    EXPECT_EQ(count(u"Contenu_Ouvrage"_s), 1);
    EXPECT_EQ(count(u"Recherche_Contenu"_s, uR"("Type" = 'ouvrage')"_s), 1);
    const auto read = await(repository().getMessage(u"fr:L-1"_s));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->summary().kind, MessageKind::book);
    EXPECT_EQ(read->summary().year(), 1952);
    EXPECT_EQ(read->summary().location.label(), u"Genève"_s);
    EXPECT_EQ(read->sentences().at(0).startMs, 0);

    // Without "kind", a known category keeps its kind.
    importJson(package("fr", "recits", Json::array({sermonMessage("L-2", {"Autre page."})})));
    // The package leaves out its kind, yet L-2 is stored as a book and takes the place of L-1.
    // Falling back to sermons would have put a row in "Contenus".
    EXPECT_EQ(count(u"Ouvrage"_s), 1);
    EXPECT_EQ(count(u"Contenus"_s), 0);
}

TEST_F(ContentImport, badPackagesAreRefusedWithNothingChanged)
{
    await(repository().importBytes(fixture("predications-fr.json")));
    // The database already holds a package, so this dump also reveals an import that removes the
    // old rows and then fails.
    const QString before = dump();

    // Puts one message in an otherwise valid package, so that the message alone can be the cause
    // of the refusal.
    const auto withMessage = [](Json message) { return json::dump(package("fr", "predications", Json::array({message}))); };
    // Replaces the one sentence of a message whose identifier is already stored. A refusal at this
    // depth must leave the stored message of the same name untouched.
    const auto sentenceWith = [&](Json sentence) {
        Json message = sermonMessage("58-0101", {"x"});
        message["paragraphs"][0]["sentences"][0] = std::move(sentence);
        return withMessage(message);
    };
    Json missingId = sermonMessage("x", {"texte"});
    missingId.erase("id");
    // The message is valid here and the fault lies in the package's list of series, which has a
    // name but no id.
    Json badSeries = package("fr", "predications", Json::array({sermonMessage("59-1", {"y"})}));
    badSeries["series"] = Json::array({Json{{"name", "Sans code"}}});
    // Writing a value this deep, as an error message quoting it does, overflowed the stack.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    // 100 MB in one token from some 100 kB: the parser held the token whole.
    const QByteArray bomb = gzipped(R"({"format":")" + QByteArray(100 << 20, 'a') + R"(","language":"fr","messages":[]})");
    // One text beyond 1 MB, and a message of small texts beyond 16 MB together.
    const std::string longText(1'100'000, 'a');
    // Twenty texts of 900,000 bytes each stay below the limit for one text, but make 18,000,000
    // bytes together, more than the 16,777,216 of 16 MB.
    Json heavy = sermonMessage("58-0101", {"x"});
    for (int n = 0; n < 20; ++n)
        heavy["paragraphs"][0]["sentences"].push_back(Json{{"id", n + 2}, {"text", std::string(900'000, 'b')}});
    // The long text sits on the package itself and not in a message, so the error has to name the
    // member instead of a message.
    Json heavyHeader = package("fr", "predications", Json::array());
    heavyHeader["languageName"] = longText;
    const QByteArray gzip = fixture("predications-fr.json.gz");
    // The change starts at byte 20, so the magic bytes at the front stay whole: the data is still
    // taken for gzip and fails while it is being unpacked.
    QByteArray damaged = gzip;
    for (qsizetype i = 20; i < 60; ++i)
        damaged[i] = char(damaged[i] ^ 0x5A);

    // One refused package: its bytes, the kind of error that failureOf must report, and the text
    // that goes with it.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* kind;
        QString message;  // the whole text, or its beginning when it ends with "…"
    };
    // The cases also fix the order of the checks: "{}" lacks every member but is refused for its
    // format, which is looked at first. Identifiers are compared as texts, so "7" and 7 are the
    // same message. The two magic bytes alone are not treated as gzip and fail as JSON. The start
    // time 18446744073709551615 is the largest unsigned 64-bit number, about twice the largest
    // signed one, and must be refused rather than wrap to -1.
    const Case cases[] = {
        {"another format", R"({"format":"autre","language":"fr","messages":[]})", "format",
         u"Paquet de contenu invalide : format « autre » non pris en charge"_s},
        {"no format", R"({"language":"fr","messages":[]})", "format", u"Paquet de contenu invalide : format « null » non pris en charge"_s},
        {"a format that is not a text", R"({"format":1,"language":"fr","messages":[]})", "format",
         u"Paquet de contenu invalide : format « 1 » non pris en charge"_s},
        {"empty language", R"({"format":"LaSorel.content/1","language":"","messages":[]})", "format",
         u"Paquet de contenu invalide : champs « language » et « messages » obligatoires"_s},
        {"messages not a list", R"({"format":"LaSorel.content/1","language":"fr","messages":{}})", "format",
         u"Paquet de contenu invalide : champs « language » et « messages » obligatoires"_s},
        {"empty category", R"({"format":"LaSorel.content/1","language":"fr","category":"","messages":[]})", "format",
         u"Paquet de contenu invalide : catégorie vide"_s},
        {"not an object", "[1, 2]", "format", u"Paquet de contenu invalide : objet JSON attendu"_s},
        {"two bytes of JSON", "{}", "format", u"Paquet de contenu invalide : format « null » non pris en charge"_s},
        {"a message without id", withMessage(missingId), "format", u"Paquet de contenu invalide : message sans « id »"_s},
        {"a series without id", json::dump(badSeries), "format", u"Paquet de contenu invalide : série sans « id »"_s},
        {"the same id twice, as text and number",
         json::dump(package("fr", "predications", Json::array({sermonMessage("7", {"a"}), Json{{"id", 7}}}))), "format",
         u"Paquet de contenu invalide : message « 7 » en double"_s},
        {"a message that is not an object", R"({"format":"LaSorel.content/1","language":"fr","messages":[3]})", "type",
         u"Paquet de contenu invalide : un message doit être un objet."_s},
        {"a title that is a number", withMessage(Json{{"id", "58-0101"}, {"title", 5}}), "type",
         u"Paquet de contenu invalide : « title » doit être un texte."_s},
        {"a speaker that is a text", withMessage(Json{{"id", "58-0101"}, {"speaker", "Jean"}}), "type",
         u"Paquet de contenu invalide : « speaker » doit être un objet."_s},
        {"a paragraph number that is a text",
         withMessage(Json{{"id", "58-0101"}, {"paragraphs", Json::array({Json{{"number", "1"}, {"sentences", Json::array()}}})}}),
         "type", u"Paquet de contenu invalide : « number » doit être un entier."_s},
        {"sentences that are not a list",
         withMessage(Json{{"id", "58-0101"}, {"paragraphs", Json::array({Json{{"number", 1}, {"sentences", "phrase"}}})}}), "type",
         u"Paquet de contenu invalide : « sentences » doit être une liste."_s},
        {"a sentence text that is a number", sentenceWith(Json{{"id", 1}, {"text", 12}}), "type",
         u"Paquet de contenu invalide : « text » doit être un texte."_s},
        {"a sentence without id", sentenceWith(Json{{"text", "sans numéro"}}), "sqlite", u"…"_s},
        {"a truncated gzip stream", gzip.left(gzip.size() / 2), "decode", u"Paquet de contenu illisible : flux gzip tronqué."_s},
        {"a damaged gzip stream", damaged, "decode", u"Paquet de contenu illisible : flux gzip endommagé…"_s},
        {"a gzip bomb", bomb, "decode", u"Paquet de contenu illisible : données décompressées trop volumineuses."_s},
        {"invalid UTF-8", "{\"format\":\"LaSorel.content/1\",\"language\":\"fr\",\"messages\":[{\"id\":\"a\",\"title\":\"\xC3\x28\"}]}",
         "decode", u"Paquet de contenu illisible : JSON ou UTF-8 invalide…"_s},
        {"two bytes of gzip magic", QByteArray("\x1F\x8B", 2), "decode", u"Paquet de contenu illisible : JSON ou UTF-8 invalide…"_s},
        {"text after the package", R"({"format":"LaSorel.content/1","language":"fr","messages":[]} x)", "decode",
         u"Paquet de contenu illisible : JSON ou UTF-8 invalide…"_s},
        {"a format nested too deep", R"({"format":)" + deep + R"(,"language":"fr","messages":[]})", "decode",
         u"Paquet de contenu illisible : données JSON trop imbriquées."_s},
        {"a message nested too deep", R"({"format":"LaSorel.content/1","language":"fr","messages":[{"id":"a","title":)" + deep + "}]}",
         "decode", u"Paquet de contenu illisible : données JSON trop imbriquées."_s},
        {"a title beyond 1 MB", withMessage(Json{{"id", "58-0101"}, {"title", longText}}), "format",
         u"Paquet de contenu invalide : le message « 58-0101 » contient un texte de plus de 1 Mo"_s},
        {"a text beyond 1 MB before the message's id", withMessage(Json{{"title", longText}, {"id", "58-0101"}}), "format",
         u"Paquet de contenu invalide : le message n° 1 contient un texte de plus de 1 Mo"_s},
        {"a message beyond 16 MB", withMessage(heavy), "format",
         u"Paquet de contenu invalide : le message « 58-0101 » contient plus de 16 Mo de données"_s},
        {"a package member beyond 1 MB", json::dump(heavyHeader), "format",
         u"Paquet de contenu invalide : « languageName » contient un texte de plus de 1 Mo"_s},
        {"a start time beyond the signed range", sentenceWith(Json{{"id", 1}, {"text", "t"}, {"startMs", 18446744073709551615u}}),
         "type", u"Paquet de contenu invalide : « startMs » doit être un entier."_s},
        {"a series id nested too deep", R"({"format":"LaSorel.content/1","language":"fr","messages":[{"id":"a","seriesId":)" + deep + "}]}",
         "decode", u"Paquet de contenu illisible : données JSON trop imbriquées."_s},
        {"nothing", QByteArray(), "decode", u"Paquet de contenu illisible : JSON ou UTF-8 invalide…"_s},
    };
    for (const Case& c : cases) {
        // The failure is caught for each case, so one wrong result does not keep the remaining
        // cases from running.
        const Failure failure = failureOf([&] { await(repository().importBytes(c.bytes)); });
        EXPECT_EQ(failure.kind, QLatin1String(c.kind)) << c.what << ": " << failure.message.toStdString();
        // The "…" is cut off and the rest compared as a beginning. For the sentence without an id
        // nothing remains, so any text passes and the kind alone is checked.
        if (c.message.endsWith(u'…'))
            EXPECT_TRUE(failure.message.startsWith(c.message.chopped(1))) << c.what << ": " << failure.message.toStdString();
        else
            EXPECT_EQ(failure.message, c.message) << c.what;
        // Compared after every case, so the report names the package that changed something.
        // `before` is not taken again, so a change would also show in the cases that follow.
        EXPECT_EQ(dump(), before) << c.what;
    }
}

TEST_F(ContentImport, theDigestIsComparedWhateverItsCaseAndAWrongOneWritesNothing)
{
    const QByteArray bytes = fixture("predications-fr.json.gz");
    // The digest covers the bytes as delivered, still compressed, and not the JSON inside them.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Only the first four digits change, so the wrong digest keeps its length and its hexadecimal
    // form and can be refused for its value alone.
    const QString wrong = QString(digest).replace(0, 4, u"0000"_s);
    const QString empty = dump();

    const Failure fromBytes = failureOf([&] { await(repository().importBytes(bytes, wrong)); });
    EXPECT_EQ(fromBytes.message, u"Paquet de contenu invalide : empreinte SHA-256 différente (attendu %1, obtenu %2)"_s.arg(wrong, digest));
    const Failure fromFile = failureOf([&] { await(repository().importFile(fixturePath("predications-fr.json.gz"), wrong)); });
    // A file and a byte array with the same content must fail with the same text, expected and
    // obtained digests included.
    EXPECT_EQ(fromFile.message, fromBytes.message);
    EXPECT_EQ(dump(), empty);

    await(repository().importBytes(bytes, digest.toUpper()));
    EXPECT_EQ(count(u"Contenus"_s), 3);
    // The plain copy has a digest of its own, different from that of the gzip copy, although both
    // store the same three messages.
    await(repository().importFile(fixturePath("predications-fr.json"), QString::fromLatin1(QCryptographicHash::hash(
        fixture("predications-fr.json"), QCryptographicHash::Sha256).toHex().toUpper())));
    EXPECT_EQ(count(u"Contenus"_s), 3);

    // A file that cannot be read is reported like unreadable content, as a decode error.
    const Failure missing = failureOf([&] { await(repository().importFile(dir_.filePath(u"absent.json"_s))); });
    EXPECT_EQ(missing.kind, u"decode"_s);
}

namespace {

// A package of `messages` sermons of 200 sentences each, several megabytes of text.
QByteArray largePackage(int messages, const std::string& title)
{
    Json list = Json::array();
    const std::string sentence = "Ainsi la parole semée dans la bonne terre porte du fruit, trente, soixante et cent pour un.";
    for (int m = 0; m < messages; ++m) {
        Json paragraphs = Json::array();
        // 40 paragraphs of 5 sentences make the 200 sentences of a message; the test that kills
        // the child relies on both numbers for its final counts.
        for (int p = 0; p < 40; ++p) {
            Json sentences = Json::array();
            // Numbers and times run on through the whole message: the first sentence of the second
            // paragraph (p = 1, s = 0) has id 6 and starts at 15,000 ms.
            for (int s = 0; s < 5; ++s)
                sentences.push_back(Json{{"id", p * 5 + s + 1}, {"text", sentence}, {"startMs", (p * 5 + s) * 3000}});
            paragraphs.push_back(Json{{"number", p + 1}, {"sentences", sentences}});
        }
        // The identifiers depend on the position alone, so two packages that differ only in title
        // name the same messages, and importing one replaces the other.
        list.push_back(Json{{"id", "M" + std::to_string(m)}, {"title", title}, {"paragraphs", paragraphs}});
    }
    return json::dump(package("fr", "predications", list));
}

} // namespace

// Run only by `aKilledReimportLeavesTheOldPackageWhole`, in a child process: re-imports the package named by
// the environment into the content database of the folder it names, until it is killed.
TEST_F(ContentImport, DISABLED_reimportInAChildProcess)
{
    // Without the folder in the environment there is nothing to import into, so a run that
    // includes the disabled tests skips this one.
    const QString folder = qEnvironmentVariable("SOREL_REIMPORT_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP();
    // Opens the parent's folder and not the database that the fixture prepared for this test,
    // which stays unused.
    const AppDatabases child = await(AppDatabases::open(folder, folder));
    await(ContentRepository(child.content()).importFile(qEnvironmentVariable("SOREL_REIMPORT_PACKAGE")));
}

TEST_F(ContentImport, aKilledReimportLeavesTheOldPackageWhole)
{
    QTemporaryDir folder;
    const QString packagePath = folder.filePath(u"nouveau.json"_s);
    // The new package goes to a file because the child is another process and can be given only
    // its path.
    writeFile(packagePath, largePackage(300, "Nouveau titre"));
    {
        // The inner block closes this connection before the child starts, so the child is alone
        // with the database file while it writes.
        const AppDatabases first = await(AppDatabases::open(folder.path(), folder.path()));
        await(ContentRepository(first.content()).importBytes(largePackage(300, "Ancien titre")));
    }
    // SQLite keeps the original pages in this file, named after the database, until the
    // transaction is committed. Its size tells from outside how far the child has come.
    const QString journal = folder.filePath(u"content.db-journal"_s);

    QProcess child;
    // The environment set on a process replaces the inherited one entirely, so the two variables
    // are added to a copy of the current one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"SOREL_REIMPORT_FOLDER"_s, folder.path());
    environment.insert(u"SOREL_REIMPORT_PACKAGE"_s, packagePath);
    child.setProcessEnvironment(environment);
    // The child is this same test program, limited by the filter to the one disabled test.
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=ContentImport.DISABLED_reimportInAChildProcess"_s});
    ASSERT_TRUE(child.waitForStarted());
    // More journalled pages than the page cache holds: the child has overwritten old pages in the database file.
    ASSERT_TRUE(processEventsUntil([&] { return QFileInfo(journal).size() > 4 * 1024 * 1024; }, 60'000))
        << "the child never wrote: " << child.readAllStandardOutput().toStdString();
    // SIGKILL cannot be caught, so the child runs no destructor and no rollback of its own: the
    // database file and its journal stay as they were at that moment.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    // The child must be gone, and its file locks with it, before the database is opened again.
    ASSERT_TRUE(child.waitForFinished());
    // Proves that the signal ended the child. A normal exit would mean that the import had
    // finished and the checks below would say nothing about an interruption.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // When the file is next read, SQLite finds the journal left behind and puts the old pages
    // back. The result goes into `databases_` because count() and query() work on it.
    databases_ = await(AppDatabases::open(folder.path(), folder.path()));
    // All 300 messages have the old title, and the next line finds 300 in total, so no message of
    // the new package remains beside them.
    EXPECT_EQ(count(u"Contenus"_s, uR"("Titre_Sermon" = 'Ancien titre')"_s), 300);
    EXPECT_EQ(count(u"Contenus"_s), 300);
    // The package's own numbers: 300 messages of 200 sentences make 60,000 rows, and 300 of 40
    // paragraphs make 12,000 index rows.
    EXPECT_EQ(count(u"Contenu_Sermon"_s), 300 * 200);
    EXPECT_EQ(count(u"Recherche_Contenu"_s), 300 * 40);
    // The check gives a single row reading "ok" when SQLite finds no damage, and descriptions of
    // the problems otherwise.
    EXPECT_EQ(std::get<QString>(query(u"PRAGMA integrity_check"_s).rows.at(0).at(0)), u"ok"_s);
}
