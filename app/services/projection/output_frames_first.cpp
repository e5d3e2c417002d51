#include "app/services/projection/output_frames_first.h"

#include <QEvent>
#include <QWindow>
#include <QtGui/private/qwindow_p.h>

#include <utility>

namespace sorel::app {

OutputFramesFirst::OutputFramesFirst(QWindow* main, std::chrono::milliseconds limit)
    : main_(main)
{
    limit_.setSingleShot(true);
    limit_.setInterval(limit);
    connect(&limit_, &QTimer::timeout, this, [this] {
        // An output that is slow to answer or to draw holds the main window no longer.
        ++round_;
        handling_ = 0;
        awaited_.clear();
        release();
    });
    if (main)
        main->installEventFilter(this);
}

OutputFramesFirst::Handling OutputFramesFirst::handling(QWindow* output)
{
    if (output)
        watch(output);
    ++handling_;
    return Handling(this, output, round_);
}

void OutputFramesFirst::watch(QWindow* output)
{
    if (watched_.contains(output))
        return;
    watched_.insert(output);
    output->installEventFilter(this);
    connect(output, &QObject::destroyed, this, [this, output] {
        watched_.remove(output);
        if (awaited_.remove(output))
            release();
    });
}

bool OutputFramesFirst::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest)
        return false;
    if (watched != main_.data()) {
        frameBegun(static_cast<QWindow*>(watched));
        return false;
    }
    if (owed_ || !holding()) {
        owed_ = false;
        return false;
    }
    if (!keptBack_) {
        keptBack_ = true;
        limit_.start();
    }
    return true;
}

void OutputFramesFirst::handled(QWindow* output, std::uint64_t round)
{
    if (round != round_)
        return;
    --handling_;
    // The window's update request is still to be delivered: its frame has not begun.
    if (output && QWindowPrivate::get(output)->updateRequestPending)
        awaited_.insert(output);
    else if (!holding())
        release();
}

void OutputFramesFirst::frameBegun(QWindow* output)
{
    // The frame is drawn within this event on the basic render loop, synchronised within it on the threaded one; the
    // main window's frame asked for now comes after it, and after every output frame already asked for.
    if (awaited_.remove(output))
        release();
}

void OutputFramesFirst::release()
{
    limit_.stop();
    if (!keptBack_ || !main_)
        return;
    keptBack_ = false;
    owed_ = true;
    main_->requestUpdate();
}

OutputFramesFirst::Handling::Handling(OutputFramesFirst* owner, QWindow* output, std::uint64_t round)
    : owner_(owner)
    , output_(output)
    , round_(round)
{
}

OutputFramesFirst::Handling::Handling(Handling&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr))
    , output_(std::exchange(other.output_, nullptr))
    , round_(other.round_)
{
}

OutputFramesFirst::Handling& OutputFramesFirst::Handling::operator=(Handling&& other) noexcept
{
    if (this != &other) {
        end();
        owner_ = std::exchange(other.owner_, nullptr);
        output_ = std::exchange(other.output_, nullptr);
        round_ = other.round_;
    }
    return *this;
}

OutputFramesFirst::Handling::~Handling()
{
    end();
}

void OutputFramesFirst::Handling::end()
{
    if (OutputFramesFirst* owner = std::exchange(owner_, nullptr))
        owner->handled(output_, round_);
}

} // namespace sorel::app

#include "moc_output_frames_first.cpp"
