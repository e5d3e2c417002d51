/*
 * Imports a JSON content package, plain or gzip, into the SQLite library without holding the whole
 * document in memory. The input is read twice: the first pass gathers and checks the header and
 * the message ids, the second runs in a transaction and writes each message as soon as the parser
 * completes it. Bytes go from a stream buffer, through an inflating one when needed, to a SAX
 * reader that builds one value at a time and hands messages to a callback. The writer removes what
 * the package replaces, inserts the messages with their sentences and search rows, then records
 * the package.
 */
#include "core/services/reader/content_package.h"

#include "core/io/bounded_inflate.h"
#include "core/json/json.h"
#include "core/json/json_limits.h"
#include "core/models/markup/markup.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSet>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <streambuf>

namespace sorel {

namespace {

// Row ids and identifiers are bound at most this many to a statement.
constexpr size_t kIdsPerStatement = 500;
// 64 KiB. GunzipBuffer has two arrays of this size as members, one for compressed input and one
// for inflated output, so an instance takes over 128 KiB and readPackage creates it on the heap.
constexpr std::streamsize kStreamChunk = 1 << 16;
// Past the cap of one document, a package may inflate to at most this many times the compressed bytes read so
// far: text stays far below, while a few crafted megabytes that would grow to gigabytes (one token the parser holds
// whole) are stopped on their way.
constexpr uLong kMaxInflateRatio = 100;

// ---------------------------------------------------------------------------------------------------------------
// Byte streams

class MemoryBuffer : public std::streambuf {
public:
    // The get area points straight into the caller's bytes, so they must outlive this buffer and
    // stay unchanged. setg() asks for non-const pointers, but reading does not write through them.
    explicit MemoryBuffer(const QByteArray& bytes)
    {
        char* begin = const_cast<char*>(bytes.constData());
        setg(begin, begin, begin + bytes.size());
    }
};

ContentDecodeError unreadableFile(const QString& path)
{
    return ContentDecodeError(
        QStringLiteral("Paquet de contenu illisible : le fichier « %1 » ne peut pas être lu.").arg(boundedText(path, 300)));
}

std::unique_ptr<std::filebuf> openFile(const QString& path)
{
    auto file = std::make_unique<std::filebuf>();
    if (!file->open(QFile::encodeName(path).toStdString(), std::ios::in | std::ios::binary))
        throw unreadableFile(path);
    return file;
}

bool isGzip(const PackageInput& input)
{
    // The content decides, not a file name. A file is opened here through a handle of its own, so
    // the stream that readPackage goes on to read stays at its beginning. Fewer than three bytes
    // count as plain data.
    QByteArray head = input.bytes.left(3);
    if (input.path) {
        QFile file(*input.path);
        if (!file.open(QIODevice::ReadOnly))
            throw unreadableFile(*input.path);
        head = file.read(3);
    }
    return head.size() >= 3 && quint8(head[0]) == 0x1F && quint8(head[1]) == 0x8B;
}

// The inflated bytes of a gzip stream read from `source`.
class GunzipBuffer : public std::streambuf {
public:
    // 16 + MAX_WBITS makes zlib expect a gzip wrapper and allow the largest window. The source is
    // borrowed and must outlive this object.
    explicit GunzipBuffer(std::streambuf& source)
        : source_(source)
    {
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : décompression impossible."));
    }
    ~GunzipBuffer() override { inflateEnd(&stream_); }
    GunzipBuffer(const GunzipBuffer&) = delete;
    GunzipBuffer& operator=(const GunzipBuffer&) = delete;

protected:
    // Called when the get area is used up. It loops because one inflate() may consume input, such
    // as the gzip header, without producing a byte; answering eof at that point would end the
    // document early.
    int_type underflow() override
    {
        while (gptr() == egptr() && !ended_) {
            if (stream_.avail_in == 0) {
                const std::streamsize got = source_.sgetn(in_, sizeof in_);
                // When the source runs dry before zlib has reported the end of its stream, the
                // package was cut short, which must not pass for a normal end of file.
                if (got <= 0)
                    throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : flux gzip tronqué."));
                stream_.next_in = reinterpret_cast<Bytef*>(in_);
                stream_.avail_in = uInt(got);
            }
            // Each round fills the output array from its start again. Nothing is lost, because the
            // loop is entered only once the reader has consumed the previous content.
            stream_.next_out = reinterpret_cast<Bytef*>(out_);
            stream_.avail_out = sizeof out_;
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            if (stream_.total_out > std::max(uLong(defaultInflateLimit), kMaxInflateRatio * stream_.total_in))
                throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : données décompressées trop volumineuses."));
            if (rc == Z_STREAM_END)
                ended_ = true;
            else if (rc != Z_OK)
                throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : flux gzip endommagé (%1).")
                                             .arg(QString::fromLatin1(stream_.msg ? stream_.msg : "erreur zlib")));
            // avail_out is the room zlib left unused: of 65,536 bytes with 60,000 left over, 5,536
            // become readable. The last round's output is exposed too, since ended_ stops just the
            // following round.
            setg(out_, out_, out_ + (sizeof out_ - stream_.avail_out));
        }
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

private:
    std::streambuf& source_;
    z_stream stream_{};
    bool ended_ = false;
    char in_[kStreamChunk];
    char out_[kStreamChunk];
};

// ---------------------------------------------------------------------------------------------------------------
// Reading: SAX events to one JSON value at a time

// Builds one JSON value from SAX events. With `idOnly`, the members of the value's own object other than "id"
// are skipped instead of built (the first pass needs only the message ids).
class ValueBuilder {
public:
    bool active() const { return active_; }
    std::size_t depth() const { return stack_.size(); }

    // Prepares for a new value; PackageReader follows it with open(), whose container becomes
    // value_.
    void start(bool idOnly)
    {
        value_ = Json();
        stack_.clear();
        active_ = true;
        idOnly_ = idOnly;
        skipDepth_ = 0;
        skipNext_ = false;
    }
    // To be called once the value is complete. The value is moved out, and active_ goes false so
    // that PackageReader::key() takes the next key as a top-level one.
    Json take()
    {
        active_ = false;
        return std::move(value_);
    }

