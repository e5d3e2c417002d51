// The profile form's state: what shows for each kind of use, the telephone number as the server gets it, the
// country and city choices, the check, and the host's answer by field or in the general line.
#include "core/controllers/account/profile_form.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// A form whose host answers with `answer` and remembers what it was given.
struct Form {
    ApiFieldMessages answer;
    std::optional<AccountProfile> sent;
    QString sentEmail;
    ProfileFormModel model;

    explicit Form(AccountProfile initial = {}, bool askEmail = false)
        : model(std::move(initial), askEmail, [this](AccountProfile profile, QString email) -> QCoro::Task<ApiFieldMessages> {
            sent = profile;
            sentEmail = email;
            co_return answer;
        })
    {
    }
    void fillPersonal()
    {
        model.chooseUsage(u"personal"_s);
        model.setText(u"first_name"_s, u"Jean-Pierre"_s);
        model.setText(u"last_name"_s, u"N'Sele"_s);
        model.setText(u"church_name"_s, u"Église de la Gombe"_s);
        model.chooseCountry(u"CD"_s);
        model.chooseCity(0, QString(), true);
        model.setText(u"locality"_s, u"Kintambo"_s);
        model.setText(u"address"_s, u"12 avenue Lemera"_s);
        model.setText(u"phone"_s, u"0812345678"_s);
    }
};

TEST(ProfileForm, theFieldsFollowTheKindOfUse)
{
    Form form;
    // No usage: the selector and its hint only; submitting shows the usage's error and sends nothing.
    EXPECT_TRUE(form.model.usage().isEmpty());
    test::await(form.model.submitNow());
    EXPECT_FALSE(form.sent);
    EXPECT_EQ(form.model.errors().value(u"usage"_s), u"Ce champ est obligatoire."_s);
    form.model.chooseUsage(QString()); // deselecting is ignored
    EXPECT_TRUE(form.model.usage().isEmpty());

    form.model.chooseUsage(u"church"_s);
    EXPECT_FALSE(form.model.errors().contains(u"usage"_s));
    EXPECT_FALSE(form.model.shownKeys().contains(u"first_name"_s));
    // Church use: names are not asked for, so not checked; the church's name is.
    EXPECT_FALSE(form.model.check());
    EXPECT_FALSE(form.model.errors().contains(u"first_name"_s));
    EXPECT_FALSE(form.model.errors().contains(u"last_name"_s));
    EXPECT_EQ(form.model.errors().value(u"church_name"_s), u"Ce champ est obligatoire."_s);
    EXPECT_FALSE(form.model.errors().contains(u"email"_s)) << "not asked";

    form.model.chooseUsage(u"personal"_s);
    EXPECT_TRUE(form.model.shownKeys().contains(u"first_name"_s));
    EXPECT_FALSE(form.model.check());
    EXPECT_EQ(form.model.errors().value(u"first_name"_s), u"Ce champ est obligatoire."_s);
    // Typing removes the field's error only.
    form.model.setText(u"first_name"_s, u"A"_s);
    EXPECT_FALSE(form.model.errors().contains(u"first_name"_s));
    EXPECT_TRUE(form.model.errors().contains(u"last_name"_s));
}

TEST(ProfileForm, theTelephoneNumberTakesTheCountrysCodeInPlaceOfItsZeros)
{
    const struct {
        const char* country;
        QString typed;
        QString prefix;
        QString full;
        bool valid;
    } cases[] = {
        {"CD", u"0812345678"_s, u"+243 "_s, u"+243812345678"_s, true},
        {"CD", u"00243-812-345-678"_s, QString(), u"+243812345678"_s, true},
        {"CD", u"+33 6 12 34 56 78"_s, QString(), u"+33612345678"_s, true},
        {"AQ", u"0812345678"_s, QString(), u"0812345678"_s, false}, // no dialling code
        {"", u"0812345678"_s, QString(), u"0812345678"_s, false},
        {"CD", u"081234567890123"_s, u"+243 "_s, u"+24381234567890123"_s, false}, // 17 digits
    };
    for (const auto& c : cases) {
        Form form;
        form.model.chooseCountry(QString::fromLatin1(c.country));
        form.model.setText(u"phone"_s, c.typed);
        EXPECT_EQ(form.model.phonePrefix(), c.prefix) << c.typed.toStdString();
        EXPECT_EQ(form.model.fullPhone(), c.full) << c.typed.toStdString();
        form.model.check();
        EXPECT_EQ(form.model.errors().contains(u"phone"_s), !c.valid) << c.typed.toStdString();
    }
}

