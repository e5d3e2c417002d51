// A content database of a full library for the benchmarks: messages of many sentences with their full-text rows,
// built once into the temporary folder (keyed by its size) through the raw library in one transaction, on the
// schema of the code under measure, and reused by later runs: one whose words come half from a few common ones
// ("dieu" among them), half from a vocabulary of 6,000, and one of made-up French preaching for the search.
#pragma once

#include "core/services/database/app_databases.h"
#include "tests/core/library/content_library/french_corpus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace sorel::bench {

inline int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

inline const char* const kWords[] = {"foi", "grâce", "parole", "lumière", "église", "prière", "amour", "vérité",
                                     "chemin", "espérance", "promesse", "esprit", "royaume", "semence", "dieu", "paix"};

// Half of the words come from a few common ones, the rest from a vocabulary of 6,000, as in running text.
inline QByteArray word(quint32 a, quint32 b)
{
    if (a % 2 == 0)
        return kWords[b % 16];
    static const char* const syllables[] = {"ra", "mi", "to", "lu", "ve", "sa", "po", "ni", "que", "dé",
                                            "ri", "an", "on", "el", "pré", "ti", "ro", "ma", "ce", "bu"};
    const quint32 n = (a / 2 * 32768 + b) % 6000;
    return QByteArray(syllables[n % 20]) + syllables[n / 20 % 20] + syllables[n / 400 % 20];
}

