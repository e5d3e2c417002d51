// The song editor over a real songbook controller and store, with the restructure delay and the delayed save on
// test clocks: lyrics reach the song at once, structure changes after the delay (or at once after a second
// Enter), and nothing typed is lost when the editor closes or the book is written first.
#include "core/controllers/songbooks/song_editor.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/markup/style_choices.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"

#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Song 1: a verse and a chorus; song 2: one verse.
QByteArray editorBook()
{
    const auto verse = [](int id, const char* text, const char* tag = nullptr) {
        Json v = {{"ID", id}, {"Text", text}};
        if (tag)
            v["Tag"] = tag;
        return v;
    };
    Json songs = Json::array(
        {Json{{"ID", 1}, {"Guid", "g1"}, {"Text", "Premier"},
              {"Verses", Json::array({verse(1, "Grâce infinie"), verse(2, "Gloire", "Chorus")})}},
         Json{{"ID", 2}, {"Guid", "g2"}, {"Text", "Second"}, {"Verses", Json::array({verse(1, "Paix")})}}});
    return VideoPsalm::encodeBytes(Json{{"Text", "Livre"}, {"Songs", std::move(songs)}});
}

class SongEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::await(store_->install(u"livre"_s, editorBook()));
        test::await(store_->install(u"autre"_s, editorBook()));
        songbook_ = std::make_shared<SongbookController>(u"cantiques"_s, store_, nullptr,
                                                         SongbookController::CategorySource(),
                                                         std::make_unique<test::VirtualTimer>(saveClock_));
        test::await(songbook_->loaded());
        test::await(songbook_->open(u"livre"_s));
        songbook_->select(0);
        editor_ = makeEditor(0);
    }
    // The book is written before its folder goes.
    void TearDown() override
    {
        editor_.reset();
        test::await(songbook_->flush());
    }

    std::unique_ptr<SongEditor> makeEditor(int song)
    {
        // Each editor has a clock of its own, as each has its own timer; the newest is the one the test moves.
        restructureClock_ = std::make_shared<test::VirtualTimer::Clock>();
        auto editor = std::make_unique<SongEditor>(songbook_, song, std::make_unique<test::VirtualTimer>(restructureClock_));
        editor->setPreview(false);
        return editor;
    }

    SongTextController& text() { return *editor_->textController(); }
    // Types `typed` at `at` as the field would: one keystroke for one character, the caret after it.
    void type(const QString& typed, int at)
    {
        QString next = text().text();
        next.insert(at, typed);
        editor_->edit(next, at + int(typed.size()), at + int(typed.size()));
    }
    void typeAtEnd(const QString& typed)
    {
        for (const QChar c : typed)
            type(QString(c), int(text().text().size()));
    }
    void replaceText(const QString& from, const QString& to)
    {
        QString next = text().text();
        const int at = int(next.indexOf(from));
        ASSERT_GE(at, 0);
        next.replace(at, from.size(), to);
        editor_->edit(next, at + int(to.size()), at + int(to.size()));
    }
    const Song& song(int index) const { return songbook_->state().songbook->song(index); }
    // Lets the delayed save run and returns the book as written.
    std::shared_ptr<Songbook> written()
    {
        test::await(songbook_->flush());
        return test::await(store_->load(u"livre"_s));
    }
    static QStringList blocksOf(const Song& song)
    {
        QStringList out;
        const auto numbers = song.verseNumbers();
        for (size_t i = 0; i < song.verses().size(); ++i)
            out << verseTagHeaderWord(song.verses()[i].tag()) + u' ' + QString::number(numbers[i]) + u':'
                       + song.verses()[i].text();
        return out;
    }

    QTemporaryDir dir_;
    std::shared_ptr<SongbookStore> store_ = std::make_shared<SongbookStore>(dir_.filePath(u"songbooks"_s));
    std::shared_ptr<test::VirtualTimer::Clock> saveClock_ = std::make_shared<test::VirtualTimer::Clock>();
    std::shared_ptr<test::VirtualTimer::Clock> restructureClock_ = std::make_shared<test::VirtualTimer::Clock>();
    std::shared_ptr<SongbookController> songbook_;
    std::unique_ptr<SongEditor> editor_;
};

} // namespace