    // Each gives true when the value is complete.
    bool scalar(Json value)
    {
        // skipDepth_ covers everything inside a skipped container, while skipNext_ covers just the
        // one value that follows a skipped key.
        if (skipDepth_ > 0)
            return false;
        if (skipNext_) {
            skipNext_ = false;
            return false;
        }
        if (stack_.empty()) {
            value_ = std::move(value);
            return true;
        }
        place(std::move(value));
        return false;
    }
    void open(bool object)
    {
        // A skipped container is tracked by its depth alone. For the first-pass message
        // {"id":"a","paragraphs":[{"number":1}]}, the key "paragraphs" sets skipNext_, "[" takes
        // skipDepth_ to 1 and "{" to 2, the two closings bring it back to 0, and the value built
        // is {"id":"a"}.
        if (skipDepth_ > 0 || skipNext_) {
            skipNext_ = false;
            ++skipDepth_;
            return;
        }
        // The stack counts the containers being built. Skipped parts do not grow it, so excessive
        // nesting inside them is refused in the second pass, where the message is built in full.
        if (stack_.size() >= std::size_t(json::maxNestingDepth))
            throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : données JSON trop imbriquées."));
        Json fresh = object ? Json::object() : Json::array();
        if (stack_.empty()) {
            value_ = std::move(fresh);
            stack_.push_back(&value_);
        } else {
            stack_.push_back(place(std::move(fresh)));
        }
    }
    bool close()
    {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return false;
        }
        // Popping the outermost container empties the stack, which is how the end of the value is
        // recognised.
        stack_.pop_back();
        return stack_.empty();
    }
    void key(std::string& name)
    {
        if (skipDepth_ > 0)
            return;
        // Depth 1 is the message object itself. Keys further down, as in an "id" that is itself an
        // object, are kept, so that identifierOf() sees the real type and refuses it.
        if (idOnly_ && stack_.size() == 1 && name != "id") {
            skipNext_ = true;
            return;
        }
        key_ = std::move(name);
    }

private:
    // Elements are appended to a list, members are stored under the last key read. When a key
    // comes twice, the later value overwrites the earlier one.
    Json* place(Json value)
    {
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }

    Json value_;
    // The containers open now, outermost first. The pointers stay valid because only the innermost
    // container receives elements: a parent list can reallocate its storage only after the child
    // has been closed and popped.
    std::vector<Json*> stack_;
    std::string key_;
    bool active_ = false;
    bool idOnly_ = false;
    int skipDepth_ = 0;
    bool skipNext_ = false;
};

// The SAX reader of a package: builds the top-level members other than "messages" into `header`, and hands
// each element of the "messages" list to the sink as soon as it is complete.
class PackageReader {
public:
    using Sink = std::function<void(Json&&)>;

    PackageReader(bool idsOnly, Sink sink)
        : idsOnly_(idsOnly)
        , sink_(std::move(sink))
    {
    }

    // Complete only once readPackage() has returned, since members may follow the message list in
    // the file.
    Json header = Json::object();
    bool messagesIsList = false;

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Json::number_integer_t value) { return scalar(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(value); }
    bool string(Json::string_t& value)
    {
        // Applies to header texts as well as message texts; one of exactly 1,048,576 bytes still
        // passes.
        if (value.size() > kMaxTextBytes)
            tooLarge("un texte de plus de 1 Mo");
        if (place_ == Place::buildingMessage && takingId_)
            messageId_ = QString::fromUtf8(value.data(), qsizetype(std::min<std::size_t>(value.size(), 200)));
        counted(value.size());
        return scalar(std::move(value));
    }
    // JSON text has no binary values, but the parser's handler interface requires the method.
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name)
    {
        if (name.size() > kMaxTextBytes)
            tooLarge("un texte de plus de 1 Mo");
        counted(name.size());
        takingId_ = place_ == Place::buildingMessage && builder_.depth() == 1 && name == "id";
        // While a value is being built its keys belong to the builder. Otherwise the key names a
        // top-level member, and topKey_ keeps it until that member is closed and filed in the
        // header.
        if (builder_.active())
            builder_.key(name);
        else
            topKey_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error)
    {
        // Throwing here, instead of returning false, carries the byte position to the user and
        // leaves readPackage() no result to test.
        throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : JSON ou UTF-8 invalide à l'octet %1 (%2).")
                                     .arg(position)
                                     .arg(boundedText(QString::fromUtf8(error.what()), 300)));
    }

