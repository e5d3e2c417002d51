// The password digest: PBKDF2-HMAC-SHA256 as published, and the stored form of every existing account still
// verifying.
#include "server/secrets.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

TEST(PasswordDigestTest, derivesThePublishedVectorsAndQtsOwnDerivation)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 with a 64-byte output, two blocks.
    EXPECT_EQ(server::pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(server::pbkdf2Sha256("Password", "NaCl", 80'000, 64).toHex(),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");

    // Against Qt's derivation, which the digests stored so far were made with: keys of every size around the
    // HMAC's 64-byte block (a longer one is digested first), an empty password and salt, outputs cut mid-block.
    struct Case {
        QByteArray password;
        QByteArray salt;
        int iterations;
        int length;
    };
    const Case cases[] = {
        {"", "", 3, 32},
        {u"mot de passe sûr"_s.toUtf8(), QByteArray(16, '\x01'), 1'000, 32},
        {QByteArray(63, 'a'), "sel", 50, 1},
        {QByteArray(64, 'b'), "sel", 50, 31},
        {QByteArray(65, 'c'), "sel", 50, 33},
        {QByteArray(200, 'd'), QByteArray(100, 's'), 20, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::pbkdf2Sha256(c.password, c.salt, c.iterations, c.length),
                  QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, c.password, c.salt, c.iterations, c.length))
            << c.password.size() << " bytes of password, " << c.length << " bytes out";
}

TEST(PasswordDigestTest, aStoredDigestOfTheEarlierCodeStillVerifiesAndNewOnesKeepItsForm)
{
    // Made by the server before its digest moved to libcrypto (salt 00 01 … 0f).
    const QString earlier = u"pbkdf2_sha256$120000$AAECAwQFBgcICQoLDA0ODw==$82BRmzWASPfFHoUC7XFWZf6UJ4vKTU7KRKpJ7uE1o0o="_s;
    EXPECT_TRUE(server::passwordMatches(u"mot de passe sûr"_s, earlier));
    EXPECT_FALSE(server::passwordMatches(u"mot de passe sur"_s, earlier));

    const QString made = server::hashPassword(u"mot de passe sûr"_s);
    const QStringList parts = made.split(u'$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], u"pbkdf2_sha256"_s);
    EXPECT_EQ(parts[1], u"120000"_s);
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_TRUE(server::passwordMatches(u"mot de passe sûr"_s, made));
    EXPECT_FALSE(server::passwordMatches(u"Mot de passe sûr"_s, made));
    EXPECT_NE(server::hashPassword(u"mot de passe sûr"_s), made) << "each digest has a salt of its own";
}

} // namespace
} // namespace sorel::test
