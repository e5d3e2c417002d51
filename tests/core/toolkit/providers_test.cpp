/*
 * Checks how scopes build, share, replace and dispose of the values that providers describe. A
 * read builds the value on first use and keeps it, and what a factory watches is built first and
 * becomes its source. An override binds a provider in one scope, and providers that declare they
 * follow it live there too, while the others go to the root. ScopeHost swaps a whole scope when
 * its key changes. A journal of "+name" and "-name" events lets the tests compare the exact order
 * of building and disposal.
 */
#include "core/app/providers.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace sorel {
namespace {

// Records every construction and disposal by provider name, in order.
struct Journal {
    QStringList events;
    // A prefix of "+" counts all builds and "-" all disposals; a longer prefix narrows it to one
    // name.
    int count(const QString& prefix) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const QString& e) { return e.startsWith(prefix); }));
    }
};

struct Service {
    QString label;
};

// Makes a provider that logs its building and its disposal. The journal is held by reference and
// written to when a scope ends, so it has to be declared before the scopes that use it.
Provider<Service> tracked(const QString& name, Journal& journal, std::vector<ProviderHandle> follows = {})
{
    return Provider<Service>(
        name,
        [name, &journal, follows](Ref& ref) {
            journal.events.append(QStringLiteral("+") + name);
            ref.onDispose([name, &journal] { journal.events.append(QStringLiteral("-") + name); });
            return std::make_shared<Service>(Service{name});
        },
        follows);
}

TEST(Providers, BuildsOnFirstReadOnceAndDisposesNewestFirst)
{
    Journal journal;
    const auto a = tracked("a", journal);
    const auto b = tracked("b", journal);
    const Provider<Service> c("c", [&](Ref& ref) {
        // Logged before the sources are watched, so "+c" comes first although c is the last to be
        // finished.
        journal.events.append("+c");
        ref.onDispose([&] { journal.events.append("-c"); });
        // Watched in a statement of its own, because the order of two calls inside one expression
        // is not fixed and the journal expects a before b.
        const QString first = ref.watch(a)->label;
        return std::make_shared<Service>(Service{first + ref.watch(b)->label});
    });
    {
        ProviderScope root;
        EXPECT_TRUE(journal.events.isEmpty());
        EXPECT_EQ(root.read(c)->label, "ab");
        EXPECT_EQ(root.read(c).get(), root.read(c).get());
        EXPECT_EQ(root.read(a).get(), root.read(a).get());
        EXPECT_EQ(journal.events, (QStringList{"+c", "+a", "+b"}));
        // The list follows the order of completion: c starts first but needs a and b, so it ends
        // up last.
        EXPECT_EQ(root.liveProviders(), (QStringList{"a", "b", "c"}));
    }
    // Disposal runs that order backwards, so c goes while its sources a and b still exist.
    EXPECT_EQ(journal.events, (QStringList{"+c", "+a", "+b", "-c", "-b", "-a"}));
}

TEST(Providers, BoundProviderFailsOutsideItsScopeAndServesInside)
{
    // A bound provider has no factory: it only has a value where a scope overrides it. Reading it
    // elsewhere fails with a default text, or with the one given here as second argument.
    const auto databases = Provider<Service>::bound("databasesProvider");
    const auto audio = Provider<Service>::bound("audioEngineFactoryProvider",
                                                QStringLiteral("Lecteur audio fourni par l'application"));
    ProviderScope root;
    try {
        root.read(databases);
        FAIL() << "read outside its scope";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("fourni par main()"));
    }
    try {
        root.read(audio);
        FAIL() << "read outside its scope";
    } catch (const ProviderError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Lecteur audio fourni par l'application"));
    }
    // A failed read leaves nothing behind, and the override serves in the scope that binds it.
    EXPECT_TRUE(root.liveProviders().isEmpty());
    ProviderScope session({databases.overrideWithValue(std::make_shared<Service>(Service{"session"}))}, &root);
    EXPECT_EQ(session.read(databases)->label, "session");
    // The override belongs to the child scope; its parent still has no value to give.
    EXPECT_THROW(root.read(databases), ProviderError);
}

