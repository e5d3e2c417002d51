#include "ui/song_text_styler.h"

#include "core/controllers/markup/song_text_controller.h"
#include "core/models/songbooks/song_text.h"

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

namespace sorel::ui {

namespace {

QTextCharFormat songRunFormat(const MarkStyle& style, double baseSize)
{
    QTextCharFormat format;
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    if (style.underline)
        format.setFontUnderline(true);
    if (style.strike)
        format.setFontStrikeOut(true);
    if (style.superscript)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (style.subscript)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (style.size != 1.0 && style.size > 0)
        format.setProperty(QTextFormat::FontPixelSize, qRound(baseSize * style.size));
    if (style.font)
        format.setFontFamilies({*style.font});
    if (style.color)
        format.setForeground(QColor::fromRgba(*style.color));
    return format;
}

} // namespace

class SongTextStyler::Highlighter : public QSyntaxHighlighter {
public:
    Highlighter(const SongTextStyler& styler, QTextDocument* document)
        : QSyntaxHighlighter(static_cast<QObject*>(nullptr)) // owned by the styler, not by the document
        , styler_(styler)
    {
        setDocument(document);
    }

protected:
    void highlightBlock(const QString& text) override
    {
        const SongTextController* controller = styler_.controller_;
        if (!controller)
            return;
        const int length = int(text.size());
        if (controller->headers() && SongText::parseHeader(text)) {
            QTextCharFormat header;
            header.setForeground(styler_.headerColor_);
            header.setBackground(styler_.headerBackground_);
            header.setFontWeight(QFont::DemiBold);
            setFormat(0, length, header);
            return;
        }
        // The field may show an edit the controller has not followed yet: drawn again once it has.
        if (document()->characterCount() - 1 != controller->text().size())
            return;
        const QList<MarkStyle>& styles = controller->styles();
        const int start = currentBlock().position();
        for (int at = 0; at < length && start + at < styles.size();) {
            const MarkStyle& style = styles[start + at];
            int until = at + 1;
            while (until < length && start + until < styles.size() && styles[start + until] == style)
                ++until;
            if (!(style == MarkStyle::plain()))
                setFormat(at, until - at, songRunFormat(style, styler_.baseSize_));
            at = until;
        }
    }

private:
    const SongTextStyler& styler_;
};

SongTextStyler::SongTextStyler(QObject* parent)
    : QObject(parent)
{
    connect(this, &SongTextStyler::looksChanged, this, &SongTextStyler::rebuild);
}

SongTextStyler::~SongTextStyler() = default;

QObject* SongTextStyler::controller() const { return controller_.data(); }

void SongTextStyler::setDocument(QQuickTextDocument* document)
{
    if (document == document_)
        return;
    highlighter_.reset();
    document_ = document;
    rebuild();
    emit documentChanged();
}

void SongTextStyler::setController(QObject* controller)
{
    auto* typed = qobject_cast<SongTextController*>(controller);
    if (typed == controller_)
        return;
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    controller_ = typed;
    if (controller_) {
        connect(controller_, &SongTextController::changed, this, &SongTextStyler::controllerChangedText);
        connect(controller_, &SongTextController::headersChanged, this, &SongTextStyler::rebuild);
    }
    rebuild();
    emit controllerChanged();
}

void SongTextStyler::rebuild()
{
    if (!document_ || !controller_)
        return;
    if (!highlighter_)
        highlighter_ = std::make_unique<Highlighter>(*this, document_->textDocument());
    highlighter_->rehighlight();
}

void SongTextStyler::controllerChangedText()
{
    if (!highlighter_ || !controller_)
        return;
    QTextDocument* document = document_->textDocument();
    if (document->characterCount() - 1 != controller_->text().size())
        return;
    const auto [start, end] = controller_->lastChange();
    const QTextBlock last = document->findBlock(end);
    for (QTextBlock block = document->findBlock(start); block.isValid(); block = block.next()) {
        highlighter_->rehighlightBlock(block);
        if (block == last)
            break;
    }
}

} // namespace sorel::ui
