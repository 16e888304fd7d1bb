/*
 * Gives both scroll bars of one area the same style sheet, then relaxes an always-on policy so
 * that a bar can hide when it isn't needed.
 */
#include "ui/scroll_bars.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace ui {

// The handle colour goes in as #AARRGGBB, since a plain name() would drop the alpha: the default
// QColor(0, 0, 0, 60) becomes #3c000000.
void useThinScrollBars(QAbstractScrollArea* area, const QColor& handle) {
    // Set on the bars themselves, so that nothing inside the area takes the style.
    const QString thin =
        QStringLiteral(
            "QScrollBar { background: transparent; border: none; margin: 0; }"
            "QScrollBar:vertical { width: 6px; }"
            "QScrollBar:horizontal { height: 6px; }"
            "QScrollBar::handle { background: %1; border-radius: 3px; }"
            "QScrollBar::handle:vertical { min-height: 24px; }"
            "QScrollBar::handle:horizontal { min-width: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(handle.name(QColor::HexArgb));
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        bar->setStyleSheet(thin);
    // Only always-on is changed; a bar set to ScrollBarAlwaysOff stays off.
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

} // namespace ui
