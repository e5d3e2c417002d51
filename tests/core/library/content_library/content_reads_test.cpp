// Reads of an imported library: messages with their paragraphs, listings, languages, packages, the server's
// audio lists, removal of a package, the full-text search and the word suggestions.
#include "core/services/library/speaker_repository.h"
#include "tests/core/library/content_library/library_fixture.h"

#include <QAtomicInt>

#include <sqlite3.h>

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

namespace {

// Counts the statements the database runs while it lives.
class StatementTrace {
public:
    // Waits until the trace is in place, so the first statement after construction is already
    // counted. SQLite keeps the address of this object, which therefore must not move while the
    // trace is on.
    explicit StatementTrace(const AppDatabases& databases)
        : content_(databases.content())
    {
        content_->run([this](SqliteDb& db) { sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &StatementTrace::count, this); })
            .waitForFinished();
    }
    // Switches the trace off and waits for it; otherwise a later statement would call back into an
    // object that no longer exists.
    ~StatementTrace()
    {
        content_->run([](SqliteDb& db) { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); }).waitForFinished();
    }
    int statements() const { return statements_.loadAcquire(); }
    QStringList texts() const { return texts_; }

private:
    // Called by SQLite as each statement starts, with the object passed at registration as its
    // context.
    static int count(unsigned, void* context, void* statement, void*)
    {
        auto* self = static_cast<StatementTrace*>(context);
        self->statements_.fetchAndAddOrdered(1);
        // The text with the bound values written in, which lets a test look for an identifier in
        // it. SQLite allocates it, so it must be given back with sqlite3_free.
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        self->texts_ << QString::fromUtf8(expanded);
        sqlite3_free(expanded);
        return 0;
    }

    // Shares ownership of the connection, so it is still there when the destructor switches the
    // trace off.
    std::shared_ptr<SqliteConnection> content_;
    QAtomicInt statements_;
    QStringList texts_;
};

} // namespace

class ContentReads : public ContentLibrary {
protected:
    void SetUp() override
    {
        // The base class comes first, since the import needs the database it prepares.
        ContentLibrary::SetUp();
        await(repository().importFile(fixturePath("predications-fr.json.gz")));
    }
};

TEST_F(ContentReads, aMessageReadsBackWithItsCatalogueDataAndParagraphs)
{
    // A message is named by its language and its identifier, joined by a colon.
    const auto message = await(repository().getMessage(u"fr:58-0101"_s));
    ASSERT_TRUE(message);
    const MessageSummary& s = message->summary();
    EXPECT_EQ(s.id, u"fr:58-0101"_s);
    EXPECT_EQ(s.kind, MessageKind::sermon);
    EXPECT_EQ(s.category, u"predications"_s);
    EXPECT_EQ(s.title, u"La semence et le semeur"_s);
    // 1 h 2 min 3 s, stored as "01:02:03", is 3,600 + 120 + 3 = 3,723 seconds.
    EXPECT_EQ(s.durationMs, 3'723'000);
    EXPECT_EQ(s.seriesName, u"Les semences"_s);
    EXPECT_EQ(s.location.label(), u"Salle des fêtes, Lyon, France"_s);
    EXPECT_EQ(s.person, u"Jean Morel"_s);
    EXPECT_EQ(s.firstDate, u"1958-01-01T10:00"_s);
    EXPECT_EQ(s.year(), 1958);
    EXPECT_TRUE(s.hasLocalAudio());
    EXPECT_FALSE(s.remoteAudio);

    ASSERT_EQ(message->paragraphs().size(), 3);
    EXPECT_EQ(message->paragraphs()[0].style, ParagraphStyle::heading);
    EXPECT_EQ(message->paragraphs()[1].style, ParagraphStyle::normal);
    EXPECT_EQ(message->paragraphs()[2].style, ParagraphStyle::quote);
    EXPECT_EQ(message->paragraphs()[1].text(), u"Un semeur sortit pour semer dès l'aube. Une partie tomba le long du chemin."_s);
    // Sentence 3 starts at 4,000 ms and its start belongs to it; one millisecond earlier the
    // answer is still sentence 2.
    EXPECT_EQ(message->sentenceAt(4000)->id, 3);
    EXPECT_EQ(message->sentenceAt(3999)->id, 2);

    const auto untimed = await(repository().getMessage(u"fr:59-0315"_s));
    ASSERT_TRUE(untimed);
    EXPECT_EQ(untimed->paragraphs()[0].style, ParagraphStyle::normal);  // "fancy" is no style
    EXPECT_EQ(untimed->summary().year(), 1959);
    EXPECT_EQ(untimed->summary().durationMs, 0);
    EXPECT_FALSE(untimed->summary().hasAudio());

    // Neither an identifier without its language nor one in a language that lacks the message
    // finds anything; the result is empty and no error is raised.
    EXPECT_FALSE(await(repository().getMessage(u"58-0101"_s)));
    EXPECT_FALSE(await(repository().getMessage(u"en:58-0101"_s)));
}

