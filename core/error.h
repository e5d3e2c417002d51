// The one base of the system's own failures: a French message ready for the user.
//
// Errors derive from QException so that they cross QFuture and QtConcurrent with their own type; a subclass is
// declared as `class X : public ErrorOf<X> { using ErrorOf::ErrorOf; };`.
#pragma once

#include <QException>
#include <QString>

#include <algorithm>
#include <string>

namespace sorel {

// Its members are compiled once in error.cpp (the out-of-line destructor keeps its virtual table there too): every
// file that throws or catches an error used to emit its own copies.
class SorelError : public QException {
public:
    explicit SorelError(QString message);
    SorelError(const SorelError&);
    SorelError(SorelError&&) noexcept;
    SorelError& operator=(const SorelError&);
    SorelError& operator=(SorelError&&) noexcept;
    ~SorelError() override;

    QString message() const { return message_; }
    const char* what() const noexcept override;
    void raise() const override;
    QException* clone() const override;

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

// Errors quote outside input (a path, a key, a file's content), so a text shown in a view is cut to this many
// UTF-16 code units: no input can make the interface lay out megabytes of text.
inline constexpr qsizetype shownTextLimit = 2000;

// `text` itself when it has at most `limit` code units, else its beginning followed by "…", `limit` code units
// in all; a surrogate pair is never split. Every error text on its way to a view or the journal goes through it.
inline QString boundedText(const QString& text, qsizetype limit = shownTextLimit)
{
    if (text.size() <= limit)
        return text;
    qsizetype kept = std::max<qsizetype>(0, limit - 1);
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}

} // namespace sorel
