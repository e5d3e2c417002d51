// Passwords and tokens as the server keeps them: a password only as a salted PBKDF2 digest, a token only as its
// SHA-256; every salt, token and code drawn from the system's random generator.
#pragma once

#include <QByteArray>
#include <QString>

namespace sorel::server {

// "pbkdf2_sha256$<iterations>$<salt base64>$<digest base64>".
QString hashPassword(const QString& password);
bool passwordMatches(const QString& password, const QString& stored);

// 32 random bytes in URL-safe Base64 without padding.
QString newToken();
// The form a token is stored and looked up in.
QString tokenDigest(const QString& token);
// Six random decimal digits.
QString newCode();

} // namespace sorel::server
