/*
 * Turns a French source text into the text shown, and keeps the tables this depends on.
 * `translate` looks in the downloaded texts, then in the built-in ones, and keeps the French when
 * neither has an entry. The downloaded texts live in the process-wide `tables()`, where
 * `AppLanguages::setRemote` puts them. `InterfaceTranslationsController` fills them: `load` reads
 * what the database holds, and `refresh` downloads the chosen languages whose stamp differs,
 * stores them, then puts them in memory. Each of the two ends with `bump` when it found texts,
 * which raises the generation and signals it.
 */
#include "core/app/translations.h"

#include "core/app/english_texts.h"
#include "core/error.h"
#include "core/json/json.h"
#include "core/models/french_typography.h"
#include "core/models/api/api_records.h"
#include "core/services/database/sqlite_connection.h"

#include <QDebug>

#include <QCoro/QCoroFuture>
#include <QRegularExpression>

#include <sqlite3.h>

#include <array>

namespace sorel {

namespace {

struct BuiltInLanguage {
    const char16_t* code;
    const char16_t* ownName;
    const char16_t* frenchName;
    std::array<const char16_t*, 5> aliases;
};

// Aliases are in lower case because `codeOf` lowers its input before comparing; unused places are
// null and skipped there.
const BuiltInLanguage kLanguages[] = {
    {u"fr", u"Français", u"Français", {u"français", u"francais", u"french", u"fra", u"fre"}},
    {u"en", u"English", u"Anglais", {u"english", u"anglais", u"eng", nullptr, nullptr}},
    {u"ln", u"Lingála", u"Lingala", {u"lingala", u"lin", nullptr, nullptr, nullptr}},
    {u"sw", u"Kiswahili", u"Swahili", {u"swahili", u"kiswahili", u"swa", nullptr, nullptr}},
    {u"pt", u"Português", u"Portugais", {u"português", u"portugues", u"portuguese", u"portugais", u"por"}},
    {u"es", u"Español", u"Espagnol", {u"español", u"espanol", u"spanish", u"espagnol", u"spa"}},
    {u"de", u"Deutsch", u"Allemand", {u"deutsch", u"german", u"allemand", u"deu", u"ger"}},
};

// `remote` and `remoteOrder` must hold the same codes: the hash has no order of its own, and the
// list gives `interfaceCodes` a steady one.
struct LanguageTables {
    QStringList remoteOrder; // codes of `remote` in the order they arrived
    QHash<QString, TextTable> remote;
    QHash<QString, QString> serverNames;
    QString current = QStringLiteral("fr");
    bool typography = false;
};

// One instance for the process, built at first use. Reads and writes take no lock, so callers must
// keep them from overlapping.
LanguageTables& tables()
{
    static LanguageTables t;
    return t;
}

QString jsonValueText(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromUtf8(json::dump(value));
}

// Anything but an object gives an empty table, which `setRemote` takes as an order to remove the
// language.
TextTable tableFromJson(const Json& object)
{
    TextTable table;
    if (!object.is_object())
        return table;
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(QString::fromStdString(it.key()), jsonValueText(it.value()));
    return table;
}

// Owns one prepared statement and finalises it on every way out, exceptions included. It is not
// copyable, since two owners would finalise the same handle twice.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : db_(db)
    {
        // When this throws the destructor does not run, but SQLite leaves the handle null after a
        // failed prepare, so nothing is left to finalise.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    [[noreturn]] void fail() const
    {
        throw SorelError(QStringLiteral("Erreur de la base de données : %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A quantity to show with grouped thousands: a number holding an integer (texts of digits, such as codes and ports,
// stay as they are).
std::optional<qint64> quantityOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? std::nullopt : countOf(value);
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    // The text is fetched before its length: the first call may convert the value, and the byte
    // count must be that of the UTF-8 form. A NULL column gives an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column));
}

} // namespace

namespace {

// French keys written for another system, with what they say on this one.
const TextTable& frenchOnThisSystem()
{
    // Lookup is by the whole French text, so a key must match the source wording exactly;
    // otherwise the source text is shown.
    static const TextTable texts{
        {QStringLiteral("Le son des pages web (navigateur) sort toujours sur l'appareil par défaut de Windows : ces "
                        "réglages ne s'y appliquent pas (il part tout de même sur les flux NDI)."),
         QStringLiteral("Le son des pages web (navigateur) sort toujours sur l'appareil par défaut du système : ces "
                        "réglages ne s'y appliquent pas (il part tout de même sur les flux NDI).")},
        {QStringLiteral("Une partie des données n'a pas pu être effacée (moteur WebView2 à mettre à jour ?)"),
         QStringLiteral("Une partie des données n'a pas pu être effacée (l'historique et les autorisations ne "
                        "s'effacent pas avec ce moteur web).")},
        {QStringLiteral("Envoyé : tout le son de l'appareil principal (autres logiciels compris) — capture du son de "
                        "La Sorel seul indisponible sur ce Windows."),
         QStringLiteral("Envoyé : tout le son de l'appareil principal (autres logiciels compris) — capture du son de "
                        "La Sorel seul indisponible sur ce système.")},
        // Only a device's sound can be captured here: the promise of Sorel's sound alone names the device's.
        {QStringLiteral("Le son de La Sorel seul (navigateur compris) partira dès qu'un flux NDI sera ouvert."),
         QStringLiteral("Le son de l'appareil principal (autres logiciels compris) partira dès qu'un flux NDI sera "
                        "ouvert : capture du son de La Sorel seul indisponible sur ce système.")},
    };
    return texts;
}

} // namespace

// The order of steps matters: the text is found, its plurals settled, its punctuation set, and the
// values put in last. A value such as a file name thus keeps its own punctuation.
QString translate(const QString& french, const QString& language, const TrArgs& args)
{
    QString text = french;
    if (language == u"fr") {
        text = frenchOnThisSystem().value(french, french);
    } else {
        // The choice is made text by text: a downloaded table that lacks an entry still lets the
        // built-in one answer.
        if (const TextTable* remote = AppLanguages::remote(language); remote && remote->contains(french)) {
            text = remote->value(french);
        } else {
            const auto& builtIn = builtInTranslations();
            const auto table = builtIn.constFind(language);
            if (table != builtIn.cend())
                text = table->value(french, french);
        }
    }
    text = resolvePlurals(text, args, language);
    const bool typeset = language == u"fr" && frenchTypography();
    if (typeset)
        text = withFrenchPunctuation(text);
    for (const auto& [name, value] : args) {
        // With French typography on, the number 12000 for `{n}` goes through `groupThousands`,
        // while the string "12000" is put in as it is.
        const std::optional<qint64> quantity = typeset ? quantityOf(value) : std::nullopt;
        text.replace(u'{' + name + u'}', quantity ? groupThousands(*quantity) : value.toString());
    }
    return text;
}

void setFrenchTypography(bool on) { tables().typography = on; }
bool frenchTypography() { return tables().typography; }

void setInterfaceLanguage(const QString& code) { tables().current = code.isEmpty() ? QStringLiteral("fr") : code; }
QString interfaceLanguage() { return tables().current; }
QString tr(const QString& french, const TrArgs& args) { return translate(french, tables().current, args); }

QString AppLanguages::nameOf(const QString& code, const std::optional<QString>& fallback)
{
    for (const auto& language : kLanguages)
        if (code == QStringView(language.code))
            return QString::fromUtf16(language.ownName);
    if (const auto name = tables().serverNames.constFind(code); name != tables().serverNames.cend())
        return *name;
    return fallback.value_or(code);
}

// Finds a language code in free text, empty when nothing fits. `Deutsch` gives `de` by alias,
// `pt-BR` is no alias but is short enough to be cut to `pt`, and `zh-Hans`, with seven characters,
// gives nothing.
QString AppLanguages::codeOf(const QString& freeText)
{
    const QString text = freeText.trimmed().toLower();
    if (text.isEmpty())
        return {};
    for (const auto& language : kLanguages) {
        if (text == QStringView(language.code))
            return QString::fromUtf16(language.code);
        for (const char16_t* alias : language.aliases)
            if (alias && text == QStringView(alias))
                return QString::fromUtf16(language.code);
    }
    // This second pass catches names the aliases lack, such as `lingála` with its accent.
    for (const auto& language : kLanguages) {
        if (text == QString::fromUtf16(language.ownName).toLower()
            || text == QString::fromUtf16(language.frenchName).toLower())
            return QString::fromUtf16(language.code);
    }
    // Five characters leave room for a language and region like `pt-br`; longer text is taken for
    // words.
    if (text.size() > 5)
        return {};
    const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return cut < 0 ? text : text.left(cut);
}

// Text from which no code can be read matches every code.
bool AppLanguages::matches(const QString& freeText, const QString& code)
{
    const QString found = codeOf(freeText);
    return found.isEmpty() || found == code;
}

QStringList AppLanguages::interfaceCodes()
{
    QStringList codes{QStringLiteral("fr"), QStringLiteral("en")};
    // English may also have a downloaded table, hence the test against a repeat.
    for (const auto& code : tables().remoteOrder)
        if (!codes.contains(code))
            codes.append(code);
    return codes;
}

QString AppLanguages::interfaceOf(const QString& code)
{
    return interfaceCodes().contains(code) ? code : QStringLiteral("fr");
}

void AppLanguages::setRemote(const QString& code, const TextTable& texts)
{
    // French is the source language: its texts are the keys themselves, and `translate` never
    // consults a downloaded table for it.
    if (code == u"fr")
        return;
    auto& t = tables();
    if (texts.isEmpty()) {
        t.remote.remove(code);
        t.remoteOrder.removeAll(code);
        return;
    }
    if (!t.remote.contains(code))
        t.remoteOrder.append(code);
    t.remote.insert(code, texts);
}

// The pointer leads into the shared hash, so use it at once: a later `setRemote` or `reset` can
// leave it dangling.
const TextTable* AppLanguages::remote(const QString& code)
{
    const auto& remote = tables().remote;
    const auto it = remote.constFind(code);
    return it == remote.cend() ? nullptr : &*it;
}

void AppLanguages::recordServerName(const QString& code, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty())
        tables().serverNames.insert(code, trimmed);
}

void AppLanguages::reset()
{
    auto& t = tables();
    t.remote.clear();
    t.remoteOrder.clear();
    t.serverNames.clear();
}

QHash<QString, StoredInterfaceTexts> readStoredInterfaceTexts(sqlite3* db)
{
    QHash<QString, StoredInterfaceTexts> stored;
    Statement select(db, R"(SELECT "Abrev", "Textes", "MisAJour" FROM "Traduction_Interface")");
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        StoredInterfaceTexts row;
        Json texts;
        // A row whose JSON cannot be read stays in the result with an empty table; the other
        // languages are still read.
        try {
            texts = json::parse(columnText(select.get(), 1).toUtf8());
        } catch (const JsonReadError&) {
            qWarning().noquote() << "Textes d'interface illisibles pour" << columnText(select.get(), 0);
        }
        row.texts = tableFromJson(texts);
        if (sqlite3_column_type(select.get(), 2) != SQLITE_NULL)
            row.updatedAt = columnText(select.get(), 2);
        stored.insert(columnText(select.get(), 0), row);
    }
    // The loop stops on anything but a row, so the end of the data must be told from an error
    // here.
    if (rc != SQLITE_DONE)
        select.fail();
    return stored;
}

void storeInterfaceTexts(sqlite3* db, const QString& code, const TextTable& texts,
    const std::optional<QString>& updatedAt)
{
    Json object = Json::object();
    QStringList keys = texts.keys();
    keys.sort(); // a stable stored form
    for (const auto& key : keys)
        object[key.toStdString()] = texts.value(key).toStdString();
    const QByteArray codeUtf8 = code.toUtf8();
    const QByteArray textsUtf8 = json::dump(object);
    const QByteArray stampUtf8 = updatedAt.value_or(QString()).toUtf8();
    Statement insert(db,
        R"(INSERT OR REPLACE INTO "Traduction_Interface" ("Abrev", "Textes", "MisAJour") VALUES (?1, ?2, ?3))");
    sqlite3_bind_text(insert.get(), 1, codeUtf8.constData(), int(codeUtf8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, textsUtf8.constData(), int(textsUtf8.size()), SQLITE_TRANSIENT);
    // No stamp is stored as NULL and read back as none, which keeps it distinct from an empty one.
    if (updatedAt)
        sqlite3_bind_text(insert.get(), 3, stampUtf8.constData(), int(stampUtf8.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(insert.get(), 3);
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        insert.fail();
}

InterfaceTranslationsController::InterfaceTranslationsController(std::shared_ptr<SqliteConnection> content,
                                                                 QObject* parent)
    : QObject(parent)
    , content_(std::move(content))
{
}

void InterfaceTranslationsController::bump()
{
    ++generation_;
    emit generationChanged();
}

// A failure is logged and goes no further: the application runs on with the texts it already has.
QCoro::Task<void> InterfaceTranslationsController::load()
{
    try {
        // Named before awaiting: GCC 12 mishandles an awaited temporary in a record's initialiser.
        QFuture<QHash<QString, StoredInterfaceTexts>> reading =
            content_->run([](SqliteDb& db) { return readStoredInterfaceTexts(db.handle()); });
        co_await reading;
        const auto stored = reading.result();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            AppLanguages::setRemote(it.key(), it->texts);
        if (!stored.isEmpty())
            bump();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Lecture des textes d'interface impossible :" << error.what();
    }
}

// The lists are taken by value so that they live in the coroutine across its awaits; `api` is a
// reference and must outlive the task. Errors are not caught here and reach whoever awaits it.
QCoro::Task<void> InterfaceTranslationsController::refresh(
    QList<RemoteLanguage> published, QSet<QString> chosen, LanguageCatalogApi& api)
{
    QFuture<QHash<QString, StoredInterfaceTexts>> reading =
        content_->run([](SqliteDb& db) { return readStoredInterfaceTexts(db.handle()); });
    co_await reading;
    const auto stored = reading.result();
    bool downloaded = false;
    for (const auto& language : published) {
        AppLanguages::recordServerName(language.code, language.name);
        if (!chosen.contains(language.code) || !language.interface)
            continue;
        // Only equality counts: a stamp that differs in either direction brings a new download.
        const auto known = stored.constFind(language.code);
        if (known != stored.cend() && known->updatedAt == language.interfaceUpdatedAt)
            continue;
        const TextTable texts = co_await api.interfaceTexts(language.code);
        QFuture<void> storing = content_->run([code = language.code, texts, stamp = language.interfaceUpdatedAt](
                                                  SqliteDb& db) { storeInterfaceTexts(db.handle(), code, texts, stamp); });
        co_await storing;
        storing.waitForFinished(); // raises the store's failure here
        // Texts go into memory only once the database has them, so a failed store does not change
        // what is shown.
        AppLanguages::setRemote(language.code, texts);
        downloaded = true;
    }
    if (downloaded)
        bump();
}

// Names are recorded on the way, so that `nameOf` can name languages outside the built-in list.
QCoro::Task<QList<RemoteLanguage>> publishedLanguages(LanguageCatalogApi& api)
{
    const QList<RemoteLanguage> languages = co_await api.languages();
    for (const auto& language : languages)
        AppLanguages::recordServerName(language.code, language.name);
    co_return languages;
}

const QHash<QString, TextTable>& builtInTranslations()
{
    // Built once, at first use, from the generated constant table.
    static const QHash<QString, TextTable> builtIn = [] {
        // English is the only built-in table; if a French key occurs twice, the later entry
        // replaces the earlier.
        TextTable english;
        english.reserve(qsizetype(kEnglishTexts.size()));
        for (const auto& [french, text] : kEnglishTexts)
            english.insert(QString::fromUtf16(french), QString::fromUtf16(text));
        return QHash<QString, TextTable>{{QStringLiteral("en"), english}};
    }();
    return builtIn;
}

} // namespace sorel