private:
    // Where the parser stands. The first "{" leads from beforeRoot to inRoot. From there an object
    // or list member goes through buildingMember, and the message list through inMessages, which
    // each object or list in it leaves for buildingMessage and returns to at its end.
    enum class Place { beforeRoot, inRoot, inMessages, buildingMember, buildingMessage };

    [[noreturn]] static void notAnObject() { throw ContentFormatException(QStringLiteral("objet JSON attendu")); }

    // One text and one message are bounded, so that a small compressed package cannot take gigabytes of memory.
    static constexpr std::size_t kMaxTextBytes = std::size_t(1) << 20;
    static constexpr std::size_t kMaxMessageBytes = std::size_t(16) << 20;

    [[noreturn]] void tooLarge(const char* what) const
    {
        if (place_ != Place::buildingMessage && place_ != Place::inMessages)
            throw ContentFormatException(QStringLiteral("« %1 » contient %2").arg(boundedText(QString::fromStdString(topKey_), 200),
                                                                                  QString::fromUtf8(what)));
        const QString message = messageId_.isEmpty() ? QStringLiteral("n° %1").arg(ordinal_)
                                                     : QStringLiteral("« %1 »").arg(messageId_);
        throw ContentFormatException(QStringLiteral("le message %1 contient %2").arg(message, QString::fromUtf8(what)));
    }
    // Each value costs its bytes and a little more, whatever it is.
    void counted(std::size_t bytes)
    {
        if (place_ != Place::buildingMessage)
            return;
        // The fixed 16 makes small values count: {"id":"a"} costs 2 + 16 for the key and 1 + 16
        // for the text, 35 in all, and 1,048,576 nulls reach the limit by themselves. Members that
        // the builder skips are counted too, so the first pass refuses an oversized message before
        // the transaction starts.
        messageBytes_ += bytes + 16;
        if (messageBytes_ > kMaxMessageBytes)
            tooLarge("plus de 16 Mo de données");
    }

    bool scalar(Json value)
    {
        if (place_ == Place::buildingMessage) {
            takingId_ = false;
            // A text was already counted with its length in string(); any other scalar is charged
            // the fixed cost here.
            if (!value.is_string())
                counted(0);
        }
        switch (place_) {
        // notAnObject() does not return, so this case cannot run on into the next one.
        case Place::beforeRoot:
            notAnObject();
        case Place::inRoot:
            header[topKey_] = std::move(value);
            break;
        case Place::inMessages:
            // A bare number or text in the list is handed over as well; both sinks in
            // importContentPackage() refuse whatever is not an object.
            sink_(std::move(value));
            break;
        case Place::buildingMember:
        case Place::buildingMessage:
            builder_.scalar(std::move(value));
            break;
        }
        return true;
    }
    bool open(bool object)
    {
        switch (place_) {
        case Place::beforeRoot:
            if (!object)
                notAnObject();
            place_ = Place::inRoot;
            break;
        case Place::inRoot:
            if (topKey_ == "messages" && !object) {
                messagesIsList = true;
                // An earlier "messages" member of another type gives way to the list.
                header.erase(topKey_);
                place_ = Place::inMessages;
                break;
            }
            // Header members are built whole in either pass; only messages are reduced to their
            // id.
            builder_.start(false);
            builder_.open(object);
            place_ = Place::buildingMember;
            break;
        case Place::inMessages:
            ++ordinal_;
            messageBytes_ = 0;
            messageId_.clear();
            builder_.start(idsOnly_);
            builder_.open(object);
            place_ = Place::buildingMessage;
            break;
        case Place::buildingMember:
            builder_.open(object);
            break;
        case Place::buildingMessage:
            takingId_ = false;
            counted(0);
            builder_.open(object);
            break;
        }
        return true;
    }
    bool close()
    {
        switch (place_) {
        // The root's own "}" arrives in the inRoot state and changes nothing, as the parser
        // accepts no further data after it.
        case Place::beforeRoot:
        case Place::inRoot:
            break;
        // Every object or list inside the message list has the state buildingMessage while it is
        // open, so the closing seen here is the "]" of the list itself.
        case Place::inMessages:
            place_ = Place::inRoot;
            break;
        case Place::buildingMember:
            if (builder_.close()) {
                // A later object of the same name takes the list's place, and checkedHeader() then
                // refuses the package.
                if (topKey_ == "messages")
                    messagesIsList = false;
                header[topKey_] = builder_.take();
                place_ = Place::inRoot;
            }
            break;
        case Place::buildingMessage:
            if (builder_.close()) {
                // The sink runs in the middle of the parse: an exception it throws ends the
                // reading and reaches the caller of readPackage().
                sink_(builder_.take());
                place_ = Place::inMessages;
            }
            break;
        }
        return true;
    }

    bool idsOnly_;
    Sink sink_;
    Place place_ = Place::beforeRoot;
    std::string topKey_;
    ValueBuilder builder_;
    qint64 ordinal_ = 0;            // of the message being read, from 1
    std::size_t messageBytes_ = 0;  // of the message being read
    QString messageId_;             // of the message being read, once its "id" is read
    bool takingId_ = false;         // the next value is the message's "id"
};

void readPackage(const PackageInput& input, PackageReader& reader)
{
    std::unique_ptr<std::streambuf> raw;
    // A path takes precedence over the bytes.
    if (input.path)
        raw = openFile(*input.path);
    else
        raw = std::make_unique<MemoryBuffer>(input.bytes);
    // Declared after raw so that it is destroyed before it: it reads from raw through a reference.
    std::unique_ptr<GunzipBuffer> gunzip;
    std::streambuf* bytes = raw.get();
    if (isGzip(input)) {
        gunzip = std::make_unique<GunzipBuffer>(*raw);
        bytes = gunzip.get();
    }
    std::istream stream(bytes);
    // The returned flag can be dropped, because the reader's handlers either return true or throw,
    // and a syntax error throws from parse_error().
    Json::sax_parse(stream, &reader);
}

// ---------------------------------------------------------------------------------------------------------------
// Typed access to package values

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The text form of a JSON value: a text as it stands, anything else as JSON ("null" for none).
QString textForm(const Json* value)
{
    // Numbers and texts share one form: 12 and "12" both give 12, which lets a message with a
    // numeric "seriesId" find a series whose "id" is a text.
    if (!value)
        return QStringLiteral("null");
    if (value->is_string())
        return text(value->get_ref<const std::string&>());
    return QString::fromUtf8(json::dump(*value));
}

[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw ContentTypeError(QStringLiteral("Paquet de contenu invalide : « %1 » doit être %2.")
                               .arg(QString::fromUtf8(key), QString::fromUtf8(expected)));
}

// The member of that key, none when absent or null.
const Json* member(const Json& object, const char* key)
{
    // Since null counts as absent, a default applies to "title": null just as it does to a missing
    // title.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "un texte");
    return text(value->get_ref<const std::string&>());
}

// Signed and unsigned JSON integers both pass; 5.0 is a floating-point number and is refused, not
// converted.
std::optional<qint64> optionalInteger(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    // An unsigned number beyond the signed range would wrap to a negative one.
    if (!value->is_number_integer()
        || (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())))
        wrongType(key, "un entier");
    return value->get<qint64>();
}

const Json* optionalObject(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (value && !value->is_object())
        wrongType(key, "un objet");
    return value;
}

const Json* optionalList(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (value && !value->is_array())
        wrongType(key, "une liste");
    return value;
}

const Json& requiredList(const Json& object, const char* key)
{
    // optionalList() already throws for a value of another type, which leaves the absent or null
    // member to refuse here.
    const Json* value = optionalList(object, key);
    if (!value)
        wrongType(key, "une liste");
    return *value;
}

// The identifier of a message or series: the text form of its "id", which must be there.
QString identifierOf(const Json& object, const char* what)
{
    const Json* id = member(object, "id");
    if (!id)
        throw ContentFormatException(QStringLiteral("%1 sans « id »").arg(QString::fromUtf8(what)));
    if (id->is_object() || id->is_array())
        wrongType("id", "un texte ou un nombre");
    return textForm(id);
}