// A library being built in `folder`/part: the schema of the code under measure, the French language and a package
// row, so that the program opening it brings no built-in package over it; rows are added through the raw library
// in one transaction.
inline sqlite3* startLibrary(const QString& folder)
{
    QFile::remove(folder + QStringLiteral("/content.db.part"));
    {
        auto connection = AppDatabases::openContent(folder + QStringLiteral("/part")).result();
    }
    sqlite3* db = nullptr;
    sqlite3_open((folder + QStringLiteral("/part/content.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                     "INSERT INTO \"Langue\" (\"Libelle_langue\", \"Abrev\") VALUES ('Français', 'fr');"
                     "INSERT INTO \"Paquet\" (\"CodeCategorie\", \"Abrev\", \"Version\", \"DateImport\") "
                     "VALUES ('sermons', 'fr', 1, 0);",
                 nullptr, nullptr, nullptr);
    return db;
}

// Commits, optimises the index and puts the database in place as `folder`/content.db.
inline QString finishLibrary(sqlite3* db, const QString& folder)
{
    sqlite3_exec(db, "COMMIT; INSERT INTO \"Recherche_Contenu\"(\"Recherche_Contenu\") VALUES ('optimize');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    QFile::rename(folder + QStringLiteral("/part/content.db"), folder + QStringLiteral("/content.db"));
    QDir(folder + QStringLiteral("/part")).removeRecursively();
    return folder;
}

// Adds the sermon row of message `m`: its title "Message m" and a date code made of m.
inline void addMessage(sqlite3_stmt* message, int m)
{
    const QByteArray title = "Message " + QByteArray::number(m);
    const QByteArray code = QByteArray::number(47 + m % 18) + "-" + QByteArray::number(1000 + m);
    sqlite3_bind_text(message, 1, title.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(message, 2, code.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(message, 3, code.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(message);
    sqlite3_reset(message);
}

inline const char* const kMessageInsert = R"(INSERT INTO "Contenus" ("IDLangue", "IDCategorie", "Titre_Sermon",
    "Identifiant", "CodeDate") VALUES (1, 1, ?, ?, ?))";
inline const char* const kIndexInsert = R"(INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev",
    "NumContenu", "PremierePhrase") VALUES (?, 'sermon', ?, 'fr', ?, ?))";

// The folder holding "content.db" with `messages` sermons of `sentences` sentences each, in ten-sentence paragraphs.
inline QString libraryFolder(int messages, int sentences)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("sorel-bench-content-v5-%1x%2").arg(messages).arg(sentences));
    const QString file = folder + QStringLiteral("/content.db");
    if (QFile::exists(file))
        return folder;
    sqlite3* db = startLibrary(folder);
    sqlite3_stmt* message = nullptr;
    sqlite3_stmt* sentence = nullptr;
    sqlite3_stmt* fts = nullptr;
    sqlite3_prepare_v2(db, kMessageInsert, -1, &message, nullptr);
    sqlite3_prepare_v2(db, R"(INSERT INTO "Contenu_Sermon" ("IDsermon", "IDLangue", "Contenu", "NumContenu", "NumPhrase",
        "Ordre", "DebutMs") VALUES (?, 1, ?, ?, ?, ?, ?))", -1, &sentence, nullptr);
    sqlite3_prepare_v2(db, kIndexInsert, -1, &fts, nullptr);
    quint32 seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int m = 1; m <= messages; ++m) {
        addMessage(message, m);
        QByteArray paragraph;
        for (int s = 1; s <= sentences; ++s) {
            QByteArray text;
            const int length = 8 + int(next() % 14);
            for (int w = 0; w < length; ++w)
                text += word(next(), next()) + (w + 1 < length ? " " : ".");
            const int number = (s - 1) / 10 + 1;
            sqlite3_bind_int(sentence, 1, m);
            sqlite3_bind_text(sentence, 2, text.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(sentence, 3, number);
            sqlite3_bind_int(sentence, 4, s);
            sqlite3_bind_int(sentence, 5, s);
            sqlite3_bind_int(sentence, 6, s * 3000);
            sqlite3_step(sentence);
            sqlite3_reset(sentence);
            paragraph += text + ' ';
            if (s % 10 == 0 || s == sentences) {
                sqlite3_bind_text(fts, 1, paragraph.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(fts, 2, m);
                sqlite3_bind_int(fts, 3, number);
                sqlite3_bind_int(fts, 4, (number - 1) * 10 + 1);
                sqlite3_step(fts);
                sqlite3_reset(fts);
                paragraph.clear();
            }
        }
    }
    sqlite3_finalize(message);
    sqlite3_finalize(sentence);
    sqlite3_finalize(fts);
    return finishLibrary(db, folder);
}

// The queries the search benchmarks time: ordinary French, function words only, each operator of the query
// syntax, names found in a few paragraphs.
inline const char* const kSearchQueries[] = {
    "dieu", "de", "la grâce de Dieu", "la parole de Dieu", "de le la et les", "\"la parole de Dieu\"", "foi -moisson",
    "sem*", "foi OU espérance", "lampe ~5 huile", "Melchisédek", "Zorobabel de la", "grâce", "le sang de Jésus",
    "\"de la\"", "prière OU jeûne", "dieu -la", "pro*", "esprit ~3 saint", "Josaphat OU Nabuchodonosor",
    "la foi et la grâce", "d*", "\"et il dit\"", "seigneur jésus christ"};

// The folder holding "content.db" with about `sentences` sentences of made-up French preaching (`FrenchCorpus`)
// in messages of 1,000 sentences, each paragraph of 1 to 9 sentences.
inline QString frenchLibraryFolder(int sentences)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("sorel-bench-french-v2-%1").arg(sentences));
    if (QFile::exists(folder + QStringLiteral("/content.db")))
        return folder;
    sqlite3* db = startLibrary(folder);
    sqlite3_stmt* message = nullptr;
    sqlite3_stmt* fts = nullptr;
    sqlite3_prepare_v2(db, kMessageInsert, -1, &message, nullptr);
    sqlite3_prepare_v2(db, kIndexInsert, -1, &fts, nullptr);
    test::FrenchCorpus corpus;
    int written = 0;
    for (int m = 1; written < sentences; ++m) {
        addMessage(message, m);
        const int first = written;
        for (int number = 1; written < sentences && written - first < 1000; ++number) {
            int count = 0;
            const QByteArray text = corpus.paragraph(&count);
            sqlite3_bind_text(fts, 1, text.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(fts, 2, m);
            sqlite3_bind_int(fts, 3, number);
            sqlite3_bind_int(fts, 4, written + 1);
            sqlite3_step(fts);
            sqlite3_reset(fts);
            written += count;
        }
    }
    sqlite3_finalize(message);
    sqlite3_finalize(fts);
    return finishLibrary(db, folder);
}

} // namespace sorel::bench
