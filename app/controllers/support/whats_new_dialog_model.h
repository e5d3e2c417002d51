// The state of the what's-new dialog: one page per highlight of the release note, then the summary page.
#pragma once

#include "core/models/api/api_records.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace sorel::app {

class WhatsNewDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    // "1.7" for "1.7.1"; the whole version when it has fewer than two parts.
    Q_PROPERTY(QString shortVersion READ shortVersion CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    // title, text, image of each highlight, in ascending order
    Q_PROPERTY(QVariantList highlights READ highlights CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool lastPage READ lastPage NOTIFY pageChanged)
public:
    explicit WhatsNewDialogModel(ReleaseNote note, QObject* parent = nullptr);

    QString version() const { return note_.version; }
    QString shortVersion() const;
    QString title() const;
    QString summary() const { return note_.summary; }
    QVariantList highlights() const;
    int pageCount() const { return int(note_.highlights.size()) + 1; }
    int page() const { return page_; }
    bool lastPage() const { return page_ == pageCount() - 1; }

    // Bounded to the first and last pages.
    Q_INVOKABLE void goTo(int page);
    Q_INVOKABLE void next() { goTo(page_ + 1); }
    Q_INVOKABLE void previous() { goTo(page_ - 1); }
    // "Continuer": the next page, or the dialog closes on the last.
    Q_INVOKABLE void proceed();
    Q_INVOKABLE void openChanges();
    // The dialog closed (by "Continuer" on the last page or by Escape): `closeRequested` once.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void pageChanged();
    void closeRequested();

private:
    ReleaseNote note_;
    int page_ = 0;
    bool closed_ = false;
};

} // namespace sorel::app
