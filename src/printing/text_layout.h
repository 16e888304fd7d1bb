#pragma once

#include <QString>
#include <QStringList>

namespace printing {

// Columns that a character takes on a character-cell device: 2 for East Asian wide and
// full-width characters, 0 for combining marks, invisible format characters and controls, 1 for
// everything else.
int displayWidth(char32_t ucs);
int displayWidth(const QString& text);

// Breaks text into lines of at most `width` columns: at blanks where it can (the blanks at a break
// are dropped, leading blanks of the text are kept), inside a word that alone is wider than a
// line. Always gives at least one line; a width below 1 counts as 1.
QStringList wrapText(const QString& text, int width);

} // namespace printing
