// Reading and writing the stored JSON formats.
//
// Stored files fix their key order and number forms (integers as integers, reals as reals), so every format is
// built on nlohmann::ordered_json, never on QJsonObject (which sorts keys). QString stays at the boundary.
//
// The readers follow one set of rules for every format:
//   - an absent key (or null) gives the default;
//   - a number is clamped to its range;
//   - an enumeration name that is not known gives the fallback value;
//   - a value of the wrong JSON type fails the whole read with JsonReadError.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/error.h"
#include "core/json/json_fwd.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// The members of the value type that files call out of line are compiled once, in json.cpp, instead of in every
// file that uses them (a copy each, of which the linker keeps one). Only these: the whole class would also compile
// the binary formats and the patches, which nothing here uses. A member that many files come to call out of line
// (`nm -C` of their objects shows it as a weak symbol) joins the list here and in json.cpp.
namespace nlohmann {
extern template ordered_json::basic_json(ordered_json::initializer_list_t, bool, detail::value_t);
extern template ordered_json::basic_json(const ordered_json&);
extern template ordered_json::~basic_json();
extern template ordered_json& ordered_json::operator[](ordered_json::object_t::key_type);
extern template ordered_json& ordered_json::operator[](ordered_json::size_type);
extern template const ordered_json& ordered_json::operator[](ordered_json::size_type) const;
extern template bool ordered_json::operator==(const ordered_json&) const;
extern template void ordered_json::push_back(ordered_json&&);
extern template void ordered_json::erase(ordered_json::size_type);
extern template ordered_json::string_t ordered_json::dump(int, char, bool, ordered_json::error_handler_t) const;
extern template void ordered_json::json_value::destroy(detail::value_t);
extern template ordered_json::json_value::json_value(const ordered_json::array_t&);
extern template ordered_json::json_value::json_value(detail::value_t);
} // namespace nlohmann

namespace sorel {

// A stored or received JSON text that cannot be read as its format.
class JsonReadError : public ErrorOf<JsonReadError> {
public:
    using ErrorOf::ErrorOf;
};

namespace json {

// Parses a whole document; a syntax error is a JsonReadError.
Json parse(const QByteArray& bytes);
// Parses a whole document for a reader that falls back on its own: a syntax error gives a discarded value.
Json parseOrDiscarded(const QByteArray& bytes);
// The compact text form (the standard encoding: no spaces, escapes as the library writes them).
QByteArray dump(const Json& value);
// The indented text form of files meant to be read by people as well (two spaces).
QByteArray dumpIndented(const Json& value);

inline std::string utf8(const QString& text) { return text.toStdString(); }
inline QString text(const std::string& utf8Text) { return QString::fromStdString(utf8Text); }
inline Json value(const QString& text) { return Json(text.toStdString()); }

// An enumeration stored by its name. A type opts in by declaring, next to it,
//   constexpr std::array<std::pair<E, std::string_view>, N> enumNames(E) { return {...}; }
// so that the names are written once, beside the values.
template <typename E>
std::string_view nameOf(E value)
{
    for (const auto& [entry, name] : enumNames(E{}))
        if (entry == value)
            return name;
    return {};
}

template <typename E>
std::optional<E> enumFromName(std::string_view name)
{
    for (const auto& [entry, entryName] : enumNames(E{}))
        if (entryName == name)
            return entry;
    return std::nullopt;
}

template <typename E>
Json enumValue(E value)
{
    return Json(std::string(nameOf(value)));
}

// Typed access to the members of one JSON object under the reading rules above.
class ObjectReader {
public:
    // `what` names the object in error messages ("projection.json", "élément"...).
    ObjectReader(const Json& object, QString what);

    bool has(const char* key) const;
    const Json* find(const char* key) const;

    bool boolean(const char* key, bool fallback) const;
    std::int64_t integer(const char* key, std::int64_t fallback, std::int64_t min, std::int64_t max) const;
    double number(const char* key, double fallback, double min, double max) const;
    QString text(const char* key, const QString& fallback = {}) const;
    std::optional<QString> optionalText(const char* key) const;
    Argb color(const char* key, Argb fallback) const;
    std::optional<Argb> optionalColor(const char* key) const;
    // An array member, empty when absent; a member of another type fails the read.
    const Json& array(const char* key) const;
    // An object member, empty when absent.
    const Json& object(const char* key) const;

    template <typename E>
    E enumeration(const char* key, E fallback) const
    {
        const Json* v = find(key);
        if (!v)
            return fallback;
        if (!v->is_string())
            fail(key, "un nom");
        return enumFromName<E>(v->get_ref<const std::string&>()).value_or(fallback);
    }

    [[noreturn]] void fail(const char* key, const char* expected) const;

private:
    const Json& object_;
    QString what_;
};

// Makes sure a document is an object before reading it.
ObjectReader readObject(const Json& value, const QString& what);

} // namespace json
} // namespace sorel
