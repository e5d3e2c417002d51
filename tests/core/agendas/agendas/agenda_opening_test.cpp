// Opening a quotation or a score of an agenda, and a stored score put on the outputs: the reader at the
// quotation's first sentence or at the start of its message, the score editor, the messages for what is gone.
#include "core/controllers/agendas/agenda_opening.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/scores/score_projection.h"
#include "core/services/projection/output_sync.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"
#include "core/services/reader/message.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

Sentence sentence(std::int64_t id, int paragraph)
{
    return Sentence{id, paragraph, 0, u"Phrase %1"_s.arg(id)};
}

// Paragraph 4 has the sentences 40 and 41, paragraph 6 none left, paragraph 7 the sentence 70.
Message essay()
{
    MessageSummary summary;
    summary.id = u"fr:65-1127"_s;
    summary.title = u"Essai de citation"_s;
    return Message(summary, {sentence(40, 4), sentence(41, 4), sentence(70, 7)});
}

CitationOrigin quotation(QList<int> paragraphs)
{
    CitationOrigin o;
    o.messageId = u"fr:65-1127"_s;
    o.title = u"Essai de citation"_s;
    o.paragraphs = std::move(paragraphs);
    return o;
}

class SilentOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override { }
    void prepare() override { }
    void hideAll() override { }
};

} // namespace

TEST(AgendaOpening, AQuotationOpensTheReaderAtItsFirstParagraphOrAtTheStartOfItsMessage)
{
    const Message message = essay();
    const struct {
        QList<int> paragraphs;
        const char* location;
    } cases[] = {
        {{4, 6}, "/lecture/fr%3A65-1127?phrase=40"},
        {{7, 4}, "/lecture/fr%3A65-1127?phrase=70"},
        // A paragraph no longer in the message, and no paragraph at all: the start of the message.
        {{5}, "/lecture/fr%3A65-1127"},
        {{}, "/lecture/fr%3A65-1127"},
    };
    for (const auto& c : cases) {
        const AgendaOpening opening = quotationOpening(&message, quotation(c.paragraphs));
        EXPECT_EQ(opening.location, QString::fromUtf8(c.location)) << c.location;
        EXPECT_TRUE(opening.message.isEmpty());
    }
    const AgendaOpening gone = quotationOpening(nullptr, quotation({4}));
    EXPECT_TRUE(gone.location.isEmpty());
    EXPECT_EQ(gone.message, u"« Essai de citation » n'est plus dans la bibliothèque."_s);
}

TEST(AgendaOpening, AScoreOpensTheEditorOnlyWhileItIsStoredAndNotInTheTrash)
{
    QTemporaryDir folder;
    test::writeFile(folder.filePath(u"kept.json"_s), R"({"id": "kept", "doc": {"title": "Gloire"}})");
    test::writeFile(folder.filePath(u"binned.json"_s), R"({"id": "binned", "doc": {}, "trashed": true})");
    auto store = std::make_shared<ScoreStore>(folder.path());
    test::await(store->preload());
    ScoresController scores(store);

    const AgendaOpening kept = scoreOpening(&scores, ScoreOrigin{u"kept"_s, u"Gloire"_s, {}});
    EXPECT_EQ(kept.location, u"/partitions/editeur?id=kept"_s);
    EXPECT_TRUE(kept.message.isEmpty());
    for (const ScoreOrigin& missing : {ScoreOrigin{u"binned"_s, u"Hosanna"_s, {}}, ScoreOrigin{u"gone"_s, u"Hosanna"_s, {}}}) {
        const AgendaOpening opening = scoreOpening(&scores, missing);
        EXPECT_TRUE(opening.location.isEmpty()) << missing.scoreId.toStdString();
        EXPECT_EQ(opening.message, u"La partition « Hosanna » n'est plus dans le répertoire."_s);
    }
    EXPECT_FALSE(agendaScoreOf(nullptr, ScoreOrigin{u"kept"_s, u"Gloire"_s, {}}));
}

TEST(ScoreProjection, AStoredScoreGoesLiveAsANewRevisionInTheModeOfTheScoreOnScreen)
{
    SilentOutputs outputs;
    ProjectionController projection(ProjectionSettings{}, outputs, [] { return true; });
    ScoreEntry entry;
    entry.id = u"kept"_s;
    entry.doc = SolfaDoc::fromJson(Json{{"title", "Gloire"}});

    projectScoreEntry(projection, entry, 1000);
    ASSERT_TRUE(projection.state().score);
    EXPECT_TRUE(projection.state().live);
    EXPECT_EQ(projection.state().score->toJson(), (Json{{"id", "kept"}, {"rev", 1000}, {"doc", entry.doc->toJson()},
                                                        {"mode", "page"}, {"zoom", 1.0}, {"dark", false},
                                                        {"header", true}}));
    // The projection holds its own copy: editing the stored document does not change what is shown.
    EXPECT_NE(projection.state().score->doc.get(), entry.doc.get());

    // The score on screen shows one line: the next one keeps that mode, under its own revision.
    projection.updateScore([](const ProjectedScore& score) {
        ProjectedScore line = score;
        line.mode = ScoreProjectionMode::line;
        return line;
    });
    projectScoreEntry(projection, entry, 2000);
    EXPECT_EQ(projection.state().score->mode, ScoreProjectionMode::line);
    EXPECT_EQ(projection.state().score->rev, 2000);
}
