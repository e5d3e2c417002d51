// The key line's text by header style. The heights are measured with fonts: app_score_sheets tests them against
// the drawn header.
#include "core/models/solfa/solfa_sheet_header.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(SolfaSheetHeader, TheKeyLineShowsTheSoundingKey)
{
    SolfaDoc doc(QStringLiteral("3/4"), {QStringLiteral("S")});
    doc.key = QStringLiteral("G");
    doc.transpose = -2;
    doc.headerStyle = SolfaHeaderStyle::classic;
    EXPECT_EQ(solfaHeaderKeyText(doc), QStringLiteral("Do = F      3/4"));
    doc.headerStyle = SolfaHeaderStyle::aligned;
    EXPECT_EQ(solfaHeaderKeyText(doc), QStringLiteral("Do = F"));
    doc.headerStyle = SolfaHeaderStyle::signature;
    EXPECT_EQ(solfaHeaderKeyText(doc), QStringLiteral("Doh = F"));
}
