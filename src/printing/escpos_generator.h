#pragma once

#include "printing/capability_profile.h"
#include "printing/text_encoder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace printing {

// A job that cannot be built as asked: unknown profile or character set, a row wider than the
// grid, a size out of range. Layouts catch it and report that the printout could not be prepared.
class EscPosError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Align { Left = 0, Center = 1, Right = 2 };

struct TextStyle {
    bool bold = false;
    bool underline = false;
    int width = 1;  // character width multiplier, 1 to 8
    int height = 1; // character height multiplier, 1 to 8
    Align align = Align::Left;
};

// One cell of a row on the 12-column grid.
struct RowCell {
    QString text{};
    int columns = 12;  // 1 to 12
    TextStyle style{}; // style.align places the text inside the cell
    // Text that a caller has already encoded (the money columns come as UTF-8). It takes the
    // place of `text` and is printed in the job's character set like any other text.
    std::optional<QByteArray> encoded{};
    QString encodedCharset = QStringLiteral("UTF-8");
};

// Builds one ESC/POS byte stream for one paper size and printer profile.
//
// Text is printed in the character set last selected with codeTable() (before that, the one the
// printer starts with); a character that set cannot show prints as "?", and control characters in
// text never reach the printer as commands. Each operation sends only the style changes it needs.
class EscPosGenerator {
public:
    EscPosGenerator(PaperSize paper, CapabilityProfile profile);
    // Throws EscPosError when the profile name is unknown.
    EscPosGenerator(PaperSize paper, const QString& profileName);

    PaperSize paperSize() const { return m_paper; }
    const CapabilityProfile& profile() const { return m_profile; }
    int charsPerLine() const { return m_profile.charsPerLine(m_paper); }
    // The character set that text is printed in now.
    QString textCharset() const { return m_encoder.charset(); }

    const QByteArray& bytes() const { return m_bytes; }

    // ESC @: the printer's power-on state.
    void reset();
    // ESC t n with the profile's number for `charset`; throws EscPosError when the profile has
    // no such page.
    void codeTable(const QString& charset);
    // One line of text in the style, ended by a line feed. Line breaks and tabs inside the text
    // print as blanks.
    void text(const QString& text, const TextStyle& style = {});
    // One or more lines: the cells side by side, each in its share of the line and wrapped
    // inside it. The widths may add up to less than 12, never more.
    void row(const QList<RowCell>& cells);
    // A line of `ch` across `length` characters (the full line when none; never longer).
    void rule(QChar ch = u'-', std::optional<int> length = std::nullopt);
    // n line feeds.
    void emptyLines(int n);
    // ESC d n: print and feed n lines (0 to 255).
    void feed(int n);
    // Five line feeds to bring the last line past the cutter, then GS V 48: a full cut.
    void cut();
    // ESC p 48 51 48: a pulse on drawer pin 2, on for 102 ms and off for 96 ms.
    void drawerPulse();

private:
    struct State {
        std::optional<Align> align;
        std::optional<bool> bold;
        std::optional<bool> underline;
        std::optional<int> size; // GS ! argument
    };

    void setAlign(Align align);
    void setBold(bool bold);
    void setUnderline(bool underline);
    void setSize(int width, int height);
    void applyStyle(const TextStyle& style);
    // The text as it will print: composed, controls blanked or replaced, unprintable as "?".
    QString printable(const QString& text) const;
    void appendText(const QString& printableText);

    PaperSize m_paper;
    CapabilityProfile m_profile;
    TextEncoder m_encoder;
    State m_state; // unknown until set: a printer may keep styles from an earlier job
    QByteArray m_bytes;
};

} // namespace printing