TEST_F(ContentReads, listingsLanguagesPackagesAndSentenceTexts)
{
    // Uses an identifier that the French package also has, so that languagesOf has two languages
    // to report. The package gives the language no name, and its code "en" stands in for one
    // below.
    importJson(package("en", "predications", Json::array({sermonMessage("58-0101", {"The seed."})})));
    // A sermon that only carries a speaker text is not linked to the speaker's row.
    query(uR"(INSERT INTO "Contenus" ("IDLangue", "IDCategorie", "Titre_Sermon", "Identifiant", "Orateur_Sermon", "CodeDate")
  SELECT "IDLangue", (SELECT "IDCategorie" FROM "Categorie" WHERE "Code" = 'predications'), 'Sans lien', 'X-1', 'Jean Morel', '00'
  FROM "Langue" WHERE "Abrev" = 'fr')"_s);

    const auto titles = [](const QList<MessageSummary>& list) {
        QStringList out;
        for (const MessageSummary& s : list)
            out << s.title;
        return out;
    };
    const QStringList both{u"predications"_s, u"ouvrages"_s};
    EXPECT_EQ(titles(await(repository().listMessages(both, u"fr"_s))),
              (QStringList{u"Sans lien"_s, u"Prière du soir"_s, u"La semence et le semeur"_s, u"L'espérance"_s}));
    // "Sans lien" carries the same speaker's text but is left out: the filter follows the link to
    // the speaker's row and not the text.
    EXPECT_EQ(titles(await(repository().listMessages(both, u"fr"_s, u"Jean Morel"_s))),
              (QStringList{u"Prière du soir"_s, u"La semence et le semeur"_s}));
    // An empty list of categories means none of them, not all of them.
    EXPECT_TRUE(await(repository().listMessages({}, u"fr"_s)).isEmpty());
    // The sermon linked to no speaker's row is listed under "Autres", which the speakers then hold.
    EXPECT_EQ(titles(await(repository().listMessages(both, u"fr"_s, Speaker::others()))), (QStringList{u"Sans lien"_s}));
    const QList<Speaker> speakers = await(SpeakerRepository(databases_.content()).load());
    ASSERT_FALSE(speakers.isEmpty());
    EXPECT_EQ(speakers.last().name, Speaker::others());
    EXPECT_EQ(speakers.last().categories, (QStringList{u"predications"_s}));

    EXPECT_EQ(await(repository().languagesOf(u"58-0101"_s)),
              (QList<MessageLanguage>{{u"en"_s, u"en"_s}, {u"fr"_s, u"Français"_s}}));
    EXPECT_EQ(await(repository().installedPackages()),
              (QList<InstalledPackage>{{u"predications"_s, u"fr"_s, 3, u"Français"_s}, {u"predications"_s, u"en"_s, 1, u"en"_s}}));
    // The sentences come back in their order in the message, 2 before 4, whatever the order asked
    // for, and the number 99, which does not exist, is passed over.
    EXPECT_EQ(await(repository().sentencesText(u"fr:58-0101"_s, {4, 2, 99})),
              u"Un semeur sortit pour semer dès l'aube. Celui qui a des oreilles, qu'il entende."_s);
    EXPECT_EQ(await(repository().sentencesText(u"fr:58-0101"_s, {})), QString());
    EXPECT_EQ(await(repository().sentencesText(u"fr:inconnu"_s, {1})), QString());
    // Three messages from the package and the one inserted by hand.
    EXPECT_EQ(await(repository().messageCount(u"predications"_s, u"fr"_s)), 4);

    // Started only here, so that the count covers the call to summaries() and none of the reads
    // above.
    StatementTrace trace(databases_);
    const auto found = await(repository().summaries({u"fr:581231"_s, u"en:58-0101"_s, u"fr:581231"_s, u"fr:absent"_s}));
    EXPECT_EQ(found.size(), 2);
    EXPECT_EQ(found.value(u"fr:581231"_s).location.label(), u"France, France"_s);
    // One statement serves the whole list of identifiers, instead of one for each message.
    ASSERT_EQ(trace.statements(), 1);
    // The identifier was asked for twice but appears once in the statement, so repeats are removed
    // before the query.
    EXPECT_EQ(trace.texts().at(0).count(u"'fr:581231'"_s), 1);
}

