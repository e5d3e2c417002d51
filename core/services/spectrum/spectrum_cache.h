// The spectrum files one window has read, shared by all of its spectrum boxes: a file is read once while it is
// kept, simultaneous requests share one read, and the least recently used files go once more than `capacity`
// are kept. A file that could not be read or parsed is not kept, so a later request tries it again.
#pragma once

#include "core/models/spectrum/spectrum.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <cstdint>
#include <list>
#include <optional>

namespace sorel {

class SpectrumCache : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultCapacity = 16;

    explicit SpectrumCache(int capacity = defaultCapacity, QObject* parent = nullptr);

    // The spectrum of the file at `path`, or none when it is missing, unreadable or not a spectrum file. The
    // file is read off the user-interface thread. The future is shared between callers: watch it (a
    // QFutureWatcher, co_await) rather than chain a continuation to it, since a future keeps one continuation.
    QFuture<std::optional<Spectrum>> load(const QString& path);

    // Files read since the cache was made (each read of a file counts once, shared or not).
    int reads() const { return reads_; }
    // Paths kept, pending reads included, most recently used first.
    QStringList paths() const;

private:
    struct Entry {
        QString path;
        std::uint64_t serial;
        QFuture<std::optional<Spectrum>> result;
    };
    void forget(const QString& path, std::uint64_t serial);

    int capacity_;
    int reads_ = 0;
    std::uint64_t serials_ = 0;
    std::list<Entry> entries_; // most recently used first
};

} // namespace sorel
