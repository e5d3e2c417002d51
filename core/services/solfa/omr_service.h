// The outside optical music recognition program (Audiveris), which the user installs: found on this computer, run
// on one scanned score as a child in a process group of its own, its output passed on line by line, and the path
// of the MusicXML file it wrote handed back.
//
// The run's folder ("sorel_omr_…" in the temporary folder, 0700) stays for the caller to read the score, and goes
// when the run gives none; folders of runs older than a day are removed when a run starts. Nothing here blocks the caller's thread.
#pragma once

#include "core/error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace sorel {

// A run that produced no score: the French message to show.
class OmrException : public ErrorOf<OmrException> {
    using ErrorOf::ErrorOf;
};

// Where `locate` looks besides the saved path and PATH; the tests give trees of their own.
struct AudiverisPlaces {
    QStringList bases;   // folders holding an installation folder: "/opt", "~/.local/opt"
    QStringList exports; // the Flatpak launchers
    static AudiverisPlaces standard();
};

class AudiverisService {
public:
    static constexpr std::chrono::seconds defaultTimeout{900};

    // The program: the saved path when it names an executable file, else an installation under the bases
    // ("Audiveris/bin/Audiveris", then "bin/Audiveris" in any direct sub-folder whose lower-case name starts with
    // "audiveris"), a Flatpak launcher, then "audiveris" or "Audiveris" on PATH; none when not installed.
    static QCoro::Task<std::optional<QString>> locate(std::optional<QString> savedPath,
                                                      AudiverisPlaces places = AudiverisPlaces::standard());

    // Runs `program` on `input` and gives the path of the score it wrote (".mxl", ".musicxml" or ".xml" anywhere
    // under the run's folder, the first by path), even after a time-out. `onLine` receives every non-blank output
    // line as it completes (a line is cut at 4 KiB, ended with "…"). At `timeout` the group gets SIGTERM, then
    // SIGKILL 5 s later. When `owner` goes during the run, the group is killed, the folder removed and the run
    // fails with `ChildCancelled`. Fails with `OmrException` without a score, or `ChildStartError` when the
    // program cannot start.
    static QCoro::Task<QString> transcribe(QString program, QString input, std::function<void(const QString&)> onLine,
                                           std::chrono::milliseconds timeout = defaultTimeout,
                                           QObject* owner = nullptr);

    // The download page of the program's latest release, in the default browser; false when nothing opened it.
    static bool openDownloadPage();
};

} // namespace sorel
