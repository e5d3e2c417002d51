// The one base of the system's own failures: a French message ready for the user.
//
// Errors derive from QException so that they cross QFuture and QtConcurrent with their own type; a subclass is
// declared as `class X : public ErrorOf<X> { using ErrorOf::ErrorOf; };`.
#pragma once

#include <QException>
#include <QString>

#include <string>

namespace sorel {

class SorelError : public QException {
public:
    explicit SorelError(QString message)
        : message_(std::move(message))
        , utf8_(message_.toStdString())
    {
    }
    QString message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }
    void raise() const override { throw *this; }
    QException* clone() const override { return new SorelError(*this); }

private:
    QString message_;
    std::string utf8_;
};

template <typename Derived, typename Base = SorelError>
class ErrorOf : public Base {
public:
    using Base::Base;
    void raise() const override { throw static_cast<const Derived&>(*this); }
    QException* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

} // namespace sorel
