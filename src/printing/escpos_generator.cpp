/*
 * Appends ESC/POS commands and encoded text to one growing byte array. text(), row() and rule()
 * first check their arguments, then bring the printer to the wanted style, append the characters
 * and end with a line feed. The setters compare each wish with m_state, the style the printer is
 * known to have, and send a command only on a difference. m_encoder must match the code page
 * selected in the printer, so reset() and codeTable() change both together. Text from callers
 * passes printable() before appendText(), which encodes without checking.
 */
#include "printing/escpos_generator.h"

#include "printing/text_layout.h"

#include <algorithm>

namespace printing {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;
constexpr int kGridColumns = 12;

CapabilityProfile profileOrThrow(const QString& name) {
    auto profile = CapabilityProfile::load(name);
    if (!profile)
        throw EscPosError("unknown printer profile: " + name.toStdString());
    return *profile;
}

TextEncoder encoderOrThrow(const QString& charset) {
    auto encoder = TextEncoder::forCharset(charset);
    if (!encoder)
        throw EscPosError("unknown character set: " + charset.toStdString());
    return *encoder;
}

void checkSize(int width, int height) {
    if (width < 1 || width > 8 || height < 1 || height > 8)
        throw EscPosError("character size must be 1 to 8, got " + std::to_string(width) + "x" +
                          std::to_string(height));
}

} // namespace

EscPosGenerator::EscPosGenerator(PaperSize paper, CapabilityProfile profile)
    : m_paper(paper)
    , m_profile(std::move(profile))
    , m_encoder(encoderOrThrow(m_profile.initialCharset())) {}

EscPosGenerator::EscPosGenerator(PaperSize paper, const QString& profileName)
    : EscPosGenerator(paper, profileOrThrow(profileName)) {}

// ESC @ puts the printer in a known state, so m_state gets real values and later setters can skip
// what already holds: bold text next sends only ESC E 1. Bytes already built are kept.
void EscPosGenerator::reset() {
    m_bytes.append(ESC).append('@');
    m_state = State{Align::Left, false, false, 0};
    m_encoder = encoderOrThrow(m_profile.initialCharset());
}

void EscPosGenerator::codeTable(const QString& charset) {
    const auto number = m_profile.codePageNumber(charset);
    if (!number)
        throw EscPosError("printer profile " + m_profile.name().toStdString() +
                          " has no code page " + charset.toStdString());
    // The table's own name is used, whatever alias the caller gave. From here on both printable()
    // and appendText() work with this set.
    m_encoder = encoderOrThrow(*m_profile.charsetOf(*number));
    m_bytes.append(ESC).append('t').append(static_cast<char>(*number));
}

void EscPosGenerator::text(const QString& text, const TextStyle& style) {
    checkSize(style.width, style.height);
    applyStyle(style);
    appendText(printable(text));
    m_bytes.append(LF);
}

void EscPosGenerator::row(const QList<RowCell>& cells) {
    int used = 0;
    for (const auto& cell : cells) {
        if (cell.columns < 1 || cell.columns > kGridColumns)
            throw EscPosError("a cell spans 1 to 12 columns, got " + std::to_string(cell.columns));
        checkSize(cell.style.width, cell.style.height);
        used += cell.columns;
    }
    if (used > kGridColumns)
        throw EscPosError("row cells span " + std::to_string(used) + " of 12 columns");
    if (cells.isEmpty())
        return;

    // Each cell owns the characters between its grid lines, so rounding never adds up to more
    // than a line: on 32 characters, 8 + 4 columns give 21 + 11.
    struct Laid {
        int chars; // characters at size 1 that the cell owns
        QStringList lines;
        const RowCell* cell;
    };
    QList<Laid> laid;
    const int perLine = charsPerLine();
    int startColumn = 0;
    // At least 1, so a row of empty cells still prints a blank line.
    qsizetype lineCount = 1;
    for (const auto& cell : cells) {
        const int from = startColumn * perLine / kGridColumns;
        const int to = (startColumn + cell.columns) * perLine / kGridColumns;
        startColumn += cell.columns;

        QString content = cell.text;
        // Encoded bytes are decoded first, so that they pass the same filter and wrapping as plain
        // text.
        if (cell.encoded)
            content = encoderOrThrow(cell.encodedCharset).decode(*cell.encoded);
        content = printable(content);

        // Wide characters take several places: 21 places at width 2 hold 10 characters. A
        // one-column cell at the start of a 32-character line owns 2 places, so width 3 leaves
        // room for none and any text there throws.
        const int capacity = (to - from) / cell.style.width;
        if (capacity < 1 && !content.isEmpty())
            throw EscPosError("a cell of " + std::to_string(cell.columns) +
                              " columns is too narrow for text of width " +
                              std::to_string(cell.style.width));
        const QStringList lines = wrapText(content, capacity);
        lineCount = std::max(lineCount, lines.size());
        laid.append({to - from, lines, &cell});
    }

    // Nothing is appended before this point, so a row that throws leaves the stream and m_state as
    // they were.
    setAlign(Align::Left); // cells are placed by padding
    for (qsizetype i = 0; i < lineCount; ++i) {
        // Pieces of the line: text in its cell's style, padding as plain blanks. Trailing padding
        // is left out, so that a line never runs into the printer's automatic wrap.
        struct Piece {
            QString text;
            const TextStyle* style; // null for padding
        };
        QList<Piece> pieces;
        for (const auto& cellLayout : laid) {
            const QString segment =
                i < cellLayout.lines.size() ? cellLayout.lines.at(i) : QString();
            const TextStyle& style = cellLayout.cell->style;
            const int taken = displayWidth(segment) * style.width;
            // What the text leaves free is split into blanks: 5 spare places centred give 2 before
            // and 3 after.
            const int spare = std::max(0, cellLayout.chars - taken);
            int before = 0;
            if (style.align == Align::Center)
                before = spare / 2;
            else if (style.align == Align::Right)
                before = spare;
            if (before > 0)
                pieces.append({QString(before, u' '), nullptr});
            if (!segment.isEmpty())
                pieces.append({segment, &style});
            if (spare - before > 0)
                pieces.append({QString(spare - before, u' '), nullptr});
        }
        while (!pieces.isEmpty() && pieces.last().style == nullptr)
            pieces.removeLast();

        for (const auto& piece : pieces) {
            if (piece.style) {
                setBold(piece.style->bold);
                setUnderline(piece.style->underline);
                setSize(piece.style->width, piece.style->height);
            } else {
                // Blanks would show an underline, and they were counted at size 1. Bold is left
                // alone, since it does not show on a blank.
                setUnderline(false);
                setSize(1, 1);
            }
            appendText(piece.text);
        }
        m_bytes.append(LF);
    }
}

