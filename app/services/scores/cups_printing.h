// Printing through the system's print spooler: the printers that `lpstat -a` lists, and a PDF handed to `lp`.
// Both programs are started with argument lists, never through a shell, so a printer name or a path is never read
// as a command; each is given 15 s before it is ended.
#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <optional>

namespace sorel::app {

struct PrintRequest {
    QString printer;
    int copies = 1;
    // The pages as `lp` reads them ("1-3,5"); empty for all.
    QString pages;
    QString title;
    QString file;
};

// The printers accepting jobs; empty when there is none or the spooler's tools are missing.
QCoro::Task<QStringList> spoolerPrinters();
// The arguments of `lp` for a request.
QStringList lpArguments(const PrintRequest& request);
// Hands the file to the spooler; the French reason when it refused or could not be run.
QCoro::Task<std::optional<QString>> spoolPrint(PrintRequest request);

} // namespace sorel::app
