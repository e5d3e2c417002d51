#include "core/services/spectrum/spectrum_cache.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace sorel {

namespace {

std::optional<Spectrum> readSpectrumFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Spectrum::parse(file.readAll());
}

} // namespace

SpectrumCache::SpectrumCache(int capacity, QObject* parent)
    : QObject(parent)
    , capacity_(std::max(1, capacity))
{
}

QFuture<std::optional<Spectrum>> SpectrumCache::load(const QString& path)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    if (found != entries_.end()) {
        entries_.splice(entries_.begin(), entries_, found);
        return entries_.front().result;
    }
    ++reads_;
    const std::uint64_t serial = ++serials_;
    // The entry is there before the continuation is attached: a read that has already ended (a missing file fails
    // at once) runs it right away, and its failure must find the entry to forget.
    entries_.push_front({path, serial, {}});
    // A future takes one continuation only, so the one that forgets failures sits on the read itself and the
    // callers share what it gives back.
    QFuture<std::optional<Spectrum>> result = QtConcurrent::run(readSpectrumFile, path)
        .then(this, [this, path, serial](std::optional<Spectrum> spectrum) {
            if (!spectrum)
                forget(path, serial);
            return spectrum;
        });
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.serial == serial; });
    if (entry != entries_.end())
        entry->result = result;
    while (int(entries_.size()) > capacity_)
        entries_.pop_back();
    return result;
}

void SpectrumCache::forget(const QString& path, std::uint64_t serial)
{
    entries_.remove_if([&](const Entry& e) { return e.path == path && e.serial == serial; });
}

QStringList SpectrumCache::paths() const
{
    QStringList out;
    for (const Entry& e : entries_)
        out << e.path;
    return out;
}

} // namespace sorel