TEST_F(SongEditorTest, LyricsAndStylesReachTheSongAtOnce)
{
    // Header numbers are the model's: the chorus is the second block.
    EXPECT_EQ(text().text(), u"Strophe 1\nGrâce infinie\n\nRefrain 2\nGloire"_s);
    typeAtEnd(u" à Dieu"_s);
    EXPECT_EQ(song(0).verses()[1].text(), u"Gloire à Dieu"_s);
    EXPECT_FALSE(editor_->restructurePending());

    const int start = int(text().text().indexOf(u"infinie"));
    editor_->edit(text().text(), start, start + 7);
    text().toggleFlag(int(MarkFlag::Bold));
    editor_->stylesChanged();
    EXPECT_EQ(song(0).verses()[0].text(), u"Grâce <b>infinie</b>"_s);

    // Typing right after the bold word goes on in bold.
    editor_->edit(text().text(), start + 7, start + 7);
    type(u"!"_s, start + 7);
    EXPECT_EQ(song(0).verses()[0].text(), u"Grâce <b>infinie!</b>"_s);
    EXPECT_EQ(blocksOf(written()->song(0)), (QStringList{u"Strophe 1:Grâce <b>infinie!</b>"_s, u"Refrain 2:Gloire à Dieu"_s}));
}

TEST_F(SongEditorTest, AHeaderChangeRestructuresAfterTheDelayAndKeepsTheCaretInItsBlock)
{
    // "Refrain" on a new line inside the first verse splits it.
    const int at = int(text().text().indexOf(u"\n\nRefrain"));
    type(u"\nRefrain\nAlléluia"_s, at);
    const int caretInBlock = 3; // "All|éluia" after moving the caret
    const int newBlockText = at + 9;
    editor_->edit(text().text(), newBlockText + caretInBlock, newBlockText + caretInBlock);
    ASSERT_TRUE(editor_->restructurePending());
    restructureClock_->advance(599);
    EXPECT_EQ(song(0).verses().size(), 2u);
    restructureClock_->advance(1);
    EXPECT_FALSE(editor_->restructurePending());
    EXPECT_EQ(blocksOf(song(0)),
              (QStringList{u"Strophe 1:Grâce infinie"_s, u"Refrain 2:Alléluia"_s, u"Refrain 3:Gloire"_s}));
    EXPECT_EQ(text().text(), u"Strophe 1\nGrâce infinie\n\nRefrain 2\nAlléluia\n\nRefrain 3\nGloire"_s);
    const int blockStart = int(text().text().indexOf(u"Alléluia"));
    EXPECT_EQ(text().selectionStart(), blockStart + caretInBlock);
}

TEST_F(SongEditorTest, ASecondEnterOpensANumberedVerseWithoutTheDelay)
{
    const int end = int(text().text().indexOf(u"\n\nRefrain"));
    type(u"\n"_s, end);
    type(u"\n"_s, end + 1);
    EXPECT_EQ(restructureClock_->due, restructureClock_->now); // on the next turn of the event loop
    restructureClock_->advance(0);
    EXPECT_EQ(blocksOf(song(0)), (QStringList{u"Strophe 1:Grâce infinie"_s, u"Strophe 2:"_s, u"Refrain 0:Gloire"_s}));
    EXPECT_EQ(text().text(), u"Strophe 1\nGrâce infinie\n\nStrophe 2\n\n\nRefrain\nGloire"_s);
    // The caret is on the new verse's empty line, not in the block that follows it.
    EXPECT_EQ(text().selectionStart(), int(u"Strophe 1\nGrâce infinie\n\nStrophe 2\n"_s.size()));
}

// Closing the editor, or any write of the book, must not drop a restructure still waiting.
TEST_F(SongEditorTest, TypingAfterAHeaderChangeSurvivesEveryWayOfLeaving)
{
    const std::vector<std::pair<const char*, std::function<void()>>> leaving = {
        {"another song", [this] {
             songbook_->select(1);
             editor_ = makeEditor(1);
         }},
        {"editor closed", [this] { editor_.reset(); }},
        {"another book opened", [this] { test::await(songbook_->open(u"autre"_s)); }},
    };
    for (const auto& [name, leave] : leaving) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        replaceText(u"Refrain"_s, u"Pont"_s);
        typeAtEnd(u" pour toujours"_s);
        restructureClock_->advance(300);
        ASSERT_TRUE(editor_ && editor_->restructurePending());
        leave();
        const std::shared_ptr<Songbook> book = written();
        EXPECT_EQ(blocksOf(book->song(0)), (QStringList{u"Strophe 1:Grâce infinie"_s, u"Pont 2:Gloire pour toujours"_s}));
        // The closed editor's timer is gone with it: nothing runs later.
        restructureClock_->advance(1000);
    }
}

