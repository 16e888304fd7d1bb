#include "printing/text_layout.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <utility>

namespace printing {

namespace {

// East Asian Wide and Fullwidth blocks (Unicode's EastAsianWidth W and F), coarse where a block
// is wide throughout.
constexpr std::array<std::pair<char32_t, char32_t>, 24> kWideRanges = {{
    {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF},
    {0x1B000, 0x1B2FF}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}, {0x1F200, 0x1F251},
}};

bool isBlank(char32_t ucs) {
    return ucs == U' ';
}

} // namespace

int displayWidth(char32_t ucs) {
    if (ucs < 0x20 || (ucs >= 0x7F && ucs < 0xA0))
        return 0;
    switch (QChar::category(ucs)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return ucs == 0x00AD ? 1 : 0; // a soft hyphen prints as a hyphen
    default:
        break;
    }
    for (const auto& [first, last] : kWideRanges) {
        if (ucs >= first && ucs <= last)
            return 2;
    }
    return 1;
}

int displayWidth(const QString& text) {
    int width = 0;
    for (const char32_t ucs : text.toUcs4())
        width += displayWidth(ucs);
    return width;
}

QStringList wrapText(const QString& text, int width) {
    width = std::max(width, 1);
    const QList<uint> chars = text.toUcs4();
    auto character = [](uint ucs) {
        const auto c = static_cast<char32_t>(ucs);
        return QString::fromUcs4(&c, 1);
    };

    QStringList lines;
    QString line;
    int lineWidth = 0;
    bool lineHasWord = false;

    auto flush = [&] {
        while (line.endsWith(u' '))
            line.chop(1);
        lines.append(line);
        line.clear();
        lineWidth = 0;
        lineHasWord = false;
    };

    qsizetype i = 0;
    while (i < chars.size()) {
        // One token: a run of blanks or a run of anything else.
        const bool blanks = isBlank(chars[i]);
        qsizetype end = i;
        int tokenWidth = 0;
        while (end < chars.size() && isBlank(chars[end]) == blanks) {
            tokenWidth += displayWidth(chars[end]);
            ++end;
        }

        if (blanks) {
            if (lineWidth + tokenWidth <= width) {
                line.append(QString(end - i, u' '));
                lineWidth += tokenWidth;
            } else {
                flush(); // the blanks at a break are dropped
            }
            i = end;
            continue;
        }

        if (lineWidth + tokenWidth > width && lineHasWord)
            flush();
        // A word wider than what is left of the line is split where the line is full.
        for (qsizetype k = i; k < end; ++k) {
            const int w = displayWidth(chars[k]);
            if (lineWidth + w > width && lineWidth > 0)
                flush();
            line.append(character(chars[k]));
            lineWidth += w;
            lineHasWord = true;
        }
        i = end;
    }
    if (!line.isEmpty() || lines.isEmpty())
        flush();
    return lines;
}

} // namespace printing
