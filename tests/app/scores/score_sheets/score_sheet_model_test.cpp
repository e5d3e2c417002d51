// The sheet's rows follow the controller: a keystroke announces its system's row alone, a cursor move the two
// systems it leaves and enters, a played beat only the playing role of the playing row.
#include "app/controllers/scores/score_sheet_model.h"
#include "tests/app/scores/score_sheets/row_changes.h"
#include "tests/core/scores/score_editor/score_editor_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

using namespace sorel;


TEST(ScoreSheetModel, OnlyTheRowsWhoseViewMovedAreAnnounced)
{
    test::EditorFixture f(test::anthem());
    app::ScoreSheetModel model(f.editor.get());
    ASSERT_EQ(model.rowCount(), 75);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A keystroke in system 40.
    f.editor->setText(SolfaCursor{40, 2, 1, 1, std::nullopt}, QStringLiteral("s"));
    test::RowChanges keystroke = test::rowChangesOf(changed);
    EXPECT_EQ(keystroke.rows, (std::set<int>{40}));
    EXPECT_EQ(keystroke.roles, (std::set<int>{app::ScoreSheetModel::ViewKeyRole}));

    // A cursor move from system 3 to system 4.
    f.editor->select(SolfaCursor{3, 0, 0, 0, std::nullopt});
    test::rowChangesOf(changed);
    const int key3 = model.data(model.index(3), app::ScoreSheetModel::ViewKeyRole).toInt();
    f.editor->select(SolfaCursor{4, 0, 0, 0, std::nullopt});
    EXPECT_EQ(test::rowChangesOf(changed).rows, (std::set<int>{3, 4}));
    EXPECT_NE(model.data(model.index(3), app::ScoreSheetModel::ViewKeyRole).toInt(), key3);

    // 32 played beats: the playing role of the playing row, and of the row it leaves.
    f.editor->select(std::nullopt);
    test::rowChangesOf(changed);
    f.editor->play();
    test::rowChangesOf(changed);
    for (int i = 0; i < 32; ++i) {
        f.player->hear(i / 16, (i / 4) % 4, i % 4);
        const test::RowChanges beat = test::rowChangesOf(changed);
        const std::set<int> rows = i == 16 ? std::set<int>{0, 1} : std::set<int>{i / 16};
        EXPECT_EQ(beat.rows, rows) << i;
        EXPECT_EQ(beat.roles, (std::set<int>{app::ScoreSheetModel::PlayingRole})) << i;
    }
    const QVariantMap playing = model.data(model.index(1), app::ScoreSheetModel::PlayingRole).toMap();
    EXPECT_EQ(playing.value(QStringLiteral("meas")).toInt(), 3);
    EXPECT_EQ(playing.value(QStringLiteral("beat")).toInt(), 3);
    EXPECT_FALSE(model.data(model.index(0), app::ScoreSheetModel::PlayingRole).isValid());
    EXPECT_EQ(reset.count(), 0);

    // A new system rebuilds the rows once.
    f.editor->stop();
    f.editor->addSystem();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 76);
}