SqlValue sql(const std::optional<QString>& value)
{
    return value ? SqlValue(*value) : SqlValue();
}

SqlValue sql(const std::optional<qint64>& value)
{
    return value ? SqlValue(*value) : SqlValue();
}

// The year before the first "-" of an edition date such as "1952-03-01".
std::optional<qint64> leadingYear(const std::optional<QString>& date)
{
    if (!date)
        return std::nullopt;
    // section() gives the text before the first "-", or the whole text when there is none:
    // "1952-03-01" and "1952" both give 1952, while "mars 1952" fails the digit test and gives
    // none.
    const QString head = date->section(u'-', 0, 0);
    if (head.isEmpty() || !std::all_of(head.begin(), head.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // The digit test above keeps out signs and spaces, which toLongLong() would accept; ok catches
    // a number too large for 64 bits.
    bool ok = false;
    const qint64 year = head.toLongLong(&ok);
    return ok ? std::optional<qint64>(year) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------------
// The checked top of a package

struct PackageHeader {
    QString language;
    QString languageName;
    std::optional<QString> languageIcon;
    QString category;
    std::optional<QString> kind;
    qint64 version = 1;
    Json series = Json::array();
};

// Runs after the whole first pass, because the members can stand in any order around the message
// list. Nothing has been written when it throws.
PackageHeader checkedHeader(const Json& header, bool messagesIsList)
{
    const Json* format = member(header, "format");
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != kContentPackageFormat)
        throw ContentFormatException(QStringLiteral("format « %1 » non pris en charge").arg(boundedText(textForm(format), 200)));
    // An empty message list is accepted. Importing such a package removes what its category holds
    // in that language and adds no message.
    const Json* language = member(header, "language");
    if (!language || !language->is_string() || language->get_ref<const std::string&>().empty() || !messagesIsList)
        throw ContentFormatException(QStringLiteral("champs « language » et « messages » obligatoires"));
    PackageHeader checked;
    checked.language = text(language->get_ref<const std::string&>());
    // The defaults serve absent and null members; a value of another type throws inside
    // optionalText().
    checked.category = optionalText(header, "category").value_or(QStringLiteral("sermons"));
    if (checked.category.isEmpty())
        throw ContentFormatException(QStringLiteral("catégorie vide"));
    checked.languageName = optionalText(header, "languageName").value_or(checked.language);
    checked.languageIcon = optionalText(header, "languageIcon");
    checked.kind = optionalText(header, "kind");
    checked.version = optionalInteger(header, "version").value_or(1);
    if (const Json* series = optionalList(header, "series"))
        checked.series = *series;
    for (const Json& series : checked.series) {
        if (!series.is_object())
            throw ContentTypeError(QStringLiteral("Paquet de contenu invalide : une série doit être un objet."));
        // Both calls are made for their checks alone. A series without a usable id, or with a name
        // that is not a text, fails here instead of inside the transaction, where
        // PackageWriter::begin() reads the same members again.
        identifierOf(series, "série");
        optionalText(series, "name");
    }
    return checked;
}

// ---------------------------------------------------------------------------------------------------------------
// Writing, inside the import's transaction

qint64 lastRowId(SqliteDb& db)
{
    // Gives the id of the connection's latest insert, so it must be read before anything else is
    // inserted.
    return sqlite3_last_insert_rowid(db.handle());
}

// None when the query gives no row, and also when the first column holds something other than an
// integer, such as null.
std::optional<qint64> firstInteger(SqliteDb& db, const QString& sql, const std::vector<SqlValue>& params)
{
    const SqlResult result = db.query(sql, params);
    if (result.rows.empty())
        return std::nullopt;
    if (const auto* value = std::get_if<qint64>(&result.rows.front().front()))
        return *value;
    return std::nullopt;
}

// The index rows of those messages, by the row ids their import recorded: the index keeps its message columns
// unindexed, so reading them would mean reading every row of every package.
void deleteIndexRows(SqliteDb& db, const std::vector<std::pair<MessageKind, qint64>>& rows)
{
    for (const auto& [kind, id] : rows) {
        const QString type = kind == MessageKind::book ? QStringLiteral("ouvrage") : QStringLiteral("sermon");
        const SqlResult range = db.query(
            QStringLiteral(R"(SELECT "Debut", "Fin" FROM "Recherche_Plages" WHERE "Type" = ? AND "IDContenu" = ?)"), {type, id});
        // A message without indexed text has no range, since writeText() records one only after it
        // has written index rows.
        if (range.rows.empty())
            continue;
        // The row id range keeps the scan short; the type and message id, tested within it,
        // protect rows that belong to another message.
        db.exec(QStringLiteral(R"(DELETE FROM "Recherche_Contenu" WHERE rowid BETWEEN ?1 AND ?2 AND "Type" = ?3
  AND "IDContenu" = ?4)"),
                {range.rows.front()[0], range.rows.front()[1], type, id});
        db.exec(QStringLiteral(R"(DELETE FROM "Recherche_Plages" WHERE "Type" = ? AND "IDContenu" = ?)"), {type, id});
    }
}

// The writes of one import, to be called in the order begin(), write() for each message, finish().
// begin() settles the language id, the category id and the kind of content, on which the later
// inserts depend.
class PackageWriter {
public:
    PackageWriter(SqliteDb& db, PackageHeader header)
        : db_(db)
        , header_(std::move(header))
    {
    }

    // Language and category rows, removal of what the package replaces, series rows.
    void begin(const QStringList& messageIds)
    {
        // The language and category ids come first, since the removal and the series rows are both
        // keyed by them.
        languageId_ = languageRowId(db_, header_.language, header_.languageName, header_.languageIcon);
        categoryRow();
        removeReplacedMessages(messageIds);
        for (const Json& series : header_.series)
            seriesIds_.insert(identifierOf(series, "série"),
                              seriesId(identifierOf(series, "série"), optionalText(series, "name")));
    }

    void write(const Json& message)
    {
        // categoryRow() settled the kind for the whole package; a message cannot choose its own
        // table.
        if (books_)
            writeBook(message);
        else
            writeSermon(message);
    }

    InstalledPackage finish()
    {
        db_.exec(QStringLiteral(R"(INSERT OR REPLACE INTO "Paquet" ("CodeCategorie", "Abrev", "Version", "DateImport")
  VALUES (?, ?, ?, ?))"),
                 {header_.category, header_.language, header_.version, QDateTime::currentMSecsSinceEpoch()});
        return {header_.category, header_.language, int(header_.version), header_.languageName};
    }

private:
    void categoryRow()
    {
        const SqlResult found = db_.query(QStringLiteral(R"(SELECT "IDCategorie", "TypeContenu" FROM "Categorie" WHERE "Code" = ?)"),
                                          {header_.category});
        const QString books = QStringLiteral("ouvrages");
        if (found.rows.empty()) {
            // A new category takes its code as its name. Any kind other than "ouvrages", or none
            // at all, makes it a category of sermons.
            db_.exec(QStringLiteral(R"(INSERT INTO "Categorie" ("Code", "NomCategorie", "TypeContenu", "Ordre") VALUES (?, ?, ?, 99))"),
                     {header_.category, header_.category, header_.kind == books ? books : QStringLiteral("sermons")});
            categoryId_ = lastRowId(db_);
            books_ = header_.kind == books;
            return;
        }
        categoryId_ = std::get<qint64>(found.rows.front()[0]);
        const auto* stored = std::get_if<QString>(&found.rows.front()[1]);
        // For this import the package's kind wins over the stored type, which is consulted only
        // when the package gives none; a stored null then means sermons.
        books_ = header_.kind ? *header_.kind == books : stored && *stored == books;
    }

    // Two groups go: all that the category holds in this language, including messages the new
    // package no longer has, and any message of this language whose identifier the package brings,
    // whatever its category. Both tables are searched, so a message stored earlier as the other
    // kind is found too.
    void removeReplacedMessages(const QStringList& messageIds)
    {
        std::vector<std::pair<MessageKind, qint64>> rows;
        // A message can match by category and again by identifier; the sets let it in once. They
        // are indexed by the kind's integer value, which therefore has to be 0 or 1.
        QSet<qint64> seen[2];
        const auto collect = [&](MessageKind kind, const SqlResult& result) {
            for (const auto& row : result.rows) {
                const qint64 id = std::get<qint64>(row[0]);
                if (!seen[int(kind)].contains(id)) {
                    seen[int(kind)].insert(id);
                    rows.emplace_back(kind, id);
                }
            }
        };
        const QString sermons = QStringLiteral(R"(SELECT "IDsermon" FROM "Contenus" WHERE "IDLangue" = ? AND %1)");
        const QString books = QStringLiteral(R"(SELECT "IDOuvrage" FROM "Ouvrage" WHERE "IDLangue" = ? AND %1)");
        const QString inCategory = QStringLiteral(R"("IDCategorie" = ?)");
        collect(MessageKind::sermon, db_.query(sermons.arg(inCategory), {languageId_, categoryId_}));
        collect(MessageKind::book, db_.query(books.arg(inCategory), {languageId_, categoryId_}));
        // 1,200 ids give three rounds, of 500, 500 and 200, each with the language id bound ahead
        // of them.
        for (qsizetype start = 0; start < messageIds.size(); start += qsizetype(kIdsPerStatement)) {
            const QStringList part = messageIds.mid(start, qsizetype(kIdsPerStatement));
            std::vector<SqlValue> params{languageId_};
            params.insert(params.end(), part.begin(), part.end());
            const QString named = QStringLiteral(R"("Identifiant" IN (%1))").arg(sqlPlaceholders(size_t(part.size())));
            collect(MessageKind::sermon, db_.query(sermons.arg(named), params));
            collect(MessageKind::book, db_.query(books.arg(named), params));
        }
        std::stable_partition(rows.begin(), rows.end(), [](const auto& row) { return row.first == MessageKind::sermon; });
        deleteMessageRows(db_, rows);
    }

    qint64 seriesId(const QString& code, const std::optional<QString>& name)
    {
        // A series is found by language and code, not by category. One that already exists under
        // another category of the language is reused, and moves to this category when the package
        // names it.
        const auto found = firstInteger(
            db_, QStringLiteral(R"(SELECT "IDSerie" FROM "Serie_Sermon" WHERE "IDLangue" = ? AND "Code" = ?)"), {languageId_, code});
        if (!found) {
            db_.exec(QStringLiteral(R"(INSERT INTO "Serie_Sermon" ("IDLangue", "Code", "NomSerie", "IDCategorie") VALUES (?, ?, ?, ?))"),
                     {languageId_, code, name.value_or(code), categoryId_});
            return lastRowId(db_);
        }
        // Without a name, as when a message refers to a series that the header does not list, the
        // existing row stays as it was.
        if (name)
            db_.exec(QStringLiteral(R"(UPDATE "Serie_Sermon" SET "NomSerie" = ?, "IDCategorie" = ? WHERE "IDSerie" = ?)"),
                     {*name, categoryId_, *found});
        return *found;
    }

    SqlValue placeId(const Json& message)
    {
        const Json* location = optionalObject(message, "location");
        if (!location)
            return {};
        const QString city = optionalText(*location, "city").value_or(QString()).trimmed();
        const QString country = optionalText(*location, "country").value_or(QString()).trimmed();
        // The country stands in for a missing city: a location with just the country "France" is
        // stored as ("France", "France"), one with just the city "Lyon" as ("Lyon", ""). When both
        // are blank the message gets no place.
        const QString name = city.isEmpty() ? country : city;
        if (name.isEmpty())
            return {};
        db_.exec(QStringLiteral(R"(INSERT OR IGNORE INTO "Lieu_Expo" ("IDLangue", "Ville", "Pays") VALUES (?, ?, ?))"),
                 {languageId_, name, country});
        // The id is read back by a query because an ignored insert leaves the connection's last
        // row id at that of some earlier row.
        return sql(firstInteger(db_, QStringLiteral(R"(SELECT "IDLieu" FROM "Lieu_Expo" WHERE "IDLangue" = ? AND "Ville" = ? AND "Pays" = ?)"),
                                {languageId_, name, country}));
    }

    SqlValue speakerId(const Json* speaker)
    {
        if (!speaker)
            return {};
        const QString name = optionalText(*speaker, "name").value_or(QString()).trimmed();
        if (name.isEmpty())
            return {};
        const std::optional<QString> image = optionalText(*speaker, "imageUrl");
        // The trimmed name alone identifies a speaker, without the language, so packages in
        // different languages share one row.
        const SqlResult found = db_.query(QStringLiteral(R"(SELECT "IDOrateur", "urlimage" FROM "Orateur" WHERE "NomComplet" = ?)"), {name});
        if (found.rows.empty()) {
            db_.exec(QStringLiteral(R"(INSERT INTO "Orateur" ("NomComplet", "urlimage") VALUES (?, ?))"), {name, sql(image)});
            return lastRowId(db_);
        }
        const qint64 id = std::get<qint64>(found.rows.front()[0]);
        const auto* stored = std::get_if<QString>(&found.rows.front()[1]);
        // A package without an image leaves the stored one alone, and an identical image causes no
        // write.
        if (image && !(stored && *stored == *image))
            db_.exec(QStringLiteral(R"(UPDATE "Orateur" SET "urlimage" = ? WHERE "IDOrateur" = ?)"), {*image, id});
        return id;
    }

    SqlValue messageSeries(const Json& message)
    {
        const Json* code = member(message, "seriesId");
        if (!code)
            return {};
        const QString key = textForm(code);
        if (const auto it = seriesIds_.constFind(key); it != seriesIds_.cend())
            return *it;
        // The header does not list this series. It is found or created under its code, then
        // remembered so that the next message naming it needs no query.
        const qint64 id = seriesId(key, std::nullopt);
        seriesIds_.insert(key, id);
        return id;
    }

    void writeSermon(const Json& message)
    {
        const QString identifier = identifierOf(message, "message");
        const QString title = optionalText(message, "title").value_or(QString());
        const qint64 code = optionalInteger(message, "code").value_or(0);
        const QString dateCode = optionalText(message, "dateCode").value_or(QString());
        // An explicit year wins over the date code; when neither gives one, the column is null.
        std::optional<qint64> year = optionalInteger(message, "year");
        if (!year)
            if (const auto fromCode = yearFromDateCode(dateCode))
                year = *fromCode;
        const Json* location = optionalObject(message, "location");
        const QString venue = location ? optionalText(*location, "venue").value_or(QString()) : QString();
        // The place, speaker and series rows are found or created before the message is inserted,
        // as its row holds their ids.
        const SqlValue place = placeId(message);
        const Json* speaker = optionalObject(message, "speaker");
        // The message row keeps the name as the package writes it, whereas speakerId() trims it
        // before looking for the speaker.
        const std::optional<QString> speakerName = speaker ? optionalText(*speaker, "name") : std::nullopt;
        const SqlValue speakerRow = speakerId(speaker);
        const SqlValue series = messageSeries(message);
        const qint64 durationMs = optionalInteger(message, "durationMs").value_or(0);
        // The sixteen values are bound by position and must follow the column list. An absent
        // optional text is stored as null, but the title, date code and venue become empty texts.
        db_.exec(QStringLiteral(R"(INSERT INTO "Contenus" ("IDLangue", "IDCategorie", "IDSerie_Expo", "IDLieu", "Duree_Sermon",
  "Titre_Sermon", "Date_et_Heure_Preche", "Orateur_Sermon", "Titre_original_Sermon", "Date_et_Heure_Retransmis", "CodeSermon",
  "IDOrateur", "Identifiant", "CodeDate", "Annee", "Salle") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"),
                 {languageId_, categoryId_, series, place, formatStoredDuration(durationMs), title,
                  sql(optionalText(message, "preachedAt")), sql(speakerName), sql(optionalText(message, "originalTitle")),
                  sql(optionalText(message, "broadcastAt")), code, speakerRow, identifier, dateCode, sql(year), venue});
        // Taken at once, because the audio and video inserts below change the connection's last
        // row id.
        const qint64 row = lastRowId(db_);

        // The source 'paquet' is what deleteMessageRows() looks for, so audio rows from other
        // sources are not deleted by it. "CodeSermon" receives the text identifier here, not the
        // numeric code that goes to "Contenus".
        if (const auto audio = optionalText(message, "audio"); audio && !audio->isEmpty())
            db_.exec(QStringLiteral(R"(INSERT INTO "Sermon_Audio" ("IDLangue", "IDsermon", "CheminAudio", "CodeSermon", "Source",
  "DureeAudio") VALUES (?, ?, ?, ?, 'paquet', ?))"),
                     {languageId_, row, *audio, identifier, formatStoredDuration(durationMs)});
        if (const Json* video = optionalObject(message, "video")) {
            const std::optional<QString> url = optionalText(*video, "url");
            // Read before the address is tested, so a duration of the wrong type is refused even
            // when no video row would be written.
            const qint64 videoMs = optionalInteger(*video, "durationMs").value_or(0);
            if (url && !url->isEmpty())
                db_.exec(QStringLiteral(R"(INSERT INTO "Video_Expo" ("IDLangue", "IDsermon", "cheminVideo", "DureeVideo")
  VALUES (?, ?, ?, ?))"),
                         {languageId_, row, *url, formatStoredDuration(videoMs)});
        }
        writeText(message, MessageKind::sermon, row, title, code);
    }

    void writeBook(const Json& message)
    {
        const QString identifier = identifierOf(message, "message");
        const QString title = optionalText(message, "title").value_or(QString());
        const qint64 code = optionalInteger(message, "code").value_or(0);
        const QString dateCode = optionalText(message, "dateCode").value_or(QString());
        const std::optional<QString> editionDate = optionalText(message, "editionDate");
        std::optional<qint64> year = optionalInteger(message, "year");
        // Books have one more fallback than sermons: with no year and a date code that yields
        // none, an edition date of "1952-03-01" gives 1952.
        if (!year) {
            if (const auto fromCode = yearFromDateCode(dateCode))
                year = *fromCode;
            else
                year = leadingYear(editionDate);
        }
        const SqlValue place = placeId(message);
        const Json* speaker = optionalObject(message, "speaker");
        // Author and speaker complete each other. With a speaker alone, the speaker's name becomes
        // the author; with an author alone, a speaker made from that name is found or created.
        // When both are given, each is stored as it stands.
        std::optional<QString> author = optionalText(message, "author");
        if (!author && speaker)
            author = optionalText(*speaker, "name");
        // Declared outside the block because speaker may point to it until speakerId() has run.
        Json authorSpeaker;
        if (!speaker && author) {
            authorSpeaker = Json::object();
            authorSpeaker["name"] = json::utf8(*author);
            speaker = &authorSpeaker;
        }
        const SqlValue speakerRow = speakerId(speaker);
        db_.exec(QStringLiteral(R"(INSERT INTO "Ouvrage" ("IDLangue", "IDCategorie", "IDLieu", "Titre_Ouvrage", "Date_Edition",
  "Auteur_Ouvrage", "Titre_original_Ouvrage", "Date_Imprime", "Edition", "CodeOuvrage", "IDOrateur", "Identifiant", "CodeDate",
  "Annee") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"),
                 {languageId_, categoryId_, place, title, sql(editionDate), sql(author),
                  sql(optionalText(message, "originalTitle")), sql(optionalText(message, "printDate")),
                  sql(optionalText(message, "edition")), code, speakerRow, identifier, dateCode, sql(year)});
        // The row id is taken as the argument is evaluated, after the book's insert and before
        // writeText() adds rows of its own.
        writeText(message, MessageKind::book, lastRowId(db_), title, code);
    }

    // The sentence rows and one index row per paragraph, in one batch of each.
    void writeText(const Json& message, MessageKind kind, qint64 row, const QString& title, qint64 code)
    {
        // A message without this list keeps its own row but gets neither sentence rows nor index
        // rows.
        const Json* paragraphs = optionalList(message, "paragraphs");
        if (!paragraphs)
            return;
        const bool sermon = kind == MessageKind::sermon;
        std::vector<std::vector<SqlValue>> sentenceRows;
        std::vector<std::vector<SqlValue>> indexRows;
        for (const Json& paragraph : *paragraphs) {
            if (!paragraph.is_object())
                throw ContentTypeError(QStringLiteral("Paquet de contenu invalide : un paragraphe doit être un objet."));
            const std::optional<qint64> number = optionalInteger(paragraph, "number");
            const QString style = optionalText(paragraph, "style").value_or(QStringLiteral("normal"));
            const Json& sentences = requiredList(paragraph, "sentences");
            // A paragraph with an empty sentence list leaves no row in either table.
            if (sentences.empty())
                continue;
            QStringList plain;
            SqlValue first;
            qint64 order = 0;
            for (const Json& sentence : sentences) {
                if (!sentence.is_object())
                    throw ContentTypeError(QStringLiteral("Paquet de contenu invalide : une phrase doit être un objet."));
                const SqlValue id = sql(optionalInteger(sentence, "id"));
                const std::optional<QString> content = optionalText(sentence, "text");
                // Bound by position to the inserts below. order++ numbers the sentences 0, 1, 2
                // and starts again in each paragraph. A sermon adds its start time as a tenth
                // value, for "DebutMs", which the statement for books does not have.
                std::vector<SqlValue> values{row, languageId_, sql(content), title, code, sql(number), id, order++, style};
                if (sermon)
                    values.emplace_back(optionalInteger(sentence, "startMs").value_or(0));
                sentenceRows.push_back(std::move(values));
                // plain gains one entry for each sentence, even for an empty text, so it is empty
                // only at the paragraph's first sentence. first thus keeps that sentence's id, or
                // null when it has none.
                if (plain.isEmpty())
                    first = id;
                // The sentence row keeps its markup, while the index row receives the text without
                // it.
                plain << stripMarkup(content.value_or(QString()));
            }
            indexRows.push_back({plain.join(u' '), sermon ? QStringLiteral("sermon") : QStringLiteral("ouvrage"), row,
                                 header_.language, sql(number), first});
        }
        db_.execBatch(sermon ? QStringLiteral(R"(INSERT INTO "Contenu_Sermon" ("IDsermon", "IDLangue", "Contenu", "Titre_Sermon",
  "CodeSermon", "NumContenu", "NumPhrase", "Ordre", "Style", "DebutMs") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))")
                             : QStringLiteral(R"(INSERT INTO "Contenu_Ouvrage" ("IDOuvrage", "IDLangue", "Contenu", "Titre_Ouvrage",
  "CodeOuvrage", "NumContenu", "NumPhrase", "Ordre", "Style") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))"),
                      sentenceRows);
        // With no index row written, the last row id would belong to some other insert, and the
        // range computed from it would be meaningless.
        if (indexRows.empty())
            return;
        db_.execBatch(QStringLiteral(R"(INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev", "NumContenu",
  "PremierePhrase") VALUES (?, ?, ?, ?, ?, ?))"),
                      indexRows);
        // New index rows take the next row ids, one after the other, within the import's transaction.
        const qint64 last = lastRowId(db_);
        // With three index rows and 12 as the last row id, the range is 12 - 3 + 1 = 10 to 12.
        // deleteIndexRows() relies on it to find the rows again. The statement names no columns,
        // so the values must follow the table's own order.
        db_.exec(QStringLiteral(R"(INSERT OR REPLACE INTO "Recherche_Plages" VALUES (?, ?, ?, ?))"),
                 {sermon ? QStringLiteral("sermon") : QStringLiteral("ouvrage"), row, last - qint64(indexRows.size()) + 1, last});
    }

    SqliteDb& db_;
    PackageHeader header_;
    // Both ids stay 0 until begin() has run, so nothing may be written before it.
    qint64 languageId_ = 0;
    qint64 categoryId_ = 0;
    bool books_ = false;
    // Row ids by series code, filled from the header in begin() and extended by messageSeries().
    QHash<QString, qint64> seriesIds_;
};

} // namespace

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sha256HexOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadableFile(path);
    // Hashing through the device reads the file piece by piece instead of loading it whole.
    // addData() gives false when it could not read to the end, and a digest of part of a file must
    // not be returned.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw unreadableFile(path);
    return QString::fromLatin1(hash.result().toHex());
}

