// "Importer…" of the scores page in the real main window, on a new profile with one songbook of the user's own
// ("mien"). Files are chosen in the toolkit's chooser (the test desktop has no portal) among real fixture files:
// a sol-fa text and the same in Word, a printed sol-fa PDF, MusicXML, a saved score, an old Word file and a
// photo. The recognition program is a fake `audiveris` shell script on PATH that writes a MusicXML file into its
// output folder ("$4"), fails, or hangs.
#include "app/app/la_sorel_app.h"
#include "app/controllers/scores/score_import_flow.h"
#include "app/controllers/scores/score_import_model.h"
#include "core/app/router.h"
#include "core/controllers/scores/score_preferences.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_providers.h"
#include "core/session/songbook_link_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace sorel::test {
namespace {

QString fixture(const QString& name) { return QStringLiteral(SOREL_TEST_DATA "/") + name; }

QByteArray ownBook()
{
    Json songs = Json::array();
    for (int n = 1; n <= 3; ++n)
        songs.push_back(Json{{"ID", n}, {"Guid", "mien-" + std::to_string(n)}, {"Text", "Chant " + std::to_string(n)},
                             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Paroles"}}})}});
    return VideoPsalm::encodeBytes(Json{{"Text", "Mes chants"}, {"Songs", songs}});
}

// Whether the process is gone (a zombie waiting for its reaper counts as gone).
bool ended(pid_t pid)
{
    const QByteArray stat = readFile(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return stat.isEmpty() || (close > 0 && stat.mid(close + 2, 1) == "Z");
}

class ScoreImportWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools_.isValid());
        QDir().mkpath(tools_.filePath(u"bin"_s));
        QDir().mkpath(tools_.filePath(u"tmp"_s));
        savedPath_ = qgetenv("PATH");
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("PATH", tools_.filePath(u"bin"_s).toUtf8() + ':' + savedPath_);
        qputenv("TMPDIR", tools_.filePath(u"tmp"_s).toUtf8());
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        store_ = scope()->read(songbookStoreProvider());
        SongbookStore::InstallOptions own;
        own.name = u"Mes chants"_s;
        await(store_->install(u"mien"_s, ownBook(), own));
        router()->go(u"/partitions"_s);
        ASSERT_TRUE(processEventsUntil([&] { return shown(u"importScore"_s); }));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        qputenv("PATH", savedPath_);
        qputenv("TMPDIR", savedTmp_);
    }

    std::shared_ptr<ScoresController> scores() const { return scope()->read(scoresControllerProvider()); }
    std::shared_ptr<ScoreSettingsController> settings() const { return scope()->read(scoreSettingsProvider()); }
    app::ScoreImportFlow* importer() const
    {
        QQuickItem* view = item(u"scoresView"_s);
        return view ? qobject_cast<app::ScoreImportFlow*>(view->property("importer").value<QObject*>()) : nullptr;
    }
    app::ScoreImportModel* dialog() const
    {
        return importer() ? qobject_cast<app::ScoreImportModel*>(importer()->dialog()) : nullptr;
    }
    QObject* chooser() const { return item(u"scoresView"_s)->findChild<QObject*>(u"scoreImportChooser"_s); }

    // "Importer…", up to the open chooser.
    void startImport()
    {
        QSignalSpy asked(importer(), &app::ScoreImportFlow::toolkitPickerAsked);
        click(u"importScore"_s);
        ASSERT_TRUE(processEventsUntil([&] { return asked.count() == 1 && chooser()->property("visible").toBool(); }));
        ASSERT_TRUE(importer()->waiting()->property("shown").toBool());
        ASSERT_TRUE(shown(u"scoreImportWaitingCancel"_s));
    }
    // The chooser's answer, as its "accepted" gives it when the user picks a file there; then it goes.
    void pick(const QString& path)
    {
        importer()->toolkitPicked(QUrl::fromLocalFile(path));
        QMetaObject::invokeMethod(chooser(), "close");
    }
    // The dialog of a file, once it is no longer reading.
    app::ScoreImportModel* open(const QString& path)
    {
        startImport();
        if (HasFatalFailure())
            return nullptr;
        pick(path);
        EXPECT_TRUE(processEventsUntil([&] { return dialog() && dialog()->state() != u"reading"_s; }, 20'000))
            << path.toStdString() << (dialog() ? " stays reading" : " opened no dialog");
        EXPECT_TRUE(shown(u"importCancel"_s));
        return dialog();
    }
    void closeDialog()
    {
        if (dialog())
            dialog()->cancel();
        ASSERT_TRUE(processEventsUntil([&] { return !dialog() && !importer()->running(); }));
    }
    QString textOf(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // The fake recognition program, `body` run with the output folder in "$out".
    QString fakeProgram(const QString& body, const QString& path = {}) const
    {
        const QString program = path.isEmpty() ? tools_.filePath(u"bin/audiveris"_s) : path;
        QDir().mkpath(QFileInfo(program).absolutePath());
        writeFile(program, (u"#!/bin/sh\nout=\"$4\"\n"_s + body + u'\n').toUtf8());
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }
    QString writesScore() const
    {
        return u"echo 'Lecture de la page 1'; mkdir -p \"$out/page\" && cp '%1' \"$out/page/page.musicxml\""_s
            .arg(fixture(u"Gloire_a_Dieu.musicxml"_s));
    }
    QStringList runFolders() const
    {
        return QDir(tools_.filePath(u"tmp"_s)).entryList({u"sorel_omr_*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir tools_;
    QByteArray savedPath_;
    QByteArray savedTmp_;
    std::shared_ptr<SongbookStore> store_;
};

} // namespace

TEST_F(ScoreImportWindow, EachFixtureReachesItsStateAndACancelledWaitOpensNothing)
{
    const struct {
        const char* file;
        QString state;
        QString chip;
        QString shown;  // the body's text that tells the state
    } cases[] = {
        {"Beni_soit_Dieu.txt", u"preview"_s, u"Partition tonic sol-fa"_s, u"BÉNI SOIT DIEU"_s},
        {"Beni_soit_Dieu.docx", u"preview"_s, u"Partition tonic sol-fa"_s, u"BÉNI SOIT DIEU"_s},
        {"Cantique_imprime.pdf", u"preview"_s, u"Partition tonic sol-fa"_s, {}},
        {"Gloire_a_Dieu.musicxml", u"preview"_s, u"Partition MusicXML"_s, {}},
        {"Psaume_23.json", u"preview"_s, u"Fichier JSON (La Sorel ou Notavera)"_s, u"PSAUME 23"_s},
        {"Ancien_cantique.doc", u"failed"_s, {},
            u"Ancien format Word (.doc) : enregistrez le document en .docx ou en PDF."_s},
        {"Partition_scannee.png", u"recognitionNeeded"_s, u"Partition sur portée (solfège)"_s,
            u"Ce document ne contient pas de texte : c'est une image (partition scannée ou photo)."_s},
    };
    const std::size_t before = scores()->state().entries.size();
    for (const auto& c : cases) {
        app::ScoreImportModel* model = open(fixture(QString::fromLatin1(c.file)));
        ASSERT_TRUE(model) << c.file;
        EXPECT_EQ(model->state(), c.state) << c.file << " " << model->errorText().toStdString();
        EXPECT_EQ(model->sourceLabel(), c.chip) << c.file;
        EXPECT_EQ(textOf(u"importTitle"_s), u"Importer « %1 »"_s.arg(QString::fromLatin1(c.file))) << c.file;
        if (c.state == u"preview"_s) {
            EXPECT_TRUE(processEventsUntil([&] { return item(u"previewSystems"_s) && model->systemCount() > 0; }))
                << c.file;
            EXPECT_TRUE(shown(u"importAndOpen"_s)) << c.file;
            if (!c.shown.isEmpty())
                EXPECT_EQ(textOf(u"importPageTitle"_s), c.shown) << c.file;
        } else if (c.state == u"failed"_s) {
            EXPECT_EQ(textOf(u"importError"_s), c.shown) << c.file;
        } else {
            EXPECT_EQ(textOf(u"recognitionHeading"_s), c.shown) << c.file;
        }
        closeDialog();
    }
    EXPECT_EQ(scores()->state().entries.size(), before) << "closing with Annuler creates no score";

    // "Annuler" in the waiting dialog, then a file chosen in the chooser still open: nothing opens, and the
    // remembered folder stays where the last import left it.
    const std::optional<QString> folder = settings()->current().importDir;
    ASSERT_NO_FATAL_FAILURE(startImport());
    // The toolkit's chooser stands above the waiting dialog here: its button is pressed through its signal.
    QMetaObject::invokeMethod(item(u"scoreImportWaitingCancel"_s), "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return !importer()->waiting()->property("shown").toBool(); }));
    pick(tools_.filePath(u"ailleurs/Autre.txt"_s));
    ASSERT_TRUE(processEventsUntil([&] { return !importer()->running(); }));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(settings()->current().importDir, folder);
}

TEST_F(ScoreImportWindow, KeyChangeParsesTextAgainInTheBackgroundAndNormalisesMusicXmlInPlace)
{
    app::ScoreImportModel* text = open(fixture(u"Beni_soit_Dieu.txt"_s));
    ASSERT_TRUE(text && text->state() == u"preview"_s);
    EXPECT_EQ(text->key(), u"G"_s);
    EXPECT_TRUE(text->keyFound());
    EXPECT_EQ(textOf(u"keyOrigin"_s), u"Lu dans le document"_s);
    text->setTitle(u"Titre tapé"_s);
    const int revision = text->revision();
    // Two keys one right after the other: the drop-down shows the last one at once, the page only the parse
    // for it, whatever ended first.
    text->chooseKey(u"D"_s);
    text->chooseKey(u"F"_s);
    EXPECT_EQ(text->key(), u"F"_s);
    EXPECT_EQ(text->revision(), revision) << "the new parse runs in the background";
    ASSERT_TRUE(processEventsUntil([&] { return text->revision() > revision; }));
    EXPECT_EQ(text->headline(), u"Do = F   3/4"_s);
    EXPECT_EQ(text->title(), u"Titre tapé"_s);
    const int parsed = text->revision();
    text->chooseKey(u"D"_s);
    text->chooseKey(u"F"_s);
    ASSERT_TRUE(processEventsUntil([&] { return text->revision() > parsed; }));
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(text->headline(), u"Do = F   3/4"_s) << "the parse for D, asked before, is dropped";
    EXPECT_EQ(text->revision(), parsed + 1);
    closeDialog();

    app::ScoreImportModel* xml = open(fixture(u"Gloire_a_Dieu.musicxml"_s));
    ASSERT_TRUE(xml && xml->state() == u"preview"_s);
    const bool timeFound = xml->timeFound();
    const int before = xml->revision();
    xml->chooseTime(u"2/4"_s);
    EXPECT_EQ(xml->revision(), before + 1) << "normalised in place, without a new reading";
    EXPECT_EQ(xml->headline(), u"Do = C   2/4"_s);
    EXPECT_EQ(xml->timeFound(), timeFound);
    xml->chooseKey(u"Eb"_s);
    EXPECT_EQ(xml->headline(), u"Do = Eb   2/4"_s);
    closeDialog();
}

TEST_F(ScoreImportWindow, RecognitionShowsItsProgressAndItsFailuresAndStopsWhenTheDialogCloses)
{
    fakeProgram(writesScore());
    app::ScoreImportModel* model = open(fixture(u"Partition_scannee.png"_s));
    ASSERT_TRUE(model && model->state() == u"recognitionNeeded"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !model->locating() && shown(u"programReady"_s); }));
    EXPECT_EQ(model->program(), tools_.filePath(u"bin/audiveris"_s));
    EXPECT_EQ(settings()->current().audiverisPath, std::nullopt) << "a program found is not saved";

    // A failure: the red message with the exit code and the last lines; the panel stays for another try.
    fakeProgram(u"echo 'Page illisible'; exit 3"_s);
    click(u"importTranscribe"_s);
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == u"recognitionNeeded"_s && !model->errorText().isEmpty(); }));
    EXPECT_EQ(textOf(u"recognitionError"_s), u"Audiveris n'a produit aucune partition (code 3).\nPage illisible"_s);
    EXPECT_EQ(runFolders(), QStringList());

    // Success: the progress line while it runs, then the preview.
    // It waits for the test's word before it writes its score.
    fakeProgram(u"echo 'Lecture de la page 1'; while [ ! -e '%1' ]; do /bin/sleep 0.05; done; "_s.arg(tools_.filePath(u"go"_s))
                + writesScore());
    click(u"importTranscribe"_s);
    ASSERT_TRUE(processEventsUntil([&] { return textOf(u"importProgress"_s) == u"Lecture de la page 1"_s; }));
    EXPECT_EQ(model->state(), u"recognising"_s);
    writeFile(tools_.filePath(u"go"_s), "\n");
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == u"preview"_s; }));
    EXPECT_EQ(model->notes().last(),
              u"Transcription automatique : relisez les notes et les paroles avant de l'utiliser."_s);
    EXPECT_EQ(model->title(), u"Gloire à Dieu"_s);
    EXPECT_GT(model->systemCount(), 0);
    closeDialog();

    // Closed while the program runs: it and its child are gone within a second, with their folder, and no
    // score is created.
    const std::size_t before = scores()->state().entries.size();
    const QString child = tools_.filePath(u"child"_s);
    fakeProgram(u"/bin/sleep 1000 & echo $! > '%1'; echo pret; wait"_s.arg(child));
    model = open(fixture(u"Partition_scannee.png"_s));
    ASSERT_TRUE(model);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"importTranscribe"_s); }));
    click(u"importTranscribe"_s);
    ASSERT_TRUE(processEventsUntil([&] { return model->progressLine() == u"pret"_s; }));
    const pid_t sleeper = readFile(child).trimmed().toInt();
    ASSERT_GT(sleeper, 0);
    EXPECT_EQ(runFolders().size(), 1);
    click(u"importCancel"_s);
    EXPECT_TRUE(processEventsUntil([&] { return ended(sleeper); }, 1'000));
    // The folder goes once the killed program has been reaped.
    EXPECT_TRUE(processEventsUntil([&] { return runFolders().isEmpty(); }, 5'000)) << runFolders().join(u' ').toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return !dialog(); }));
    EXPECT_EQ(scores()->state().entries.size(), before);
}

TEST_F(ScoreImportWindow, RecognitionOverItsLimitFails)
{
    fakeProgram(u"/bin/sleep 30"_s);
    app::ScoreImportModel::Services services{settings(), scores(), scope()->read(installedSongbooksProvider()),
                                             {}, {}, 1s};
    app::ScoreImportModel model(fixture(u"Partition_scannee.png"_s), services);
    ASSERT_TRUE(processEventsUntil([&] { return model.state() == u"recognitionNeeded"_s && !model.program().isEmpty(); }));
    model.transcribe();
    ASSERT_TRUE(processEventsUntil([&] { return !model.errorText().isEmpty(); }));
    EXPECT_EQ(model.errorText(), u"La reconnaissance a dépassé 15 minutes."_s);
    EXPECT_EQ(model.state(), u"recognitionNeeded"_s);
    EXPECT_EQ(runFolders(), QStringList());
}

// A saved path that is a folder or a file that cannot run counts as none; a chosen path with spaces and a quote
// is run as it is, one argument, no shell.
TEST_F(ScoreImportWindow, OnlyAnExecutableProgramIsUsedAndItsPathIsRunAsOneArgument)
{
    qputenv("PATH", savedPath_);
    const QString plain = tools_.filePath(u"texte/audiveris"_s);
    writeFile(plain, "#!/bin/sh\n");
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& saved : {tools_.filePath(u"bin"_s), plain}) {
        settings()->setAudiveris(saved);
        app::ScoreImportModel* model = open(fixture(u"Partition_scannee.png"_s));
        ASSERT_TRUE(model);
        ASSERT_TRUE(processEventsUntil([&] { return !model->locating(); }));
        EXPECT_EQ(model->program(), QString()) << saved.toStdString();
        EXPECT_TRUE(shown(u"programMissing"_s)) << saved.toStdString();
        model->chooseProgram(saved);
        EXPECT_EQ(model->program(), QString()) << saved.toStdString();
        EXPECT_FALSE(model->errorText().isEmpty()) << "a chosen file that cannot run is refused";
        closeDialog();
    }

    const QString odd = fakeProgram(writesScore() + u"; echo \"$0\" > '%1'"_s.arg(tools_.filePath(u"ran"_s)),
                                    tools_.filePath(u"Mes programmes/l'audiveris ; rm -rf x"_s));
    app::ScoreImportModel* model = open(fixture(u"Partition_scannee.png"_s));
    ASSERT_TRUE(model);
    ASSERT_TRUE(processEventsUntil([&] { return !model->locating(); }));
    model->chooseProgram(odd);
    EXPECT_EQ(model->program(), odd);
    EXPECT_EQ(settings()->current().audiverisPath, odd) << "a chosen program is saved";
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"importTranscribe"_s); }));
    click(u"importTranscribe"_s);
    ASSERT_TRUE(processEventsUntil([&] { return model->state() == u"preview"_s; }));
    EXPECT_EQ(readFile(tools_.filePath(u"ran"_s)).trimmed(), odd.toUtf8());
    closeDialog();
}

