/*
 * Holds one release note and the reader's place in it, from page 0 to the summary page that
 * follows the highlights. Page moves go through goTo, and proceed either advances or closes. close
 * reports through closeRequested and leaves hiding the dialog to the listener.
 */
#include "app/controllers/support/whats_new_dialog_model.h"
#include "core/app/app_version.h"

#include "core/services/support/support_center.h"

#include <QVariantMap>

#include <algorithm>

namespace sorel::app {

WhatsNewDialogModel::WhatsNewDialogModel(ReleaseNote note, QObject* parent)
    : QObject(parent)
    , note_(std::move(note))
{
}

QString WhatsNewDialogModel::shortVersion() const
{
    const QStringList parts = note_.version.split(u'.');
    return parts.size() < 2 ? note_.version : parts[0] + u'.' + parts[1];
}

QString WhatsNewDialogModel::title() const
{
    return note_.title.isEmpty() ? QStringLiteral("Nouveautés") : note_.title;
}

QVariantList WhatsNewDialogModel::highlights() const
{
    QVariantList rows;
    // A highlight without an image gives an empty string, so each row has the same three keys.
    for (const ReleaseHighlight& highlight : note_.highlights)
        rows << QVariantMap{{QStringLiteral("title"), highlight.title},
                            {QStringLiteral("text"), highlight.text},
                            {QStringLiteral("image"), highlight.image.value_or(QString())}};
    return rows;
}

void WhatsNewDialogModel::goTo(int page)
{
    // pageCount is at least 1, so the range is valid even with no highlights. With three
    // highlights the pages are 0 to 3, and goTo(9) lands on 3.
    const int bounded = std::clamp(page, 0, pageCount() - 1);
    if (bounded != page_) {
        page_ = bounded;
        Q_EMIT pageChanged();
    }
}

void WhatsNewDialogModel::proceed()
{
    if (lastPage())
        close();
    else
        next();
}

void WhatsNewDialogModel::close()
{
    if (std::exchange(closed_, true))
        return;
    Q_EMIT closeRequested();
}

void WhatsNewDialogModel::openChanges()
{
    SupportCenter::openUrl(siteAddress() + QStringLiteral("/nouveautes"));
}

} // namespace sorel::app

#include "moc_whats_new_dialog_model.cpp"
