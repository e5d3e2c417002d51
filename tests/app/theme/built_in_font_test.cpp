#include "core/io/built_in_font.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QResource>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QString familyOf(int id)
{
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

} // namespace

// The fonts the program carries are stored as they are, so that the font database reads them where they lie: a
// compressed one would be unpacked onto the heap for the whole run.
TEST(BuiltInFont, EveryCarriedFontIsStoredUncompressed)
{
    int fonts = 0;
    for (const QString& folder : {QStringLiteral(":/sorel/fonts"), QStringLiteral(":/sorel/icons")}) {
        QDirIterator files(folder, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            ++fonts;
            EXPECT_EQ(QResource(path).compressionAlgorithm(), QResource::NoCompression) << path.toStdString();
        }
    }
    EXPECT_GE(fonts, 10);
}

TEST(BuiltInFont, RegistersAResourceInPlaceAFileFromDiskAndRefusesWhatIsNoFont)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("OpenSans-Bold.ttf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/sorel/fonts/open-sans/OpenSans-Bold.ttf"), copy));
    const QString notAFont = folder.filePath(QStringLiteral("notes.ttf"));
    {
        QFile file(notAFont);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pas une police");
    }
    const struct {
        QString path;
        QString family; // empty: refused
    } cases[] = {
        {QStringLiteral(":/sorel/fonts/literata/Literata-Regular.ttf"), QStringLiteral("Literata")},
        {QStringLiteral(":/sorel/icons/phosphor/Phosphor.ttf"), QStringLiteral("Phosphor")},
        {copy, QStringLiteral("Open Sans")},
        {QStringLiteral(":/sorel/content/fr.json"), {}},
        {notAFont, {}},
        {folder.filePath(QStringLiteral("absente.ttf")), {}},
    };
    for (const auto& c : cases) {
        const int id = addBuiltInFont(c.path);
        EXPECT_EQ(familyOf(id), c.family) << c.path.toStdString();
        EXPECT_EQ(id >= 0, !c.family.isEmpty()) << c.path.toStdString();
    }
    // A face registered in place is the one a text of its family is drawn with.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Literata"))).family(), QStringLiteral("Literata"));
}
