// The rows of "Choisir une police" drawn as pictures, away from the window's thread: loading a family (its font
// file, its match among the installed fonts) and drawing its glyphs is the costly part of a row, and a list
// scrolled through shows some new families each frame. A row asks for
//   image://fontrows/<text size>/<row height>/<text colour>/<sample colour>/<interface family>/<family>
// (each part percent-encoded) at its size in device pixels, and shows its name in the interface font until the
// picture comes.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <memory>

class QQuickWindow;

namespace sorel::app {

// What a row writes: the family's name in the family, or, when the family lacks the glyphs of its own name
// (symbol fonts), the name in the interface font beside `sample`, a few glyphs of the family's own.
struct FontRowLook {
    bool ownGlyphs = true;
    QString sample;
};

// The look of `family` at `pixelSize`; callable from any thread.
FontRowLook fontRowLook(const QString& family, int pixelSize);

// How a row is drawn: its text size, its height and colours (logical pixels), the interface font's family.
struct FontRowStyle {
    int textSize = 15;
    int rowHeight = 36;
    QColor text;
    QColor sample;
    QString interfaceFamily;
};

// The row of `family` (its text only, on a transparent ground) `size` device pixels large, `style.rowHeight`
// logical pixels high; callable from any thread.
QImage paintFontRow(const QString& family, const FontRowStyle& style, QSize size);

class FontRowImages : public QQuickAsyncImageProvider {
public:
    FontRowImages();
    ~FontRowImages() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
    // The threads that draw the rows.
    QThreadPool& pool() { return pool_; }
    // Loading a family holds Qt's font database, which every text the window lays out waits for: while `window`
    // makes a frame (from the last frame on screen until the new one is drawn), the drawers start no row.
    void keepClearOf(QQuickWindow* window);

    class Gate;

private:
    QThreadPool pool_;
    std::shared_ptr<Gate> gate_;
};

} // namespace sorel::app