TEST_F(SongEditorTest, BlockBarActions)
{
    // A kind chosen for lyrics before the first header gives them a header line.
    editor_->edit(u"Sans en-tête\n\nRefrain\nGloire"_s, 2, 2);
    restructureClock_->advance(600);
    editor_->edit(text().text(), 2, 2);
    editor_->setBlockTag(verseTagCode(VerseTag::bridge));
    EXPECT_EQ(blocksOf(song(0)), (QStringList{u"Pont 1:Sans en-tête"_s, u"Refrain 0:Gloire"_s}));
    EXPECT_EQ(text().text(), u"Pont 1\nSans en-tête\n\nRefrain\nGloire"_s);
    EXPECT_EQ(editor_->caretTag(), verseTagCode(VerseTag::bridge));

    // "Bloc" on an empty text: the header word and a line feed, no leading empty lines.
    editor_->edit(QString(), 0, 0);
    restructureClock_->advance(600);
    EXPECT_EQ(editor_->caretTag(), -1);
    editor_->addBlock(verseTagCode(VerseTag::chorus));
    EXPECT_EQ(text().text(), u"Refrain\n"_s);
    EXPECT_EQ(blocksOf(song(0)), (QStringList{u"Refrain 0:"_s}));
}

TEST_F(SongEditorTest, EditModeStartsFromTheSongAsStored)
{
    songbook_->setVerseText(0, 0, u"Changé ailleurs"_s);
    editor_->setPreview(true);
    editor_->setPreview(false);
    EXPECT_EQ(text().text(), u"Strophe 1\nChangé ailleurs\n\nRefrain 2\nGloire"_s);
    EXPECT_EQ(editor_->songLabelOf(u"livre"_s, u"g2"_s), u"« 2. Second »"_s);
    EXPECT_EQ(editor_->songLabelOf(u"absent"_s, u"x"_s), u"un cantique de « absent »"_s);
}

TEST_F(SongEditorTest, LyricsStoredWithCarriageReturnsKeepTheirStylesAndStayUnchangedUntilEdited)
{
    // Books written elsewhere end their lines with "\r\n"; the text field keeps no carriage return.
    const QString stored = u"<i>Grâce</i> infinie\r\nQui <b>sauva</b>\r\nle pécheur"_s;
    const Json verses = Json::array({Json{{"ID", 1}, {"Text", stored.toStdString()}},
                                     Json{{"ID", 2}, {"Tag", "Chorus"}, {"Text", "Gloire"}}});
    const QByteArray received = VideoPsalm::encodeBytes(
        Json{{"Text", "Crlf"}, {"Songs", Json::array({Json{{"ID", 1}, {"Guid", "c1"}, {"Text", "Windows"}, {"Verses", verses}}})}});
    const struct {
        const char* name;
        std::function<void()> edit;
        QString firstBlock;
        QString secondBlock;
        bool modified;
    } cases[] = {
        {"un clic", [&] { editor_->edit(text().text().remove(u'\r'), 3, 3); }, stored, u"Gloire"_s, false},
        {"une frappe dans l'autre bloc", [&] { typeAtEnd(u"!"_s); }, stored, u"Gloire!"_s, true},
        {"une frappe dans le bloc", [&] { type(u"!"_s, int(text().text().indexOf(u"\nQui"))); },
            u"<i>Grâce</i> infinie!\nQui <b>sauva</b>\nle pécheur"_s, u"Gloire"_s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor_.reset();
        test::await(songbook_->open(u"livre"_s));
        test::await(store_->install(u"crlf"_s, received));
        test::await(songbook_->open(u"crlf"_s));
        editor_ = makeEditor(0);
        EXPECT_EQ(text().text(), u"Strophe 1\nGrâce infinie\nQui sauva\nle pécheur\n\nRefrain 2\nGloire"_s);
        c.edit();
        EXPECT_EQ(song(0).verses()[0].text(), c.firstBlock);
        EXPECT_EQ(song(0).verses()[1].text(), c.secondBlock);
        editor_.reset();
        test::await(songbook_->flush());
        EXPECT_EQ(test::await(store_->meta(u"crlf"_s))->localModified, c.modified);
        EXPECT_EQ(test::await(store_->bytes(u"crlf"_s)) == received, !c.modified);
    }
}
