// The audience's picture before the operator's. Where the windows draw one after the other on the user-interface
// thread (the basic render loop), a window draws in the order its frame was asked for; a change the operator makes
// asks the main window's frame at once, while the output windows hear of it a turn later, so their frame would wait
// behind the main window's. This object keeps the main window's frame back while an output window handles a
// message and, when that message asked a frame of the output window, until that frame has begun; the main window
// then draws. A main frame is kept back once at most, and never longer than the limit, so the main window keeps up
// while the outputs change without pause or an output does not answer.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdint>

class QWindow;

namespace sorel::app {

class OutputFramesFirst : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultLimit{250};

    explicit OutputFramesFirst(QWindow* main, std::chrono::milliseconds limit = defaultLimit);

    // While it lives, an output window handles a message; `output` may be null (a window without a frame of its
    // own, or one not known).
    class Handling {
    public:
        Handling() = default;
        Handling(Handling&& other) noexcept;
        Handling& operator=(Handling&& other) noexcept;
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;
        ~Handling();

    private:
        friend class OutputFramesFirst;
        Handling(OutputFramesFirst* owner, QWindow* output, std::uint64_t round);
        void end();

        QPointer<OutputFramesFirst> owner_;
        QPointer<QWindow> output_;
        std::uint64_t round_ = 0;
    };

    // Taken just before the message is sent, let go once it is answered (or failed).
    [[nodiscard]] Handling handling(QWindow* output);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWindow* output);
    void handled(QWindow* output, std::uint64_t round);
    void frameBegun(QWindow* output);
    bool holding() const { return handling_ > 0 || !awaited_.isEmpty(); }
    // Lets the kept-back main frame be drawn, whatever holds it from now on.
    void release();

    QPointer<QWindow> main_;
    QTimer limit_;
    // Messages being handled, counted in the current round; the limit starts a new round, forgetting them.
    int handling_ = 0;
    std::uint64_t round_ = 0;
    QSet<QWindow*> watched_;
    // Output windows whose asked frame has not begun.
    QSet<QWindow*> awaited_;
    // A main frame is kept back.
    bool keptBack_ = false;
    // The next main frame goes whatever holds it.
    bool owed_ = false;
};

} // namespace sorel::app
