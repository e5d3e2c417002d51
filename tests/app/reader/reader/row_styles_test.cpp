// The reading text model's runs by row: a change of one row's runs redraws that row alone, and each row carries
// its own settings.
#include "ui/reading_text_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel::ui;

namespace {

// The flag named by `key` is stored as true beside the bounds, so one call makes one run with one
// style, such as bold over 0 to 2.
QVariantMap runOver(int start, int end, const char* key)
{
    return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}, {QString::fromLatin1(key), true}};
}

// The steps share one model and run in table order, each starting from what the step before it
// left, so moving one changes the rows expected after it.
TEST(RowStyles, OnlyTheRowsWhoseRunsChangedAreDrawnAgain)
{
    ReadingTextModel model;
    model.setParagraphs({QStringLiteral("Un."), QStringLiteral("Deux."), QStringLiteral("Trois.")});
    QList<QVariantList> rows = {{runOver(0, 2, "bold")}, {}, {runOver(1, 3, "italic")}};
    model.setRowStyles(rows);
    // The spy is attached after the first styles are set, so their signals are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<int> redrawn;
    };
    // The lambdas hold `rows` by reference and change it only when the loop calls them. In the
    // third step row 1 loses its underline and row 2 its italic, hence {1, 2}.
    const std::vector<Step> steps = {
        {"the same runs again", [&] { model.setRowStyles(rows); }, {}},
        {"a run added to row 1", [&] { rows[1] = {runOver(0, 4, "underline")}; model.setRowStyles(rows); }, {1}},
        {"row 1 back, row 2 emptied", [&] { rows[1] = {}; rows[2] = {}; model.setRowStyles(rows); }, {1, 2}},
        {"row 2's runs given alone", [&] { model.setRowStyle(2, {runOver(0, 1, "bold")}); }, {2}},
        {"row 2's same runs again", [&] { model.setRowStyle(2, {runOver(0, 1, "bold")}); }, {}},
        {"row 2 emptied alone", [&] { model.setRowStyle(2, {}); }, {2}},
        {"flat styles for row 0 only",
         [&] { model.setStyles({QVariantMap{{QStringLiteral("paragraph"), 0}, {QStringLiteral("start"), 0},
                                             {QStringLiteral("end"), 2}, {QStringLiteral("bold"), true}}}); },
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        changed.clear();
        step.change();
        std::vector<int> redrawn;
        // A signal covers a range of rows, so one signal for rows 1 to 2 and two single ones both
        // give {1, 2}. A row signalled twice would appear twice and fail.
        for (const QList<QVariant>& signal : changed) {
            const auto first = signal.at(0).value<QModelIndex>().row();
            const auto last = signal.at(1).value<QModelIndex>().row();
            for (int row = first; row <= last; ++row)
                redrawn.push_back(row);
        }
        std::sort(redrawn.begin(), redrawn.end());
        EXPECT_EQ(redrawn, step.redrawn);
    }
    // The flat style repeats the run row 0 already had, so it replaces that run without a redraw
    // and leaves one span.
    EXPECT_EQ(model.data(model.index(0), ReadingTextModel::SpansRole).toList().size(), 1);
}

TEST(RowStyles, EachRowCarriesItsOwnSettings)
{
    ReadingTextModel model;
    // The settings are given before the paragraphs and must outlast them. There is one entry for
    // two rows, so row 1 gets an empty map.
    model.setRowInfo({{{QStringLiteral("name"), QStringLiteral("paragraph:1")}, {QStringLiteral("indent"), 32}}});
    model.setParagraphs({QStringLiteral("Un."), QStringLiteral("Deux.")});
    EXPECT_EQ(model.data(model.index(0), ReadingTextModel::InfoRole).toMap().value(QStringLiteral("indent")), 32);
    EXPECT_TRUE(model.data(model.index(1), ReadingTextModel::InfoRole).toMap().isEmpty());
    EXPECT_EQ(model.roleNames().value(ReadingTextModel::InfoRole), QByteArray("info"));
}

} // namespace