void checkPackageDigest(const QString& expected, const QString& computed)
{
    // The expected digest may be in upper case. The computed one is compared as it stands and has
    // to be in lower case, as sha256Hex() and sha256HexOfFile() return it.
    if (expected.toLower() != computed)
        throw ContentFormatException(QStringLiteral("empreinte SHA-256 différente (attendu %1, obtenu %2)")
                                         .arg(boundedText(expected, 200), computed));
}

InstalledPackage importContentPackage(SqliteDb& db, const PackageInput& input)
{
    // First pass: the header, and the message ids, each message checked to be an object with an id.
    QStringList ids;
    QSet<QString> seen;
    // The first bad message is held back until the header has been checked, so that a package of
    // another format or without a language is reported as such and not by a fault in one of its
    // messages. Later messages are then ignored.
    std::exception_ptr firstProblem;
    PackageReader checking(true, [&](Json&& message) {
        if (firstProblem)
            return;
        try {
            if (!message.is_object())
                throw ContentTypeError(QStringLiteral("Paquet de contenu invalide : un message doit être un objet."));
            const QString id = identifierOf(message, "message");
            // Ids are compared in their text form, so 12 and "12" are duplicates.
            if (seen.contains(id))
                throw ContentFormatException(QStringLiteral("message « %1 » en double").arg(boundedText(id, 200)));
            seen.insert(id);
            // The file's order is kept, because the second pass compares its messages with this
            // list one by one.
            ids << id;
        } catch (...) {
            firstProblem = std::current_exception();
        }
    });
    readPackage(input, checking);
    PackageHeader header = checkedHeader(checking.header, checking.messagesIsList);
    if (firstProblem)
        std::rethrow_exception(firstProblem);

    // Second pass, in the transaction: every message written as soon as it is read.
    return inTransaction(db, [&] {
        // The header is moved away, so this callback can run only once. The writer works with the
        // first pass's header, and the one gathered again below is not used.
        PackageWriter writer(db, std::move(header));
        // All the ids are needed before the first insert: the removal searches by identifier and
        // category, and run any later it would also find rows that this import has just written.
        writer.begin(ids);
        qsizetype next = 0;
        PackageReader writing(false, [&](Json&& message) {
            // The index is tested first, so that a surplus message does not read past the end of
            // the list. The id is compared in the same text form that identifierOf() gave in the
            // first pass.
            if (next >= ids.size() || !message.is_object() || textForm(member(message, "id")) != ids[next])
                throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : le fichier a changé pendant l'import."));
            ++next;
            writer.write(message);
        });
        readPackage(input, writing);
        // The sink notices a surplus or different message; this catches a second reading that
        // ended with fewer.
        if (next != ids.size())
            throw ContentDecodeError(QStringLiteral("Paquet de contenu illisible : le fichier a changé pendant l'import."));
        return writer.finish();
    });
}

