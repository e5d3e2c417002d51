// The provider container: every service and controller of a window is reached through a named provider.
//
// A provider is a name and a way to build its value. A value is built on first read inside a scope and lives as
// long as that scope; scopes dispose their values in the reverse order of their creation. A scope may override
// providers (bind them to other values); a provider lives in the innermost scope that overrides it or one of the
// providers it declares it follows, otherwise in the root. Values built with `Ref::watch` of a state notifier are
// rebuilt when that notifier publishes a new state. A `ScopeHost` holds a child scope keyed by a text: a new key
// discards the whole child scope with every controller, timer and subscription in it.
//
// Everything here belongs to the thread that owns the scopes (a window's user-interface thread).
#pragma once

#include "core/app/state_notifier.h"
#include "core/error.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace sorel {

// Reading a provider failed: its default cannot serve here (the text is the user-facing reason).
class ProviderError : public ErrorOf<ProviderError> {
    using ErrorOf::ErrorOf;
};

class ProviderScope;
class Ref;

// A type-erased value of one provider, as a scope stores it.
using ProviderValue = std::shared_ptr<void>;
using ProviderFactory = std::function<ProviderValue(Ref&)>;

template <typename T>
class Provider;

// What the scopes know of a provider whatever its type: its name and the providers it follows.
struct ProviderNode {
    QString name;
    std::vector<std::shared_ptr<const ProviderNode>> follows;
};

// Names a provider in a follow list, whatever its value type.
class ProviderHandle {
public:
    template <typename T>
    ProviderHandle(const Provider<T>& provider)
        : node_(provider.node())
    {
    }
    std::shared_ptr<const ProviderNode> node() const { return node_; }

private:
    std::shared_ptr<const ProviderNode> node_;
};

// One binding of a provider in a scope.
struct ProviderOverride {
    QString name;
    ProviderFactory create;
};

// What a provider's factory sees: the scope that builds it, and the hooks to release what it holds.
class Ref {
public:
    // Reads another provider; this value is rebuilt when that one is rebuilt or, for a notifier, changes state.
    template <typename T>
    std::shared_ptr<T> watch(const Provider<T>& provider);
    // Reads another provider once, without following it.
    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider);

    // Runs when the value is disposed (before the value itself is released).
    void onDispose(std::function<void()> action) { disposers_.push_back(std::move(action)); }
    // A connection that ends with the value.
    void keep(QMetaObject::Connection connection) { connections_.push_back(connection); }

private:
    friend class ProviderScope;
    Ref(ProviderScope& scope, QString name)
        : scope_(scope)
        , name_(std::move(name))
    {
    }
    ProviderScope& scope_;
    QString name_;
    std::vector<std::function<void()>> disposers_;
    std::vector<QMetaObject::Connection> connections_;
};

// A named provider of values of type T. Providers are declared once (usually as function-local statics).
template <typename T>
class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>(Ref&)>;

    // `follows` lists the providers this one is built from: overriding one of them in a scope makes this one
    // live in that scope too.
    Provider(QString name, Factory create, std::vector<ProviderHandle> follows = {})
        : create_(std::move(create))
    {
        auto node = std::make_shared<ProviderNode>();
        node->name = std::move(name);
        for (const ProviderHandle& source : follows)
            node->follows.push_back(source.node());
        node_ = std::move(node);
    }

    // A provider that only a scope's override can serve: reading it elsewhere fails with `reason`.
    static Provider bound(QString name, QString reason = QStringLiteral("fourni par main()"))
    {
        return Provider(std::move(name), [reason](Ref&) -> std::shared_ptr<T> { throw ProviderError(reason); });
    }

    const QString& name() const { return node_->name; }
    const std::shared_ptr<const ProviderNode>& node() const { return node_; }
    ProviderFactory erased() const
    {
        return [create = create_](Ref& ref) -> ProviderValue { return create(ref); };
    }

    ProviderOverride overrideWith(Factory create) const
    {
        return {name(), [create = std::move(create)](Ref& ref) -> ProviderValue { return create(ref); }};
    }
    ProviderOverride overrideWithValue(std::shared_ptr<T> value) const
    {
        return {name(), [value = std::move(value)](Ref&) -> ProviderValue { return value; }};
    }

