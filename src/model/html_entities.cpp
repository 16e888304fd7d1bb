#include "model/html_entities.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace model {

namespace {

struct NamedReference {
    const char* name; // without the leading "&"; ends in ";" unless it is a legacy name
    char32_t first;
    char32_t second; // 0 when the reference stands for one code point
};

constexpr NamedReference kNamedReferences[] = {
#include "model/html_entities_table.inc"
};

// The longest name in the table ("CounterClockwiseContourIntegral;") is 32 characters.
constexpr qsizetype kLongestName = 32;

const NamedReference* findNamed(std::string_view name) {
    const auto begin = std::begin(kNamedReferences);
    const auto end = std::end(kNamedReferences);
    const auto it =
        std::lower_bound(begin, end, name, [](const NamedReference& ref, std::string_view key) {
            return std::string_view(ref.name) < key;
        });
    if (it != end && std::string_view(it->name) == name)
        return &*it;
    return nullptr;
}

// What HTML5 makes of the numeric references 0x80..0x9F: their Windows-1252 characters.
char32_t windows1252(char32_t code) {
    static constexpr char32_t table[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return table[code - 0x80];
}

void appendCodePoint(QString& out, char32_t code) {
    const char32_t units[1] = {code};
    out += QString::fromUcs4(units, 1);
}

bool isAsciiAlnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v < base ? v : -1;
}

// Decodes the numeric reference starting at text[pos] == '&' and text[pos+1] == '#'. Returns the
// number of characters consumed, 0 when it is no reference (no digits).
qsizetype decodeNumeric(QStringView text, qsizetype pos, QString& out) {
    qsizetype i = pos + 2;
    int base = 10;
    if (i < text.size() && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    }
    const qsizetype digitsStart = i;
    char32_t code = 0;
    bool tooLarge = false;
    while (i < text.size()) {
        const int v = digitValue(text[i], base);
        if (v < 0)
            break;
        if (!tooLarge) {
            code = code * static_cast<char32_t>(base) + static_cast<char32_t>(v);
            if (code > 0x10FFFF)
                tooLarge = true;
        }
        ++i;
    }
    if (i == digitsStart)
        return 0;
    if (i < text.size() && text[i] == QLatin1Char(';'))
        ++i;

    if (tooLarge || code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F)
        code = windows1252(code);
    appendCodePoint(out, code);
    return i - pos;
}

// Decodes the named reference starting at text[pos] == '&'. Returns the number of characters
// consumed, 0 when no name of the table matches.
qsizetype decodeNamed(QStringView text, qsizetype pos, QString& out) {
    qsizetype end = pos + 1;
    while (end < text.size() && end - (pos + 1) < kLongestName && isAsciiAlnum(text[end]))
        ++end;
    if (end == pos + 1)
        return 0;
    std::string name;
    for (qsizetype i = pos + 1; i < end; ++i)
        name += static_cast<char>(text[i].unicode());

    const NamedReference* found = nullptr;
    qsizetype consumed = 0;
    if (end < text.size() && text[end] == QLatin1Char(';')) {
        found = findNamed(name + ';');
        consumed = end + 1 - pos;
    }
    // Without a matching ";" name, only the legacy names apply, the longest one first.
    for (auto length = static_cast<qsizetype>(name.size()); !found && length > 0; --length) {
        found = findNamed(std::string_view(name).substr(0, static_cast<std::size_t>(length)));
        consumed = 1 + length;
    }
    if (!found)
        return 0;
    appendCodePoint(out, found->first);
    if (found->second)
        appendCodePoint(out, found->second);
    return consumed;
}

} // namespace

QString decodeHtmlEntities(QStringView text) {
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    out += text.left(amp);
    qsizetype i = amp;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype consumed = 0;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('#'))
            consumed = decodeNumeric(text, i, out);
        else
            consumed = decodeNamed(text, i, out);
        if (consumed == 0) {
            out += c;
            ++i;
        } else {
            i += consumed;
        }
    }
    return out;
}

} // namespace model
