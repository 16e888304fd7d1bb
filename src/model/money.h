#pragma once

#include <QString>

#include <optional>

namespace model {

// Money rounding R(x): the two decimals nearest to the exact binary value the double holds, an
// exact tie going away from zero, read back as a double. 0.125 -> 0.13, -0.125 -> -0.13,
// 1.005 -> 1.0 (the double is 1.00499999...), 2.675 -> 2.67. -0.001 gives 0.0 (never "-0").
// Not finite stays as it is (callers refuse such amounts before they get here).
double roundMoney(double value);

// The same rounding to any number of decimals (0..17), as a text with exactly that many
// decimals: fixedDecimals(0.125, 2) == "0.13", fixedDecimals(2.0, 2) == "2.00". Never "-0.00".
// Not finite gives "0" followed by the decimals (a till never prints "nan").
QString fixedDecimals(double value, int decimals);

// An amount as the back end receives it: rounded to at most three decimals as above, trailing
// zeros and a trailing "." dropped: 12.5 -> "12.5", 10.0 -> "10", 0.1 + 0.2 -> "0.3",
// 1.23456 -> "1.235". None (an absent amount) and any non-finite value give "0".
QString moneyText(std::optional<double> amount);

} // namespace model
