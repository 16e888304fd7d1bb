#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// Whether the code point is one that only a symbol or emoji font draws: arrows, technical and
// geometric shapes, dingbats, emoji, the private use area. A machine without such a font shows
// an empty box or a blob in its place. Letters, digits, currency signs and everyday punctuation
// (bullets, dashes, the ellipsis) are not.
inline bool isFontSymbol(char32_t c) {
    return c == 0x00A4 || c == 0x2139 || (c >= 0x2190 && c <= 0x2BFF) ||
           (c >= 0xE000 && c <= 0xF8FF) || (c >= 0x1F000 && c <= 0x1FAFF) || c == 0xFE0F;
}

inline bool hasFontSymbol(const QString& text) {
    for (const char32_t c : text.toUcs4())
        if (isFontSymbol(c))
            return true;
    return false;
}

// Every text under root (labels, buttons, line edits and their hints) that draws a symbol from a
// font, as "objectName: text".
inline QStringList fontSymbolTexts(const QWidget* root) {
    QStringList found;
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        QStringList texts;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            texts << edit->text() << edit->placeholderText();
        for (const QString& text : std::as_const(texts))
            if (hasFontSymbol(text))
                found << widget->objectName() + QStringLiteral(": ") + text;
    }
    return found;
}

} // namespace testsupport
