// Theme packages: media shared once, safe installation, refused archives writing nothing, and round trips.
#include "core/services/templates/theme_package.h"
#include "core/models/templates/slide_template.h"
#include "tests/support/immutable_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

using namespace sorel;

namespace {

QString fixture(const char* name) { return QStringLiteral(SOREL_TEST_DATA "/") + QString::fromUtf8(name); }

// Creates the missing parent folders first, so a test can name a nested path directly, and
// replaces whatever the file held. The ASSERT returns from this helper only: after a failed open
// the calling test still goes on. The file is closed when the helper returns, so the bytes can be
// read straight away.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lists folders as well as files, so an empty folder left behind by a failed operation shows up
// too. Only the root is cut off each path, which leaves the leading slash: "/theme.lstheme".
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(root.size());
    // QDirIterator promises no order, so the list is sorted to compare with fixed expectations.
    files.sort();
    return files;
}

// Gives the names in the order of the archive's index, so comparing the list also checks the order
// of the entries. An archive that does not open counts as a failure and yields an empty list;
// ASSERT cannot be used here because the function returns a value.
QStringList entriesOf(const QString& zipPath)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    EXPECT_NE(zip, nullptr);
    QStringList names;
    if (!zip)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    // Closes the archive without writing anything back to it.
    zip_discard(zip);
    return names;
}

// Builds a template whose elements are named e1, e2 and so on in the order of the media given,
// each holding one path.
SlideTemplate templateWith(const char* id, const std::vector<std::pair<ElementType, QString>>& media)
{
    SlideTemplate t;
    t.id = QString::fromUtf8(id);
    int n = 0;
    for (const auto& [type, path] : media) {
        TemplateElement e(QStringLiteral("e%1").arg(++n), type, QRectF(0, 0, 100, 100));
        e.imagePath = path;
        // The trip through JSON leaves each element as it would be read back from a package. A
        // detail that JSON does not keep therefore cannot make the original differ from its
        // installed copy.
        t.elements.push_back(TemplateElement::fromJson(e.toJson()));
    }
    return t;
}

// Each test gets its own temporary folder, removed with the fixture, so "nothing was written" can
// be checked on the whole folder.
class ThemePackages : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.filePath(relative); }
};

