#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace printing {

// Turns text into the bytes of one named character set, and back. Receipt printers show a single
// byte per character from the code page they were switched to; the money columns are also handed
// around as UTF-8.
class TextEncoder {
public:
    // The encoder for `name` ("CP1252", "windows-1252", "UTF-8", "ISO-8859-1", "Latin-1", ...,
    // case and separators ignored); none for a set it does not know.
    static std::optional<TextEncoder> forCharset(const QString& name);
    // The canonical names of every set that forCharset knows.
    static QStringList knownCharsets();

    QString charset() const { return m_name; }
    bool isUtf8() const { return m_kind == Kind::Utf8; }

    bool canEncode(char32_t ucs) const;
    // Composes accents first (e + combining acute becomes é), then writes "?" for every character
    // the set cannot show. Never fails.
    QByteArray encode(const QString& text) const;
    // Bytes the set leaves undefined, and malformed UTF-8, read as U+FFFD.
    QString decode(const QByteArray& bytes) const;

private:
    enum class Kind { Utf8, Latin1, Table };
    TextEncoder(Kind kind, QString name, const std::array<char16_t, 128>* table)
        : m_kind(kind)
        , m_name(std::move(name))
        , m_table(table) {}

    Kind m_kind;
    QString m_name;
    const std::array<char16_t, 128>* m_table = nullptr;
};

} // namespace printing
