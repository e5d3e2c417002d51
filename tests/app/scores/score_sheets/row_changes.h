// The rows and roles a sheet model announced as changed since the spy was last read.
#pragma once

#include <QModelIndex>
#include <QSignalSpy>

#include <set>

namespace sorel::test {

struct RowChanges {
    std::set<int> rows;
    std::set<int> roles;
};

// Reads and clears a spy on `dataChanged`.
inline RowChanges rowChangesOf(QSignalSpy& spy)
{
    RowChanges changes;
    for (const QList<QVariant>& call : spy) {
        for (int r = call.at(0).value<QModelIndex>().row(); r <= call.at(1).value<QModelIndex>().row(); ++r)
            changes.rows.insert(r);
        for (int role : call.at(2).value<QList<int>>())
            changes.roles.insert(role);
    }
    spy.clear();
    return changes;
}

} // namespace sorel::test
