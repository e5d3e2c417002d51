// The PDF export of a message, read back with the PDF layer's text pages: the file's name, its pages with their
// header and "n / N" footer, a date code that would leave the folder, and a failed write that keeps the file.
#include "core/io/atomic_file.h"
#include "core/services/pdf/pdf_document.h"
#include "core/services/pdf/pdf_engine.h"
#include "core/services/pdf/pdf_error.h"
#include "core/services/reader/message.h"
#include "core/services/reader/pdf_export.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// The text of every page of a PDF file, read by the PDF layer; empty when it does not open. Line breaks become
// "\n", and tabs spaces: Qt's PDF writer maps its space glyph to U+0009 in the font's Unicode table.
QStringList pageTexts(const QString& path)
{
    try {
        return PdfEngine::shared()
            .run([path] {
                const PdfDocument doc = PdfDocument::open(path);
                QStringList pages;
                for (int i = 0; i < doc.pageCount(); ++i)
                    pages << doc.textPage(i).text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(
                        QLatin1Char('\t'), QLatin1Char(' '));
                return pages;
            })
            .result();
    } catch (const PdfError&) {
        return {};
    }
}

std::shared_ptr<const Message> messageOf(QString title, QString dateCode, int paragraphs, Location place = {},
                                         QString person = {})
{
    MessageSummary summary;
    summary.person = std::move(person);
    summary.id = QStringLiteral("fr:") + dateCode;
    summary.title = std::move(title);
    summary.dateCode = std::move(dateCode);
    summary.location = std::move(place);
    QList<Sentence> sentences;
    for (int p = 1; p <= paragraphs; ++p)
        for (int n = 0; n < 2; ++n)
            sentences.append(Sentence{p * 10 + n, p, 0,
                                      QStringLiteral("Le paragraphe <b>%1</b>, phrase %2, dit une chose assez longue pour "
                                                     "passer à la ligne dans la colonne du texte.").arg(p).arg(n + 1)});
    return std::make_shared<const Message>(std::move(summary), sentences);
}

TEST(PdfFileName, CleansTheDateCodeAndTheTitle)
{
    struct Case {
        QString dateCode;
        QString title;
        QString name;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("61-0312"), QStringLiteral("Qui est ce Jésus ? / 1"), QStringLiteral("61-0312 Qui est ce Jésus _ _ 1.pdf")},
        {QStringLiteral("../x"), QStringLiteral("T"), QStringLiteral("_.._x T.pdf")},
        {QStringLiteral("63\n03\t17"), QStringLiteral("a<b>:c|d*\"e\""), QStringLiteral("63_03_17 a_b__c_d__e_.pdf")},
        {QStringLiteral(".."), QStringLiteral(""), QStringLiteral("_.. .pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(pdfFileName(c.dateCode, c.title), c.name);
    }
}

TEST(PdfExport, ALongTitleIsCutOnACharacterSoThatTheNameFitsAndTheExportSucceeds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PdfExportService service(dir.path());
    struct Case {
        QString title;
        QString name;
    };
    const QString code = QStringLiteral("61-0312 ");
    const std::vector<Case> cases = {
        {QString(200, QChar(0xE9)), code + QString(114, QChar(0xE9)) + QStringLiteral(".pdf")},
        {QString(300, u'a'), code + QString(228, u'a') + QStringLiteral(".pdf")},
        {QStringLiteral("?!:*\"<>|.,;"), code + QStringLiteral("_!______.,;.pdf")},
        {QStringLiteral("Qui est ce Jésus ? / 1"), code + QStringLiteral("Qui est ce Jésus _ _ 1.pdf")},
        // A letter and its combining accent go together or not at all.
        {QString(227, u'x') + QStringLiteral("e\u0301"), code + QString(227, u'x') + QStringLiteral(".pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString name = pdfFileName(QStringLiteral("61-0312"), c.title);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.toUtf8().size(), 240);
        const QString path = test::await(service.exportMessage(messageOf(c.title, QStringLiteral("61-0312"), 2)));
        EXPECT_EQ(QFileInfo(path).fileName(), c.name);
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

TEST(PdfExport, ALongMessageFlowsOverPagesWithItsHeaderAndFooter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    const PdfExportService service(folder);
    const auto message = messageOf(QStringLiteral("Qui est ce Jésus ? / 1"), QStringLiteral("61-0312"), 300,
                                   Location{QStringLiteral("Tabernacle"), QStringLiteral("Lyon"), QString()},
                                   QStringLiteral("Jean Morel"));
    const QString path = test::await(service.exportMessage(message));
    EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("61-0312 Qui est ce Jésus _ _ 1.pdf")));
    const QStringList pages = pageTexts(path);
    const int n = int(pages.size());
    ASSERT_GT(n, 1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Qui est ce Jésus ? / 1")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("%1 / %2").arg(i + 1).arg(n)));
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("61-0312 · Tabernacle, Lyon · Jean Morel")));
    EXPECT_TRUE(pages[n - 1].contains(QStringLiteral("Le paragraphe 300, phrase 2")));
    EXPECT_FALSE(pages.join(u' ').contains(QStringLiteral("<b>"))) << "markup is not printed";
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST(PdfExport, StaysInItsFolderAndAFailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PdfExportService service(dir.path());
    const QString escaping = test::await(service.exportMessage(messageOf(QStringLiteral("Sans lieu"), QStringLiteral("../x"), 3)));
    EXPECT_EQ(QFileInfo(escaping).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // The header gives the date code as it stands, and no separator for the place and speaker it lacks.
    EXPECT_TRUE(pageTexts(escaping).value(0).contains(QStringLiteral("../x")));
    EXPECT_FALSE(pageTexts(escaping).value(0).contains(QStringLiteral("../x ·")));

    const auto first = messageOf(QStringLiteral("Titre"), QStringLiteral("60-0101"), 2);
    const QString path = test::await(service.exportMessage(first));
    const QByteArray before = test::readFile(path);
    ASSERT_FALSE(before.isEmpty());
    // The same name again, longer: the first file is replaced.
    test::await(service.exportMessage(messageOf(QStringLiteral("Titre"), QStringLiteral("60-0101"), 40)));
    const QByteArray replaced = test::readFile(path);
    EXPECT_NE(replaced, before);
    EXPECT_GT(pageTexts(path).join(u' ').count(QStringLiteral("Le paragraphe")), 40);

    // A folder where the temporary file must go: the write fails and the file stays as it was.
    ASSERT_TRUE(QDir().mkpath(temporarySiblingOf(path)));
    EXPECT_THROW(test::await(service.exportMessage(first)), SorelError);
    EXPECT_EQ(test::readFile(path), replaced);
}

} // namespace
