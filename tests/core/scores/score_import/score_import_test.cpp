// Choosing the file of a score import (start folder, the waiting dialog's "Annuler", the remembered folder) with a
// stand-in chooser, and the preview's rules on documents really read from files: a sol-fa text whose key change
// parses its lines again, a MusicXML score normalised in place, the fields a result may fill, the completed score
// and the song made of its lyrics.
#include "core/controllers/scores/score_import.h"
#include "core/controllers/scores/score_import_form.h"
#include "core/models/scores/score_entry.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/services/solfa/solfa_importer.h"

#include "tests/core/scores/musicxml/musicxml_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// A hymn with its key and time line: two systems of one voice, with a verse.
const QStringList hymn{u"Béni soit Dieu"_s, u"Doh = G   3/4"_s, QString(),
    u"d :r :m | f :s :l | t :d' :- |"_s, u"Bé-ni soit le nom du Sei-gneur bé-ni"_s, QString(),
    u"m :s :s | l :d':d'| r':m':- |"_s, u"Bé-ni soit le nom du Sei-gneur bé-ni"_s};

// A chooser whose answer the test gives when it wants.
struct PendingChoice {
    // A promise can be started and finished just once, so a PendingChoice serves one import and
    // each round of a test builds its own.
    QPromise<std::optional<QString>> promise;
    QString startFolder;
    // Tells the test that the chooser has really been reached; answering is only meaningful once
    // this is 1.
    int asked = 0;

    // Notes the folder it was asked to open at, then stays suspended on the promise's future until
    // answer() is called. The test can so act while the chooser is "open": cancel the wait or
    // close the page. The folder comes by value because the coroutine may live longer than the
    // caller's argument.
    QCoro::Task<std::optional<QString>> choose(QString folder)
    {
        startFolder = folder;
        ++asked;
        promise.start();
        QFuture<std::optional<QString>> answer = promise.future();
        co_return co_await answer;
    }
    // Ends the suspended choose() with this path. The result has to be added before finish(),
    // since a finished promise takes no more results and the waiting coroutine would find none.
    void answer(std::optional<QString> path)
    {
        promise.addResult(std::move(path));
        promise.finish();
    }
};

class ScoreImportTest : public ::testing::Test {
protected:
    // The settings are built and awaited before the test body runs, because the imports read and
    // write the remembered folder through them. A failed ASSERT here keeps the body from running
    // without a usable folder.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        settings_ = std::make_shared<ScoreSettingsController>(nullptr);
        test::await(settings_->build());
    }
    QString path(const QString& name) const { return root_.filePath(name); }
    // Puts real bytes on disk and returns the full path, so that the importer goes through its
    // normal file reading.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        test::writeFile(path(name), bytes);
        return path(name);
    }
    // Runs the real analysis of a file and fills a form from it. The analysis stays in the form
    // because a later key change parses again from it. A file without a result leaves the form
    // unfilled, which is why the tests assert form.result before they look inside.
    ScoreImportForm formOf(const QString& file) const
    {
        ScoreImportForm form;
        form.analysis = test::await(SolfaImporter::analyze(file));
        if (form.analysis->result)
            form.show(*form.analysis->result);
        return form;
    }

    // Each test gets a fresh fixture, hence its own folder and settings: no file or remembered
    // folder passes from one test to the next. The folder is deleted with the fixture.
    QTemporaryDir root_;
    std::shared_ptr<ScoreSettingsController> settings_;
};

} // namespace

TEST_F(ScoreImportTest, StartFolderIsTheRememberedOneWhileItExists)
{
    // Of the folders named in the table only this one is created. The deleted row therefore falls
    // back, and the downloads folder is expected as given although it doesn't exist either: only
    // the remembered folder depends on being there.
    QDir().mkpath(path(u"Partitions"_s));
    const QString downloads = path(u"Téléchargements"_s);
    const struct {
        const char* name;
        std::optional<QString> remembered;
        QString downloads;
        QString expected;
    } cases[] = {
        {"remembered and present", path(u"Partitions"_s), downloads, path(u"Partitions"_s)},
        {"remembered but deleted", path(u"Supprimé"_s), downloads, downloads},
        {"none remembered", std::nullopt, downloads, downloads},
        {"nothing at all", std::nullopt, QString(), QString()},
    };
    for (const auto& c : cases) {
        ScoreSettings settings;
        settings.importDir = c.remembered;
        // With neither a remembered folder nor a downloads folder, the last row expects an empty
        // string and no invented path.
        EXPECT_EQ(scoreImportStartFolder(settings, c.downloads), c.expected) << c.name;
    }
}