qint64 languageRowId(SqliteDb& db, const QString& code, const std::optional<QString>& name,
                     const std::optional<QString>& icon)
{
    // The abbreviation identifies the language. A new row falls back to it for a missing name and
    // to an empty text for a missing icon; for an existing row, a call without a name changes
    // nothing.
    const auto found = firstInteger(db, QStringLiteral(R"(SELECT "IDLangue" FROM "Langue" WHERE "Abrev" = ?)"), {code});
    if (!found) {
        db.exec(QStringLiteral(R"(INSERT INTO "Langue" ("Abrev", "Libelle_langue", "Icone_langue") VALUES (?, ?, ?))"),
                {code, name.value_or(code), icon.value_or(QString())});
        return lastRowId(db);
    }
    if (name && icon)
        db.exec(QStringLiteral(R"(UPDATE "Langue" SET "Libelle_langue" = ?, "Icone_langue" = ? WHERE "IDLangue" = ?)"),
                {*name, *icon, *found});
    else if (name)
        db.exec(QStringLiteral(R"(UPDATE "Langue" SET "Libelle_langue" = ? WHERE "IDLangue" = ?)"), {*name, *found});
    return *found;
}

void execInChunks(SqliteDb& db, const QString& sql, const std::vector<SqlValue>& leading, const std::vector<SqlValue>& values)
{
    // Each statement binds the leading values again, then its share of the others, so any "?" for
    // the leading values must come before the list that replaces %1 in the text. With no values,
    // no statement is run.
    for (size_t start = 0; start < values.size(); start += kIdsPerStatement) {
        const size_t end = std::min(values.size(), start + kIdsPerStatement);
        std::vector<SqlValue> params = leading;
        params.insert(params.end(), values.begin() + qsizetype(start), values.begin() + qsizetype(end));
        db.exec(sql.arg(sqlPlaceholders(end - start)), params);
    }
}

