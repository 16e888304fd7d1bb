#pragma once

#include <QString>

// How a line names itself and its amount wherever it is shown or printed: a counted line by its
// count, with its size in brackets after its name; a weighed line by its weight and unit (the
// unit is the size of a weighed item), its name without the unit.
namespace model {

struct LineNaming {
    bool weighed = false;
    QString amount; // "0.50 kg" or "2"
    QString name;   // "Pizza (Large)"; a weighed line's name without its unit
};

// name: decoded already; variablePrice: the weight, "" or "0" for a counted line. A name that
// already ends with " (size)" keeps it once.
inline LineNaming lineNaming(const QString& name, const QString& qty,
                             const QString& variablePrice, const QString& size) {
    LineNaming out;
    out.weighed = !variablePrice.isEmpty() && variablePrice != QLatin1String("0");
    out.name = name;
    const QString suffix = QStringLiteral(" (") + size + u')';
    const bool named = !size.isEmpty() && out.name.endsWith(suffix);
    if (out.weighed) {
        if (named)
            out.name.chop(suffix.size());
        out.amount = size.isEmpty() ? variablePrice : variablePrice + u' ' + size;
    } else {
        out.amount = qty;
        if (!size.isEmpty() && !named)
            out.name += suffix;
    }
    return out;
}

} // namespace model