// "Annuler" in the waiting dialog, then a file chosen in the still open chooser: nothing is shown and the folder
// stays; a file chosen normally is remembered at once, even when its dialog is then closed without a score.
TEST_F(ScoreImportTest, CancelledWaitImportsNothingAndAChosenFolderIsRememberedAtOnce)
{
    // The folder must exist, otherwise the import would start at the downloads folder and the
    // check of startFolder below would fail.
    QDir().mkpath(path(u"Avant"_s));
    settings_->setImportDir(path(u"Avant"_s));
    // The file lies outside "Avant", so a folder that was remembered can be told from one that was
    // left alone.
    const QString chosen = file(u"Cantiques/Psaume 23.txt"_s, hymn.join(u'\n').toUtf8());
    // The cancelled round has to come first: it leaves "Avant" remembered, and the second round
    // expects to start there. In the other order the normal round would already have moved the
    // folder to "Cantiques".
    for (const bool cancelled : {true, false}) {
        // The steps below hold these locals by reference. They are declared before the import
        // task, so they are destroyed after it and stay valid while it runs.
        PickerWait wait;
        PendingChoice choice;
        QStringList shownFor;
        bool pageShown = true;
        // The steps in order: where the folder is remembered, the fallback start folder, the
        // chooser wrapped in the waiting dialog, the question whether the page is still there, and
        // the preview.
        ScoreImportSteps steps{
            settings_, path(u"Téléchargements"_s),
            [&](QString folder) { return wait.wait(choice.choose(std::move(folder))); },
            [&] { return pageShown; },
            [&](QString file) -> QCoro::Task<std::shared_ptr<ScoreEntry>> {
                // Stands for the preview: it records the file it was opened for and returns no
                // score, as a preview closed without importing does.
                shownFor << file;
                co_return std::shared_ptr<ScoreEntry>();
            },
        };
        QCoro::Task<std::shared_ptr<ScoreEntry>> importing = importScore(std::move(steps));
        // Runs the event loop until the chooser is asked. Cancelling or answering earlier would
        // test another order of events.
        ASSERT_TRUE(test::processEventsUntil([&] { return choice.asked == 1; }));
        EXPECT_EQ(choice.startFolder, path(u"Avant"_s));
        EXPECT_TRUE(wait.shown());
        if (cancelled) {
            // The wait ends here while choose() is still suspended, so the dialog must vanish
            // without any answer from the chooser.
            wait.cancel();
            EXPECT_FALSE(wait.shown()) << "the waiting dialog goes before the chooser answers";
        }
        // In the cancelled round this answer comes too late and must change nothing; in the other
        // it carries the import on to the preview.
        choice.answer(chosen);
        // Null in both rounds, for different reasons: no file was taken after the cancel, and the
        // preview gave no score in the normal round. Only shownFor and the remembered folder tell
        // the two apart.
        EXPECT_EQ(test::await(std::move(importing)), nullptr);
        EXPECT_FALSE(wait.shown());
        if (cancelled) {
            EXPECT_EQ(shownFor, QStringList());
            EXPECT_EQ(settings_->current().importDir, path(u"Avant"_s));
        } else {
            EXPECT_EQ(shownFor, QStringList{chosen});
            // The folder of a chosen file is stored with the platform's separators, while path()
            // gives forward slashes; without the conversion the comparison would fail where the
            // two differ.
            EXPECT_EQ(settings_->current().importDir, QDir::toNativeSeparators(path(u"Cantiques"_s)));
        }
    }
    // The page closed while the chooser was up: nothing is shown, nothing remembered.
    settings_->setImportDir(path(u"Avant"_s));
    PendingChoice choice;
    bool pageShown = true;
    bool shown = false;
    QCoro::Task<std::shared_ptr<ScoreEntry>> importing = importScore({settings_, {},
        [&](QString folder) { return choice.choose(std::move(folder)); }, [&] { return pageShown; },
        [&](QString) -> QCoro::Task<std::shared_ptr<ScoreEntry>> {
            shown = true;
            co_return std::shared_ptr<ScoreEntry>();
        }});
    ASSERT_TRUE(test::processEventsUntil([&] { return choice.asked == 1; }));
    // The page disappears after the chooser was asked and before it answers. The import must
    // therefore ask about the page once the answer is there, and do so before it remembers the
    // folder or opens the preview.
    pageShown = false;
    choice.answer(chosen);
    EXPECT_EQ(test::await(std::move(importing)), nullptr);
    EXPECT_FALSE(shown);
    EXPECT_EQ(settings_->current().importDir, path(u"Avant"_s));
}

