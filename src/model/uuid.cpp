/*
 * Generates random version 4 UUIDs and checks whether a text has their form.
 */
#include "model/uuid.h"

#include <QRandomGenerator>

namespace model {

QString uuidV4() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    unsigned char bytes[16];
    // Byte i comes from word i / 4, lowest byte first: byte 6 is bits 16 to 23 of words[1].
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    // The low four bits stay random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits become 10, so 0xFF gives 0xBF and the first digit is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    static constexpr char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        out += QLatin1Char(hex[bytes[i] >> 4]);
        out += QLatin1Char(hex[bytes[i] & 0x0F]);
    }
    return out;
}

bool isUuidV4(QStringView text) {
    // Checked first, since the fixed indexes below rely on it.
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
            continue;
        }
        const bool isHex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!isHex)
            return false;
    }
    // The first digit of byte 6: twelve digits and two dashes come before it.
    if (text[14] != QLatin1Char('4'))
        return false;
    const QChar variant = text[19].toLower();
    return variant == QLatin1Char('8') || variant == QLatin1Char('9') ||
           variant == QLatin1Char('a') || variant == QLatin1Char('b');
}

} // namespace model
