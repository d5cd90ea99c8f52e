#include "server/PasswordCipher.h"

#include <stdexcept>

namespace server {

namespace {

constexpr int KeyLength = 13;
constexpr int Modulus = 255;   // not 256: the other programs of the suite chain modulo 255

// Unicode code points of the Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined stand for the C1 control code of the same value, as Windows converts them.
constexpr char16_t HighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString hexByte(int value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char(' '));
}

} // namespace

int windows1252Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (HighTable[i] == u)
            return 0x80 + i;
    return '?';
}

QString PasswordCipher(const QString &direction, const QString &key, int seed, const QString &input)
{
    if (direction.trimmed().compare(QLatin1String("E"), Qt::CaseInsensitive) != 0)
        throw std::invalid_argument("PasswordCipher: only the direction \"E\" (encipher) is defined");
    if (key.size() < KeyLength)
        throw std::invalid_argument("PasswordCipher: the key must have 13 letters");
    if (seed < 0 || seed >= Modulus)
        throw std::invalid_argument("PasswordCipher: the seed must be a whole number from 0 to 254");

    QString out = QString::number(seed, 16).toUpper();
    out.reserve(out.size() + 2 * input.size());
    int chain = seed;
    int position = 0;   // before the first key letter
    for (const QChar c : input) {
        const int sum = (chain + windows1252Code(c)) % Modulus;
        position = position % KeyLength + 1;
        const int byte = sum ^ windows1252Code(key.at(position - 1));
        out += hexByte(byte);
        chain = byte;
    }
    return out;
}

} // namespace server
