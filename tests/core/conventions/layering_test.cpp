// The source tree's layers: no include runs back up from a lower layer to a higher one.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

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

// The profile session builds the controllers and binds them to the stores: it is the composition root and may
// see every layer.
constexpr Rule rules[] = {
    {"core/models/", "core/services/", ""},
    {"core/models/", "core/controllers/", ""},
    {"core/services/", "core/controllers/", "core/services/session/"},
    {"core/", "app/", ""},
    {"core/", "ui/", ""},
    {"app/services/screen/", "app/app/", ""},
};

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
}
