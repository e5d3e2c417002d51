// Bounded random mutation of every fixture through its reader (see test::fuzz). SOREL_FUZZ_FILES (names separated
// by ",") keeps only those fixtures, so long runs can share the readers out between processes.
#include "core/io/capped_zip.h"
#include "core/services/importers/decode_text.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/video_psalm_file.h"

#include "tests/core/songbooks/song_importers/song_import_support.h"
#include "tests/support/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <zip.h>

using namespace sorel;

TEST(SongImportFuzz, EveryReaderSurvivesMutatedFixtures)
{
    const QFileInfoList files = QDir(QStringLiteral(SOREL_TEST_DATA)).entryInfoList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QStringList only = qEnvironmentVariable("SOREL_FUZZ_FILES").split(u',', Qt::SkipEmptyParts);
    // The seed advances only for fixtures that are really mutated. Filtering by SOREL_FUZZ_FILES
    // therefore changes the seeds: a fixture run alone gets seed 1, whatever its place in the full
    // run. Repeat a failure with the same filter.
    std::uint32_t seedValue = 1;
    for (const QFileInfo& file : files) {
        if (!only.isEmpty() && !only.contains(file.fileName()))
            continue;
        const SongFormat* format = &songFormatFor(file.suffix());
        // Each format reads either text or a path. Those that need a path, such as the databases,
        // cannot take the mutated bytes directly and are left out here.
        if (!format->readText)
            continue;
        SCOPED_TRACE(file.fileName().toStdString());
        test::fuzz(test::readFile(file.filePath()), [&](const QByteArray& bytes) { format->readText(decodeText(bytes), QStringLiteral("t")); },
            seedValue++);
    }
}

TEST(SongImportFuzz, VpcReaderSurvivesMutatedContainers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    const QByteArray book = QByteArray("{Guid:\"a\",Songs:[{Text:\"Gloire\"}]}").repeated(20);
    zip_file_add(zip, "lisezmoi.txt", zip_source_buffer(zip, "Bonjour", 7, 0), 0);
    // libzip does not copy a buffer source and, with 0 as the last argument, does not free it. The
    // bytes are read in zip_close, so book must live until then.
    zip_file_add(zip, "livre/chants.json", zip_source_buffer(zip, book.constData(), zip_uint64_t(book.size()), 0), 0);
    // The archive reaches the disk only here, so the file must be read after this call.
    ASSERT_EQ(zip_close(zip), 0);
    test::fuzz(test::readFile(path), [](const QByteArray& bytes) { videoPsalmFromVpc(bytes); }, 99);
}