TEST(Providers, OverridesLiveInTheirScopeWithWhatFollowsThem)
{
    Journal journal;
    const auto databases = Provider<Service>::bound("databases");
    const auto plain = tracked("plain", journal);
    // The list at the end declares what the repository follows. That places its value in the scope
    // that overrides databases, so each scope gets a repository built on its own database.
    const Provider<Service> repository(
        "repository", [&](Ref& ref) { return std::make_shared<Service>(Service{"repo:" + ref.watch(databases)->label}); },
        {databases});

    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& first = host.scopeFor("#0", {databases.overrideWithValue(std::make_shared<Service>(Service{"one"}))});
    EXPECT_EQ(first.read(repository)->label, "repo:one");
    // A plain pointer is enough: the root owns this value, and it outlives the change of scope
    // below.
    const Service* shared = first.read(plain).get();
    // Not overridden and following nothing overridden: the root holds it.
    EXPECT_EQ(root.liveProviders(), QStringList{"plain"});
    EXPECT_EQ(first.liveProviders(), (QStringList{"databases", "repository"}));

    // A new key discards the previous scope, so the reference to the first one is not used after
    // this line.
    ProviderScope& second = host.scopeFor("#1", {databases.overrideWithValue(std::make_shared<Service>(Service{"two"}))});
    EXPECT_EQ(second.read(repository)->label, "repo:two");
    EXPECT_EQ(second.read(plain).get(), shared);
}

// A controller with a timer and a subscription, as a scope holds them.
class CountingController : public QObject {
public:
    // Counts itself in and out through a reference, so the counter has to outlive each controller.
    // The connection names this object as its context, and Qt cuts it when the object is
    // destroyed.
    CountingController(int& alive, StateNotifier<int>& source)
        : alive_(alive)
    {
        ++alive_;
        // The timer is both a member and a child. As a member it is destroyed before the QObject
        // base, and it leaves the parent's list of children then, so it is not deleted twice.
        timer.setParent(this);
        timer.start(60000);
        connect(&source, &StateNotifierBase::stateChanged, this, [this] { ++seen; });
    }
    ~CountingController() override { --alive_; }
    QTimer timer;
    int seen = 0;

private:
    int& alive_;
};

TEST(Providers, NewScopeKeyRebuildsEverythingInTheScope)
{
    Journal journal;
    int alive = 0;
    StateNotifier<int> source(0);
    const auto profile = Provider<Service>::bound("profile");
    const auto store = tracked("store", journal, {profile});
    const Provider<CountingController> controller(
        "controller",
        [&](Ref& ref) {
            ref.watch(store);
            journal.events.append("+controller");
            ref.onDispose([&] { journal.events.append("-controller"); });
            return std::make_shared<CountingController>(alive, source);
        },
        {store});
    // Makes a new Service on each call, so the overrides differ as objects even when the label is
    // the same.
    auto overridesFor = [&](const QString& label) {
        return std::vector<ProviderOverride>{profile.overrideWithValue(std::make_shared<Service>(Service{label}))};
    };

    ProviderScope root;
    ScopeHost host(root);
    auto oldController = host.scopeFor("#0", overridesFor("a")).read(controller);
    std::weak_ptr<CountingController> oldRef = oldController;
    // Gives up the test's own share, leaving the scope as owner; otherwise the old controller
    // would survive the change of key and the weak pointer would not expire.
    oldController.reset();
    // The same key keeps the scope and its values.
    host.scopeFor("#0", overridesFor("a")).read(controller);
    // Still the first store and the first controller: with an unchanged key, the newly made
    // override object does not cause a rebuild.
    EXPECT_EQ(journal.count("+"), 2);

    host.scopeFor("#1", overridesFor("a")).read(controller);
    // The label is "a" again, so the key alone forces the change. The old values go first, the
    // controller before the store it watches, and only then are the new ones built.
    EXPECT_EQ(journal.events,
              (QStringList{"+store", "+controller", "-controller", "-store", "+store", "+controller"}));
    EXPECT_TRUE(oldRef.expired());
    EXPECT_EQ(alive, 1);
    // The discarded controller's subscription is gone with it: only the live one counts.
    source.setState(1);
    EXPECT_EQ(host.current()->read(controller)->seen, 1);
    host.clear();
    EXPECT_EQ(alive, 0);
    // Store and controller were each built twice, so there are four builds and four disposals.
    EXPECT_EQ(journal.count("-"), journal.count("+"));
}

struct Counter {
    int value = 0;
    Counter withValue(int next) const { return Counter{next}; }
    // Equality is what lets the notifier recognise an unchanged state, as the last part of the
    // next test relies on.
    bool operator==(const Counter&) const = default;
};

