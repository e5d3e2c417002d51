/*
 * Holds the values typed into a profile form, checks them and passes them to a submit function.
 * Texts sit in texts_ by field key, while usage, country and city are kept apart as chosen values.
 * The signal changed tells listeners to read the getters again. submitNow runs check first, sends
 * what profile builds and puts the answer into errors_, the same list that check and showErrors
 * fill and the editing methods thin out.
 */
#include "core/controllers/account/profile_form.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/models/api/profile_rules.h"

#include <QPointer>
#include <QRegularExpression>

namespace sorel {

// usage_ and country_ read initial_, not the parameter, which has been moved from by then.
ProfileFormModel::ProfileFormModel(AccountProfile initial, bool askEmail, Submit submit, QObject* parent)
    : QObject(parent)
    , initial_(std::move(initial))
    , askEmail_(askEmail)
    , submit_(std::move(submit))
    , usage_(initial_.usage)
    , country_(countryByCode(initial_.country))
{
    texts_ = {{QStringLiteral("first_name"), initial_.firstName}, {QStringLiteral("last_name"), initial_.lastName},
              {QStringLiteral("church_name"), initial_.churchName}, {QStringLiteral("phone"), initial_.phone},
              {QStringLiteral("address"), initial_.address},       {QStringLiteral("locality"), initial_.locality},
              {QStringLiteral("email"), QString()}};
    if (initial_.cityId)
        city_ = CityOption{*initial_.cityId, initial_.city, QString()};
    // A locality without a city id means the place is not a listed city, so the form opens with
    // the locality field.
    other_ = !initial_.cityId && !initial_.locality.isEmpty();
}

QString ProfileFormModel::usage() const
{
    return usage_ ? wireText(*usage_) : QString();
}

// A key may occur more than once in errors_; the first message wins.
QVariantMap ProfileFormModel::errors() const
{
    QVariantMap map;
    for (const auto& [key, message] : errors_)
        if (!map.contains(key))
            map.insert(key, message);
    return map;
}

QString ProfileFormModel::countryText() const
{
    return country_ ? country_->flag() + QLatin1Char(' ') + country_->name(language_) : QString();
}

QString ProfileFormModel::cityText() const
{
    if (other_)
        return sorel::tr(QStringLiteral("Autre contrée"));
    return city_ ? city_->name : QString();
}

QString ProfileFormModel::cityError() const
{
    return errors().value(other_ ? QStringLiteral("locality") : QStringLiteral("city")).toString();
}

QString ProfileFormModel::phonePrefix() const
{
    const QString typed = ProfileRules::normalizePhone(text("phone"));
    if (!country_ || country_->dialCode.isEmpty() || typed.startsWith(u'+') || typed.startsWith(QLatin1String("00")))
        return {};
    return QLatin1Char('+') + country_->dialCode + QLatin1Char(' ');
}

void ProfileFormModel::setLanguage(const QString& language)
{
    if (language_ == language)
        return;
    language_ = language;
    emit changed();
}

// Lists the fields under the same conditions that check uses, and generalLine relies on it, so
// change them together.
QStringList ProfileFormModel::shownKeys() const
{
    QStringList keys{QStringLiteral("usage")};
    if (usage_ == AccountUsage::personal)
        keys << QStringLiteral("first_name") << QStringLiteral("last_name");
    keys << QStringLiteral("church_name");
    if (askEmail_)
        keys << QStringLiteral("email");
    keys << QStringLiteral("country") << (other_ ? QStringLiteral("locality") : QStringLiteral("city"))
         << QStringLiteral("address") << QStringLiteral("phone");
    return keys;
}

QString ProfileFormModel::generalLine() const
{
    if (errors_.isEmpty())
        return {};
    const QStringList shown = shownKeys();
    for (const auto& [key, message] : errors_)
        if (key == u"_")
            return message;
    // An error on first_name while the usage is church is one case: that field is not shown, so
    // its message has to appear here.
    for (const auto& [key, message] : errors_)
        if (!shown.contains(key))
            return message;
    return sorel::tr(QStringLiteral("Vérifiez les champs en rouge."));
}

void ProfileFormModel::removeError(const QString& key)
{
    const qsizetype before = errors_.size();
    errors_.removeIf([&](const QPair<QString, QString>& error) { return error.first == key; });
    if (errors_.size() != before)
        emit changed();
}

void ProfileFormModel::chooseUsage(const QString& usage)
{
    const std::optional<AccountUsage> chosen = parseAccountUsage(usage);
    if (!chosen || submitting_)
        return;
    usage_ = chosen;
    errors_.removeIf([](const QPair<QString, QString>& error) { return error.first == u"usage"; });
    emit changed();
}

// Only the keys set in the constructor are accepted. The field's error goes even if the text is
// unchanged.
void ProfileFormModel::setText(const QString& key, const QString& text)
{
    if (!texts_.contains(key))
        return;
    if (texts_.value(key).toString() != text) {
        texts_.insert(key, text);
        emit changed();
    }
    removeError(key);
}

void ProfileFormModel::chooseCountry(const QString& code)
{
    // Choosing the same country again must keep the city, which a real change resets below because
    // it was picked for the former country.
    if (submitting_ || (country_ && country_->code == code))
        return;
    const std::optional<Country> chosen = countryByCode(code);
    if (!chosen)
        return;
    country_ = chosen;
    city_.reset();
    other_ = false;
    errors_.removeIf([](const QPair<QString, QString>& error) { return error.first == u"country"; });
    emit changed();
}

void ProfileFormModel::chooseCity(qint64 id, const QString& name, bool other, const QString& typed)
{
    if (submitting_)
        return;
    other_ = other;
    if (other) {
        city_.reset();
        // The typed text seeds an empty locality, so " Foo " becomes "Foo"; a locality already
        // entered is kept.
        if (text("locality").isEmpty() && !typed.trimmed().isEmpty())
            texts_.insert(QStringLiteral("locality"), typed.trimmed());
    } else
        city_ = CityOption{id, name, QString()};
    errors_.removeIf([](const QPair<QString, QString>& error) {
        return error.first == u"city" || error.first == u"locality";
    });
    emit changed();
}

// With dial code 33, a normalised "0612345678" becomes "+33612345678". A number already starting
// with "+" is kept, and without a dial code the normalised number is returned as it is.
QString ProfileFormModel::fullPhone() const
{
    const QString typed = ProfileRules::normalizePhone(text("phone"));
    if (typed.isEmpty() || typed.startsWith(u'+'))
        return typed;
    if (country_ && !country_->dialCode.isEmpty()) {
        static const QRegularExpression leadingZeros(QStringLiteral("^0+"));
        return QLatin1Char('+') + country_->dialCode + QString(typed).remove(leadingZeros);
    }
    return typed;
}

// Rebuilds errors_ from nothing, so earlier server messages go as well. The phone is checked in
// the form that fullPhone gives, the same value that profile sends.
bool ProfileFormModel::check()
{
    ApiFieldMessages found;
    const auto add = [&](const char* key, const std::optional<QString>& message) {
        if (message)
            found.append({QLatin1String(key), *message});
    };
    if (!usage_)
        add("usage", QStringLiteral("Ce champ est obligatoire."));
    if (usage_ == AccountUsage::personal) {
        add("first_name", ProfileRules::personName(text("first_name")));
        add("last_name", ProfileRules::personName(text("last_name")));
    }
    add("church_name", ProfileRules::placeName(text("church_name"), 150));
    if (askEmail_)
        add("email", ProfileRules::email(text("email")));
    if (!country_)
        add("country", QStringLiteral("Ce champ est obligatoire."));
    if (!other_ && !city_)
        add("city", QStringLiteral("Ce champ est obligatoire."));
    if (other_)
        add("locality", ProfileRules::placeName(text("locality"), 200));
    add("address", ProfileRules::address(text("address")));
    add("phone", ProfileRules::phone(fullPhone()));
    errors_ = found;
    emit changed();
    return found.isEmpty();
}

// City and locality exclude each other: text left in the locality field is not sent once a listed
// city is chosen.
AccountProfile ProfileFormModel::profile() const
{
    AccountProfile profile;
    profile.usage = usage_;
    profile.firstName = text("first_name");
    profile.lastName = text("last_name");
    profile.churchName = text("church_name");
    profile.address = text("address");
    profile.phone = fullPhone();
    profile.country = country_ ? country_->code : QString();
    if (!other_ && city_) {
        profile.cityId = city_->id;
        profile.city = city_->name;
    }
    profile.locality = other_ ? text("locality") : QString();
    // The form has no setter for these three, so they are carried over; otherwise the built
    // profile would lose them.
    profile.gender = initial_.gender;
    profile.birthDate = initial_.birthDate;
    profile.birthPlace = initial_.birthPlace;
    return profile;
}

void ProfileFormModel::showErrors(ApiFieldMessages errors)
{
    errors_ = std::move(errors);
    emit changed();
}

QCoro::Task<void> ProfileFormModel::submitNow()
{
    if (submitting_ || !check())
        co_return;
    submitting_ = true;
    emit changed();
    QPointer<ProfileFormModel> self(this);
    // Copied into the coroutine frame so that the function outlives the form. The profile and
    // e-mail are likewise taken before the wait, so later edits do not reach them.
    Submit submit = submit_;
    ApiFieldMessages answer;
    const AccountProfile built = profile();
    const QString email = text("email").trimmed();
    if (submit)
        answer = co_await submit(built, email);
    if (!self)
        co_return; // the form went away meanwhile
    // An empty answer clears the errors. Both members are set before the signal, so listeners see
    // them change together.
    errors_ = std::move(answer);
    submitting_ = false;
    emit changed();
}

void ProfileFormModel::submit()
{
    runDetached(submitNow());
}

} // namespace sorel
