/*
 * Builds provider values on first read, keeps them, and takes them down in dependency order. A
 * read first finds the scope that owns the provider, then returns that scope's kept value or runs
 * a factory with a Ref that gathers its disposers and connections. Entries also record which
 * values were built from them, possibly in other scopes, so invalidating one takes those down
 * first. ScopeHost holds one child scope at a time and replaces it when the key changes.
 */
#include "core/app/providers.h"

#include <QDebug>

namespace sorel {

ProviderScope::ProviderScope(std::vector<ProviderOverride> overrides, ProviderScope* parent, QString key)
    : parent_(parent)
    , key_(std::move(key))
{
    for (ProviderOverride& binding : overrides)
        overrides_.insert(binding.name, std::move(binding.create));
}

ProviderScope::~ProviderScope()
{
    disposeAll();
}

// A provider counts as bound here when anything it follows is, directly or through a chain, so
// that it is built beside the override it depends on.
bool ProviderScope::binds(const ProviderNode& node) const
{
    if (overrides_.contains(node.name))
        return true;
    for (const auto& source : node.follows)
        if (binds(*source))
            return true;
    return false;
}

// The nearest binding scope wins, else the root. If a child overrides A and B follows A, reading B
// from the child builds it there, while an unrelated C is built in the root and shared.
ProviderScope* ProviderScope::ownerOf(const ProviderNode& node)
{
    for (ProviderScope* scope = this; scope; scope = scope->parent_)
        if (scope->binds(node) || !scope->parent_)
            return scope;
    return this;
}

ProviderValue ProviderScope::readErased(const ProviderNode& node, const ProviderFactory& fallback)
{
    ProviderScope* owner = ownerOf(node);
    if (owner != this)
        return owner->readErased(node, fallback);
    const QString& name = node.name;

    for (const Entry& entry : entries_)
        if (entry.name == name)
            return entry.value;
    // If A reads B and B reads A in one scope, `building_` holds A and B when A is asked for
    // again, and this throws instead of recursing without end.
    if (building_.contains(name))
        throw ProviderError(QStringLiteral("Dépendance circulaire entre fournisseurs : %1").arg(name));

    building_.append(name);
    Ref ref(*this, name);
    ProviderValue value;
    try {
        const auto binding = overrides_.constFind(name);
        // A provider owned here only because of what it follows has no override of its own and
        // uses its normal factory.
        value = binding != overrides_.cend() ? binding.value()(ref) : fallback(ref);
    } catch (...) {
        building_.removeOne(name);
        // Undoes what the factory registered before failing, last disposer first. No entry is
        // stored, so the next read tries again.
        for (const QMetaObject::Connection& connection : ref.connections_)
            QObject::disconnect(connection);
        for (auto it = ref.disposers_.rbegin(); it != ref.disposers_.rend(); ++it)
            (*it)();
        throw;
    }
    building_.removeOne(name);
    // Added only once built, so values of this scope that the factory read for the first time
    // stand before it.
    entries_.push_back(Entry{name, std::move(value), std::move(ref.disposers_), std::move(ref.connections_), {}});
    return entries_.back().value;
}

void ProviderScope::addDependent(const ProviderNode& source, ProviderScope* dependentScope, const QString& dependent)
{
    ProviderScope* owner = ownerOf(source);
    for (Entry& entry : owner->entries_) {
        if (entry.name != source.name)
            continue;
        // Repeated reads by the same dependent are recorded once.
        for (const auto& [scope, name] : entry.dependents)
            if (scope == dependentScope && name == dependent)
                return;
        entry.dependents.emplace_back(dependentScope, dependent);
        return;
    }
}

void ProviderScope::disposeEntry(qsizetype index)
{
    // Taken out of the list first: disposing dependents also erases entries, which would shift
    // this index, and a nested invalidation of the same name then finds nothing.
    Entry entry = std::move(entries_[index]);
    entries_.erase(entries_.begin() + index);
    // What was built from this value goes first.
    for (auto it = entry.dependents.rbegin(); it != entry.dependents.rend(); ++it)
        if (it->first)
            it->first->invalidate(it->second);
    for (const QMetaObject::Connection& connection : entry.connections)
        QObject::disconnect(connection);
    for (auto it = entry.disposers.rbegin(); it != entry.disposers.rend(); ++it)
        (*it)();
    // Released after the disposers have run, so the entry still holds the value during them.
    entry.value.reset();
}

void ProviderScope::invalidate(const QString& name)
{
    for (qsizetype i = 0; i < qsizetype(entries_.size()); ++i) {
        if (entries_[i].name == name) {
            disposeEntry(i);
            emit invalidated(name);
            return;
        }
    }
}

void ProviderScope::disposeAll()
{
    // Newest first, so dependents tend to go before their sources. The size is read afresh because
    // one disposal can remove several entries.
    while (!entries_.empty())
        disposeEntry(qsizetype(entries_.size()) - 1);
}

QStringList ProviderScope::liveProviders() const
{
    QStringList names;
    for (const Entry& entry : entries_)
        names.append(entry.name);
    return names;
}

ProviderScope& ScopeHost::scopeFor(const QString& key, std::vector<ProviderOverride> overrides)
{
    // With an unchanged key the existing scope is returned and the `overrides` passed in are
    // ignored.
    if (!child_ || child_->key() != key) {
        // The old scope goes entirely before the new one builds anything.
        child_.reset();
        child_ = std::make_unique<ProviderScope>(std::move(overrides), &parent_, key);
    }
    return *child_;
}

} // namespace sorel
