// The account profile form as its view binds to it: the kind of use, the names, the church, the e-mail when asked,
// the country and the city (or a free locality), the address and the telephone number, with the client-side check,
// the errors by field, the general line and the profile built for the host. The form sends nothing itself: its
// host's submit handler answers with the server's messages by field, which the form shows under its fields.
#pragma once

#include "core/models/api/api_records.h"
#include "core/models/api/country.h"
#include "core/services/api/api_exception.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace sorel {

class ProfileFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString usage READ usage NOTIFY changed)          // "personal", "church" or "" when not chosen
    Q_PROPERTY(bool askEmail READ askEmail CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)      // field key → typed text
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY changed)    // field key → message
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    Q_PROPERTY(QString countryText READ countryText NOTIFY changed) // flag and name, or empty
    Q_PROPERTY(QString cityText READ cityText NOTIFY changed)       // the city, "Autre contrée", or empty
    Q_PROPERTY(QString cityError READ cityError NOTIFY changed)
    Q_PROPERTY(bool other READ other NOTIFY changed)
    Q_PROPERTY(QString phonePrefix READ phonePrefix NOTIFY changed) // "+243 " while typing a national number
    Q_PROPERTY(QString generalLine READ generalLine NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
public:
    // The host's action: no messages, or an empty list, is success.
    using Submit = std::function<QCoro::Task<ApiFieldMessages>(AccountProfile profile, QString email)>;

    ProfileFormModel(AccountProfile initial, bool askEmail, Submit submit, QObject* parent = nullptr);

    QString usage() const;
    bool askEmail() const { return askEmail_; }
    QVariantMap texts() const { return texts_; }
    QVariantMap errors() const;
    QString countryCode() const { return country_ ? country_->code : QString(); }
    QString countryText() const;
    QString cityText() const;
    QString cityError() const;
    bool other() const { return other_; }
    QString phonePrefix() const;
    QString generalLine() const;
    bool submitting() const { return submitting_; }
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    const std::optional<Country>& country() const { return country_; }
    const std::optional<CityOption>& city() const { return city_; }

    // Choosing a segment; an empty or unknown text is ignored (a choice cannot be undone).
    Q_INVOKABLE void chooseUsage(const QString& usage);
    // Typing in a field removes its error.
    Q_INVOKABLE void setText(const QString& key, const QString& text);
    // A different country clears the city and the free locality.
    Q_INVOKABLE void chooseCountry(const QString& code);
    // A city of the list (`other` false) or the free locality (`other` true), which takes the search's `typed`
    // text when it is still empty.
    Q_INVOKABLE void chooseCity(qint64 id, const QString& name, bool other, const QString& typed = {});
    Q_INVOKABLE void submit();

    // The keys of the fields on show: errors for other keys go to the general line.
    QStringList shownKeys() const;
    // The number as the server keeps it: a national number gets the country's code in place of its leading zeros.
    QString fullPhone() const;
    // Runs the client-side check and shows its errors; true when nothing is wrong.
    bool check();
    AccountProfile profile() const;
    // The whole submission; resolves once the host answered.
    QCoro::Task<void> submitNow();
    void showErrors(ApiFieldMessages errors);

Q_SIGNALS:
    void changed();

private:
    QString text(const char* key) const { return texts_.value(QLatin1String(key)).toString(); }
    void removeError(const QString& key);

    AccountProfile initial_;
    bool askEmail_;
    Submit submit_;
    std::optional<AccountUsage> usage_;
    QVariantMap texts_;
    std::optional<Country> country_;
    std::optional<CityOption> city_;
    bool other_ = false;
    ApiFieldMessages errors_;
    bool submitting_ = false;
    QString language_ = QStringLiteral("fr");
};

} // namespace sorel