TEST_F(ScoreImportWindow, WhileTheSongIsCreatedTheDialogStaysAndTheScoreIsLinkedToIt)
{
    app::ScoreImportModel* model = open(fixture(u"Beni_soit_Dieu.txt"_s));
    ASSERT_TRUE(model && model->state() == u"preview"_s);
    ASSERT_TRUE(model->hasLyrics());
    ASSERT_TRUE(shown(u"lyricsPanel"_s));
    // The box lies below the fold of the scrolling column: ticked as its toggle does.
    model->setExtractLyrics(true);
    ASSERT_TRUE(processEventsUntil([&] { return shown(u"recueil-cible"_s); }));
    EXPECT_TRUE(item(u"extraire-paroles"_s)->property("checked").toBool());
    EXPECT_FALSE(model->canImport()) << "no songbook chosen yet";
    model->setTargetSongbook(u"mien"_s);
    ASSERT_TRUE(model->canImport());
    model->setNumber(u"12a"_s);

    const std::size_t before = scores()->state().entries.size();
    QSignalSpy snack(app(), SIGNAL(snack(QString)));
    model->importAndOpen();
    ASSERT_TRUE(model->importing());
    EXPECT_FALSE(item(u"importCancel"_s)->isEnabled());
    // Escape is handed to the window at once: a key sent through the display's queue lets the event loop turn, and
    // the import could end (and close the dialog, as it should then) before the question is asked.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent escape(type, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &escape);
    }
    model->cancel();
    EXPECT_FALSE(model->closed()) << "Escape and Annuler wait while importing";
    ASSERT_TRUE(processEventsUntil([&] { return scores()->state().entries.size() == before + 1; }));
    const std::shared_ptr<ScoreEntry> created = scores()->state().entries.front();
    EXPECT_EQ(created->doc->songbook, u"mien"_s);
    EXPECT_EQ(created->doc->number, u"12a"_s);
    ASSERT_FALSE(created->doc->songGuid.isEmpty());
    const std::shared_ptr<Songbook> book = await(store_->load(u"mien"_s));
    QStringList guids;
    for (int i = 0; i < book->songCount(); ++i)
        guids << book->song(i).guid();
    EXPECT_TRUE(guids.contains(created->doc->songGuid));
    ASSERT_TRUE(processEventsUntil([&] { return snack.count() > 0; }));
    EXPECT_EQ(snack.last().at(0).toString(),
              u"Cantique « Béni soit Dieu » ajouté à « Mes chants » et lié à la partition."_s);
    ASSERT_TRUE(processEventsUntil([&] { return !dialog(); }));
    EXPECT_EQ(router()->location(), Routes::scoreEditor(created->id));
}