TEST_F(ScoreImportTest, KeyChangeOfSolfaTextParsesAgainAndOnlyTheLatestPairIsTaken)
{
    ScoreImportForm form = formOf(file(u"Béni_soit_Dieu.txt"_s, hymn.join(u'\n').toUtf8()));
    ASSERT_TRUE(form.result);
    EXPECT_EQ(form.key, u"G"_s);
    EXPECT_EQ(form.time, u"3/4"_s);
    EXPECT_TRUE(form.hasLyrics);
    // Typed after the form was filled, so that the new parse at the end has a title it could
    // wrongly overwrite.
    form.fields.title = u"Titre tapé"_s;

    // An empty argument leaves that half of the pair as it is: the time is still 3/4 after three
    // choices of a key. Choosing the key already in force asks for no work.
    EXPECT_EQ(form.choose(u"G"_s, {}), ScoreImportChange::none);
    // Two choices follow each other before any parse is taken. The form's key moves to D and then
    // F at once, while the document in the result stays in G until takeReparse() accepts a new
    // one.
    EXPECT_EQ(form.choose(u"D"_s, {}), ScoreImportChange::reparse);
    EXPECT_EQ(form.choose(u"F"_s, {}), ScoreImportChange::reparse);
    EXPECT_EQ(form.key, u"F"_s) << "the drop-down shows the choice at once";
    EXPECT_EQ(form.time, u"3/4"_s);

    auto forD = test::await(SolfaImporter::reparseInBackground(*form.analysis, u"D"_s, u"3/4"_s));
    ASSERT_TRUE(forD);
    // The parse for D arrives when the form already stands at F and 3/4. takeReparse() is told
    // which pair the parse was made for, finds it is not the current one, and refuses it; the
    // document is still in G.
    EXPECT_FALSE(form.takeReparse(*forD, u"D"_s, u"3/4"_s)) << "an older pair never replaces a newer one";
    EXPECT_EQ(form.result->doc->key, u"G"_s);
    auto forF = test::await(SolfaImporter::reparseInBackground(*form.analysis, u"F"_s, u"3/4"_s));
    ASSERT_TRUE(forF);
    // This pair, F and 3/4, is the one the form shows, so its document replaces the old one.
    EXPECT_TRUE(form.takeReparse(*forF, u"F"_s, u"3/4"_s));
    EXPECT_EQ(form.result->doc->key, u"F"_s);
    EXPECT_EQ(form.fields.title, u"Titre tapé"_s) << "a typed title stays after the new parse";
}

TEST_F(ScoreImportTest, TimeChangeOfMusicXmlNormalisesTheDocumentInPlace)
{
    using namespace testing;
    // One measure of six notes of equal length, which 6/8 can count as six beats.
    const QString xml = onePartXml({noteXml(u"C4"_s, 1) + noteXml(u"D4"_s, 1) + noteXml(u"E4"_s, 1)
        + noteXml(u"F4"_s, 1) + noteXml(u"G4"_s, 1) + noteXml(u"A4"_s, 1)});
    ScoreImportForm form = formOf(file(u"Louange.musicxml"_s, xml.toUtf8()));
    ASSERT_TRUE(form.result);
    // Saved, not assumed, since the check below is that a choice leaves it unchanged, whatever the
    // file gave.
    const bool timeFound = form.result->timeFound;
    // Kept only to compare addresses: the same pointer afterwards proves that no new document took
    // its place.
    const SolfaDoc* before = form.result->doc.get();
    // For a MusicXML score the choice itself changes the document. Nothing has to be parsed or
    // handed to takeReparse(), unlike with a sol-fa text.
    EXPECT_EQ(form.choose({}, u"6/8"_s), ScoreImportChange::inPlace);
    EXPECT_EQ(form.result->doc.get(), before) << "changed in place, not read again";
    EXPECT_EQ(form.result->doc->time, u"6/8"_s);
    EXPECT_EQ(form.result->doc->systems.front().measures.front().beatCount(6), 6);
    EXPECT_EQ(form.result->timeFound, timeFound) << "the line under the field keeps what the result said";
    EXPECT_EQ(form.choose(u"Eb"_s, {}), ScoreImportChange::inPlace);
    EXPECT_EQ(form.result->doc->key, u"Eb"_s);
    EXPECT_TRUE(form.timeChoices().startsWith(u"2/4"_s));
    // Set on the field without choose(), so the list must follow the form's time; 5/4 is not among
    // the usual ones and comes at the end.
    form.time = u"5/4"_s;
    EXPECT_EQ(form.timeChoices().last(), u"5/4"_s) << "the document's own time follows the usual ones";
}