private:
    std::shared_ptr<const ProviderNode> node_;
    Factory create_;
};

// Providers of one kind told apart by a text key (a category code, a chapter id): one provider per key, named
// "<name>:<key>", made on the first ask and kept as long as the family, so every scope sees one value per key.
// Every member follows the family's own follow list.
template <typename T>
class ProviderFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(Ref&, const QString& key)>;

    ProviderFamily(QString name, Factory create, std::vector<ProviderHandle> follows = {})
        : name_(std::move(name))
        , create_(std::move(create))
        , follows_(std::move(follows))
    {
    }

    const QString& name() const { return name_; }
    // The provider of `key`; the same object on every call with that key.
    const Provider<T>& operator()(const QString& key) const
    {
        auto found = members_.find(key);
        if (found == members_.end())
            found = members_
                        .emplace(key, std::make_unique<Provider<T>>(
                                          name_ + u':' + key,
                                          [create = create_, key](Ref& ref) { return create(ref, key); }, follows_))
                        .first;
        return *found->second;
    }

private:
    QString name_;
    Factory create_;
    std::vector<ProviderHandle> follows_;
    mutable std::map<QString, std::unique_ptr<Provider<T>>> members_;
};

class ProviderScope : public QObject {
    Q_OBJECT
public:
    // The root scope has no parent.
    explicit ProviderScope(std::vector<ProviderOverride> overrides = {}, ProviderScope* parent = nullptr,
                           QString key = {});
    ~ProviderScope() override;

    ProviderScope* parentScope() const { return parent_; }
    const QString& key() const { return key_; }

    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider)
    {
        return std::static_pointer_cast<T>(readErased(*provider.node(), provider.erased()));
    }

    // Disposes this provider's value (and every value built from it); the next read builds it again.
    void invalidate(const QString& name);
    // Disposes every value of this scope, newest first.
    void disposeAll();
    // The providers whose values this scope holds, oldest first.
    QStringList liveProviders() const;

signals:
    // A value of this scope was disposed because what it was built from changed.
    void invalidated(const QString& name);

private:
    friend class Ref;
    struct Entry {
        QString name;
        ProviderValue value;
        std::vector<std::function<void()>> disposers;
        std::vector<QMetaObject::Connection> connections;
        std::vector<std::pair<QPointer<ProviderScope>, QString>> dependents;
    };

    ProviderValue readErased(const ProviderNode& node, const ProviderFactory& fallback);
    ProviderScope* ownerOf(const ProviderNode& node);
    bool binds(const ProviderNode& node) const;
    void addDependent(const ProviderNode& source, ProviderScope* dependentScope, const QString& dependent);
    void disposeEntry(qsizetype index);

    ProviderScope* parent_;
    QString key_;
    QHash<QString, ProviderFactory> overrides_;
    std::vector<Entry> entries_;
    QStringList building_;
};

// Holds a child scope under a text key; changing the key discards the whole child and builds a new one.
class ScopeHost {
public:
    explicit ScopeHost(ProviderScope& parent)
        : parent_(parent)
    {
    }
    // Returns the child for `key`, replacing the current child (and everything in it) when the key differs.
    ProviderScope& scopeFor(const QString& key, std::vector<ProviderOverride> overrides);
    ProviderScope* current() const { return child_.get(); }
    void clear() { child_.reset(); }

private:
    ProviderScope& parent_;
    std::unique_ptr<ProviderScope> child_;
};

template <typename T>
std::shared_ptr<T> Ref::read(const Provider<T>& provider)
{
    return scope_.read(provider);
}

template <typename T>
std::shared_ptr<T> Ref::watch(const Provider<T>& provider)
{
    std::shared_ptr<T> value = scope_.read(provider);
    scope_.addDependent(*provider.node(), &scope_, name_);
    if constexpr (std::is_base_of_v<StateNotifierBase, T>) {
        if (value) {
            ProviderScope* scope = &scope_;
            const QString self = name_;
            connections_.push_back(QObject::connect(value.get(), &StateNotifierBase::stateChanged, scope,
                                                    [scope, self] { scope->invalidate(self); }));
        }
    }
    return value;
}

} // namespace sorel
