// The editing state behind a styled text editor (song blocks, agenda items): the plain text, one style per
// character, the selection, and the pending style the caret types with. Text comes in and goes out as inline
// markup; the style bar changes styles only through `applyStyle`.
//
// Positions are UTF-16 code units. A selection of -1..-1 means there is none.
#pragma once

#include "core/models/markup/markup.h"
#include "core/models/markup/style_choices.h"

#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace sorel {

class SongTextController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY changed)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY changed)
    // Header lines of the song editor are drawn apart; off for texts without blocks.
    Q_PROPERTY(bool headers READ headers WRITE setHeaders NOTIFY headersChanged)
public:
    using QObject::QObject;
    using StyleChange = std::function<MarkStyle(const MarkStyle&)>;

    QString text() const { return styled_.text; }
    const QList<MarkStyle>& styles() const { return styled_.styles; }
    int selectionStart() const { return start_; }
    int selectionEnd() const { return end_; }

    Q_INVOKABLE void setMarkup(const QString& markup);
    Q_INVOKABLE QString markup() const;
    // start == end puts the caret there; both clamped to the text.
    Q_INVOKABLE void select(int start, int end);
    // Types `typed` over the selection, with the caret's style; the caret ends after it.
    Q_INVOKABLE void replaceSelection(const QString& typed);

    // With no selection nothing happens; at a caret the pending style becomes the change of `currentStyle`;
    // otherwise every selected character changes. Listeners are told in every case but the first.
    void applyStyle(const StyleChange& change);
    MarkStyle currentStyle() const;
    // Over a selection, whether every selected character that is not a line break passes; else the caret's style.
    bool selectionHas(const std::function<bool(const MarkStyle&)>& test) const;

    // The text and selection the field shows after an edit. A new text moves the styles with it: characters the
    // edit left in place keep theirs, inserted ones take the pending style, else the style of the character before
    // them on their line, else of the one after them, else plain. The same text with another selection only drops
    // the pending style.
    Q_INVOKABLE void setValue(const QString& text, int selectionStart, int selectionEnd);
    // Replaces text and styles as given (no following), with the caret clamped to the text.
    void load(const QString& text, const QList<MarkStyle>& styles, int caret);
    // The range of the current text whose characters or styles the last change touched; the whole text after a
    // load or a markup change.
    QPair<int, int> lastChange() const { return {changeStart_, changeEnd_}; }

    bool headers() const { return headers_; }
    void setHeaders(bool on);

    // The style bar's actions.
    Q_INVOKABLE bool flagOn(int flag) const;
    Q_INVOKABLE void toggleFlag(int flag);
    Q_INVOKABLE void setSize(double size);
    // The empty family and the colour 0 remove the font and the colour.
    Q_INVOKABLE void setFont(const QString& family);
    Q_INVOKABLE void setColor(uint color);

signals:
    void changed();
    void headersChanged();

private:
    bool hasSelection() const { return start_ >= 0 && end_ >= 0; }
    void follow(const QString& next);
    void touched(int start, int end) { changeStart_ = start, changeEnd_ = end; }

    StyledText styled_;
    int start_ = -1;
    int end_ = -1;
    std::optional<MarkStyle> pending_;
    bool headers_ = false;
    int changeStart_ = 0;
    int changeEnd_ = 0;
};

} // namespace sorel
