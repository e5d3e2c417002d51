// What the "Mes langues" area of the contents settings shows: its form ("loading", "empty", "list", "failed"),
// one row per published language, the fallback line of an unreachable server, and the running installation's
// progress; a tick or an untick of a row. The result of an installation is given once through `snack`.
#pragma once

#include "core/controllers/content/my_languages.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>

namespace sorel {
class ProviderScope;
}

namespace sorel::app {

class MyLanguagesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString form READ form NOTIFY changed)
    // Each row: "code", "lead", "title", "subtitle", "checked".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString fallback READ fallback NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    // 0..1, or -1 while no fraction is known.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    explicit MyLanguagesModel(ProviderScope* scope, QObject* parent = nullptr);

    QString form() const;
    QVariantList rows() const;
    QString fallback() const;
    bool installing() const;
    double progress() const;
    QString label() const;

    // Asks the server again (the area opens).
    Q_INVOKABLE void load();
    Q_INVOKABLE void toggle(const QString& code, bool chosen);

Q_SIGNALS:
    void changed();
    void snack(const QString& text);

private:
    QPointer<ProviderScope> scope_;
    std::shared_ptr<MyLanguagesController> area_;
};

} // namespace sorel::app
