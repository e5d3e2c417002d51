#include "core/app/method_channel.h"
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
    const QVariantMap sent{{QStringLiteral("bytes"), QByteArray("\x00\x01", 2)},
                           {QStringLiteral("list"), QVariantList{1, 2.5, true, QVariant()}},
                           {QStringLiteral("text"), QStringLiteral("é")}};
    const QVariant answer = test::await(channel.first->invoke(QStringLiteral("show"), sent));
    EXPECT_EQ(answer.toMap().value(QStringLiteral("method")).toString(), QStringLiteral("show"));
    EXPECT_EQ(answer.toMap().value(QStringLiteral("echo")).toMap(), sent);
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
    EXPECT_EQ(codeOf(channel.first->invoke(QStringLiteral("ping"), QVariant::fromValue(QObject::staticMetaObject.className()))),
              QStringLiteral("invalid-argument"));
    channel.second->setHandler([](QString, QVariant) -> QCoro::Task<QVariant> {
        throw ChannelError(QStringLiteral("not-implemented"), QStringLiteral("inconnu"));
        co_return QVariant();
    });
    EXPECT_EQ(codeOf(channel.first->invoke(QStringLiteral("x"))), QStringLiteral("not-implemented"));
    std::shared_ptr<MethodChannelEnd> lonely = channel.first;
    channel = {};
    EXPECT_EQ(codeOf(lonely->invoke(QStringLiteral("ping"))), QStringLiteral("missing-handler"));
}
