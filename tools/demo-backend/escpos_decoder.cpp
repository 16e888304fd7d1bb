/*
 * Splits a printer byte stream into items in one pass from left to right, carrying the style in
 * force from item to item. Every branch takes at least one byte and keeps it in the item's raw
 * bytes, so the loop ends and the raw pieces joined give the input again. The line view and the
 * command view both run that same pass and then reduce its items to strings.
 */
#include "escpos_decoder.h"

namespace escpos {

namespace {

// CP1252's bytes 0x80 to 0x9F; the rest of its upper half is Latin-1. Kept apart from the code
// under test so that the two check each other.
constexpr char16_t kCp1252Upper[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// With table 16, byte 0x80 gives U+20AC; with another table it gives U+FFFD, as do the undefined
// slots of CP1252. Bytes outside 0x80 to 0x9F map to the code point of the same number, so 0xE9 is
// U+00E9 under any table.
QChar decodeByte(uchar byte, int codeTable) {
    if (byte >= 0x80 && byte < 0xA0)
        return codeTable == 16 ? QChar(kCp1252Upper[byte - 0x80]) : QChar(0xFFFD);
    return QChar(byte);
}

} // namespace

QList<EscPosItem> EscPosDecoder::decode(const QByteArray& bytes) {
    QList<EscPosItem> items;
    EscPosItem state; // style in force
    // Unsigned, because a plain char may be signed and bytes from 0x80 up would then compare as
    // negative.
    const auto at = [&](qsizetype i) { return static_cast<uchar>(bytes.at(i)); };
    qsizetype i = 0;

    // Copies the state as it is now, so a caller changes the style first and the command's own
    // item already shows it. The position moves last, since the raw bytes are cut from the old
    // one.
    auto push = [&](EscPosItem::Kind kind, qsizetype length, int value) {
        EscPosItem item = state;
        item.kind = kind;
        item.raw = bytes.mid(i, length);
        item.text.clear();
        item.value = value;
        items.append(item);
        i += length;
    };

    while (i < bytes.size()) {
        const uchar b = at(i);
        // Each branch checks this before reading arguments. A command cut off by the end of the
        // input, such as ESC E without its byte, falls through to Unknown.
        const qsizetype left = bytes.size() - i;
        if (b == 0x0A) {
            push(EscPosItem::Kind::LineFeed, 1, 0);
        } else if (b == 0x1B && left >= 2) {
            const uchar c = at(i + 1);
            if (c == '@') {
                state.bold = state.underline = false;
                state.width = state.height = 1;
                state.align = state.codeTable = 0;
                push(EscPosItem::Kind::Reset, 2, 0);
            } else if (left >= 3 && (c == 't' || c == 'E' || c == '-' || c == 'a' || c == 'd')) {
                const int n = at(i + 2);
                switch (c) {
                case 't':
                    state.codeTable = n;
                    push(EscPosItem::Kind::CodeTable, 3, n);
                    break;
                case 'E':
                    // Only the lowest bit counts, so 1 and the digit '1' (49) switch bold on,
                    // while 0 and '0' (48) switch it off.
                    state.bold = (n & 1) != 0;
                    push(EscPosItem::Kind::Bold, 3, n);
                    break;
                case '-':
                    // The two lowest bits count: 1, 2 and the digits '1' and '2' switch it on, 0
                    // and '0' off.
                    state.underline = (n & 3) != 0;
                    push(EscPosItem::Kind::Underline, 3, n);
                    break;
                case 'a':
                    // The digit '1' (49) and the byte 1 both give 1 here; the item's value keeps
                    // the byte as sent.
                    state.align = n >= '0' ? n - '0' : n;
                    push(EscPosItem::Kind::Align, 3, n);
                    break;
                default:
                    push(EscPosItem::Kind::Feed, 3, n);
                    break;
                }
            } else if (c == 'p' && left >= 5) {
                push(EscPosItem::Kind::DrawerPulse, 5, at(i + 2));
            } else {
                // The length of an unknown command is not known, so just its two bytes are taken
                // and whatever follows is read afresh.
                push(EscPosItem::Kind::Unknown, 2, c);
            }
        } else if (b == 0x1D && left >= 3 && at(i + 1) == '!') {
            const int n = at(i + 2);
            // The upper half of the byte holds the width and the lower half the height, each
            // stored less one: 33 (0x21) is width 3, height 2. The masks keep both within 1 to 8.
            state.width = ((n >> 4) & 7) + 1;
            state.height = (n & 7) + 1;
            push(EscPosItem::Kind::Size, 3, n);
        } else if (b == 0x1D && left >= 3 && at(i + 1) == 'V') {
            const int m = at(i + 2);
            // Forms 65 and 66 carry one more byte, which must be taken here or it would be read as
            // the next item; at the end of the input three bytes are taken.
            const qsizetype length = (m == 65 || m == 66) && left >= 4 ? 4 : 3;
            push(EscPosItem::Kind::Cut, length, m);
        } else if (b < 0x20 || b == 0x7F) {
            // An ESC or GS that matched no branch above also lands here, alone, and the bytes
            // after it are read on their own.
            push(EscPosItem::Kind::Unknown, 1, b);
        } else {
            qsizetype end = i;
            QString text;
            while (end < bytes.size() && at(end) >= 0x20 && at(end) != 0x7F) {
                text.append(decodeByte(at(end), state.codeTable));
                ++end;
            }
            // Text holds one style throughout, since a style change needs a control byte and that
            // ends the run.
            EscPosItem item = state;
            item.kind = EscPosItem::Kind::Text;
            item.raw = bytes.mid(i, end - i);
            item.text = text;
            items.append(item);
            i = end;
        }
    }
    return items;
}

// Only LF ends a line; feeds and cuts are passed over. "A", LF, LF, "B" gives "A", "" and "B", and
// a final LF adds no empty entry.
QStringList EscPosDecoder::lines(const QByteArray& bytes) {
    QStringList lines;
    QString current;
    bool open = false;
    for (const auto& item : decode(bytes)) {
        if (item.kind == EscPosItem::Kind::Text) {
            current += item.text;
            open = true;
        } else if (item.kind == EscPosItem::Kind::LineFeed) {
            lines.append(current);
            current.clear();
            open = false;
        }
    }
    if (open)
        lines.append(current);
    return lines;
}

QStringList EscPosDecoder::commands(const QByteArray& bytes) {
    QStringList out;
    for (const auto& item : decode(bytes)) {
        switch (item.kind) {
        case EscPosItem::Kind::Text:
            out.append(QStringLiteral("TEXT"));
            break;
        case EscPosItem::Kind::LineFeed:
            out.append(QStringLiteral("LF"));
            break;
        case EscPosItem::Kind::Reset:
            out.append(QStringLiteral("ESC @"));
            break;
        case EscPosItem::Kind::CodeTable:
            out.append(QStringLiteral("ESC t %1").arg(item.value));
            break;
        case EscPosItem::Kind::Bold:
            out.append(QStringLiteral("ESC E %1").arg(item.value));
            break;
        case EscPosItem::Kind::Underline:
            out.append(QStringLiteral("ESC - %1").arg(item.value));
            break;
        case EscPosItem::Kind::Align:
            out.append(QStringLiteral("ESC a %1").arg(item.value));
            break;
        case EscPosItem::Kind::Size:
            out.append(QStringLiteral("GS ! %1").arg(item.value));
            break;
        case EscPosItem::Kind::Feed:
            out.append(QStringLiteral("ESC d %1").arg(item.value));
            break;
        case EscPosItem::Kind::Cut:
            out.append(QStringLiteral("GS V %1").arg(item.value));
            break;
        case EscPosItem::Kind::DrawerPulse:
            // Bytes 3 and 4 exist, as decode makes this kind from five bytes only; the value holds
            // just the first argument.
            out.append(QStringLiteral("ESC p %1 %2 %3")
                           .arg(item.value)
                           .arg(static_cast<uchar>(item.raw.at(3)))
                           .arg(static_cast<uchar>(item.raw.at(4))));
            break;
        case EscPosItem::Kind::Unknown:
            // The raw bytes in hex, so ESC M reads "? 1b 4d".
            out.append(QStringLiteral("? %1").arg(QString::fromLatin1(item.raw.toHex(' '))));
            break;
        }
    }
    return out;
}

} // namespace escpos
