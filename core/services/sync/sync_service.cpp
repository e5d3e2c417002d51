#include "core/services/sync/sync_service.h"

#include "core/app/translations.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QSysInfo>

#include <optional>

namespace sorel {

namespace {

// The server's answer when it no longer knows this device: it is registered again.
bool unknownDevice(const ApiException& error)
{
    return error.status() == 404 && error.detail().toLower().contains(QStringLiteral("appareil inconnu"));
}

} // namespace

SyncService::SyncService(std::shared_ptr<ApiClient> api, std::shared_ptr<AnnotationRepository> annotations,
                         QString deviceName)
    : api_(std::move(api))
    , annotations_(std::move(annotations))
    , deviceName_(deviceName.isEmpty() ? QSysInfo::machineHostName() : std::move(deviceName))
{
}

QCoro::Task<SyncReport> SyncService::synchronize(QString email)
{
    auto readingId = annotations_->deviceId();
    const QString deviceId = co_await readingId;
    const QString registration = api_->baseUrl() + u'|' + email;
    auto readingRegistered = annotations_->getValue(registeredKey);
    const std::optional<QString> registered = co_await readingRegistered;
    if (registered != registration) {
        auto registering = registerDevice(deviceId, registration);
        co_await registering;
        auto resetting = annotations_->setValue(cursorKey, QStringLiteral("0"));
        co_await resetting;
    }
    bool forgotten = false;
    try {
        auto exchanging = exchange(deviceId);
        co_return co_await exchanging;
    } catch (const ApiException& error) {
        if (!unknownDevice(error))
            throw;
        forgotten = true;
    }
    // The server lost the device (a reset of its data, a cleaning of old devices): registered again, the cursor
    // kept, and one more exchange whose errors are the caller's.
    Q_ASSERT(forgotten);
    auto registering = registerDevice(deviceId, registration);
    co_await registering;
    auto again = exchange(deviceId);
    co_return co_await again;
}

QCoro::Task<void> SyncService::registerDevice(QString deviceId, QString registration)
{
    auto registering = api_->registerDevice(deviceId, deviceName_);
    co_await registering;
    auto storing = annotations_->setValue(registeredKey, registration);
    co_await storing;
}

QCoro::Task<SyncReport> SyncService::exchange(QString deviceId)
{
    SyncReport report;
    for (;;) {
        auto reading = annotations_->pendingEntries();
        const std::vector<JournalEntry> pending = co_await reading;
        if (pending.empty())
            break;
        QList<JournalEntry> page(pending.begin(), pending.end());
        QStringList ids;
        ids.reserve(page.size());
        for (const JournalEntry& entry : page)
            ids << entry.clientEntryId;
        // What the server counts as accepted (a repeated entry is kept once there) changes nothing here: every
        // entry it acknowledged is on its disk.
        auto pushing = api_->push(deviceId, page);
        co_await pushing;
        auto marking = annotations_->markSent(ids);
        co_await marking;
        report.sent += int(page.size());
    }

    auto readingCursor = annotations_->getValue(cursorKey);
    const std::optional<QString> stored = co_await readingCursor;
    bool numeric = false;
    qint64 cursor = stored ? stored->toLongLong(&numeric) : 0;
    if (!numeric)
        cursor = 0;
    // Pulled pages are written in groups, each with its cursor in the same transaction: a commit waits on the disk,
    // and one a page made a large first pull wait on little else. While a group is written the next pages are
    // asked for, and the next page is asked as soon as the cursor is known; groups are written one after another,
    // so a stored cursor never passes an entry that is not written. A failure writes the pages pulled before it.
    constexpr qsizetype entriesPerCommit = 2000;
    QList<JournalEntry> group;
    qint64 written = cursor;
    std::optional<QFuture<int>> writing;
    const auto finishWriting = [&]() -> QCoro::Task<void> {
        if (!writing)
            co_return;
        QFuture<int> pending = *writing;
        writing.reset();
        report.applied += co_await pending;
    };
    const auto write = [&]() -> QCoro::Task<void> {
        auto before = finishWriting();
        co_await before;
        if (group.isEmpty() && written == cursor)
            co_return;
        writing = annotations_->applyRemotePage(group, cursorKey, QString::number(cursor));
        group.clear();
        written = cursor;
    };
    std::optional<QCoro::Task<JournalPage>> ahead(api_->pull(deviceId, cursor));
    for (;;) {
        std::exception_ptr failure;
        JournalPage page;
        try {
            QCoro::Task<JournalPage> pulling = std::move(*ahead);
            ahead.reset();
            page = co_await std::move(pulling);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            auto writingAll = write();
            co_await writingAll;
            auto waiting = finishWriting();
            co_await waiting;
            std::rethrow_exception(failure);
        }
        const qint64 previous = cursor;
        group += page.entries;
        cursor = page.cursor;
        const bool moved = cursor > previous;
        if (page.hasMore && moved)
            ahead.emplace(api_->pull(deviceId, cursor));
        if (!page.hasMore || group.size() >= entriesPerCommit || !moved) {
            auto writingGroup = write();
            co_await writingGroup;
        }
        if (!page.hasMore || !moved) {
            auto waiting = finishWriting();
            co_await waiting;
        }
        if (!page.hasMore)
            break;
        // A server that says more follows without moving its cursor would be asked the same page forever.
        if (!moved)
            throw SyncError(tr(QStringLiteral("Le serveur renvoie toujours la même page du journal des annotations.")));
    }
    co_return report;
}

} // namespace sorel
