/*
 * Calls are sent through a connected pair of channel ends: the first end invokes a method by name,
 * and the handler set on the second end answers with a coroutine. test::await runs each call to
 * its end, so the answer or the error is there on the next line. Ordinary values must come back
 * equal, a shared JSON payload must arrive as the same object, and failures must reach the caller
 * as a ChannelError with a code. A handler has to be set, and its end kept alive, before a call
 * can be answered.
 */
#include "core/app/method_channel.h"
#include "core/json/json.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(MethodChannel, CarriesNestedValuesBothWays)
{
    auto channel = makeMethodChannel(QStringLiteral("essai"));
    channel.second->setHandler([](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        QVariantMap answer{{QStringLiteral("method"), method}, {QStringLiteral("echo"), arguments}};
        co_return answer;
    });
    // The length 2 is needed: without it the byte array would stop at its leading zero byte. The
    // empty QVariant in the list stands for a null.
    const QVariantMap sent{{QStringLiteral("bytes"), QByteArray("\x00\x01", 2)},
                           {QStringLiteral("list"), QVariantList{1, 2.5, true, QVariant()}},
                           {QStringLiteral("text"), QStringLiteral("é")}};
    const QVariant answer = test::await(channel.first->invoke(QStringLiteral("show"), sent));
    EXPECT_EQ(answer.toMap().value(QStringLiteral("method")).toString(), QStringLiteral("show"));
    EXPECT_EQ(answer.toMap().value(QStringLiteral("echo")).toMap(), sent);
}

// A shared payload is neither encoded nor copied: the handler reads the value that was sent. It cannot be an
// answer, nor empty.
TEST(MethodChannel, ASharedJsonArgumentReachesTheHandlerAsItIs)
{
    auto channel = makeMethodChannel(QStringLiteral("essai"));
    // Only an address to compare. It stays valid because payload, below, owns the object until the
    // test ends.
    const Json* received = nullptr;
    channel.second->setHandler([&received](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        const SharedChannelJson* shared = sharedChannelJson(arguments);
        received = shared ? shared->value.get() : nullptr;
        // Handing the argument back makes the shared payload an answer, which the channel refuses
        // even though the handler ran.
        if (method == u"renvoie")
            co_return arguments;
        // The text is copied into an ordinary string, which may be an answer.
        co_return QString::fromStdString(shared ? shared->value->at("texte").get<std::string>() : std::string());
    });
    const auto payload = std::make_shared<const Json>(Json{{"texte", "é"}});
    const QVariant sent = QVariant::fromValue(SharedChannelJson{payload});
    EXPECT_EQ(test::await(channel.first->invoke(QStringLiteral("lis"), sent)).toString(), QStringLiteral("é"));
    // The same address proves that nothing was copied; equal contents would not.
    EXPECT_EQ(received, payload.get());

    // Gives the error's code, or an empty string when the call succeeds. Other exceptions pass
    // through and fail the test.
    const auto codeOf = [](QCoro::Task<QVariant> call) {
        try {
            test::await(std::move(call));
        } catch (const ChannelError& error) {
            return error.code();
        }
        return QString();
    };
    EXPECT_EQ(codeOf(channel.first->invoke(QStringLiteral("renvoie"), sent)), QStringLiteral("invalid-argument"));
    // Clears the address left by the calls above, which would otherwise make the last check fail.
    received = nullptr;
    EXPECT_EQ(codeOf(channel.first->invoke(QStringLiteral("lis"), QVariant::fromValue(SharedChannelJson{}))),
              QStringLiteral("invalid-argument"));
    EXPECT_EQ(received, nullptr);
}

TEST(MethodChannel, FailuresCarryACode)
{
    auto channel = makeMethodChannel(QStringLiteral("essai"));
    auto codeOf = [](QCoro::Task<QVariant> call) {
        try {
            test::await(std::move(call));
        } catch (const ChannelError& error) {
            return error.code();
        }
        return QString();
    };
    EXPECT_EQ(codeOf(channel.first->invoke(QStringLiteral("ping"))), QStringLiteral("missing-handler"));
    // A C string pointer is not a value the channel can carry. No handler is set yet, so this code
    // also shows that the argument is checked before the handler is looked up.
    EXPECT_EQ(codeOf(channel.first->invoke(QStringLiteral("ping"), QVariant::fromValue(QObject::staticMetaObject.className()))),
              QStringLiteral("invalid-argument"));
    channel.second->setHandler([](QString, QVariant) -> QCoro::Task<QVariant> {
        throw ChannelError(QStringLiteral("not-implemented"), QStringLiteral("inconnu"));
        // Never reached, but it makes the lambda a coroutine, so the throw is kept in the task and
        // comes out when the call is awaited.
        co_return QVariant();
    });
    EXPECT_EQ(codeOf(channel.first->invoke(QStringLiteral("x"))), QStringLiteral("not-implemented"));
    std::shared_ptr<MethodChannelEnd> lonely = channel.first;
    // Releases the pair's hold on the second end and its handler. The first end lives on through
    // lonely, and its call must end with an error instead of waiting for an answer.
    channel = {};
    EXPECT_EQ(codeOf(lonely->invoke(QStringLiteral("ping"))), QStringLiteral("missing-handler"));
}