TEST(ProfileForm, aNewCountryClearsTheCityAndACityChoiceClearsItsErrors)
{
    AccountProfile initial;
    initial.country = u"CD"_s;
    initial.cityId = 2314302;
    initial.city = u"Kinshasa"_s;
    Form form(initial);
    EXPECT_EQ(form.model.countryCode(), u"CD"_s);
    EXPECT_EQ(form.model.cityText(), u"Kinshasa"_s);

    form.model.chooseCountry(u"CD"_s); // the same country changes nothing
    EXPECT_EQ(form.model.cityText(), u"Kinshasa"_s);
    form.model.chooseCountry(u"CG"_s);
    EXPECT_TRUE(form.model.cityText().isEmpty());
    EXPECT_FALSE(form.model.city());
    form.model.check();
    EXPECT_EQ(form.model.cityError(), u"Ce champ est obligatoire."_s);

    // The free locality: its own field and rule, and the city choice shows the locality's error.
    form.model.chooseCity(0, QString(), true);
    EXPECT_TRUE(form.model.cityError().isEmpty());
    EXPECT_EQ(form.model.cityText(), u"Autre contrée"_s);
    form.model.check();
    EXPECT_EQ(form.model.cityError(), u"Ce champ est obligatoire."_s);
    EXPECT_TRUE(form.model.shownKeys().contains(u"locality"_s));

    // The free locality chosen after typing a place takes it; one already written is kept.
    form.model.chooseCity(0, QString(), true, u" Kintambo "_s);
    EXPECT_EQ(form.model.texts().value(u"locality"_s), u"Kintambo"_s);
    form.model.chooseCity(0, QString(), true, u"Gombe"_s);
    EXPECT_EQ(form.model.texts().value(u"locality"_s), u"Kintambo"_s);

    // A country code missing from the list shows no country.
    AccountProfile unknown;
    unknown.country = u"ZZ"_s;
    EXPECT_TRUE(Form(unknown).model.countryCode().isEmpty());
}

TEST(ProfileForm, theProfileSentAndTheHostsAnswerByFieldOrInTheGeneralLine)
{
    AccountProfile initial;
    initial.gender = Gender::female;
    initial.birthPlace = u"Matadi"_s;
    Form form(initial, true);
    form.fillPersonal();
    form.model.setText(u"email"_s, u"  ana@example.org "_s);
    form.answer = {{u"gender"_s, u"Choix invalide."_s}, {u"city"_s, u"Ville inconnue."_s}};
    test::await(form.model.submitNow());
    ASSERT_TRUE(form.sent);
    const AccountProfile& sent = *form.sent;
    EXPECT_EQ(sent.usage, AccountUsage::personal);
    EXPECT_EQ(sent.firstName, u"Jean-Pierre"_s);
    EXPECT_EQ(sent.phone, u"+243812345678"_s);
    EXPECT_EQ(sent.country, u"CD"_s);
    EXPECT_FALSE(sent.cityId);
    EXPECT_TRUE(sent.city.isEmpty());
    EXPECT_EQ(sent.locality, u"Kintambo"_s);
    EXPECT_EQ(sent.gender, Gender::female) << "kept from the initial profile";
    EXPECT_EQ(sent.birthPlace, u"Matadi"_s);
    EXPECT_EQ(form.sentEmail, u"ana@example.org"_s);
    EXPECT_FALSE(form.model.submitting());

    // "gender" has no field here: the general line; "city" while the free locality is chosen has none either.
    EXPECT_EQ(form.model.generalLine(), u"Choix invalide."_s);
    const struct {
        ApiFieldMessages errors;
        QString general;
    } lines[] = {
        {{{u"city"_s, u"Ville inconnue."_s}, {u"_"_s, u"Réessayez."_s}}, u"Réessayez."_s},
        {{{u"phone"_s, u"Numéro déjà pris."_s}}, u"Vérifiez les champs en rouge."_s},
        {{}, QString()},
    };
    for (const auto& c : lines) {
        form.model.showErrors(c.errors);
        EXPECT_EQ(form.model.generalLine(), c.general);
    }
    // The server's city message lands under the city once a city of the list is chosen.
    form.model.chooseCity(2314302, u"Kinshasa"_s, false);
    form.model.showErrors({{u"city"_s, u"Ville inconnue."_s}});
    EXPECT_EQ(form.model.cityError(), u"Ville inconnue."_s);
    EXPECT_EQ(form.model.generalLine(), u"Vérifiez les champs en rouge."_s);
}

} // namespace
} // namespace sorel
