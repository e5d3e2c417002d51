#include "core/json/json.h"

#include "core/json/json_limits.h"
#include "core/json/number_cast.h"

#include <cmath>

namespace nlohmann {
template ordered_json::basic_json(ordered_json::initializer_list_t, bool, detail::value_t);
template ordered_json::basic_json(const ordered_json&);
template ordered_json::~basic_json();
template ordered_json& ordered_json::operator[](ordered_json::object_t::key_type);
template ordered_json& ordered_json::operator[](ordered_json::size_type);
template const ordered_json& ordered_json::operator[](ordered_json::size_type) const;
template bool ordered_json::operator==(const ordered_json&) const;
template void ordered_json::push_back(ordered_json&&);
template void ordered_json::erase(ordered_json::size_type);
template ordered_json::string_t ordered_json::dump(int, char, bool, ordered_json::error_handler_t) const;
template void ordered_json::json_value::destroy(detail::value_t);
template ordered_json::json_value::json_value(const ordered_json::array_t&);
template ordered_json::json_value::json_value(detail::value_t);
} // namespace nlohmann

namespace sorel {

namespace json {

namespace {
const Json& emptyArray()
{
    static const Json value = Json::array();
    return value;
}

const Json& emptyObject()
{
    static const Json value = Json::object();
    return value;
}

// Measured on the text, before any value is built: brackets inside strings do not count. On a text that is not
// JSON the answer does not matter, the parse refuses it anyway.
bool nestedDeeperThan(const QByteArray& bytes)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxNestingDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

Json parse(const QByteArray& bytes)
{
    if (nestedDeeperThan(bytes))
        throw JsonReadError(QStringLiteral("Données JSON trop imbriquées"));
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& error) {
        // Not only syntax errors: a number beyond a double (1e999) is an out-of-range error of the decoder.
        throw JsonReadError(QStringLiteral("JSON illisible : %1").arg(QString::fromUtf8(error.what())));
    }
}

Json parseOrDiscarded(const QByteArray& bytes)
{
    if (nestedDeeperThan(bytes))
        return Json(Json::value_t::discarded);
    return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

QByteArray dump(const Json& value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray dumpIndented(const Json& value)
{
    return QByteArray::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
}

ObjectReader::ObjectReader(const Json& object, QString what)
    : object_(object)
    , what_(std::move(what))
{
}

ObjectReader readObject(const Json& value, const QString& what)
{
    if (!value.is_object())
        throw JsonReadError(QStringLiteral("%1 : un objet JSON était attendu").arg(what));
    return ObjectReader(value, what);
}

void ObjectReader::fail(const char* key, const char* expected) const
{
    throw JsonReadError(QStringLiteral("%1 : la clé « %2 » devrait être %3")
                            .arg(what_, QString::fromUtf8(key), QString::fromUtf8(expected)));
}

const Json* ObjectReader::find(const char* key) const
{
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool ObjectReader::has(const char* key) const
{
    return find(key) != nullptr;
}

bool ObjectReader::boolean(const char* key, bool fallback) const
{
    const Json* v = find(key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        fail(key, "un booléen");
    return v->get<bool>();
}

std::int64_t ObjectReader::integer(const char* key, std::int64_t fallback, std::int64_t min, std::int64_t max) const
{
    const Json* v = find(key);
    if (!v)
        return fallback;
    if (!v->is_number())
        fail(key, "un nombre");
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d))
            return fallback;
        return std::clamp<std::int64_t>(saturatingInteger<std::int64_t>(d), min, max);
    }
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(max))
            return max;
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(u), min, max);
    }
    return std::clamp<std::int64_t>(v->get<std::int64_t>(), min, max);
}

double ObjectReader::number(const char* key, double fallback, double min, double max) const
{
    const Json* v = find(key);
    if (!v)
        return fallback;
    if (!v->is_number())
        fail(key, "un nombre");
    const double d = v->get<double>();
    if (!std::isfinite(d))
        return fallback;
    return std::clamp(d, min, max);
}

QString ObjectReader::text(const char* key, const QString& fallback) const
{
    const Json* v = find(key);
    if (!v)
        return fallback;
    if (!v->is_string())
        fail(key, "un texte");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

std::optional<QString> ObjectReader::optionalText(const char* key) const
{
    if (!has(key))
        return std::nullopt;
    return text(key);
}

Argb ObjectReader::color(const char* key, Argb fallback) const
{
    return optionalColor(key).value_or(fallback);
}

std::optional<Argb> ObjectReader::optionalColor(const char* key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        fail(key, "une couleur (entier ARGB)");
    // Colours are 32-bit ARGB; a signed form written by another program keeps its low 32 bits.
    return static_cast<Argb>(v->get<std::int64_t>() & 0xffffffffLL);
}

const Json& ObjectReader::array(const char* key) const
{
    const Json* v = find(key);
    if (!v)
        return emptyArray();
    if (!v->is_array())
        fail(key, "une liste");
    return *v;
}

const Json& ObjectReader::object(const char* key) const
{
    const Json* v = find(key);
    if (!v)
        return emptyObject();
    if (!v->is_object())
        fail(key, "un objet");
    return *v;
}

} // namespace json
} // namespace sorel
