// What the snack of a written file offers: the file opened in the desktop's default program for its type, or
// shown selected in the file manager. Neither waits for the program it starts.
#pragma once

#include <QString>

#include <memory>

namespace sorel::app {

class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual void open(const QString& path) = 0;
    virtual void showInFolder(const QString& path) = 0;
};

// The desktop's: "xdg-open" for the file; the file manager's ShowItems over D-Bus, else the folder opened.
std::unique_ptr<FileOpener> makeDesktopFileOpener();

} // namespace sorel::app
