/*
 * Converts settings between the AppSettings record, a database row and a JSON object. The row is
 * positional: columns(), toRow() and the reads in fromRow() follow one order, and a new column has
 * to go to the same place in all three. The plain-HTTP permission lives outside the row, so open()
 * and save() handle it apart and the JSON form does not carry it. A service comes from open(),
 * which fills current_ before handing it out.
 */
#include "core/services/settings/settings_service.h"

#include "core/json/json.h"

#include <QCoro/QCoroFuture>
#include <QDebug>

#include <cmath>

namespace sorel {

namespace {

// Whether the user allowed a plain-HTTP server address; kept in the key/value table, the row has no column for it.
const QString kPlainHttpKey = QStringLiteral("reglage:http_en_clair");

// A cursor over one row: each read takes the next cell, so the order of calls is what ties a value
// to its column. The row needs a cell for each read, as next() indexes it directly. Both the row
// and the list are borrowed from the caller.
struct Reader {
    const std::vector<SqlValue>& row;
    QStringList* bad;
    int index = 0;

    const SqlValue& next() { return row[size_t(index++)]; }
    // next() has already moved the index on, so the cell just read is at index - 1.
    void wrong() { bad->append(SettingsService::columns()[index - 1]); }

    std::optional<qint64> integer()
    {
        const SqlValue& v = next();
        if (std::holds_alternative<std::monostate>(v))
            return std::nullopt;
        if (const auto* i = std::get_if<qint64>(&v))
            return *i;
        // NULL and a wrong type both come back as nothing, and the caller's default applies; the
        // wrong type is also recorded by column name.
        wrong();
        return std::nullopt;
    }
    std::optional<double> real()
    {
        const SqlValue& v = next();
        if (std::holds_alternative<std::monostate>(v))
            return std::nullopt;
        if (const auto* d = std::get_if<double>(&v))
            return *d;
        // A whole number is accepted for a real: a rate written as 1 in JSON arrives here as an
        // integer.
        if (const auto* i = std::get_if<qint64>(&v))
            return double(*i);
        wrong();
        return std::nullopt;
    }
    std::optional<QString> text()
    {
        const SqlValue& v = next();
        if (std::holds_alternative<std::monostate>(v))
            return std::nullopt;
        if (const auto* t = std::get_if<QString>(&v))
            return *t;
        wrong();
        return std::nullopt;
    }
    // The stored value 1 alone means true, so 0 or 2 reads as false; NULL or a wrong type gives
    // the value of absent.
    bool flag(bool absent) { return integer().value_or(absent ? 1 : 0) == 1; }
};

} // namespace

const QStringList& SettingsService::columns()
{
    static const QStringList names = {
        QStringLiteral("ThemePrefere"),     QStringLiteral("TaillePoliceInterface"), QStringLiteral("Langue"),
        QStringLiteral("DernierMessageLu"), QStringLiteral("SuivreAudio"),          QStringLiteral("DecalageSyncMs"),
        QStringLiteral("VitesseLecture"),   QStringLiteral("VerifierMisesAJour"),   QStringLiteral("TelechargerAudioAuto"),
        QStringLiteral("ModeLecture"),      QStringLiteral("ModulesInactifs"),      QStringLiteral("EmpecherVeille"),
        QStringLiteral("NumerosParagraphes"), QStringLiteral("FondLecture"),        QStringLiteral("PoliceLecture"),
        QStringLiteral("TexteJustifie"),    QStringLiteral("AdresseServeur"),
    };
    return names;
}

// Produces the cells in the order of columns(). save() binds them by position and rowJson() pairs
// them with names by index.
std::vector<SqlValue> SettingsService::toRow(const AppSettings& s)
{
    QStringList modules;
    for (AppModule m : s.disabledModules)
        modules << QString::fromUtf8(json::nameOf(m).data(), qsizetype(json::nameOf(m).size()));
    auto name = [](auto value) {
        const std::string_view n = json::nameOf(value);
        return QString::fromUtf8(n.data(), qsizetype(n.size()));
    };
    // The font scale is stored as a whole percentage. It is rounded because 1.15 * 100 falls just
    // under 115 in floating point and a plain cast would store 114.
    return {qint64(s.themeMode),
            qint64(std::lround(s.fontScale * 100)),
            s.language,
            s.lastMessageId ? SqlValue(*s.lastMessageId) : SqlValue(),
            qint64(s.followAudio),
            qint64(s.syncOffsetMs),
            s.playbackRate,
            qint64(s.checkUpdates),
            qint64(s.autoDownloadAudio),
            qint64(s.mode == AppMode::lecture),
            modules.join(QLatin1Char(',')),
            qint64(s.keepAwake),
            qint64(s.paragraphNumbers),
            name(s.readingPaper),
            name(s.readingFont),
            qint64(s.justifiedText),
            s.serverAddress};
}

// Each statement that reads from r consumes the next column, so moving one shifts the values of
// those after it. allowPlainHttp is left at its default here.
AppSettings SettingsService::fromRow(const std::vector<SqlValue>& row, QStringList* badColumns)
{
    QStringList ignored;
    // Without a list from the caller the bad names go to a local one, so Reader can append without
    // a check.
    Reader r{row, badColumns ? badColumns : &ignored};
    AppSettings s;
    // 0 is the system theme and 1 the light one; any other number, 7 for instance, reads as dark.
    const qint64 theme = r.integer().value_or(0);
    s.themeMode = theme == 0 ? ThemeMode::system : theme == 1 ? ThemeMode::light : ThemeMode::dark;
    s.fontScale = double(r.integer().value_or(100)) / 100.0;
    s.language = r.text().value_or(QStringLiteral("fr"));
    s.lastMessageId = r.text();
    s.followAudio = r.flag(true);
    s.syncOffsetMs = int(r.integer().value_or(-250));
    s.playbackRate = r.real().value_or(1.0);
    s.checkUpdates = r.flag(true);
    s.autoDownloadAudio = r.flag(false);
    s.mode = r.integer().value_or(0) == 1 ? AppMode::lecture : AppMode::projection;
    // A piece that names no module is dropped and a repeated name counts once, so the list holds
    // each module at most once.
    for (const QString& piece : r.text().value_or(QString()).split(QLatin1Char(','))) {
        const auto module = json::enumFromName<AppModule>(piece.trimmed().toStdString());
        if (module && std::find(s.disabledModules.begin(), s.disabledModules.end(), *module) == s.disabledModules.end())
            s.disabledModules.push_back(*module);
    }
    s.keepAwake = r.flag(false);
    s.paragraphNumbers = r.flag(false);
    // An unknown name falls back to the default without being reported as a bad column, since
    // Reader checks the type of the cell and not its meaning.
    s.readingPaper = json::enumFromName<ReadingPaper>(r.text().value_or(QString()).toStdString())
                         .value_or(ReadingPaper::autoPaper);
    s.readingFont = json::enumFromName<ReadingFont>(r.text().value_or(QString()).toStdString())
                        .value_or(ReadingFont::literata);
    s.justifiedText = r.flag(false);
    s.serverAddress = r.text().value_or(QString::fromLatin1(defaultServerAddress));
    return s;
}

QCoro::Task<std::shared_ptr<SettingsService>> SettingsService::open(std::shared_ptr<SqliteConnection> user)
{
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<SettingsService> service(new SettingsService(user));
    struct Read {
        // Stays empty when the table has no settings row, which is how the code below tells a new
        // profile from a stored one.
        std::optional<std::vector<SqlValue>> row;
        bool plainHttp = false;
    };
    // Named before it is awaited: GCC 12 mishandles a temporary awaited in an initialiser.
    auto reading = user->run([](SqliteDb& db) {
        QStringList quoted;
        for (const QString& c : columns())
            quoted << QLatin1Char('"') + c + QLatin1Char('"');
        Read result;
        auto rows = db.query(QStringLiteral(R"(SELECT %1 FROM "Parametre" WHERE "IDParametre" = ?)")
                                 .arg(quoted.join(QStringLiteral(", "))),
                             {qint64(1)});
        if (!rows.rows.empty())
            result.row = std::move(rows.rows[0]);
        const auto flag = db.query(QStringLiteral("SELECT value FROM kv WHERE key = ?"), {kPlainHttpKey});
        // The permission holds when the key is present with the text 1; a missing key or another
        // value means no.
        result.plainHttp = !flag.rows.empty() && flag.rows[0][0] == SqlValue(QStringLiteral("1"));
        return result;
    });
    const Read read = co_await reading;
    if (read.row) {
        QStringList bad;
        service->current_ = fromRow(*read.row, &bad);
        // Set after fromRow(), because that assignment replaces the whole record, this field
        // included.
        service->current_.allowPlainHttp = read.plainHttp;
        if (!bad.isEmpty())
            qWarning().noquote() << QStringLiteral("Paramètres : valeur illisible dans %1, valeur par défaut utilisée")
                                        .arg(bad.join(QStringLiteral(", ")));
    } else {
        const AppSettings defaults;
        // Awaited, so the service is handed out once the write of the defaults has ended.
        co_await service->save(defaults);
    }
    co_return service;
}

// current_ changes at once on the caller's side, ahead of the write. The job captures its own copy
// of the settings, so a later save cannot alter what this one writes.
QFuture<void> SettingsService::save(const AppSettings& settings)
{
    current_ = settings;
    return user_->run([settings](SqliteDb& db) {
        const std::vector<SqlValue> values = toRow(settings);
        QStringList assignments;
        QStringList quoted;
        for (const QString& c : columns()) {
            assignments << QStringLiteral("\"%1\" = ?").arg(c);
            quoted << QStringLiteral("\"%1\"").arg(c);
        }
        // The savepoint joins the settings row and the permission in kv: both are written or
        // neither is. Unlike BEGIN, SQLite also accepts it inside an open transaction.
        db.execScript(QStringLiteral("SAVEPOINT reglages"));
        try {
            std::vector<SqlValue> params = values;
            // The row identifier goes last because the WHERE placeholder comes after those of the
            // assignments.
            params.emplace_back(qint64(1));
            const int changed = db.exec(QStringLiteral(R"(UPDATE "Parametre" SET %1 WHERE "IDParametre" = ?)")
                                            .arg(assignments.join(QStringLiteral(", "))),
                                        params);
            // No row was matched, so it is inserted. The identifier now comes first, ahead of the
            // values, and the marks are counted from the finished list: 17 columns give 18.
            if (changed == 0) {
                std::vector<SqlValue> insert{qint64(1)};
                insert.insert(insert.end(), values.begin(), values.end());
                QStringList marks(int(insert.size()), QStringLiteral("?"));
                db.exec(QStringLiteral(R"(INSERT INTO "Parametre" ("IDParametre", %1) VALUES (%2))")
                            .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                        insert);
            }
            // A refusal is stored as the absence of the key, which open() reads back as false.
            if (settings.allowPlainHttp)
                db.exec(QStringLiteral("INSERT OR REPLACE INTO kv (key, value) VALUES (?, '1')"), {kPlainHttpKey});
            else
                db.exec(QStringLiteral("DELETE FROM kv WHERE key = ?"), {kPlainHttpKey});
            db.execScript(QStringLiteral("RELEASE reglages"));
        } catch (...) {
            // ROLLBACK TO undoes the changes but leaves the savepoint open, hence the RELEASE
            // after it. The rethrow lets the failure leave the job.
            db.execScript(QStringLiteral("ROLLBACK TO reglages; RELEASE reglages"));
            throw;
        }
    });
}

Json SettingsService::rowJson(const AppSettings& settings)
{
    const std::vector<SqlValue> row = toRow(settings);
    const QStringList& names = columns();
    Json object = Json::object();
    for (std::size_t i = 0; i < row.size() && i < std::size_t(names.size()); ++i) {
        Json& cell = object[json::utf8(names[qsizetype(i)])];
        std::visit(
            [&](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                // The visitor has to compile for each type a cell can hold. Bytes are written as
                // Base64 text, though toRow() produces none.
                if constexpr (std::is_same_v<V, std::monostate>)
                    cell = nullptr;
                else if constexpr (std::is_same_v<V, QString>)
                    cell = json::utf8(value);
                else if constexpr (std::is_same_v<V, QByteArray>)
                    cell = value.toBase64().toStdString();
                else
                    cell = value;
            },
            row[i]);
    }
    return object;
}

// Rebuilds a full row in column order, with NULL for whatever is missing, then lets fromRow()
// apply the defaults. Arrays and nested objects also become NULL, booleans become 0 or 1, and a
// value that is not an object at all yields the defaults throughout.
AppSettings SettingsService::fromRowJson(const Json& object)
{
    std::vector<SqlValue> row;
    for (const QString& column : columns()) {
        const auto found = object.is_object() ? object.find(json::utf8(column)) : object.end();
        if (!object.is_object() || found == object.end() || found->is_null())
            row.emplace_back(std::monostate{});
        else if (found->is_string())
            row.emplace_back(json::text(found->get<std::string>()));
        else if (found->is_boolean())
            row.emplace_back(qint64(found->get<bool>()));
        else if (found->is_number_integer())
            row.emplace_back(found->get<qint64>());
        else if (found->is_number())
            row.emplace_back(found->get<double>());
        else
            row.emplace_back(std::monostate{});
    }
    return fromRow(row);
}

} // namespace sorel
