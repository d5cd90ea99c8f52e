#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>
#include <optional>

namespace db {

// An exact amount of money: whole ten-thousandths, as the server's money type keeps them.
// Never a binary floating-point number on its way to or from the database.
class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.units_ = units; return m; }
    static Money fromInt(qint64 whole) { return fromUnits(whole * Scale); }
    // "1,234.5", "-0.25", "150", " 12.3456 "; nullopt when the text is not a number.
    static std::optional<Money> parse(const QString &text);
    // The lenient reading grids use: empty or non-numeric text reads as 0.
    static Money fromText(const QString &text) { return parse(text).value_or(Money()); }
    // From a database value: decimal text, whole number or (for computed columns) a double,
    // rounded to the nearest ten-thousandth.
    static Money fromVariant(const QVariant &value);
    static Money fromDouble(double value);

    qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / Scale; }
    // Fixed decimals, half away from zero: toString(2) of 1234.5 is "1234.50".
    QString toString(int decimals = 2) const;
    // With thousands separators: "1,234.50".
    QString toDisplay(int decimals = 2) const;

    Money operator+(Money o) const { return fromUnits(units_ + o.units_); }
    Money operator-(Money o) const { return fromUnits(units_ - o.units_); }
    Money operator-() const { return fromUnits(-units_); }
    Money &operator+=(Money o) { units_ += o.units_; return *this; }
    Money &operator-=(Money o) { units_ -= o.units_; return *this; }
    // Times a quantity or a rate, rounded half away from zero to the ten-thousandth.
    Money times(double factor) const;
    Money timesQuantity(qint64 quantity) const { return fromUnits(units_ * quantity); }
    Money rounded(int decimals) const;

    bool isZero() const { return units_ == 0; }
    auto operator<=>(const Money &) const = default;

private:
    qint64 units_ = 0;
};

} // namespace db

Q_DECLARE_METATYPE(db::Money)
