#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace model {

// An amount typed by a person, in whole cents, rounded on its decimal digits half away from zero:
// "9.995" gives 1000 and "9.994" 999, where llround(9.995 * 100) would give 999 because the double
// just below 9.995 is what the text reads as. Blanks around the text are ignored; the grammar is
// readRealNumber's. None for a text that is not a number, for "NaN" and "Infinity", and for an
// amount beyond 10^15 cents (no till takes such an amount; it would not survive a double anyway).
std::optional<qint64> wholeCents(QStringView text);

// The same for an amount the program computed: its shortest decimal text, rounded as above.
std::optional<qint64> wholeCents(double amount);

} // namespace model
