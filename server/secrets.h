// Passwords and tokens as the server keeps them: a password only as a salted PBKDF2 digest, a token only as its
// SHA-256; every salt, token and code drawn from the system's random generator.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sorel::server {

// "pbkdf2_sha256$<iterations>$<salt base64>$<digest base64>".
QString hashPassword(const QString& password);
bool passwordMatches(const QString& password, const QString& stored);

// PBKDF2 with HMAC-SHA256 (RFC 8018): `length` bytes derived from `password` and `salt` in `iterations` rounds.
// Each round costs two SHA-256 compressions of libcrypto's (the processor's SHA instructions where it has them),
// the HMAC's padded key blocks being digested once per password; a failure of libcrypto is a `SorelError`.
QByteArray pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations, int length);

// 32 random bytes in URL-safe Base64 without padding.
QString newToken();
// The form a token is stored and looked up in.
QString tokenDigest(const QString& token);
// Six random decimal digits.
QString newCode();

} // namespace sorel::server
