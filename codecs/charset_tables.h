// The two single-byte character sets as constant tables of 256 UTF-16 units: entry b
// is the character that byte b stands for. Latin-1 is the identity on U+0000..U+00FF.
// Windows-1252 differs from it in 0x80..0x9F; the five bytes that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) hold 0, so they decode to U+0000 and no
// character other than U+0000 encodes to them.
#ifndef QXJ_CODECS_CHARSET_TABLES_H_
#define QXJ_CODECS_CHARSET_TABLES_H_

#include <cstdint>

namespace qxj {

using CharsetTable = uint16_t[256];

inline constexpr CharsetTable escapecharsISO8859 = {
#define QXJ_ROW(r) r + 0, r + 1, r + 2, r + 3, r + 4, r + 5, r + 6, r + 7, \
                   r + 8, r + 9, r + 10, r + 11, r + 12, r + 13, r + 14, r + 15,
    QXJ_ROW(0x00) QXJ_ROW(0x10) QXJ_ROW(0x20) QXJ_ROW(0x30)
    QXJ_ROW(0x40) QXJ_ROW(0x50) QXJ_ROW(0x60) QXJ_ROW(0x70)
    QXJ_ROW(0x80) QXJ_ROW(0x90) QXJ_ROW(0xA0) QXJ_ROW(0xB0)
    QXJ_ROW(0xC0) QXJ_ROW(0xD0) QXJ_ROW(0xE0) QXJ_ROW(0xF0)
};

inline constexpr CharsetTable escapecharsCP1252 = {
    QXJ_ROW(0x00) QXJ_ROW(0x10) QXJ_ROW(0x20) QXJ_ROW(0x30)
    QXJ_ROW(0x40) QXJ_ROW(0x50) QXJ_ROW(0x60) QXJ_ROW(0x70)
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
    QXJ_ROW(0xA0) QXJ_ROW(0xB0)
    QXJ_ROW(0xC0) QXJ_ROW(0xD0) QXJ_ROW(0xE0) QXJ_ROW(0xF0)
#undef QXJ_ROW
};

}  // namespace qxj

#endif  // QXJ_CODECS_CHARSET_TABLES_H_
