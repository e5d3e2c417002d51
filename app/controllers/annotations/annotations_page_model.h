// The annotations page as its view sees it: the highlights (of the chosen category), the notes and the categories
// of the profile as rows with their French dates, and the page's gestures: filter, open where it was made,
// delete, and the category editor. Every rule is the core's `AnnotationsController`.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel {
class AnnotationsController;
class ProviderScope;
class Router;
struct PassageTarget;
} // namespace sorel

namespace sorel::app {

class AnnotationsPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed) // empty: every category
    // {guid, name, color, argb}
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    // {title, subtitle, color, hasColor}
    Q_PROPERTY(QVariantList highlights READ highlights NOTIFY changed)
    // {title, quote, subtitle}
    Q_PROPERTY(QVariantList notes READ notes NOTIFY changed)
    // The colours offered by the category editor, as ARGB numbers and colours: {argb, color}
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
public:
    AnnotationsPageModel(ProviderScope* scope, Router* router, QObject* parent = nullptr);
    ~AnnotationsPageModel() override;

    bool loading() const;
    QString error() const;
    QString filter() const;
    QVariantList categories() const;
    QVariantList highlights() const;
    QVariantList notes() const;
    QVariantList palette() const;

    Q_INVOKABLE void setFilter(const QString& guid);
    Q_INVOKABLE void openHighlight(int index);
    Q_INVOKABLE void openNote(int index);
    Q_INVOKABLE void deleteHighlight(int index);
    Q_INVOKABLE void deleteNote(int index);
    // The editor closed with "Enregistrer": a blank name saves nothing; `guid` empty makes a new category.
    Q_INVOKABLE void saveCategory(double argb, const QString& guid, const QString& name);
    Q_INVOKABLE void deleteCategory(const QString& guid);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> openPassage(PassageTarget target);

    QPointer<ProviderScope> scope_;
    QPointer<Router> router_;
    std::shared_ptr<AnnotationsController> controller_;
};

} // namespace sorel::app