// Follows eight elements through build and install: one picture used twice, a video, a second
// picture, a text file, an asset, and two paths with no file behind them.
TEST_F(ThemePackages, SharedPictureIsPackedOnceAndOnlyMediaTravel)
{
    writeFile(path("src/photo.jpg"), "jpeg bytes");
    writeFile(path("src/fond.png"), "png bytes");
    writeFile(path("src/clip.mp4"), "mp4 bytes");
    writeFile(path("src/secret.txt"), "not a picture");
    // The part after "asset:" is looked up below the asset folder given to build, here
    // path("assets"). With "assets/photos/lac.jpg" as the rest, the folder name appears twice on
    // disk.
    writeFile(path("assets/assets/photos/lac.jpg"), "asset bytes");
    const SlideTemplate t = templateWith("t1", {{ElementType::image, path("src/photo.jpg")},
        {ElementType::image, path("src/photo.jpg")}, {ElementType::video, path("src/clip.mp4")},
        {ElementType::image, path("src/fond.png")}, {ElementType::image, path("src/secret.txt")},
        {ElementType::image, QStringLiteral("asset:assets/photos/lac.jpg")},
        {ElementType::image, QStringLiteral("asset:assets/photos/absent.jpg")},
        {ElementType::image, path("src/manque.jpg")}});
    ThemePackage::build(QStringLiteral("template"), QStringLiteral("Noël"), {t.toJson()},
        {path("assets")}, path("out.lstheme"));

    // Numbers go to packed files, not to elements. Both uses of photo.jpg share 1, the clip takes
    // 2, fond.png 3, and lac.jpg 4, because the refused text file before it uses up no number. The
    // manifest comes after the media.
    EXPECT_EQ(entriesOf(path("out.lstheme")),
        (QStringList{"medias/1-photo.jpg", "medias/2-clip.mp4", "medias/3-fond.png", "medias/4-lac.jpg",
            "manifest.json"}));
    // The name given at install, not the "Noël" stored by build, decides the folder. Its slash has
    // to be replaced, or it would open a further folder level.
    const ThemeInstallResult installed =
        ThemePackage::install(path("out.lstheme"), path("media"), QStringLiteral("Noël / Pâques"));
    ASSERT_EQ(installed.templates.size(), 1u);
    const SlideTemplate back = SlideTemplate::fromJson(installed.templates[0]);
    const QString folder = path("media/images/Catalogue/Noël _ Pâques/");
    // One expected path per element, in element order. Pictures and videos go to separate trees,
    // and the three empty strings stand for secret.txt, absent.jpg and manque.jpg, whose elements
    // stay but lose their path.
    const QStringList expected{folder + "1-photo.jpg", folder + "1-photo.jpg",
        path("media/videos/Catalogue/Noël _ Pâques/2-clip.mp4"), folder + "3-fond.png", "", folder + "4-lac.jpg",
        "", ""};
    // The loop below indexes both lists, so a difference in size has to stop the test here.
    ASSERT_EQ(back.elements.size(), std::size_t(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(back.elements[std::size_t(i)].imagePath.toStdString(), expected[i].toStdString()) << i;
    QFile copy(folder + "1-photo.jpg");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "jpeg bytes");

    // Apart from the rewritten paths the templates come back equal.
    SlideTemplate restored = back;
    for (std::size_t i = 0; i < restored.elements.size(); ++i)
        restored.elements[i].imagePath = t.elements[i].imagePath;
    EXPECT_TRUE(restored == t);
}

// Both packages hold an entry with the same name and are installed under the same theme name.
// Without a distinct target for the second, its bytes would replace the first picture, which the
// first theme's templates still point to.
TEST_F(ThemePackages, SameThemeNameTwiceKeepsBothMedia)
{
    writeFile(path("a/photo.jpg"), "first");
    ThemePackage::build({}, {}, {templateWith("t", {{ElementType::image, path("a/photo.jpg")}}).toJson()}, {},
        path("one.lstheme"));
    // Rewriting the same source path between the two builds gives equal entry names with different
    // contents.
    writeFile(path("a/photo.jpg"), "second");
    ThemePackage::build({}, {}, {templateWith("t", {{ElementType::image, path("a/photo.jpg")}}).toJson()}, {},
        path("two.lstheme"));
    const auto first = ThemePackage::install(path("one.lstheme"), path("media"), QStringLiteral("Thème"));
    const auto second = ThemePackage::install(path("two.lstheme"), path("media"), QStringLiteral("Thème"));
    const QString p1 = QString::fromStdString(first.templates[0]["elements"][0]["imagePath"]);
    const QString p2 = QString::fromStdString(second.templates[0]["elements"][0]["imagePath"]);
    EXPECT_NE(p1, p2);
    QFile f1(p1), f2(p2);
    ASSERT_TRUE(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f1.readAll(), "first");
    EXPECT_EQ(f2.readAll(), "second");
}

TEST_F(ThemePackages, AFailedBuildKeepsThePreviousFileAndLeavesNoPartOfTheNewOne)
{
    writeFile(path("src/photo.jpg"), "jpeg bytes");
    const std::vector<Json> templates{templateWith("t", {{ElementType::image, path("src/photo.jpg")}}).toJson()};
    // The old content is not a ZIP, so listing two entries afterwards proves that the file was
    // really replaced.
    writeFile(path("out/theme.lstheme"), "ancien");
    // A successful build replaces the file there.
    ThemePackage::build(QStringLiteral("template"), QStringLiteral("T"), templates, {}, path("out/theme.lstheme"));
    EXPECT_EQ(entriesOf(path("out/theme.lstheme")), (QStringList{"medias/1-photo.jpg", "manifest.json"}));

    // Reading inside a lambda closes the file before the next build tries to write the same path.
    const QByteArray before = [&] {
        QFile f(path("out/theme.lstheme"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // A picture that cannot be read when the archive is written (it reads as an error, like a failing disk).
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), path("src/illisible.jpg")));
    EXPECT_THROW(ThemePackage::build(QStringLiteral("template"), QStringLiteral("T"),
                     {templateWith("u", {{ElementType::image, path("src/illisible.jpg")}}).toJson()}, {},
                     path("out/theme.lstheme")),
        ThemePackageError);
    // Apart from the package itself the folder must be empty: a partly written file under another
    // name would appear in this list.
    EXPECT_EQ(filesBelow(path("out")), QStringList{"/theme.lstheme"});

    // Nothing can be written in the folder: the build fails in French and the package there stays whole.
    {
        // The inner block ends this object's life before the package is read again for the final
        // checks.
        test::ImmutableFolder immutable(path("out"));
        // Skipping leaves the whole test, so the comparisons after the block are not run either.
        if (!immutable.isSet())
            GTEST_SKIP() << "the file system refuses the immutable flag";
        // A try block instead of EXPECT_THROW, because the start of the message is checked as well
        // as the type.
        try {
            ThemePackage::build(QStringLiteral("template"), QStringLiteral("T"), templates, {},
                path("out/theme.lstheme"));
            ADD_FAILURE() << "the build went through";
        } catch (const ThemePackageError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Écriture du thème impossible"))) << error.what();
        }
        // The first attempt aims at an existing file, this one at a name not yet there; both have
        // to fail.
        try {
            ThemePackage::build(QStringLiteral("template"), QStringLiteral("T"), templates, {},
                path("out/autre.lstheme"));
            ADD_FAILURE() << "the build went through";
        } catch (const ThemePackageError&) {
        }
    }
    QFile kept(path("out/theme.lstheme"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_EQ(filesBelow(path("out")), QStringList{"/theme.lstheme"});
}

// Unsafe entries do not make install throw. The template is still returned, the refused names are
// listed, and the elements lose their image paths.
TEST_F(ThemePackages, UnsafeEntriesInstallNothingAndAreReported)
{
    const ThemeInstallResult r = ThemePackage::install(fixture("unsafe_entries.lstheme"), path("media"), "T");
    // Three ways out of the target folder: climbing with "..", an absolute path, and a drive
    // letter.
    EXPECT_EQ(r.refused, (QStringList{"medias/../../evil.jpg", "/tmp/abs.jpg", "C:/drive.jpg"}));
    for (const Json& e : r.templates.at(0)["elements"])
        EXPECT_EQ(e["imagePath"], "");
    EXPECT_TRUE(filesBelow(dir.path()).isEmpty());
    // Joined to the media folder, "medias/../../evil.jpg" goes down one level and up two, which
    // lands beside that folder, at this path.
    EXPECT_FALSE(QFile::exists(path("evil.jpg")));
}

// The last argument caps the size, here at 64 * 1024 = 65,536 bytes. Going over it fails the whole
// install, unlike an unsafe name, which is only reported.
TEST_F(ThemePackages, OversizedEntryRefusesTheWholeThemeAndWritesNothing)
{
    EXPECT_THROW(ThemePackage::install(fixture("oversized_entry.lstheme"), path("media"), "T", 64 * 1024),
        ThemePackageError);
    // This check has to come before the second install, which is allowed to write below the same
    // folder.
    EXPECT_TRUE(filesBelow(dir.path()).isEmpty());
    // The same archive installs under the normal cap.
    EXPECT_EQ(ThemePackage::install(fixture("oversized_entry.lstheme"), path("media"), "T").templates.size(), 1u);
}

TEST_F(ThemePackages, UnderstatedEntrySizeFailsAndLeavesNoTrace)
{
    EXPECT_THROW(ThemePackage::install(fixture("understated_entry.lstheme"), path("media"), "T", 64 * 1024),
        ThemePackageError);
    // Throwing is not enough: whatever was created before the failure, folders included, has to be
    // gone.
    EXPECT_TRUE(filesBelow(dir.path()).isEmpty());
}

TEST_F(ThemePackages, FormatErrorsCarryTheirTexts)
{
    // Writes the bytes over the same file on each call, installs it and sums up the outcome: the
    // text of a ThemeFormatError, "autre" for a different SorelError, or an empty string when the
    // install succeeds.
    auto message = [this](const QByteArray& bytes) -> QString {
        writeFile(path("p.lstheme"), bytes);
        try {
            ThemePackage::install(path("p.lstheme"), path("media"), "T");
        } catch (const ThemeFormatError& e) {
            return e.message();
        } catch (const SorelError&) {
            return QStringLiteral("autre");
        }
        return {};
    };
    EXPECT_EQ(message(R"({"format":"autre","templates":[{"id":"x"}]})"), "Ce n'est pas un thème La Sorel");
    EXPECT_EQ(message(R"({"format":"lasorel-theme","templates":[]})"), "Thème sans modèle");
    // An entry that is not an object does not count as a template, so the list gives the same text
    // as an empty one.
    EXPECT_EQ(message(R"({"format":"lasorel-theme","templates":[3]})"), "Thème sans modèle");
    EXPECT_EQ(message("PK{}"), "autre"); // too short for a ZIP: read as JSON, which it is not
    // Valid JSON, but with an array at the root: this too ends in an error other than
    // ThemeFormatError.
    EXPECT_EQ(message("[1]"), "autre");

    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path("empty.zip")).constData(), ZIP_CREATE, &code);
    // The final 0 tells libzip not to free the buffer, which is a string literal here.
    zip_source_t* src = zip_source_buffer(zip, "x", 1, 0);
    zip_file_add(zip, "autre.txt", src, 0);
    // libzip writes the archive on close, so the file can only be read back after this call.
    zip_close(zip);
    QFile z(path("empty.zip"));
    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
    EXPECT_EQ(message(z.readAll()), "Thème sans manifest.json");

    // A bare manifest installs its templates with every image path emptied.
    const auto bare = [&] {
        // The path names an entry of an archive, and a bare manifest has none to take it from.
        writeFile(path("bare.json"), R"({"format":"lasorel-theme","templates":[{"id":"x","elements":[{"id":"e","imagePath":"medias/1-a.jpg"}]}]})");
        return ThemePackage::install(path("bare.json"), path("media"), "");
    }();
    EXPECT_EQ(bare.templates.at(0)["elements"][0]["imagePath"], "");
}

TEST(ThemeSafeNames, Table)
{
    // Outer spaces are trimmed and a name with nothing left becomes "fichier". Each forbidden
    // character gives its own underscore, so seven of them give seven, and a tab inside a name is
    // replaced in the same way.
    const struct { const char* in; const char* out; } rows[] = {
        {"Noël / Pâques", "Noël _ Pâques"}, {"   ", "fichier"}, {"<>:\"|?*", "_______"}, {" a\tb ", "a_b"}};
    for (const auto& row : rows)
        EXPECT_EQ(ThemePackage::safe(QString::fromUtf8(row.in)), QString::fromUtf8(row.out)) << row.in;
    // A drive letter is enough to refuse a name, even with no slash after it.
    EXPECT_TRUE(ThemePackage::unsafeEntryName("D:x.jpg"));
    // Once the escapes are read this is \\serveur\x.jpg, a network path.
    EXPECT_TRUE(ThemePackage::unsafeEntryName("\\\\serveur\\x.jpg"));
    EXPECT_FALSE(ThemePackage::unsafeEntryName("medias/1-a.jpg"));
}

} // namespace