// Values typed before a recognition stay; the title always follows the document; the completed score trims the
// fields and keeps the document's own title when the field is blank.
TEST_F(ScoreImportTest, ResultsFillOnlyEmptyFieldsAndTheCompletedScoreTakesTheFields)
{
    // The number and the title are set on both sides and show which one wins. The author, language
    // and themes are only in the document, and the hymn type only in the form.
    auto doc = SolfaDoc::empty(u"Reconnu"_s, u"4/4"_s, 1);
    doc->number = u"7"_s;
    doc->author = u"Anonyme"_s;
    doc->language = u"Lingala"_s;
    doc->themes = {u"Noël"_s};
    ScoreImportForm form;
    form.fields.number = u" 12a "_s;
    form.fields.title = u"Tapé"_s;
    form.fields.hymnType = u"Solo"_s;
    form.show({doc, true, true, {}, {}});
    EXPECT_EQ(form.fields.title, u"Reconnu"_s);
    // Kept exactly as typed, blanks included; trimming waits until completed().
    EXPECT_EQ(form.fields.number, u" 12a "_s);
    EXPECT_EQ(form.fields.author, u"Anonyme"_s);
    EXPECT_EQ(form.fields.language, u"Lingala"_s);
    EXPECT_EQ(form.fields.hymnType, u"Solo"_s);
    EXPECT_EQ(form.fields.themes, QStringList{u"Noël"_s});

    // A title of blanks counts as empty, so the completed score falls back to "Reconnu", while "
    // Paul " replaces the recognised author and loses its blanks.
    form.fields.title = u"   "_s;
    form.fields.author = u" Paul "_s;
    const std::shared_ptr<SolfaDoc> done = form.completed();
    EXPECT_EQ(done->title, u"Reconnu"_s);
    EXPECT_EQ(done->number, u"12a"_s);
    EXPECT_EQ(done->author, u"Paul"_s);
    EXPECT_EQ(done->hymnType, u"Solo"_s);
    // completed() works on a copy. The form's own document stays as recognised, so its title can
    // still serve as the fallback.
    EXPECT_NE(done.get(), form.result->doc.get());
    EXPECT_FALSE(ScoreImportForm::songOf(*done).number) << "12a is no whole number: the songbook numbers it";
    done->number = u"12"_s;
    EXPECT_EQ(ScoreImportForm::songOf(*done).number, 12);
}

TEST_F(ScoreImportTest, ImportNeedsASongbookOnlyForLyricsToExtract)
{
    ScoreImportForm form = formOf(file(u"Béni_soit_Dieu.txt"_s, hymn.join(u'\n').toUtf8()));
    // The importing row differs from the first one only in that flag, so the flag alone blocks the
    // button. In the fourth row the ticked box asks for no songbook because there are no lyrics to
    // extract. A song is wanted only when the box, the lyrics and a songbook come together.
    const struct {
        const char* name;
        bool extract;
        bool lyrics;
        QString target;
        bool importing;
        bool can;
        bool song;
    } cases[] = {
        {"no extraction", false, true, {}, false, true, false},
        {"extraction without songbook", true, true, {}, false, false, false},
        {"extraction with songbook", true, true, u"mien"_s, false, true, true},
        {"no lyrics, box left ticked", true, false, {}, false, true, false},
        {"importing", false, true, {}, true, false, false},
    };
    // One form serves all rows, so each row sets all three inputs and inherits nothing from the
    // row before.
    for (const auto& c : cases) {
        form.extractLyrics = c.extract;
        form.hasLyrics = c.lyrics;
        form.targetSongbook = c.target;
        EXPECT_EQ(form.canImport(c.importing), c.can) << c.name;
        EXPECT_EQ(form.wantsSong(), c.song) << c.name;
    }
    // Makes the song below independent of the row the table ends on.
    form.hasLyrics = true;
    const SongContent song = ScoreImportForm::songOf(*form.completed());
    // Stops here when no verse was made, since front() on an empty list is undefined.
    ASSERT_FALSE(song.verses.empty());
    EXPECT_TRUE(song.verses.front().text.contains(u"soit le nom"_s)) << song.verses.front().text.toStdString();

    SongbookMeta mine;
    mine.code = u"mien"_s;
    form.targetSongbook = u"mien"_s;
    // The return value says whether the target had to be dropped: false while a songbook with its
    // code is in the list, true once it is cleared.
    EXPECT_FALSE(form.keepTargetAmong({mine}));
    EXPECT_EQ(form.targetSongbook, u"mien"_s);
    EXPECT_TRUE(form.keepTargetAmong({}));
    EXPECT_EQ(form.targetSongbook, QString()) << "a songbook no longer editable is forgotten";
}

} // namespace sorel
