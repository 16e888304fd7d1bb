/*
 * Answers what a printer model can select and how wide its lines are, from a fixed table per
 * profile. load() picks the table by name and hands it to the profile; the lookups then walk it in
 * order, from character set to number or back. TextEncoder supplies the canonical names that the
 * table entries are compared with.
 */
#include "printing/capability_profile.h"

#include "printing/text_encoder.h"

namespace printing {

namespace {

// ESC t numbers of the Western code pages in the common ESC/POS numbering.
const QList<QPair<int, QString>>& defaultPages() {
    static const QList<QPair<int, QString>> pages = {
        {0, QStringLiteral("CP437")},        {2, QStringLiteral("CP850")},
        {16, QStringLiteral("CP1252")},      {19, QStringLiteral("CP858")},
        {40, QStringLiteral("ISO-8859-15")},
    };
    return pages;
}

// The Western code pages of the XP-N160I.
const QList<QPair<int, QString>>& xpN160iPages() {
    static const QList<QPair<int, QString>> pages = {
        {0, QStringLiteral("CP437")},
        {2, QStringLiteral("CP850")},
        {16, QStringLiteral("CP1252")},
        {19, QStringLiteral("CP858")},
    };
    return pages;
}

} // namespace

// The comparison is exact, case included: "xp-n160i" gives none. A profile added here must be
// added to names() too, which keeps its own list.
std::optional<CapabilityProfile> CapabilityProfile::load(const QString& name) {
    if (name == u"default")
        return CapabilityProfile(name, defaultPages());
    if (name == u"XP-N160I")
        return CapabilityProfile(name, xpN160iPages());
    return std::nullopt;
}

QStringList CapabilityProfile::names() {
    return {QStringLiteral("default"), QStringLiteral("XP-N160I")};
}

int CapabilityProfile::charsPerLine(PaperSize paper) const {
    return paper == PaperSize::mm58 ? 32 : 48;
}

// The encoder turns an alias into the canonical name the table holds. ISO-8859-15 gives 40 with
// "default", but none with "XP-N160I", whose table lacks it.
std::optional<int> CapabilityProfile::codePageNumber(const QString& charset) const {
    const auto encoder = TextEncoder::forCharset(charset);
    if (!encoder)
        return std::nullopt;
    for (const auto& [number, name] : m_pages) {
        if (name == encoder->charset())
            return number;
    }
    return std::nullopt;
}

std::optional<QString> CapabilityProfile::charsetOf(int number) const {
    for (const auto& [n, name] : m_pages) {
        if (n == number)
            return name;
    }
    return std::nullopt;
}

QString CapabilityProfile::initialCharset() const {
    return charsetOf(0).value_or(QStringLiteral("CP437"));
}

QStringList CapabilityProfile::codePages() const {
    QStringList names;
    for (const auto& page : m_pages)
        names.append(page.second);
    return names;
}

} // namespace printing
