// The keyring token store: what is saved is read back and cleared, whether the system keyring answers or the
// store had to keep the tokens for the session only.
#include "core/services/api/token_store.h"

#include "tests/support/test_support.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

TEST(KeychainTokenStore, savesReadsBackAndClears)
{
    // A service name of its own, so the test never touches the program's entries.
    KeychainTokenStore store(u"La Sorel test "_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_FALSE(test::await(store.access()));
    test::await(store.save(u"acc"_s, u"ref"_s));
    EXPECT_EQ(test::await(store.access()), u"acc"_s);
    EXPECT_EQ(test::await(store.refresh()), u"ref"_s);
    test::await(store.clear());
    EXPECT_FALSE(test::await(store.access()));
    EXPECT_FALSE(test::await(store.refresh()));
    std::printf("system keyring %s\n", store.sessionOnly() ? "unavailable: session only" : "used");
}

} // namespace
} // namespace sorel
