// When a reading area tells its owner about the selection: a drag is reported once, when the button is released;
// a selection made by keyboard or double click at once; a change made while the secondary button is down (a right
// click) is remembered but never reported; the same text twice is reported once.
#pragma once

#include <QString>

#include <functional>

namespace sorel {

class SelectionReport {
public:
    using Report = std::function<void(const QString&)>;
    explicit SelectionReport(Report report) : report_(std::move(report)) {}

    void pressed(bool primary, bool secondary);
    void released(); // also for a cancelled press
    void selectionChanged(const QString& text);
    // After this nothing more is reported (the view left the screen).
    void detach() { report_ = nullptr; }

private:
    void flush();

    Report report_;
    bool primaryDown_ = false;
    bool secondaryDown_ = false;
    QString lastText_;
    bool pending_ = false;
};

} // namespace sorel
