// Comma- or semicolon-separated text as rows of cells, as spreadsheet programs export it.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace sorel {

// The separator is ";" when the first line holds more semicolons than commas, else ",". Quoted cells keep
// separators, line breaks and doubled quotes (as one); rows whose cells are all empty are dropped. Cells are
// not trimmed.
std::vector<QStringList> parseCsv(const QString& text);

} // namespace sorel