TEST_F(ScoreImportWindow, ASongThatCannotBeCreatedLeavesNoScoreAndTheImportAvailable)
{
    app::ScoreImportModel* model = open(fixture(u"Beni_soit_Dieu.docx"_s));
    ASSERT_TRUE(model && model->state() == u"preview"_s);
    model->setExtractLyrics(true);
    ASSERT_TRUE(processEventsUntil([&] { return !model->songbooks().isEmpty(); }));
    model->setTargetSongbook(u"mien"_s);
    // Removed behind the dialog's back: the list it shows still has it.
    await(store_->remove(u"mien"_s));
    const std::size_t before = scores()->state().entries.size();
    click(u"importAndOpen"_s);
    ASSERT_TRUE(processEventsUntil([&] { return !model->importing() && !model->errorText().isEmpty(); }));
    EXPECT_TRUE(model->errorText().startsWith(u"Cantique non créé : "_s)) << model->errorText().toStdString();
    EXPECT_EQ(textOf(u"previewError"_s), model->errorText());
    EXPECT_EQ(scores()->state().entries.size(), before);
    EXPECT_FALSE(model->closed());
    EXPECT_TRUE(model->canImport());
    EXPECT_TRUE(item(u"importAndOpen"_s)->isEnabled());
    closeDialog();
}

} // namespace sorel::test
