// The source tree's layers: no include runs back up from a lower layer to a higher one, and each subsystem family
// keeps one folder name in every layer it has.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The source tree, from this family's data folder (tests/core/conventions/data).
QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(SOREL_TEST_DATA "/../../../.."));
}

struct Rule {
    const char* folder;     // files below it...
    const char* forbidden;  // ...never include a header below this one...
    const char* allowed;    // ...except files below this folder (empty: none)
};

// The profile session (core/session/) builds the controllers and binds them to the stores: it is the composition
// root and may see every layer.
constexpr Rule rules[] = {
    {"core/models/", "core/services/", ""},
    {"core/models/", "core/controllers/", ""},
    {"core/services/", "core/controllers/", ""},
    {"core/", "app/", ""},
    {"core/", "ui/", ""},
    {"app/services/rendering/", "app/app/", ""},
};

// Controllers live in their family's folder, never flat in these.
constexpr const char* familiesOnly[] = {"core/controllers", "app/controllers"};


} // namespace

TEST(Layering, NoIncludeRunsBackUp)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFile::exists(root + QStringLiteral("/core/CMakeLists.txt"))) << root.toStdString();
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    int checked = 0;
    for (const Rule& rule : rules) {
        const QString folder = root + QLatin1Char('/') + QLatin1String(rule.folder);
        QDirIterator files(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = QDir(root).relativeFilePath(path);
            if (*rule.allowed && relative.startsWith(QLatin1String(rule.allowed)))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = include.globalMatch(text); match.hasNext();) {
                const QString target = match.next().captured(1);
                EXPECT_FALSE(target.startsWith(QLatin1String(rule.forbidden)))
                    << relative.toStdString() << " includes " << target.toStdString();
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);

    for (const char* folder : familiesOnly) {
        const QDir dir(root + QLatin1Char('/') + QLatin1String(folder));
        ASSERT_TRUE(dir.exists()) << folder;
        const QStringList flat = dir.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
        EXPECT_TRUE(flat.isEmpty()) << folder << " holds sources outside a family folder: "
                                    << flat.join(u' ').toStdString();
    }
    const QStringList views = QDir(root + QStringLiteral("/app/views")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_GT(views.size(), 10);
    // The view folders that belong to no family of the core: the frame, the installer's window, the support dialogs.
    const QStringList ofNoFamily{QStringLiteral("shell"), QStringLiteral("installer"), QStringLiteral("support")};
    for (const QString& family : views) {
        if (ofNoFamily.contains(family))
            continue;
        const bool inCore = QDir(root + QStringLiteral("/core/models/") + family).exists()
            || QDir(root + QStringLiteral("/core/services/") + family).exists()
            || QDir(root + QStringLiteral("/core/controllers/") + family).exists();
        EXPECT_TRUE(inCore) << "app/views/" << family.toStdString() << " names no family folder of core/";
    }
}