TEST_F(ContentReads, theServersAudioListsOneRowPerSermonAndGoesWithThePackage)
{
    ContentRepository content = repository();
    // "58-0101" is listed twice: the later entry wins, so the three entries leave two messages
    // with audio.
    content.replaceRemoteAudio(u"fr"_s, {{u"58-0101"_s, {u"https://a/1.mp3"_s, u"AB12"_s, 10, u"audio/mpeg"_s}},
                                         {u"59-0315"_s, {u"https://a/2.ogg"_s, u"cd34"_s, 20, u"audio/ogg"_s}},
                                         {u"58-0101"_s, {u"https://a/3.m4a"_s, u"EF56"_s, 30, u"audio/mp4"_s}}})
        .waitForFinished();
    const QList<MessageSummary> withAudio = await(content.messagesWithRemoteAudio(u"predications"_s, u"fr"_s));
    ASSERT_EQ(withAudio.size(), 2);
    const auto summary = await(content.summaries({u"fr:58-0101"_s})).value(u"fr:58-0101"_s);
    ASSERT_TRUE(summary.remoteAudio);
    EXPECT_EQ(summary.remoteAudio->url, u"https://a/3.m4a"_s);
    // The digest was given as "EF56" and is stored in small letters.
    EXPECT_EQ(summary.remoteAudio->sha256, u"ef56"_s);
    EXPECT_EQ(summary.remoteAudio->extension(), u".m4a"_s);
    // Joining the audio must neither repeat a message nor drop the one that has none, so the
    // listing still has three.
    EXPECT_EQ(await(content.listMessages({u"predications"_s}, u"fr"_s)).size(), 3);

    content.setAudioRevision(u"predications/fr"_s, u"r7"_s).waitForFinished();
    EXPECT_EQ(await(content.audioRevision(u"predications/fr"_s)), u"r7"_s);
    // The package takes its messages, index rows, audio entries and audio revision with it. The
    // language's own row stays, as the last check shows.
    content.deletePackage(u"predications"_s, u"fr"_s).waitForFinished();
    EXPECT_EQ(await(content.audioRevision(u"predications/fr"_s)), std::nullopt);
    EXPECT_EQ(count(u"Sermon_Audio"_s), 0);
    EXPECT_EQ(count(u"Contenus"_s), 0);
    EXPECT_EQ(count(u"Recherche_Contenu"_s), 0);
    EXPECT_EQ(count(u"Paquet"_s), 0);
    EXPECT_EQ(count(u"Langue"_s, uR"("Abrev" = 'fr')"_s), 1);
}

