// Mutated text files through the import front door under the address, undefined-behaviour and float-cast
// sanitizers: the front door, the reading of imported files, the text decoding, the document reader and the whole
// text importer are compiled again with them; what a text file never reaches (the PDF layer, recognition) comes
// uninstrumented from the core library. Every outcome is a score of the normalised shape or a typed error.
#include "core/services/solfa/solfa_importer.h"

#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/fuzz.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// A hymn with a title, a key and time line, four voices and a verse with accents.
const QByteArray hymn = QStringLiteral(
    "Béni soit Dieu\nDoh = G   3/4\n\nd :r :m | f :s :l | t :d' :- |\nd :t,:d | r :m :f | s :s :- |\n"
    "m :s :s | l :d':d'| r':m':- |\nd :s,:d | f,:d :f,| s,:d :- |\nBé-ni soit le nom du Sei-gneur bé-ni")
                            .toUtf8();

} // namespace

TEST(SolfaFrontFuzz, MutatedTextFilesGiveAWellShapedScoreOrATypedError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("mutated.txt"));
    int scores = 0;
    test::fuzz<SorelError>(hymn, [&](const QByteArray& bytes) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const SolfaAnalysis analysis = test::await(SolfaImporter::analyze(target));
        ASSERT_TRUE(analysis.result && analysis.lines);
        ASSERT_EQ(test::solfaShapeFault(*analysis.result->doc), "") << bytes.toBase64().constData();
        ++scores;
    }, 107);
    EXPECT_GT(scores, 0);
}
