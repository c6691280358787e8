// The byte an escape of the MySQL unescaper stands for, shared by its plain loop and by
// each level's vector form; internal linkage, so that each compilation keeps its own
// copy (one compiled with a level's flags never serves another).
#ifndef QXJ_CODECS_MYSQL_UNESCAPE_STEPS_H_
#define QXJ_CODECS_MYSQL_UNESCAPE_STEPS_H_

#include <cstdint>

namespace qxj {
namespace mysql_steps {

// The byte an escape stands for, or -1 when the escape is not recognised.
struct EscapeTable {
  int16_t byte[256];
};

constexpr EscapeTable MakeEscapes() {
  EscapeTable t{};
  for (int16_t &v : t.byte) v = -1;
  t.byte[static_cast<unsigned char>('0')] = 0x00;
  t.byte[static_cast<unsigned char>('b')] = 0x08;
  t.byte[static_cast<unsigned char>('t')] = 0x09;
  t.byte[static_cast<unsigned char>('n')] = 0x0A;
  t.byte[static_cast<unsigned char>('r')] = 0x0D;
  t.byte[static_cast<unsigned char>('Z')] = 0x1A;
  t.byte[static_cast<unsigned char>('"')] = 0x22;
  t.byte[static_cast<unsigned char>('%')] = 0x25;
  t.byte[static_cast<unsigned char>('\'')] = 0x27;
  t.byte[static_cast<unsigned char>('\\')] = 0x5C;
  t.byte[static_cast<unsigned char>('_')] = 0x5F;
  return t;
}

inline constexpr EscapeTable kEscapes = MakeEscapes();

// Writes what the escape backslash, x stands for at p; returns the position after it.
static inline unsigned char *UnescapeOne(unsigned char x, unsigned char *p) {
  const int16_t escaped = kEscapes.byte[x];
  if (escaped >= 0) {
    *p++ = static_cast<unsigned char>(escaped);
  } else {
    *p++ = '\\';
    *p++ = x;
  }
  return p;
}

}  // namespace mysql_steps
}  // namespace qxj

#endif  // QXJ_CODECS_MYSQL_UNESCAPE_STEPS_H_
