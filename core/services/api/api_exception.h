// The one error of the server API: a French message for the user, the HTTP status of the server's answer (absent
// when no answer came: no connection, time-out, cancellation) and one message per field the server named.
//
// Other subsystems raise it too with their own message and test its status (absent: offline; 401: not signed in).
#pragma once

#include "core/error.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <utility>

namespace sorel {

// Field name → message, in the server's order.
using ApiFieldMessages = QList<QPair<QString, QString>>;

class ApiException : public ErrorOf<ApiException> {
public:
    explicit ApiException(QString detail, std::optional<int> status = std::nullopt, ApiFieldMessages fields = {})
        : ErrorOf(std::move(detail))
        , status_(status)
        , fields_(std::move(fields))
    {
    }
    QString detail() const { return message(); }
    std::optional<int> status() const { return status_; }
    const ApiFieldMessages& fields() const { return fields_; }
    // The message of one field, empty when the server named none for it.
    QString field(const QString& name) const
    {
        for (const auto& [key, text] : fields_)
            if (key == name)
                return text;
        return {};
    }

private:
    std::optional<int> status_;
    ApiFieldMessages fields_;
};

} // namespace sorel
