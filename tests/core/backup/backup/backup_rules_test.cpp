// The pure rules of the backups: file names from titles, the relative paths an index may name, the import summary.
#include "core/models/backup/backup_rules.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {

// The rows pin the cleaning: characters that a file name may not hold become spaces, runs of
// spaces shrink to one, both ends are trimmed, the length stops at 60, and dots and spaces at the
// end go. A title with nothing left becomes "sans nom".
TEST(BackupRules, SafeFileNameCleansTitles)
{
    // 59 + 1 + 1 makes 61 characters, one more than the 60 that are kept: the cut drops the b and
    // leaves the space last.
    const QString sixtyOne = QString(59, u'a') + u" b"_s;
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {u"Culte du 12/05"_s, u"Culte du 12 05"_s},
        {u"a<b>c:d\"e/f\\g|h?i*j"_s, u"a b c d e f g h i j"_s},
        {u"tab\there\nnew\x01line"_s, u"tab here new line"_s},
        {u"  plusieurs    espaces  "_s, u"plusieurs espaces"_s},
        {QString(70, u'x'), QString(60, u'x')},
        // The cut lands after a space, which the second trim takes away.
        {sixtyOne, QString(59, u'a')},
        {u"Fin..."_s, u"Fin"_s},
        {u"Fin. . ."_s, u"Fin"_s},
        {u"Fin... du culte"_s, u"Fin... du culte"_s},
        {u"<>:\"/\\|?*"_s, u"sans nom"_s},
        {u"..."_s, u"sans nom"_s},
        {QString(), u"sans nom"_s},
        {u"Église évangélique"_s, u"Église évangélique"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(c.title), c.name) << c.title.toStdString();
}

// The id goes through the same cleaning as the title. In the second case each slash turns into a
// space, so no separator is left; in the third, ".." loses its dots and falls back on "sans nom".
TEST(BackupRules, AnIdCannotLeaveTheFolderOfItsDocument)
{
    EXPECT_EQ(backupDocumentName(u"Culte"_s, u"k3x9"_s), u"Culte (k3x9).bas"_s);
    EXPECT_EQ(backupDocumentName(u"Culte"_s, u"../../etc/passwd"_s), u"Culte (.. .. etc passwd).bas"_s);
    EXPECT_EQ(backupDocumentName(u"***"_s, u".."_s), u"sans nom (sans nom).bas"_s);
}

// Dots are refused as a whole segment, not inside a name: "Fin... du culte" passes, while "..",
// "." and an empty segment do not. A leading slash, a drive letter, a backslash and a line break
// are refused too.
TEST(BackupRules, OnlyPlainRelativePathsMayBeFollowedOrDeleted)
{
    const struct {
        QString path;
        bool safe;
    } cases[] = {
        {u"Agendas/Culte (1).bas"_s, true},
        {u"Agendas/Fin... du culte (1).bas"_s, true},
        {u"config_gen.bas"_s, true},
        {u"../dehors.txt"_s, false},
        {u"Agendas/../../dehors.txt"_s, false},
        {u"/etc/passwd"_s, false},
        {u"C:/Windows/win.ini"_s, false},
        {u"Agendas\\..\\x"_s, false},
        {u"Agendas//x"_s, false},
        {u"./x"_s, false},
        {u"Agendas/"_s, false},
        {QString(), false},
        {u"a\nb"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeBackupPath(c.path), c.safe) << c.path.toStdString();
}

TEST(BackupRules, ImportSummaryCountsTakenAndRefusedFiles)
{
    // Zero takes the singular in French, so the plural starts at 2.
    EXPECT_EQ(backupImportSummary(0, {}), u"0 fichier repris."_s);
    EXPECT_EQ(backupImportSummary(1, {}), u"1 fichier repris."_s);
    EXPECT_EQ(backupImportSummary(3, {u"a.bas : raison"_s}), u"3 fichiers repris ; 1 refusé (a.bas : raison)."_s);
    // Both refusals are counted, but only the first entry is quoted.
    EXPECT_EQ(backupImportSummary(2, {u"a : x"_s, u"b : y"_s}), u"2 fichiers repris ; 2 refusés (a : x)."_s);
}

TEST(BackupRules, DocumentHashFollowsKindNameAndData)
{
    const Json data = json::parse(R"({"a":1})");
    const QString hash = backupDocumentHash(u"agenda"_s, u"Culte"_s, data);
    // SHA-256 gives 32 bytes, written here as 64 hex digits.
    EXPECT_EQ(hash.size(), 64);
    EXPECT_EQ(hash, backupDocumentHash(u"agenda"_s, u"Culte"_s, json::parse(R"({"a":1})")));
    EXPECT_NE(hash, backupDocumentHash(u"theme"_s, u"Culte"_s, data));
    EXPECT_NE(hash, backupDocumentHash(u"agenda"_s, u"Culte2"_s, data));
    EXPECT_NE(hash, backupDocumentHash(u"agenda"_s, u"Culte"_s, json::parse(R"({"a":2})")));

    // The hash of the document's whole text, written in pieces: long texts, escapes and every kind of value.
    Json rows = Json::array();
    for (int i = 0; i < 3000; ++i)
        rows.push_back(Json{{"GUID", "note-" + std::to_string(i)}, {"Notes", "« Amen » \"dit\"\n\t\u00e9\x01"},
                            {"n", i}, {"r", i / 7.0}, {"b", i % 2 == 0}, {"z", nullptr}});
    // "bad" holds bytes that are not valid UTF-8: the hash must treat them just as json::dump
    // does.
    const Json tree = Json{{"rows", rows}, {"long", std::string(40000, 'x')}, {"bad", std::string("\xff\xfe")}};
    // The hashed text is a JSON array of kind, name and data, in that order. Another order or
    // another way of writing it out would change the hash of an unchanged document.
    const QByteArray text = json::dump(Json::array({"annotations", "Annotations", tree}));
    EXPECT_EQ(backupDocumentHash(u"annotations"_s, u"Annotations"_s, tree),
              QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
}

} // namespace sorel
