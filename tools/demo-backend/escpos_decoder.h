#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace escpos {

// One piece of an ESC/POS byte stream, read back for test assertions and for the demo printer.
struct EscPosItem {
    enum class Kind {
        Text,        // printable bytes
        LineFeed,    // LF
        Reset,       // ESC @
        CodeTable,   // ESC t n
        Bold,        // ESC E n
        Underline,   // ESC - n
        Align,       // ESC a n
        Size,        // GS ! n
        Feed,        // ESC d n
        Cut,         // GS V m [n]
        DrawerPulse, // ESC p m t1 t2
        Unknown,     // any other byte or command
    };

    Kind kind = Kind::Unknown;
    QByteArray raw;
    QString text;  // Text: decoded for the code table in force (CP1252 for 16, else Latin-1)
    int value = 0; // the command's argument (n, m); DrawerPulse: m
    // Size: the multipliers set; Text: the style in force when it was printed.
    int width = 1;
    int height = 1;
    bool bold = false;
    bool underline = false;
    int align = 0;
    int codeTable = 0;
};

// Reads a byte stream built by our ESC/POS generator back into text and commands, with the
// printer's style state tracked along the way.
class EscPosDecoder {
public:
    static QList<EscPosItem> decode(const QByteArray& bytes);
    // The text of each printed line: text runs joined, one entry per LF (a last line without
    // an LF is kept too).
    static QStringList lines(const QByteArray& bytes);
    // The commands in order, spelled as in the manual: "ESC t 16", "GS ! 17", "LF", "TEXT".
    static QStringList commands(const QByteArray& bytes);
};

} // namespace escpos

// The tests' name for it.
namespace testsupport {
using escpos::EscPosDecoder;
using escpos::EscPosItem;
} // namespace testsupport
