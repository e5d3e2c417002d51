// Two instances of the server program on one PostgreSQL database and one files folder, behind nginx, as a
// deployment runs them: any instance answers any request, and when one dies the clients finish through the other
// with every acknowledged entry stored once.
#include "core/services/api/api_client.h"

#include "tests/support/nginx_proxy.h"
#include "tests/support/postgres_cluster.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

const ApiTimeouts timeouts{20'000, 20'000, 20'000, 20'000};
// Used both to register and for the last logins of the limit test. There the password is right, so
// a refusal with 429 can only come from the limit.
const QString password = u"mot de passe sûr"_s;

// Members are destroyed in reverse order: nginx goes first, then the two instances, then the
// folder that holds their files. Keep that order when adding a member.
struct BehindProxyTest : ::testing::Test {
    QTemporaryDir folder;
    std::vector<std::unique_ptr<ServerProcess>> instances;
    NginxProxy proxy;

    // The proxy comes last because it needs the ports of both instances. A failed assertion here
    // ends the set-up, and GoogleTest then skips the test body.
    void SetUp() override
    {
        const QString database = PostgresCluster::shared().createDatabase();
        QList<quint16> ports;
        // Each instance gets a folder of its own, instance0 and instance1, while the database and
        // the files folder are the same for both. That sharing is what lets one instance answer
        // for the other.
        for (int i = 0; i < 2; ++i) {
            instances.push_back(std::make_unique<ServerProcess>(folder.filePath(u"instance%1"_s.arg(i))));
            ASSERT_TRUE(instances.back()->start({u"--database"_s, database, u"--files"_s, folder.filePath(u"files"_s),
                                                 u"--proxy"_s, u"127.0.0.1"_s}))
                << instances.back()->output().toStdString();
            ports << quint16(QUrl(instances.back()->origin()).port());
        }
        ASSERT_TRUE(proxy.start(ports)) << proxy.errorText().toStdString();
    }

    // An account registered through the first instance; its tokens.
    std::shared_ptr<SessionTokenStore> registered(const QString& email)
    {
        // The store outlives the client made here. Clients built on it later, for whichever
        // instance or for the proxy, act as the same account without signing in.
        auto tokens = std::make_shared<SessionTokenStore>();
        ApiClient client(instances[0]->origin(), tokens, timeouts);
        await(client.registerStart(email, completeProfile(AccountUsage::church), std::nullopt));
        // The code is asked of the process that handled registerStart, which is why the
        // registration goes straight to the first instance and not through the proxy.
        const QString token = await(client.registerVerify(email, instances[0]->registrationCode(email)));
        await(client.registerComplete(token, password, password));
        return tokens;
    }

    // Every entry id the account's `device` pulls, in the order served (a repeated id would show twice).
    static QStringList pullAll(ApiClient& client, const QString& device)
    {
        // Pulls from cursor 0 and hands the cursor of each page to the next request, until a page
        // says that nothing follows. The ids of a page are added before that check, so the last
        // page counts too.
        QStringList ids;
        qint64 cursor = 0;
        for (;;) {
            const JournalPage page = await(client.pull(device, cursor));
            for (const JournalEntry& entry : page.entries)
                ids << entry.clientEntryId;
            cursor = page.cursor;
            if (!page.hasMore)
                return ids;
        }
    }
};

// The ids follow from the prefix alone: "c3-p1" with a count of 5 gives c3-p1-0 to c3-p1-4. Two
// pages meant to be distinct therefore need different prefixes, and the same prefix repeats the
// same ids.
QList<JournalEntry> page(const QString& prefix, int count)
{
    QList<JournalEntry> list;
    for (int i = 0; i < count; ++i)
        list.append(JournalEntry{prefix + u'-' + QString::number(i), u"note"_s, prefix + u"-g"_s + QString::number(i),
                                 Json{{"text", "une note"}}, QDateTime::currentDateTimeUtc()});
    return list;
}

TEST_F(BehindProxyTest, aClientSignedInThroughOneInstanceSyncsThroughTheOtherAndTheLimitsAreShared)
{
    const auto tokens = registered(u"eglise@exemple.fr"_s);
    ApiClient first(instances[0]->origin(), tokens, timeouts);
    ApiClient second(instances[1]->origin(), tokens, timeouts);
    EXPECT_EQ(await(second.me()).email, u"eglise@exemple.fr"_s);
    // The devices are crossed on purpose: "salle" registers and pushes through the second
    // instance, "bureau" registers and pulls through the first. The 20 entries read back have thus
    // passed from one process to the other.
    await(second.registerDevice(u"salle"_s, u"Salle"_s));
    await(first.registerDevice(u"bureau"_s, u"Bureau"_s));
    EXPECT_EQ(await(second.push(u"salle"_s, page(u"dimanche"_s, 20))), 20);
    EXPECT_EQ(pullAll(first, u"bureau"_s).size(), 20);

    // Wrong passwords through the proxy land on both instances; both refuse the account afterwards.
    ApiClient anyone(proxy.origin(), std::make_shared<SessionTokenStore>(), timeouts);
    // All five tries must still get 400, so the limit bites only after them. Were the failures
    // counted per instance, five tries spread over two would leave at least one instance with
    // fewer than five.
    for (int i = 0; i < 5; ++i) {
        try {
            await(anyone.login(u"eglise@exemple.fr"_s, u"pas le bon"_s));
            ADD_FAILURE() << "a wrong password signed in";
        } catch (const ApiException& refused) {
            EXPECT_EQ(refused.status(), 400) << "try " << i + 1;
        }
    }
    // Each instance is asked directly, with the right password, so that neither can hide behind
    // the other's refusal.
    for (const auto& instance : instances) {
        ApiClient direct(instance->origin(), std::make_shared<SessionTokenStore>(), timeouts);
        try {
            await(direct.login(u"eglise@exemple.fr"_s, password));
            ADD_FAILURE() << "the limit did not hold on " << instance->origin().toStdString();
        } catch (const ApiException& refused) {
            EXPECT_EQ(refused.status(), 429);
        }
    }
}

