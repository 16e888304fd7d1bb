#pragma once

#include "providers/customer_display/customer_display_cart_data.h"
#include "view/customer_display/customer_display_screen.h"

#include <QFile>
#include <QLabel>
#include <QStringList>

namespace displaytest {

// What the data holds, one text per shown line, in order.
inline QStringList render(const CustomerDisplayCartData& data) {
    QStringList out;
    for (const CustomerDisplayCartItem& item : data.items) {
        // The screen shows a weighed line's weight in place of its count.
        const QString count =
            item.weight.isEmpty() ? QString::number(item.qty) + QLatin1Char('x') : item.weight;
        out << QStringLiteral("item: %1 %2 %3").arg(count, item.name, item.price);
        for (const QString& addon : item.addons)
            out << QStringLiteral("addon: ") + addon;
        if (!item.notes.isEmpty())
            out << QStringLiteral("notes: ") + item.notes;
    }
    for (const CustomerDisplayBreakdownLine& line : data.breakdown)
        out << QStringLiteral("row: %1 | %2").arg(line.label, line.value);
    out << QStringLiteral("total: ") + data.total;
    return out;
}

// What the screen shows: every label's name and text in layout order; italic ones marked.
inline QStringList shown(const view::CustomerDisplayScreen& screen) {
    QStringList out;
    for (const QLabel* label : screen.findChildren<QLabel*>()) {
        QString line = label->objectName() + QStringLiteral(": ") + label->text();
        if (label->font().italic())
            line += QStringLiteral(" (italic)");
        out << line;
    }
    return out;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace displaytest
