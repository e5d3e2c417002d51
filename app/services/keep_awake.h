// Keeps the display and the system awake while the "keepAwake" setting is on.
//
// The platform calls sit behind `SleepInhibitor`; on Linux `DBusSleepInhibitor` uses the freedesktop
// screen-saver inhibit call for the display and logind's inhibitor lock for the system.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QString>

#include <memory>
#include <optional>

namespace sorel::app {

enum class SleepRequest { Display, System };

class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Whether the platform service can be reached; false leaves sleep prevention out, and is asked again later.
    virtual bool ready() = 0;
    virtual void set(SleepRequest request) = 0;
    virtual void clear(SleepRequest request) = 0;
};

class DBusSleepInhibitor : public SleepInhibitor {
public:
    explicit DBusSleepInhibitor(QString reason = defaultReason());
    ~DBusSleepInhibitor() override;

    bool ready() override;
    void set(SleepRequest request) override;
    void clear(SleepRequest request) override;

    static QString defaultReason();

private:
    QString m_reason;
    std::optional<uint> m_screenSaverCookie;
    QDBusUnixFileDescriptor m_sleepLock;
};

class KeepAwake {
public:
    explicit KeepAwake(std::unique_ptr<SleepInhibitor> inhibitor);

    // Applies the wanted flag: nothing when it equals the last applied one, nothing (and the last flag kept)
    // when the platform service is not reachable; otherwise sets or clears the display then the system request.
    void apply(bool wanted);
    std::optional<bool> lastApplied() const { return m_last; }

    static KeepAwake& instance();

private:
    std::unique_ptr<SleepInhibitor> m_inhibitor;
    std::optional<bool> m_last;
};

} // namespace sorel::app
