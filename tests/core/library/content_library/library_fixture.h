// A content database in a temporary folder with its repository, and what the tests look at: row counts, a dump
// of every table the packages write, and small packages made in code.
#pragma once

#include "core/json/json.h"
#include "core/services/database/app_databases.h"
#include "core/services/database/sqlite_connection.h"
#include "core/services/reader/content_repository.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel::test {

// The result of a database read (its failure rethrown); the database's worker needs no event loop.
template <typename T>
T await(QFuture<T> future)
{
    return future.result();
}

inline QString fixturePath(const char* name)
{
    return QStringLiteral(SOREL_TEST_DATA "/") + QString::fromLatin1(name);
}

// The tables a package import writes.
inline const QStringList& packageTables()
{
    static const QStringList tables = {
        QStringLiteral("Langue"),        QStringLiteral("Categorie"),       QStringLiteral("Orateur"),
        QStringLiteral("Lieu_Expo"),     QStringLiteral("Serie_Sermon"),    QStringLiteral("Contenus"),
        QStringLiteral("Ouvrage"),       QStringLiteral("Contenu_Sermon"),  QStringLiteral("Contenu_Ouvrage"),
        QStringLiteral("Sermon_Audio"),  QStringLiteral("Video_Expo"),      QStringLiteral("Paquet"),
        QStringLiteral("Revision_Audio"), QStringLiteral("Recherche_Contenu"),
        QStringLiteral("Recherche_Plages"),
    };
    return tables;
}

class ContentLibrary : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open()
    {
        ASSERT_TRUE(dir_.isValid());
        databases_ = await(AppDatabases::open(dir_.path(), dir_.path()));
    }

    ContentRepository repository() const { return ContentRepository(databases_.content()); }

    SqlResult query(const QString& sql, std::vector<SqlValue> params = {}) const
    {
        return databases_.content()->query(sql, std::move(params)).result();
    }
    qint64 count(const QString& table, const QString& where = QStringLiteral("1")) const
    {
        return std::get<qint64>(query(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE %2").arg(table, where)).rows.at(0).at(0));
    }
    // Each package table's row count.
    std::map<QString, qint64> counts() const
    {
        std::map<QString, qint64> out;
        for (const QString& table : packageTables())
            out[table] = count(table);
        return out;
    }
    // Every row of every package table in row order, the import time aside.
    QString dump() const
    {
        QString out;
        for (const QString& table : packageTables()) {
            const QString columns = table == u"Paquet" ? QStringLiteral(R"("CodeCategorie", "Abrev", "Version")")
                                                      : QStringLiteral("*");
            out += table + u'\n';
            for (const auto& row : query(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns, table)).rows) {
                QStringList cells;
                for (const SqlValue& cell : row)
                    cells << (std::holds_alternative<std::monostate>(cell) ? QStringLiteral("NULL") : sqlValueText(cell));
                out += cells.join(u'|') + u'\n';
            }
        }
        return out;
    }

    InstalledPackage importJson(const Json& package) const { return await(repository().importBytes(json::dump(package))); }

    QTemporaryDir dir_;
    AppDatabases databases_;
};

// A sermon message with one paragraph per text, sentence ids running from 1.
inline Json sermonMessage(const std::string& id, const std::vector<std::string>& paragraphs, const std::string& title = "Titre")
{
    Json message = {{"id", id}, {"title", title}, {"dateCode", "60-0101"}};
    Json list = Json::array();
    int sentence = 1;
    int number = 1;
    for (const std::string& text : paragraphs) {
        Json sentences = Json::array();
        sentences.push_back(Json{{"id", sentence++}, {"text", text}, {"startMs", sentence * 1000}});
        list.push_back(Json{{"number", number++}, {"sentences", sentences}});
    }
    message["paragraphs"] = list;
    return message;
}

inline Json package(const std::string& language, const std::string& category, Json messages)
{
    return Json{{"format", "LaSorel.content/1"}, {"language", language}, {"category", category}, {"messages", std::move(messages)}};
}

} // namespace sorel::test
