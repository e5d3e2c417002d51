// A user of the test's own: HOME and the XDG folders in a temporary folder, the installation record there, and
// bundles written as small real files (or the build's own bundle).
#pragma once

#include "app/installer/install_registry.h"
#include "app/installer/installer_service.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace sorel::test {

class InstallerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        // Starts from the real environment so that PATH and the like still work, then moves HOME
        // and the XDG folders. Only this object changes; the test process keeps its own variables.
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("HOME", home());
        environment_.insert("XDG_DATA_HOME", home() + "/.local/share");
        environment_.insert("XDG_CONFIG_HOME", home() + "/.config");
        environment_.insert("XDG_DESKTOP_DIR", home() + "/Bureau");
        // A value set in the developer's shell would otherwise reach the service under test.
        environment_.remove("LASOREL_DATA");
        makeService();
    }

    // Builds registry and service anew from environment_, so a change to that counts only after
    // another call. The record on disk carries over. Passing another pid makes the service take
    // that process for itself.
    void makeService(qint64 ownPid = QCoreApplication::applicationPid())
    {
        const auto folders = app::UserFolders::from(environment_);
        registry_ = std::make_shared<app::InstallRegistry>(folders.installationRecord(), folders);
        service_ = std::make_shared<app::InstallerService>(
            registry_, environment_, ownPid, path("running"),
            [this](const QStringList& folders, const QStringList& files, qint64 pid) {
                // Clean-up requests are noted instead of run, so a test can check what was left
                // over and nothing is deleted behind its back.
                deferred_.push_back({folders, files, pid});
            });
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString home() const { return root_.filePath("home"); }
    QString target() const { return home() + "/.local/opt/La Sorel"; }

    // A bundle of `files` (relative path → content) in `folder`; "LaSorel" is made executable.
    QString bundle(const QString& folder, const std::map<QString, QByteArray>& files) const
    {
        const QString dir = path(folder);
        for (const auto& [relative, content] : files) {
            writeFile(dir + "/" + relative, content);
            // The exact file name decides, at whatever depth, so a `lasorel` is not given the
            // right to run.
            if (QFileInfo(relative).fileName() == "LaSorel")
                QFile::setPermissions(dir + "/" + relative, QFile::permissions(dir + "/" + relative) | QFile::ExeOwner);
        }
        return dir;
    }

    void install(const QString& from, const QString& dir, bool desktop = true, bool startMenu = true)
    {
        // Returns once the service is done, and its exceptions reach the test. Steps pile up in
        // steps_ over several calls; clear it first to look at one run.
        await(service_->install(desktop, [this](const QString& step, std::optional<double> f) {
            steps_.push_back({step, f});
        }, from, startMenu, dir));
    }

    void uninstall(const QString& dir, bool removeData = false)
    {
        await(service_->uninstall(dir, [this](const QString& step, std::optional<double> f) {
            steps_.push_back({step, f});
        }, removeData));
    }

    // Every file and link below `folder` with its content (a link by its target), to tell that nothing changed.
    static std::map<QString, QByteArray> snapshot(const QString& folder)
    {
        std::map<QString, QByteArray> files;
        QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            walk.next();
            const QFileInfo info = walk.fileInfo();
            // The link test comes first because isDir follows links: a link to a folder would
            // otherwise show as a folder and its target go unnoticed. The walk lists links without
            // entering them.
            files[QDir(folder).relativeFilePath(info.filePath())] =
                info.isSymLink() ? ("-> " + info.symLinkTarget()).toUtf8() : info.isDir() ? "(dossier)" : readFile(info.filePath());
        }
        return files;
    }

    struct Deferred {
        QStringList folders;
        QStringList files;
        qint64 pid;
    };

    QTemporaryDir root_;
    QProcessEnvironment environment_;
    std::shared_ptr<app::InstallRegistry> registry_;
    std::shared_ptr<app::InstallerService> service_;
    std::vector<std::pair<QString, std::optional<double>>> steps_;
    std::vector<Deferred> deferred_;
};

} // namespace sorel::test
