/*
 * Makes and checks the server's secrets. `hashPassword` draws a salt, runs PBKDF2 through `derive`
 * and writes the salt and iteration count next to the result; `passwordMatches` reads them back
 * and derives again to compare. Tokens and codes come from the system's random generator, and
 * `tokenDigest` gives a token's SHA-256. The PBKDF2 loop works on `Sha256State` objects, which
 * copy a prepared state rather than digest the key again for each HMAC.
 */
#include "server/secrets.h"

#include "core/error.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <vector>

namespace sorel::server {

namespace {

// Applies to new hashes; a stored one is checked with the count written in it, so changing this
// leaves old passwords usable.
constexpr int passwordIterations = 120'000;
constexpr int digestBytes = 32;

QByteArray randomBytes(int count)
{
    // Drawn in 32-bit words by one call, not a call per byte.
    std::vector<quint32> words(size_t(count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), count);
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return pbkdf2Sha256(password.toUtf8(), salt, iterations, digestBytes);
}

constexpr int sha256Block = 64;
constexpr int sha256Size = 32;
using Sha256Digest = std::array<unsigned char, sha256Size>;

void requireDigest(int result)
{
    if (result != 1)
        throw SorelError(QStringLiteral("Le calcul de l'empreinte du mot de passe a échoué."));
}

// A SHA-256 computation of libcrypto, which may be resumed from a copy of another's state.
class Sha256State {
public:
    Sha256State()
        : context_(EVP_MD_CTX_new())
    {
        // Passing 0 makes `requireDigest` throw.
        if (!context_)
            requireDigest(0);
    }
    ~Sha256State() { EVP_MD_CTX_free(context_); }
    Sha256State(const Sha256State&) = delete;
    Sha256State& operator=(const Sha256State&) = delete;

    // Starts over with `bytes`.
    void begin(QByteArrayView bytes)
    {
        requireDigest(EVP_DigestInit_ex(context_, EVP_sha256(), nullptr));
        add(bytes);
    }
    // Goes on from where `other` stands.
    void resume(const Sha256State& other) { requireDigest(EVP_MD_CTX_copy_ex(context_, other.context_)); }
    void add(QByteArrayView bytes) { requireDigest(EVP_DigestUpdate(context_, bytes.data(), size_t(bytes.size()))); }
    // Ends the computation: `begin` or `resume` must come before the next `add`.
    void finish(Sha256Digest& digest) { requireDigest(EVP_DigestFinal_ex(context_, digest.data(), nullptr)); }

private:
    EVP_MD_CTX* context_;
};

QByteArrayView viewOf(const Sha256Digest& digest)
{
    return QByteArrayView(digest.data(), digest.size());
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

// Each output block is the XOR of `iterations` chained HMACs, the first over the salt and block
// number, each later one over the HMAC before it. A count below 1 acts as 1.
QByteArray pbkdf2Sha256(QByteArrayView password, QByteArrayView salt, int iterations, int length)
{
    // The HMAC key: the password, or its digest when it is longer than a block, padded with zeros.
    std::array<unsigned char, sha256Block> key{};
    Sha256State work;
    if (password.size() > sha256Block) {
        Sha256Digest digest;
        work.begin(password);
        work.finish(digest);
        std::copy(digest.begin(), digest.end(), key.begin());
    } else {
        std::copy(password.begin(), password.end(), key.begin());
    }
    // Both padded key blocks are digested once; every HMAC afterwards resumes from them.
    Sha256State inner;
    Sha256State outer;
    std::array<unsigned char, sha256Block> pad;
    // 0x36 and 0x5c are the inner and outer pad bytes that HMAC defines.
    std::transform(key.begin(), key.end(), pad.begin(), [](unsigned char b) { return static_cast<unsigned char>(b ^ 0x36); });
    inner.begin(QByteArrayView(pad.data(), pad.size()));
    std::transform(key.begin(), key.end(), pad.begin(), [](unsigned char b) { return static_cast<unsigned char>(b ^ 0x5c); });
    outer.begin(QByteArrayView(pad.data(), pad.size()));
    // The key can be wiped here because `inner` and `outer` have already absorbed it.
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(pad.data(), pad.size());

    // `mac` = HMAC(key, first || second), the message's second part possibly empty.
    const auto hmac = [&](QByteArrayView first, QByteArrayView second, Sha256Digest& mac) {
        work.resume(inner);
        work.add(first);
        if (!second.isEmpty())
            work.add(second);
        work.finish(mac);
        work.resume(outer);
        // `mac` holds the inner digest until it has been added, then receives the final one. Input
        // is read before output is written, which is why the loop below may pass `u` as both.
        work.add(viewOf(mac));
        work.finish(mac);
    };
    QByteArray derived;
    derived.reserve(length);
    // Blocks count from 1 and the number is digested big-endian, as PBKDF2 requires. A length of
    // 40 takes two blocks: 32 bytes, then the first 8 of the second.
    for (quint32 index = 1; derived.size() < length; ++index) {
        const std::array<unsigned char, 4> counter{static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                                   static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        Sha256Digest u;
        hmac(salt, QByteArrayView(counter.data(), counter.size()), u);
        Sha256Digest block = u;
        for (int i = 1; i < iterations; ++i) {
            hmac(viewOf(u), {}, u);
            for (int b = 0; b < sha256Size; ++b)
                block[b] ^= u[b];
        }
        derived.append(reinterpret_cast<const char*>(block.data()), std::min<qsizetype>(sha256Size, length - derived.size()));
    }
    return derived;
}

QString hashPassword(const QString& password)
{
    const QByteArray salt = randomBytes(16);
    // Base64 has no `$`, so splitting at `$` gives back exactly four parts.
    return QStringLiteral("pbkdf2_sha256$%1$%2$%3")
        .arg(passwordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, passwordIterations).toBase64()));
}

bool passwordMatches(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2_sha256"))
        return false;
    bool ok = false;
    // A count that is not a positive number makes the stored text match no password.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    return sameBytes(derive(password, salt, iterations), QByteArray::fromBase64(parts[3].toLatin1()));
}

QString newToken()
{
    // 32 bytes make 43 URL-safe characters once the padding is dropped.
    return QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenDigest(const QString& token)
{
    // No salt goes in, so one token gives one digest and can be found by equality, unlike a
    // password's hash.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newCode()
{
    // Draws from 0 to 999999 and pads with zeros: 42 becomes `000042`, so the code must stay a
    // text.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1'000'000), 6, 10, QLatin1Char('0'));
}

} // namespace sorel::server