// Follows a chain of three, counter to doubled to text, through a change of state.
TEST(Providers, DerivedValueFollowsItsSourceState)
{
    int computed = 0;
    const Provider<StateNotifier<Counter>> counter(
        "counter", [](Ref&) { return std::make_shared<StateNotifier<Counter>>(); });
    const Provider<int> doubled("doubled", [&](Ref& ref) {
        ++computed;
        return std::make_shared<int>(ref.watch(counter)->state().value * 2);
    });
    const Provider<QString> text("text", [&](Ref& ref) {
        return std::make_shared<QString>(QString::number(*ref.watch(doubled)));
    });

    ProviderScope root;
    QStringList invalidated;
    QObject::connect(&root, &ProviderScope::invalidated, [&](const QString& name) { invalidated.append(name); });
    EXPECT_EQ(*root.read(text), "0");
    auto notifier = root.read(counter);
    notifier->setState(notifier->state().withValue(21));
    EXPECT_EQ(*root.read(doubled), 42);
    EXPECT_EQ(*root.read(text), "42");
    // Once for the first read of text and once after the change; reading text again reuses the
    // value of doubled just built.
    EXPECT_EQ(computed, 2);
    // The furthest dependent is reported first, then its source. The counter is absent because its
    // notifier is kept, only its state changed.
    EXPECT_EQ(invalidated, (QStringList{"text", "doubled"}));
    // An equal state publishes nothing and rebuilds nothing.
    notifier->setState(Counter{21});
    EXPECT_EQ(*root.read(text), "42");
    EXPECT_EQ(computed, 2);
    // The notifier itself survives its dependents' rebuild.
    EXPECT_EQ(root.read(counter), notifier);
}

// A family makes one provider per key, and each behaves like an ordinary provider that follows the
// family's sources.
TEST(Providers, FamilyGivesOneValuePerKeyInTheScopeOfWhatItFollows)
{
    Journal journal;
    const auto databases = Provider<Service>::bound("databases");
    const ProviderFamily<Service> chapters(
        "chapter",
        [&](Ref& ref, const QString& key) {
            journal.events.append("+" + key);
            ref.onDispose([&journal, key] { journal.events.append("-" + key); });
            return std::make_shared<Service>(Service{ref.watch(databases)->label + "/" + key});
        },
        {databases});

    // The same key has to return the same provider object, since the family hands out references.
    EXPECT_EQ(&chapters("jn:3"), &chapters("jn:3"));
    EXPECT_NE(&chapters("jn:3"), &chapters("jn:4"));
    EXPECT_EQ(chapters("jn:3").name(), "chapter:jn:3");

    ProviderScope root;
    EXPECT_THROW(root.read(chapters("jn:3")), ProviderError) << "members follow the family's sources";
    // The failed read had already logged "+jn:3" before it reached the missing database, so that
    // entry is dropped before the counts begin.
    journal.events.clear();
    {
        ProviderScope profile({databases.overrideWithValue(std::make_shared<Service>(Service{"user.db"}))}, &root);
        // Holding this pointer keeps the old value alive, so the rebuilt one cannot take the same
        // address and look equal by chance.
        const auto three = profile.read(chapters("jn:3"));
        EXPECT_EQ(three->label, "user.db/jn:3");
        EXPECT_EQ(profile.read(chapters("jn:3")), three);
        EXPECT_EQ(profile.read(chapters("jn:4"))->label, "user.db/jn:4");
        EXPECT_EQ(profile.liveProviders(), (QStringList{"databases", "chapter:jn:3", "chapter:jn:4"}));
        EXPECT_TRUE(root.liveProviders().isEmpty());

        // Addressed by full name, family and key together, which leaves jn:4 untouched.
        profile.invalidate("chapter:jn:3");
        EXPECT_NE(profile.read(chapters("jn:3")), three) << "one key is rebuilt alone";
        EXPECT_EQ(journal.events, (QStringList{"+jn:3", "+jn:4", "-jn:3", "+jn:3"}));
    }
    // One disposal from the invalidation, then the rebuilt jn:3 and jn:4 when the scope ends.
    EXPECT_EQ(journal.count("-"), 3);
}

TEST(Providers, CircularProvidersFailInsteadOfLooping)
{
    // Declared before the provider and filled in after it, because each needs the other. Reading
    // first calls second, which watches first again while it is still being built.
    std::function<std::shared_ptr<int>(Ref&)> second;
    const Provider<int> first("first", [&](Ref& ref) { return second(ref); });
    second = [&](Ref& ref) { return ref.watch(first); };
    ProviderScope root;
    EXPECT_THROW(root.read(first), ProviderError);
}

} // namespace
} // namespace sorel
