// The template editor page of the real main window and its properties panel, as the panel's tests reach them.
#pragma once

#include "app/controllers/templates/element_properties_model.h"
#include "app/controllers/templates/template_editor_page_model.h"
#include "core/controllers/templates/template_editor.h"
#include "tests/support/main_window_test.h"

#include <QQuickItem>

namespace sorel::test {

class PanelPageTest : public MainWindowTest {
protected:
    app::TemplateEditorPageModel* page() const
    {
        QQuickItem* view = item(QStringLiteral("templateEditorView"));
        return view ? qobject_cast<app::TemplateEditorPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    app::ElementPropertiesModel* panel() const
    {
        QQuickItem* view = item(QStringLiteral("elementProperties"));
        return view ? qobject_cast<app::ElementPropertiesModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    TemplateEditor& editor() const { return page()->editor(); }
};

} // namespace sorel::test