TEST_F(BehindProxyTest, anInstanceKilledDuringTwoHundredPushesLosesNoAcknowledgedEntry)
{
    // 200 clients with 4 pages of 5 entries each make 800 pages and 4,000 entries, the totals
    // checked at the end.
    constexpr int clients = 200;
    constexpr int pagesEach = 4;
    const auto tokens = registered(u"eglise@exemple.fr"_s);
    {
        ApiClient setup(proxy.origin(), tokens, timeouts);
        for (int c = 0; c < clients; ++c)
            await(setup.registerDevice(u"poste%1"_s.arg(c), u"Poste"_s));
        await(setup.registerDevice(u"lecteur"_s, u"Lecteur"_s));
    }
    std::vector<std::unique_ptr<ApiClient>> pushers;
    for (int c = 0; c < clients; ++c)
        pushers.push_back(std::make_unique<ApiClient>(proxy.origin(), tokens, timeouts));

    // The coroutines below and the wait condition share these counters without a lock, since they
    // take turns on the event loop of the test.
    QSet<QString> acknowledged;
    int pagesAcknowledged = 0;
    int failedTries = 0;
    int finished = 0;
    // Each client pushes its pages one after another, sending a page again until it is acknowledged.
    const auto run = [&](int c) -> QCoro::Task<> {
        for (int p = 0; p < pagesEach; ++p) {
            // Built once per page, outside the retry loop, so that each new try sends the same
            // ids. The server can then recognise a page it has already stored.
            const QList<JournalEntry> entries = page(u"c%1-p%2"_s.arg(c).arg(p), 5);
            for (int attempt = 0;; ++attempt) {
                bool done = false;
                try {
                    co_await pushers[size_t(c)]->push(u"poste%1"_s.arg(c), entries);
                    done = true;
                } catch (const std::exception&) {
                    // A failure does not tell whether the page was stored: the instance may have
                    // died after writing it and before answering. Sending it again is what could
                    // store an entry twice.
                    ++failedTries;
                    // Attempts count from 0, so a page is given up after 21 failed tries. The
                    // client then goes on to its next page and still finishes, and the loss shows
                    // as a page count below 800 instead of a wait that runs out.
                    if (attempt >= 20)
                        break;
                }
                if (done) {
                    for (const JournalEntry& entry : entries)
                        acknowledged.insert(entry.clientEntryId);
                    ++pagesAcknowledged;
                    break;
                }
            }
        }
        ++finished;
    };
    // A QCoro task starts as soon as it is called and runs to its first suspension, so all clients
    // are under way once the loop ends. The captures live in `run`, which has to outlast the
    // tasks.
    std::vector<QCoro::Task<>> running;
    for (int c = 0; c < clients; ++c)
        running.push_back(run(c));
    bool killed = false;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // The kill falls once 100 of the 800 pages are acknowledged, with most of the work
            // still to come. The flag keeps it to one kill, as this condition is evaluated again
            // and again.
            if (!killed && pagesAcknowledged >= clients / 2) {
                instances[0]->kill(); // SIGKILL, as a crash
                killed = true;
            }
            return finished == clients;
        },
        180'000))
        << finished << " clients finished";
    // Without the kill the remaining checks would pass and prove nothing about a crash.
    EXPECT_TRUE(killed);
    EXPECT_EQ(pagesAcknowledged, clients * pagesEach) << failedTries << " failed tries";

    ApiClient reader(instances[1]->origin(), tokens, timeouts);
    const QStringList stored = pullAll(reader, u"lecteur"_s);
    const QSet<QString> distinct(stored.begin(), stored.end());
    EXPECT_EQ(distinct.size(), stored.size()) << "an entry is stored twice";
    // subtract() changes the set in place, so the size printed on failure is the number of lost
    // entries, not of all acknowledged ones.
    EXPECT_TRUE(acknowledged.subtract(distinct).isEmpty()) << acknowledged.size() << " acknowledged entries lost";
    EXPECT_EQ(stored.size(), clients * pagesEach * 5);
}

} // namespace
} // namespace sorel::test
