/*
 * Builds zip archives and checks that the JSON of a VideoPsalm book comes out of a .vpc container
 * byte for byte, or that the expected message is raised. zipOf() writes an archive with libzip,
 * and its bytes are then patched or cut to imitate locked, damaged or lying files. The CappedZip
 * test works one level lower, on the caps for entry size, total size and entry count, and on the
 * memory used.
 */
#include "core/io/capped_zip.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/video_psalm_file.h"

#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

using namespace sorel;

namespace {

struct Entry {
    const char* name;
    QByteArray bytes;
    bool encrypted = false;
};

// A real archive written by libzip; a name ending in "/" is a folder.
QByteArray zipOf(const std::vector<Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(zip, nullptr);
    for (const Entry& entry : entries) {
        if (QByteArray(entry.name).endsWith('/')) {
            zip_dir_add(zip, entry.name, ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller, and libzip reads it as late as
        // zip_close(), so the entries must stay alive until then.
        zip_source_t* source = zip_source_buffer(zip, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name, source, ZIP_FL_ENC_UTF_8);
        // A libzip built without encryption fails here; the archive is dropped unwritten and the
        // empty result lets the caller skip its test.
        if (entry.encrypted && zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, "secret") < 0) {
            zip_discard(zip);
            return {};
        }
    }
    EXPECT_EQ(zip_close(zip), 0);
    return test::readFile(path);
}

// Writes the value low byte first, as zip headers store numbers: 0xC0000000 becomes 00 00 00 C0.
void patch32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The uncompressed size of every entry, in the local and the central headers, replaced by `declared`.
QByteArray withDeclaredSize(QByteArray bytes, quint32 declared)
{
    // The size sits 22 bytes after the signature in a local header and 24 bytes after it in a
    // central one. Both copies are changed so that they agree.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
        patch32(bytes, at + 22, declared);
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
        patch32(bytes, at + 24, declared);
    return bytes;
}

QString vpcErrorOf(const QByteArray& bytes)
{
    try {
        videoPsalmFromVpc(bytes);
    } catch (const ImportFormatError& error) {
        return error.message();
    }
    return QStringLiteral("(aucune erreur)");
}

// On Linux ru_maxrss is the peak in KiB and does not fall when memory is freed, so two readings
// differ by the growth of the peak.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The byte order mark and the unquoted keys are not strict JSON, so equality shows that the bytes
// were passed on without being rewritten.
const QByteArray book = "\xEF\xBB\xBF{Guid:\"a\",Songs:[]}";

} // namespace

TEST(VideoPsalmFile, JsonEntryIsFoundInAnyFolderAndCase)
{
    EXPECT_EQ(videoPsalmFromVpc(zipOf({{"lisezmoi.txt", "Bonjour"}, {"Recueils/", {}}, {"Recueils/Chants.JSON", book}})), book);
    // The first .json entry is taken even when it is empty; plein.json is not used in its place.
    EXPECT_EQ(videoPsalmFromVpc(zipOf({{"vide.json", {}}, {"plein.json", book}})), QByteArray());
}

TEST(VideoPsalmFile, RefusedContainersGiveTheirMessage)
{
    QByteArray protectedVpc = zipOf({{"chants.json", book}});
    // Byte 6 starts the flags of the first local header, and its bit 0 marks an encrypted entry.
    protectedVpc[6] = char(protectedVpc[6] | 0x01);
    QByteArray corrupt = zipOf({{"chants.json", book}});
    // The local header takes 30 bytes and the name 11, so a cut at 40 falls inside the name and
    // loses the central directory.
    corrupt.truncate(40);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* messageStart;
    } cases[] = {
        {"trop court", QByteArray("PK\x03\x04", 4), "Fichier .vpc illisible : ce n'est pas une archive VideoPsalm."},
        {"pas une archive", QByteArray(64, 'x'), "Fichier .vpc illisible : ce n'est pas une archive VideoPsalm."},
        {"protégé", protectedVpc, "ce fichier .vpc est protégé par VideoPsalm"},
        {"tronqué", corrupt, "Fichier .vpc illisible : "},
        {"sans JSON", zipOf({{"chants.txt", book}, {"dossier.json/", {}}}), "Aucun fichier VideoPsalm (.json) dans ce .vpc."},
        {"nom hors du dossier", zipOf({{"../chants.json", book}}), "Aucun fichier VideoPsalm (.json) dans ce .vpc."},
        {"taille annoncée de 3 Gio", withDeclaredSize(zipOf({{"chants.json", book}}), 0xC0000000u),
            "Fichier .vpc illisible : l'entrée « chants.json » est trop volumineuse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = vpcErrorOf(c.bytes);
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.messageStart))) << message.toStdString();
    }
}

TEST(VideoPsalmFile, EncryptedEntryAfterThePlainFirstIsRefused)
{
    const QByteArray vpc = zipOf({{"lisezmoi.txt", "Bonjour"}, {"chants.json", book, true}});
    if (vpc.isEmpty())
        GTEST_SKIP() << "libzip sans chiffrement";
    EXPECT_EQ(vpcErrorOf(vpc), QStringLiteral("Fichier .vpc illisible : l'entrée « chants.json » est chiffrée."));
}

TEST(CappedZip, BombsAreRefusedWithinTheCaps)
{
    const QByteArray zeros(8 << 20, '\0');
    const QByteArray bomb = zipOf({{"a.json", zeros}, {"b.json", zeros}});
    ASSERT_LT(bomb.size(), 100000);
    const long before = peakResidentKiB();
    // The caps are bytes per entry, bytes in total and number of entries: 1 MiB, 12 MiB and 10,
    // against entries of 8 MiB.
    const ZipLimits limits{1 << 20, 12 << 20, 10};

    // The honest header is refused before extraction; a header that lies is caught while reading.
    for (const QByteArray& bytes : {bomb, withDeclaredSize(bomb, 1000)}) {
        CappedZipReader zip(bytes, limits);
        ASSERT_EQ(zip.entries().size(), 2u);
        EXPECT_THROW(zip.read(zip.entries()[0]), ZipReadError);
    }
    // Each entry under its cap, the two together over the total.
    CappedZipReader total(bomb, ZipLimits{9 << 20, 12 << 20, 10});
    // 8 MiB fits the 9 MiB cap, but the second read would bring the total to 16 MiB, over 12.
    EXPECT_EQ(total.read(total.entries()[0]).size(), zeros.size());
    EXPECT_THROW(total.read(total.entries()[1]), ZipReadError);

    EXPECT_THROW(CappedZipReader(zipOf({{"a", "1"}, {"b", "2"}, {"c", "3"}}), ZipLimits{1 << 20, 1 << 20, 2}), ZipReadError);
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
}

TEST(VideoPsalmFile, JsonFilesComeBackUnchanged)
{
    QTemporaryDir dir;
    test::writeFile(dir.filePath(QStringLiteral("livre.json")), book);
    test::writeFile(dir.filePath(QStringLiteral("livre.VPC")), zipOf({{"livre.json", book}}));
    for (const char* name : {"livre.json", "livre.VPC"}) {
        SCOPED_TRACE(name);
        // QFuture::result() blocks until the reading has ended.
        QFuture<QByteArray> read = readVideoPsalmFile(dir.filePath(QString::fromLatin1(name)));
        EXPECT_EQ(read.result(), book);
    }
    EXPECT_TRUE(isVpc(QStringLiteral("/a/b.Vpc")));
    EXPECT_FALSE(isVpc(QStringLiteral("/a/vpc.json")));
}