void EscPosGenerator::rule(QChar ch, std::optional<int> length) {
    // The character goes to appendText() without passing printable(), so controls, blanks and
    // non-ASCII are refused here.
    if (ch.unicode() < 0x21 || ch.unicode() > 0x7E)
        throw EscPosError("a rule is drawn with a printable ASCII character");
    // A length beyond the paper is cut to the line, 40 to 32 on 58 mm, and a negative one gives an
    // empty line.
    const int count = std::clamp(length.value_or(charsPerLine()), 0, charsPerLine());
    applyStyle(TextStyle{});
    appendText(QString(count, ch));
    m_bytes.append(LF);
}

void EscPosGenerator::emptyLines(int n) {
    if (n < 0)
        throw EscPosError("cannot print a negative number of blank lines");
    m_bytes.append(QByteArray(n, LF));
}

void EscPosGenerator::feed(int n) {
    if (n < 0 || n > 255)
        throw EscPosError("a feed is 0 to 255 lines, got " + std::to_string(n));
    m_bytes.append(ESC).append('d').append(static_cast<char>(n));
}

void EscPosGenerator::cut() {
    m_bytes.append(QByteArray(5, LF));
    m_bytes.append(GS).append('V').append(static_cast<char>(48));
}

// The last two bytes count units of 2 ms: 51 gives the 102 ms on, 48 the 96 ms off.
void EscPosGenerator::drawerPulse() {
    m_bytes.append(ESC)
        .append('p')
        .append('0')
        .append(static_cast<char>(51))
        .append(static_cast<char>(48));
}

// An unset optional equals no value, so the first call sends its command even for Left; the other
// setters work alike.
void EscPosGenerator::setAlign(Align align) {
    if (m_state.align == align)
        return;
    m_bytes.append(ESC).append('a').append(static_cast<char>(align));
    m_state.align = align;
}

void EscPosGenerator::setBold(bool bold) {
    if (m_state.bold == bold)
        return;
    m_bytes.append(ESC).append('E').append(static_cast<char>(bold ? 1 : 0));
    m_state.bold = bold;
}

void EscPosGenerator::setUnderline(bool underline) {
    if (m_state.underline == underline)
        return;
    m_bytes.append(ESC).append('-').append(static_cast<char>(underline ? 1 : 0));
    m_state.underline = underline;
}

void EscPosGenerator::setSize(int width, int height) {
    // Width less one goes in the high four bits, height less one in the low: 2 by 3 gives 0x12.
    const int size = ((width - 1) << 4) | (height - 1);
    if (m_state.size == size)
        return;
    m_bytes.append(GS).append('!').append(static_cast<char>(size));
    m_state.size = size;
}

void EscPosGenerator::applyStyle(const TextStyle& style) {
    setAlign(style.align);
    setBold(style.bold);
    setUnderline(style.underline);
    setSize(style.width, style.height);
}

QString EscPosGenerator::printable(const QString& text) const {
    QString out;
    // Composing joins a letter and its combining accent into one character, which a code page may
    // hold. Going by UCS-4 turns an emoji stored as a surrogate pair into a single "?" instead of
    // two.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    for (const char32_t ucs : composed.toUcs4()) {
        if (ucs == U'\n' || ucs == U'\r' || ucs == U'\t') {
            out.append(u' ');
        } else if (ucs < 0x20 || (ucs >= 0x7F && ucs < 0xA0) || !m_encoder.canEncode(ucs)) {
            // An ESC or GS inside an item name would otherwise be obeyed as a command.
            out.append(u'?');
        } else {
            out.append(QString::fromUcs4(&ucs, 1));
        }
    }
    return out;
}

void EscPosGenerator::appendText(const QString& printableText) {
    m_bytes.append(m_encoder.encode(printableText));
}

} // namespace printing
