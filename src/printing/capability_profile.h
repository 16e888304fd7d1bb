#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace printing {

// The two paper layouts of the receipt printers we support.
enum class PaperSize { mm58 = 58, mm80 = 80 };

// What one printer model can do that the byte stream depends on: how many characters of the
// standard font fit on a line of each paper, and which number selects each character set with
// ESC t.
class CapabilityProfile {
public:
    // "default" (any ESC/POS receipt printer that follows the common numbering) and "XP-N160I";
    // none for any other name.
    static std::optional<CapabilityProfile> load(const QString& name);
    static QStringList names();

    QString name() const { return m_name; }
    // Standard font at size 1: 32 on 58 mm paper, 48 on 80 mm paper.
    int charsPerLine(PaperSize paper) const;
    // The ESC t number of a character set (any name TextEncoder knows); none when the printer
    // does not have it.
    std::optional<int> codePageNumber(const QString& charset) const;
    // The canonical character set that an ESC t number selects; none for an unknown number.
    std::optional<QString> charsetOf(int number) const;
    // The character set a printer shows after power-on or ESC @.
    QString initialCharset() const;
    // Canonical names of every character set the profile can select.
    QStringList codePages() const;

private:
    CapabilityProfile(QString name, QList<QPair<int, QString>> pages)
        : m_name(std::move(name))
        , m_pages(std::move(pages)) {}

    QString m_name;
    QList<QPair<int, QString>> m_pages; // ESC t number, canonical character set
};

} // namespace printing
