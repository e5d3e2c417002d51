/*
 * Gives builders that fill an `ApiRequest` and readers that check the shape of a JSON answer
 * before anything is taken from it. A request made by `opGet` or `opJson` is sent by its caller,
 * and the parsed answer then goes through `opListOf` or `opMember`, which throw `JsonReadError` on
 * a wrong shape.
 */
#pragma once
// What the operations of the server API share: building a request and reading the parts of its answer.
#include "core/services/api/api_client.h"

namespace sorel {

inline QString opSegment(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

inline QString opKindName(LibraryFileKind kind)
{
    return kind == LibraryFileKind::bible ? QStringLiteral("bible") : QStringLiteral("songbook");
}

inline ApiRequest opGet(QString path, bool auth)
{
    ApiRequest r;
    r.path = std::move(path);
    r.auth = auth;
    return r;
}

inline ApiRequest opJson(QByteArray method, QString path, Json body, bool auth)
{
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.json = std::move(body);
    r.auth = auth;
    return r;
}

template <typename T>
QList<T> opListOf(const Json& answer, const char* what)
{
    if (!answer.is_array())
        throw JsonReadError(QStringLiteral("Réponse du serveur illisible : %1 attendu en liste.").arg(QLatin1String(what)));
    QList<T> out;
    for (const Json& item : answer)
        out << T::fromJson(item);
    return out;
}

// The reference returned points into `object`, so the answer has to stay alive while it is used.
inline const Json& opMember(const Json& object, const char* key, bool (Json::*isType)() const noexcept,
                            const char* expected)
{
    // The order counts: a const `operator[]` must not be asked for an absent key, so `contains`
    // comes first.
    if (!object.is_object() || !object.contains(key) || !(object[key].*isType)())
        throw JsonReadError(QStringLiteral("Réponse du serveur illisible : « %1 » devrait être %2.")
                                .arg(QLatin1String(key), QLatin1String(expected)));
    return object[key];
}

inline Json opText(const QString& text) { return json::utf8(text); }

} // namespace sorel