TEST_F(ContentReads, storedInterfaceTextsReadByLanguage)
{
    // The number 3 is read back as the text "3", an empty object still counts as a stored
    // language, and a NULL date becomes an empty optional.
    query(uR"(INSERT INTO "Traduction_Interface" VALUES ('ln', '{"Quitter":"Kobima","Nombre":3}', '2026-05-01'), ('sw', '{}', NULL))"_s);
    const auto stored = await(repository().interfaceTranslations());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.value(u"ln"_s).texts.value(u"Quitter"_s), u"Kobima"_s);
    EXPECT_EQ(stored.value(u"ln"_s).texts.value(u"Nombre"_s), u"3"_s);
    EXPECT_EQ(stored.value(u"ln"_s).updatedAt, u"2026-05-01"_s);
    EXPECT_EQ(stored.value(u"sw"_s).updatedAt, std::nullopt);
}

TEST_F(ContentReads, searchIgnoresAccentsAndCapitalsAndKeepsToTheLanguageAndCategories)
{
    // The two packages add near misses: the same words in English, which a French search must not
    // give, and a third French category that the category filter must leave out.
    importJson(package("en", "predications", Json::array({sermonMessage("58-1231", {"Prière en anglais, dieu aussi."})})));
    importJson(package("fr", "archives", Json::array({sermonMessage("A-1", {"Dieu, Dieu, Dieu : prière, prière."})})));

    // Gives each hit as message and paragraph, sorted by name, so that these checks do not depend
    // on the ranking. Leaving the categories out searches all of them.
    const auto messages = [&](const QString& text, const std::optional<QStringList>& categories = std::nullopt) {
        QStringList ids;
        for (const SearchHit& hit : await(repository().search(u"fr"_s, text, categories)).hits)
            ids << hit.messageId + u'#' + QString::number(hit.paragraph);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const QStringList prayer{u"fr:581231#1"_s, u"fr:A-1#1"_s};
    EXPECT_EQ(messages(u"priere"_s), prayer);
    EXPECT_EQ(messages(u"PRIÈRE"_s), prayer);
    EXPECT_EQ(messages(u"eternel"_s), QStringList{u"fr:581231#1"_s});
    EXPECT_EQ(messages(u"dieu"_s, QStringList{u"predications"_s}), QStringList{u"fr:581231#1"_s});
    // The minus excludes paragraphs with that word, and the paragraph with "semeur" also has
    // "chemin", so nothing is left.
    EXPECT_EQ(messages(u"semeur -chemin"_s), QStringList());
    EXPECT_EQ(messages(u"\"sortit pour\""_s), QStringList{u"fr:58-0101#2"_s});

    const QList<SearchHit> hits = await(repository().search(u"fr"_s, u"semer"_s)).hits;
    ASSERT_EQ(hits.size(), 1);
    // The two numbers are the paragraph and its first sentence. The brackets mark the matched word
    // alone: "semeur" in the same text stays unmarked.
    EXPECT_EQ(hits[0], (SearchHit{u"fr:58-0101"_s, u"predications"_s, u"La semence et le semeur"_s, u"58-0101"_s, 2, 2,
                                  u"Un semeur sortit pour [semer] dès l'aube. Une partie tomba le long du chemin."_s}));
    // The best match first: the paragraph that says it most.
    EXPECT_EQ(await(repository().search(u"fr"_s, u"dieu"_s)).hits.at(0).messageId, u"fr:A-1"_s);

    // Once the index holds one language only, a search in it finds the same, and one in another finds nothing.
    const QStringList french = messages(u"dieu"_s);
    // Shows that the English package does give a hit before its removal; without this the empty
    // result at the end would prove nothing.
    ASSERT_FALSE(await(repository().search(u"en"_s, u"dieu"_s)).hits.isEmpty());
    repository().deletePackage(u"predications"_s, u"en"_s).waitForFinished();
    EXPECT_EQ(messages(u"dieu"_s), french);
    EXPECT_TRUE(await(repository().search(u"en"_s, u"dieu"_s)).hits.isEmpty());
}

TEST_F(ContentReads, searchGivesTwoHundredAtMostAndRunsNothingForNothingSearchable)
{
    Json many = Json::array();
    // 30 more than a page holds, so the list stops at 200 while the total still counts all 230.
    for (int i = 0; i < 230; ++i)
        many.push_back(sermonMessage("N-" + std::to_string(i), {"Une lumière dans la nuit."}));
    importJson(package("fr", "nuits", many));
    const SearchPage lights = await(repository().search(u"fr"_s, u"lumiere"_s));
    EXPECT_EQ(lights.hits.size(), 200);
    EXPECT_EQ(lights.total, 230);

    StatementTrace trace(databases_);
    // Nothing, punctuation, a lone operator and a lone exclusion leave no word to look for, so the
    // search must return before it reaches the database.
    for (const QString& nothing : {u""_s, u"  ,;! "_s, u"OU"_s, u"-semeur"_s})
        EXPECT_TRUE(await(repository().search(u"fr"_s, nothing)).hits.isEmpty()) << nothing.toStdString();
    for (const QString& tooShort : {u"p"_s, u" é "_s, u"de la"_s})
        EXPECT_TRUE(await(repository().suggestions(tooShort)).isEmpty()) << tooShort.toStdString();
    EXPECT_EQ(trace.statements(), 0);
}

TEST_F(ContentReads, anExpressionTheIndexRefusesReachesTheCaller)
{
    // Without this flag the test would pass even if the search gave an empty page instead of
    // throwing.
    bool failed = false;
    try {
        await(repository().search(u"fr"_s, u"a ~2 b ~2 c"_s));
    } catch (const SqliteError& error) {
        failed = true;
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_TRUE(failed);
}

TEST_F(ContentReads, suggestionsCompleteTheWordMostFrequentFirstAccentsAside)
{
    // Each word is given a known frequency, because the suggestions are ordered by it.
    Json words = Json::array();
    // "prier" in 5 paragraphs, "prince" in 3, "priere" in the fixture's one, and ten rare "pr" words.
    for (int i = 0; i < 5; ++i)
        words.push_back(sermonMessage("P-" + std::to_string(i), {"prier", i < 3 ? "prince" : "autre"}));
    for (const char* rare : {"pra", "prb", "prc", "prd", "pre", "prf", "prg", "prh", "prj", "prk"})
        words.push_back(sermonMessage(std::string("R-") + rare, {rare}));
    importJson(package("fr", "mots", words));

    // By frequency: 5, 3 and 1.
    EXPECT_EQ(await(repository().suggestions(u"pri"_s)), (QStringList{u"prier"_s, u"prince"_s, u"priere"_s}));
    // Typed with its accent, the word still meets the index's accent-free terms.
    EXPECT_EQ(await(repository().suggestions(u" PRIÈ "_s)), (QStringList{u"prier"_s, u"priere"_s}));
    EXPECT_EQ(await(repository().suggestions(u"prièr"_s)), (QStringList{u"prier"_s, u"priere"_s}));
    const QStringList pr = await(repository().suggestions(u"pr"_s));
    // At least thirteen words start with "pr", and the list stops at eight.
    ASSERT_EQ(pr.size(), 8);
    // Only the first two places are checked: the other candidates occur once each, so frequency
    // does not decide between them.
    EXPECT_EQ(pr.mid(0, 2), (QStringList{u"prier"_s, u"prince"_s}));
    EXPECT_TRUE(await(repository().suggestions(u"zz"_s)).isEmpty());
}
