// Writes the text of a loaded message as a paginated A4 PDF: a header with the title and a footer "n / N" on
// every page, the title, the date code, place and speaker, then every paragraph beside its number.
//
// The file goes into one folder under "<date code> <title>.pdf", both made safe for a file name; the PDF is
// written to a temporary sibling and renamed over the target only once complete, so a failed export leaves the
// previous file as it was. The text is set in Open Sans (embedded; Helvetica's metrics are close), loaded from the
// application's fonts when they are there, else in the system's sans-serif. Needs a QGuiApplication.
#pragma once

#include "core/error.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {

class Message;

// An export that could not be written: "Export PDF impossible : <detail>".
class PdfExportError : public ErrorOf<PdfExportError> {
public:
    using ErrorOf::ErrorOf;
};

// The file name of a message's PDF: the date code and the title, each with the characters \ / : * ? " < > | and
// the control characters replaced by "_", joined by a blank, with ".pdf"; a name that would start with a dot
// gets "_" in front, so "." and ".." never name a folder. The title is cut on a character boundary so that the
// name takes at most 240 bytes in UTF-8 (255, less the suffix of the temporary file the write goes through).
QString pdfFileName(const QString& dateCode, const QString& title);

// The PDF's bytes.
QByteArray renderMessagePdf(const Message& message);

class PdfExportService {
public:
    // Where the files go (created when missing).
    explicit PdfExportService(QString folder);

    const QString& folder() const { return folder_; }
    // Writes the message's PDF and gives its path.
    QCoro::Task<QString> exportMessage(std::shared_ptr<const Message> message) const;

private:
    QString folder_;
};

} // namespace sorel
