// The heights of the headline and of the sheet header by style, and the key line's text.
#include "core/models/solfa/solfa_sheet_header.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(SolfaSheetHeader, HeightsFollowTheStyleTheInformationAndTheChoir)
{
    SolfaDoc doc(QStringLiteral("3/4"), {QStringLiteral("S")});
    doc.typography.titleSize = 20;
    doc.typography.infoSize = 9;
    doc.typography.referenceSize = 11;
    for (double s : {1.0, 1.5}) {
        SCOPED_TRACE(s);
        doc.info = QStringLiteral("   ");
        doc.choir.clear();
        EXPECT_DOUBLE_EQ(solfaHeadlineHeight(doc, s), 20 * s * 1.3);
        doc.info = QStringLiteral("Jean 3:16");
        const double headline = 20 * s * 1.3 + 11 * s * 1.5;
        EXPECT_DOUBLE_EQ(solfaHeadlineHeight(doc, s), headline);

        const double inHeader = 20 * 1.3 * s * 1.3 + 11 * 1.3 * s * 1.5;
        doc.headerStyle = SolfaHeaderStyle::classic;
        EXPECT_DOUBLE_EQ(solfaSheetHeaderHeight(doc, s), inHeader + 46.2 * s);
        doc.choir = QStringLiteral("Chorale");
        doc.headerStyle = SolfaHeaderStyle::signature;
        EXPECT_DOUBLE_EQ(solfaSheetHeaderHeight(doc, s), inHeader + 17.55 * s + 46.2 * s);
        doc.headerStyle = SolfaHeaderStyle::aligned;
        EXPECT_DOUBLE_EQ(solfaSheetHeaderHeight(doc, s), std::max(inHeader + 17.55 * s, 54.6 * s) + 30 * s);
        doc.typography.titleSize = 8;
        doc.info.clear();
        doc.choir.clear();
        EXPECT_DOUBLE_EQ(solfaSheetHeaderHeight(doc, s), 54.6 * s + 30 * s);
        doc.typography.titleSize = 20;
    }
}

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