void deleteMessageRows(SqliteDb& db, const std::vector<std::pair<MessageKind, qint64>>& rows)
{
    // Sermons and books number their rows in separate tables, so sermon 5 and book 5 are different
    // messages and their ids must not be mixed.
    std::vector<SqlValue> sermons;
    std::vector<SqlValue> books;
    for (const auto& [kind, id] : rows)
        (kind == MessageKind::sermon ? sermons : books).emplace_back(id);
    deleteIndexRows(db, rows);
    // The rows that depend on a message go before the message itself, so that between two
    // statements none of them refers to a message already deleted.
    execInChunks(db, QStringLiteral(R"(DELETE FROM "Contenu_Sermon" WHERE "IDsermon" IN (%1))"), {}, sermons);
    execInChunks(db, QStringLiteral(R"(DELETE FROM "Sermon_Audio" WHERE "Source" = 'paquet' AND "IDsermon" IN (%1))"), {}, sermons);
    execInChunks(db, QStringLiteral(R"(DELETE FROM "Video_Expo" WHERE "IDsermon" IN (%1))"), {}, sermons);
    execInChunks(db, QStringLiteral(R"(DELETE FROM "Contenus" WHERE "IDsermon" IN (%1))"), {}, sermons);
    execInChunks(db, QStringLiteral(R"(DELETE FROM "Contenu_Ouvrage" WHERE "IDOuvrage" IN (%1))"), {}, books);
    execInChunks(db, QStringLiteral(R"(DELETE FROM "Ouvrage" WHERE "IDOuvrage" IN (%1))"), {}, books);
}

QString sqlPlaceholders(std::size_t count)
{
    // Three give "?, ?, ?" and zero gives an empty text; the callers here ask for at least one.
    QStringList marks(qsizetype(count), QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

} // namespace sorel
