// The installation record: keys of named values in one JSON file, rewritten whole on every change.
#include "app/installer/install_registry.h"

#include "core/json/json.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

class InstallRecord : public testing::Test {
protected:
    // The order of these three fields counts: the path is made from root_ and the registry from
    // the path. The folders config/la-sorel do not exist yet, so the first write has to create
    // them.
    QTemporaryDir root_;
    QString path_ = root_.filePath("config/la-sorel/installation.json");
    InstallRegistry registry_{path_, UserFolders{}};
};

} // namespace

TEST_F(InstallRecord, ReadsTextsOnlyAndRemovesKeysWithTheirSubKeys)
{
    registry_.write({"Uninstall/LaSorel", "DisplayName", QString("La Sorel")});
    // The empty name holds the key's default value; a null text written there reads back as an
    // empty one, not as missing.
    registry_.write({"Uninstall/LaSorel", "", QString()});
    registry_.write({"Uninstall/LaSorel", "NoModify", 1});
    registry_.write({"Uninstall/LaSorel/Extra", "Note", QString("x")});
    registry_.write({"Autre", "Garde", QString("oui")});
    EXPECT_EQ(registry_.read("Uninstall/LaSorel", "DisplayName"), QString("La Sorel"));
    EXPECT_EQ(registry_.read("Uninstall/LaSorel", ""), QString(""));
    EXPECT_EQ(registry_.read("Uninstall/LaSorel", "NoModify"), std::nullopt) << "an integer is not a text";
    EXPECT_EQ(json::parse(test::readFile(path_)).at("Uninstall/LaSorel").at("NoModify"), 1);

    // A key holding only its default value is not empty; neither is one with sub-keys.
    registry_.deleteValue("Uninstall/LaSorel", "DisplayName");
    registry_.deleteValue("Uninstall/LaSorel", "NoModify");
    registry_.deleteKeyIfEmpty("Uninstall/LaSorel");
    EXPECT_EQ(registry_.read("Uninstall/LaSorel", ""), QString(""));
    registry_.deleteValue("Uninstall/LaSorel", "");
    registry_.deleteKeyIfEmpty("Uninstall/LaSorel");
    // No value is left now, yet the key stays because `Uninstall/LaSorel/Extra` still holds a
    // note.
    EXPECT_TRUE(json::parse(test::readFile(path_)).contains("Uninstall/LaSorel"));

    registry_.deleteTree("Uninstall/LaSorel");
    EXPECT_EQ(registry_.read("Uninstall/LaSorel/Extra", "Note"), std::nullopt);
    EXPECT_EQ(registry_.read("Autre", "Garde"), QString("oui"));
    registry_.deleteTree("Autre");
    EXPECT_FALSE(QFileInfo::exists(path_)) << "an empty record leaves no file";
    // Missing keys and values are no failure.
    registry_.deleteValue("Absent", "x");
    // The file itself is gone by now, so these calls also run without any record.
    registry_.deleteKeyIfEmpty("Absent");
    registry_.deleteTree("Absent");
}

TEST_F(InstallRecord, AnUnreadableRecordIsKeptAsideBeforeTheNextWrite)
{
    test::writeFile(path_, "{pas du json");
    EXPECT_EQ(registry_.read("Uninstall/LaSorel", "DisplayName"), std::nullopt);
    EXPECT_EQ(test::readFile(path_), "{pas du json") << "reading changes nothing";
    // The write cannot merge into text it fails to parse, so it starts a new record, and the old
    // bytes are found in a neighbour ending in .illisible.
    registry_.write({"Uninstall/LaSorel", "DisplayName", QString("La Sorel")});
    EXPECT_EQ(test::readFile(path_ + ".illisible"), "{pas du json");
    EXPECT_EQ(registry_.read("Uninstall/LaSorel", "DisplayName"), QString("La Sorel"));
}

TEST_F(InstallRecord, AWriteThatCannotReachTheDiskSaysWhichValue)
{
    // A plain file stands where the record's folder has to be, so the write fails whatever rights
    // the user has; a read-only folder would not stop root.
    test::writeFile(root_.filePath("config/la-sorel"), "un fichier à la place du dossier");
    try {
        registry_.write({"Uninstall/LaSorel", "DisplayName", QString("La Sorel")});
        ADD_FAILURE() << "written";
    } catch (const RegistryException& error) {
        // Only the start is compared, naming key, value name and text; what follows may vary with
        // the cause.
        EXPECT_TRUE(error.message().startsWith("Inscription : écriture de Uninstall/LaSorel/DisplayName = La Sorel "
                                               "impossible"))
            << error.message().toStdString();
    }
}
