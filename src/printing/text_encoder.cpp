/*
 * Converts between QString and the bytes of a charset chosen by name. forCharset() matches the
 * name against one list and yields an encoder of one of three kinds: UTF-8, Latin-1, or a table
 * for the upper 128 bytes of a code page. Decoding reads that table directly, while canEncode()
 * and encode() use a reverse map built from it on first use. The tables and maps are shared and
 * constant after that, so encoders are cheap to copy.
 */
#include "printing/text_encoder.h"

#include "printing/code_page_tables.h"

#include <QHash>

#include <vector>

namespace printing {

namespace {

// Marks a byte that a code page leaves undefined. It is U+FFFD itself, so decode() can pass the
// table's value straight through.
constexpr char16_t kUndefined = 0xFFFD;

struct CharsetEntry {
    const char* canonical;
    std::vector<const char*> aliases; // compared after normalisedName()
};

// Upper case without blanks, dashes and underscores: "windows-1252" and "Windows 1252" match.
QString normalisedName(const QString& name) {
    QString out;
    for (const QChar c : name) {
        if (c != u'-' && c != u'_' && c != u' ')
            out.append(c.toUpper());
    }
    return out;
}

// The names must be spelt as the canonical names in charsets(). A set without a table gives null,
// which forCharset() avoids by handling UTF-8 and ISO-8859-1 first.
const std::array<char16_t, 128>* tableFor(const QString& canonical) {
    if (canonical == u"CP437")
        return &detail::kCp437;
    if (canonical == u"CP850")
        return &detail::kCp850;
    if (canonical == u"CP858")
        return &detail::kCp858;
    if (canonical == u"CP1252")
        return &detail::kCp1252;
    if (canonical == u"ISO-8859-15")
        return &detail::kIso8859_15;
    return nullptr;
}

// The order here is the order in which knownCharsets() lists the names.
const std::vector<CharsetEntry>& charsets() {
    static const std::vector<CharsetEntry> entries = {
        {"UTF-8", {"UTF8"}},
        {"ISO-8859-1", {"ISO88591", "LATIN1", "L1"}},
        {"ISO-8859-15", {"ISO885915", "LATIN9"}},
        {"CP1252", {"CP1252", "WINDOWS1252", "WPC1252"}},
        {"CP437", {"CP437", "PC437", "IBM437"}},
        {"CP850", {"CP850", "PC850", "IBM850"}},
        {"CP858", {"CP858", "PC858", "IBM858", "IBM00858"}},
    };
    return entries;
}

// Character to byte, built once per table from its byte-to-character half.
const QHash<char16_t, uchar>& reverseOf(const std::array<char16_t, 128>& table) {
    // Built as a whole on first use; C++ makes the initialisation of a local static thread-safe,
    // and after it the map is just read.
    static const QHash<const void*, QHash<char16_t, uchar>> cache = [] {
        QHash<const void*, QHash<char16_t, uchar>> all;
        for (const auto* t : {&detail::kCp437, &detail::kCp850, &detail::kCp858, &detail::kCp1252,
                              &detail::kIso8859_15}) {
            QHash<char16_t, uchar> reverse;
            for (int i = 0; i < 128; ++i) {
                // Index 5 stands for byte 0x85. Undefined slots are left out, so U+FFFD cannot be
                // encoded as one of those bytes.
                if ((*t)[i] != kUndefined)
                    reverse.insert((*t)[i], static_cast<uchar>(0x80 + i));
            }
            all.insert(t, reverse);
        }
        return all;
    }();
    // The key is the table's address, not its content: a copy of a table, or a new one not listed
    // above, would not be found, and the result is dereferenced unchecked.
    return *cache.constFind(&table);
}

} // namespace

std::optional<TextEncoder> TextEncoder::forCharset(const QString& name) {
    const QString wanted = normalisedName(name);
    for (const auto& entry : charsets()) {
        bool match = wanted == normalisedName(QLatin1String(entry.canonical));
        // Aliases are compared as stored, so they must be written in upper case without
        // separators: "windows-1252" arrives here as "WINDOWS1252".
        for (const char* alias : entry.aliases)
            match = match || wanted == QLatin1String(alias);
        if (!match)
            continue;
        const QString canonical = QLatin1String(entry.canonical);
        if (canonical == u"UTF-8")
            return TextEncoder(Kind::Utf8, canonical, nullptr);
        if (canonical == u"ISO-8859-1")
            return TextEncoder(Kind::Latin1, canonical, nullptr);
        return TextEncoder(Kind::Table, canonical, tableFor(canonical));
    }
    return std::nullopt;
}

QStringList TextEncoder::knownCharsets() {
    QStringList names;
    for (const auto& entry : charsets())
        names.append(QLatin1String(entry.canonical));
    return names;
}

bool TextEncoder::canEncode(char32_t ucs) const {
    switch (m_kind) {
    case Kind::Utf8:
        // Surrogates are halves of a UTF-16 pair and no characters of their own.
        return ucs <= 0x10FFFF && !(ucs >= 0xD800 && ucs <= 0xDFFF);
    case Kind::Latin1:
        return ucs <= 0xFF;
    case Kind::Table:
        // The lower half is plain ASCII in these code pages, so it needs no lookup.
        if (ucs < 0x80)
            return true;
        // The range check comes first because the cast would cut U+10041 down to U+0041 and find a
        // wrong match.
        return ucs <= 0xFFFF && reverseOf(*m_table).contains(static_cast<char16_t>(ucs));
    }
    return false;
}

QByteArray TextEncoder::encode(const QString& text) const {
    // Without this, "e" plus a combining acute would come out as "e?" in a single-byte set.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(composed.size());
    // Going by code points, a character beyond U+FFFF gives one "?" instead of two.
    for (const char32_t ucs : composed.toUcs4()) {
        if (!canEncode(ucs)) {
            out.append('?');
            continue;
        }
        switch (m_kind) {
        case Kind::Utf8:
            out.append(QString::fromUcs4(&ucs, 1).toUtf8());
            break;
        case Kind::Latin1:
            out.append(static_cast<char>(ucs));
            break;
        case Kind::Table:
            out.append(ucs < 0x80 ? static_cast<char>(ucs)
                                  : static_cast<char>(
                                        reverseOf(*m_table).value(static_cast<char16_t>(ucs))));
            break;
        }
    }
    return out;
}

QString TextEncoder::decode(const QByteArray& bytes) const {
    switch (m_kind) {
    case Kind::Utf8:
        return QString::fromUtf8(bytes);
    case Kind::Latin1:
        return QString::fromLatin1(bytes);
    case Kind::Table:
        break;
    }
    QString out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        // char may be signed: byte 0xE9 would then be -23 and pass for ASCII in the comparison
        // below.
        const auto b = static_cast<uchar>(byte);
        // Byte 0x80 reads entry 0 and byte 0xFF entry 127, which is the table's last.
        out.append(b < 0x80 ? QChar(b) : QChar((*m_table)[b - 0x80]));
    }
    return out;
}

} // namespace printing
