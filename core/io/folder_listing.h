// What a file dialog shows of one folder: its sub-folders, then the files one name filter keeps, each with its
// size and date, read on whatever thread calls it (the dialog calls it on a one-shot worker, so a slow disk never
// holds the interface). Hidden entries are left out; names are ordered as a French reader expects (case and
// accents aside, numbers by value).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace sorel {

struct FolderEntry {
    QString name;
    bool folder = false;
    qint64 size = 0;
    QDateTime modified;
};

struct FolderListing {
    // The folder listed, absolute and cleaned.
    QString folder;
    std::vector<FolderEntry> entries;
    // A French message when the folder does not exist or cannot be read; the entries are then empty.
    QString error;
};

// The patterns of a name filter written "Label (*.a *.b)" (a filter without parentheses is its own pattern list).
QStringList filterPatterns(const QString& nameFilter);

// Lists `folder`: folders first, then the files whose names match one of `patterns` (globs, case aside; none or
// "*" keeps every file).
FolderListing listFolder(const QString& folder, const QStringList& patterns);

// The size as a French reader reads it: "812 octets", "14 Ko", "3,2 Mo", "1,4 Go".
QString readableSize(qint64 bytes);

} // namespace sorel
