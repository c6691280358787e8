// The entity table and its compile-time indexes: code -> row, a hash of the names, and
// the reference text of every row.
#include "codecs/html_entity_table.h"

#include <array>
#include <cstddef>

namespace qxj {

// Everything the encoder and decoder look up is derived here from one list of rows, sorted by
// code, while the program compiles. The row number links the structures: the code index and the
// name hash both yield one, and it selects the row itself, its reference text and, offset by 128,
// its encoder piece. Static assertions check what the builders and lookups rely on, so a bad row
// stops the build. Definition order matters, because the encoder tables read the finished
// references and code index. A new row needs kEscapeCodeCount raised, and a new highest code
// kHighestEscapeCode too.
constexpr EscapeCode escapecodes[kEscapeCodeCount + 1] = {
    {34, "quot"},      {38, "amp"},       {39, "apos"},     {60, "lt"},
    {62, "gt"},        {160, "nbsp"},     {161, "iexcl"},   {162, "cent"},
    {163, "pound"},    {164, "curren"},   {165, "yen"},     {166, "brvbar"},
    {167, "sect"},     {168, "uml"},      {169, "copy"},    {170, "ordf"},
    {171, "laquo"},    {172, "not"},      {173, "shy"},     {174, "reg"},
    {175, "macr"},     {176, "deg"},      {177, "plusmn"},  {178, "sup2"},
    {179, "sup3"},     {180, "acute"},    {181, "micro"},   {182, "para"},
    {183, "middot"},   {184, "cedil"},    {185, "sup1"},    {186, "ordm"},
    {187, "raquo"},    {188, "frac14"},   {189, "frac12"},  {190, "frac34"},
    {191, "iquest"},   {192, "Agrave"},   {193, "Aacute"},  {194, "Acirc"},
    {195, "Atilde"},   {196, "Auml"},     {197, "Aring"},   {198, "AElig"},
    {199, "Ccedil"},   {200, "Egrave"},   {201, "Eacute"},  {202, "Ecirc"},
    {203, "Euml"},     {204, "Igrave"},   {205, "Iacute"},  {206, "Icirc"},
    {207, "Iuml"},     {208, "ETH"},      {209, "Ntilde"},  {210, "Ograve"},
    {211, "Oacute"},   {212, "Ocirc"},    {213, "Otilde"},  {214, "Ouml"},
    {215, "times"},    {216, "Oslash"},   {217, "Ugrave"},  {218, "Uacute"},
    {219, "Ucirc"},    {220, "Uuml"},     {221, "Yacute"},  {222, "THORN"},
    {223, "szlig"},    {224, "agrave"},   {225, "aacute"},  {226, "acirc"},
    {227, "atilde"},   {228, "auml"},     {229, "aring"},   {230, "aelig"},
    {231, "ccedil"},   {232, "egrave"},   {233, "eacute"},  {234, "ecirc"},
    {235, "euml"},     {236, "igrave"},   {237, "iacute"},  {238, "icirc"},
    {239, "iuml"},     {240, "eth"},      {241, "ntilde"},  {242, "ograve"},
    {243, "oacute"},   {244, "ocirc"},    {245, "otilde"},  {246, "ouml"},
    {247, "divide"},   {248, "oslash"},   {249, "ugrave"},  {250, "uacute"},
    {251, "ucirc"},    {252, "uuml"},     {253, "yacute"},  {254, "thorn"},
    {255, "yuml"},     {338, "OElig"},    {339, "oelig"},   {352, "Scaron"},
    {353, "scaron"},   {376, "Yuml"},     {402, "fnof"},    {710, "circ"},
    {732, "tilde"},    {913, "Alpha"},    {914, "Beta"},    {915, "Gamma"},
    {916, "Delta"},    {917, "Epsilon"},  {918, "Zeta"},    {919, "Eta"},
    {920, "Theta"},    {921, "Iota"},     {922, "Kappa"},   {923, "Lambda"},
    {924, "Mu"},       {925, "Nu"},       {926, "Xi"},      {927, "Omicron"},
    {928, "Pi"},       {929, "Rho"},      {931, "Sigma"},   {932, "Tau"},
    {933, "Upsilon"},  {934, "Phi"},      {935, "Chi"},     {936, "Psi"},
    {937, "Omega"},    {945, "alpha"},    {946, "beta"},    {947, "gamma"},
    {948, "delta"},    {949, "epsilon"},  {950, "zeta"},    {951, "eta"},
    {952, "theta"},    {953, "iota"},     {954, "kappa"},   {955, "lambda"},
    {956, "mu"},       {957, "nu"},       {958, "xi"},      {959, "omicron"},
    {960, "pi"},       {961, "rho"},      {962, "sigmaf"},  {963, "sigma"},
    {964, "tau"},      {965, "upsilon"},  {966, "phi"},     {967, "chi"},
    {968, "psi"},      {969, "omega"},    {977, "thetasym"}, {978, "upsih"},
    {982, "piv"},      {8194, "ensp"},    {8195, "emsp"},   {8201, "thinsp"},
    {8204, "zwnj"},    {8205, "zwj"},     {8206, "lrm"},    {8207, "rlm"},
    {8211, "ndash"},   {8212, "mdash"},   {8216, "lsquo"},  {8217, "rsquo"},
    {8218, "sbquo"},   {8220, "ldquo"},   {8221, "rdquo"},  {8222, "bdquo"},
    {8224, "dagger"},  {8225, "Dagger"},  {8226, "bull"},   {8230, "hellip"},
    {8240, "permil"},  {8242, "prime"},   {8243, "Prime"},  {8249, "lsaquo"},
    {8250, "rsaquo"},  {8254, "oline"},   {8260, "frasl"},  {8364, "euro"},
    {8465, "image"},   {8472, "weierp"},  {8476, "real"},   {8482, "trade"},
    {8501, "alefsym"}, {8592, "larr"},    {8593, "uarr"},   {8594, "rarr"},
    {8595, "darr"},    {8596, "harr"},    {8629, "crarr"},  {8656, "lArr"},
    {8657, "uArr"},    {8658, "rArr"},    {8659, "dArr"},   {8660, "hArr"},
    {8704, "forall"},  {8706, "part"},    {8707, "exist"},  {8709, "empty"},
    {8711, "nabla"},   {8712, "isin"},    {8713, "notin"},  {8715, "ni"},
    {8719, "prod"},    {8721, "sum"},     {8722, "minus"},  {8727, "lowast"},
    {8730, "radic"},   {8733, "prop"},    {8734, "infin"},  {8736, "ang"},
    {8743, "and"},     {8744, "or"},      {8745, "cap"},    {8746, "cup"},
    {8747, "int"},     {8756, "there4"},  {8764, "sim"},    {8773, "cong"},
    {8776, "asymp"},   {8800, "ne"},      {8801, "equiv"},  {8804, "le"},
    {8805, "ge"},      {8834, "sub"},     {8835, "sup"},    {8836, "nsub"},
    {8838, "sube"},    {8839, "supe"},    {8853, "oplus"},  {8855, "otimes"},
    {8869, "perp"},    {8901, "sdot"},    {8968, "lceil"},  {8969, "rceil"},
    {8970, "lfloor"},  {8971, "rfloor"},  {9001, "lang"},   {9002, "rang"},
    {9674, "loz"},     {9824, "spades"},  {9827, "clubs"},  {9829, "hearts"},
    {9830, "diams"},   {0, nullptr},
};

namespace {

// Row numbers run from 0 to 252, which leaves 0xFF free to mean that a code has no row.
// EscapeRowForUnit in the header tests for the same value as a literal, so the two must change
// together.
constexpr uint8_t kNoRow = 0xFF;
static_assert(kEscapeCodeCount < kNoRow, "row numbers must fit the code index");

// The comparison is strict, so a repeated code fails as well as a misplaced one. The closing row
// matters at run time: EscapeRowForKey returns its number for an unknown name, and the decoder
// reads its code 0 as no reference found.
constexpr bool CodesAscend() {
  for (int i = 1; i < kEscapeCodeCount; ++i) {
    if (escapecodes[i - 1].code >= escapecodes[i].code) return false;
  }
  return escapecodes[kEscapeCodeCount].code == 0 &&
         escapecodes[kEscapeCodeCount].name == nullptr;
}
static_assert(CodesAscend(), "rows must ascend by code and end with the empty row");

constexpr uint32_t kHighestCode = escapecodes[kEscapeCodeCount - 1].code;
// The header's constant sizes the arrays declared there, while this one comes from the last row,
// which is the highest because the rows ascend.
static_assert(kHighestCode == kHighestEscapeCode);

// Row number by code, for every code up to the highest in the table.
constexpr std::array<uint8_t, kHighestCode + 1> MakeCodeIndex() {
  std::array<uint8_t, kHighestCode + 1> index{};
  // Zero would not do as the empty mark, since row 0 is a real row (code 34).
  for (auto &slot : index) slot = kNoRow;
  for (int i = 0; i < kEscapeCodeCount; ++i) {
    index[escapecodes[i].code] = static_cast<uint8_t>(i);
  }
  return index;
}

// A name of at most eight ASCII characters packed into 64 bits, first character in
// the low byte. Names hold no zero byte, so different names give different keys.
constexpr uint64_t NameKey(const char *name) {
  uint64_t key = 0;
  for (int i = 0; name[i] != 0; ++i) {
    key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  }
  return key;
}

constexpr int NameLength(const char *name) {
  int n = 0;
  while (name[n] != 0) ++n;
  return n;
}

// EscapeCodeForName refuses units above 127 and bodies longer than kLongestEscapeName, so a name
// breaking these limits could not be found by it.
constexpr bool NamesFit() {
  for (int i = 0; i < kEscapeCodeCount; ++i) {
    const int n = NameLength(escapecodes[i].name);
    if (n < 1 || n > kLongestEscapeName) return false;
    for (int k = 0; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(escapecodes[i].name[k]);
      if (c < 1 || c > 127) return false;
    }
  }
  return true;
}
static_assert(NamesFit(), "names must be 1 to 8 ASCII characters");

// Rows are inserted in table order, each name taking the first free slot from its home onwards.
// Nothing is ever removed, so no empty slot can lie between a name's home and its place, which is
// why EscapeRowForKey may stop at the first empty one.
constexpr EscapeNameHash MakeNameHash() {
  EscapeNameHash hash{};
  hash.distinct = true;
  hash.near = true;
  constexpr uint32_t kSlots = sizeof hash.keys / sizeof hash.keys[0];
  for (int i = 0; i < kEscapeCodeCount; ++i) {
    const uint64_t key = NameKey(escapecodes[i].name);
    const uint32_t home = EscapeHashSlot(key);
    uint32_t slot = home;
    // The walk passes over the whole occupied run from the home slot, so an equal key stored
    // earlier is met on the way and clears the flag.
    while (slot < kSlots && hash.keys[slot] != 0) {
      if (hash.keys[slot] == key) hash.distinct = false;
      ++slot;
    }
    // This also guards the array's end. The last home is 1023 and kSlots is 1026, so a walk that
    // runs off the end has gone at least 3 slots and is turned away before the stores below.
    if (slot - home >= static_cast<uint32_t>(kEscapeProbes)) {
      hash.near = false;
      continue;
    }
    hash.keys[slot] = key;
    hash.rows[slot] = static_cast<uint8_t>(i);
  }
  return hash;
}

// For "lt" the bytes are '&', 'l', 't', ';' and the count in byte 15 is 4. The longest name gives
// 10 bytes, so text and count cannot overlap.
constexpr std::array<EscapeReference, kEscapeCodeCount> MakeReferences() {
  std::array<EscapeReference, kEscapeCodeCount> refs{};
  for (int i = 0; i < kEscapeCodeCount; ++i) {
    const char *name = escapecodes[i].name;
    const int n = NameLength(name);
    refs[i].bytes[0] = '&';
    for (int k = 0; k < n; ++k) refs[i].bytes[1 + k] = name[k];
    refs[i].bytes[1 + n] = ';';
    refs[i].bytes[15] = static_cast<char>(n + 2);
  }
  return refs;
}

}  // namespace

// The extern declarations in the header give these constexpr tables external linkage; without them
// each would be private to this source.
constexpr EscapeNameHash escapenamehash = MakeNameHash();
static_assert(escapenamehash.distinct, "no name may occur twice");
static_assert(escapenamehash.near, "every name must lie within kEscapeProbes slots of its home");
constexpr std::array<EscapeReference, kEscapeCodeCount> escapereferences = MakeReferences();
constexpr std::array<uint8_t, kHighestEscapeCode + 1> escapecoderows = MakeCodeIndex();

namespace {

// Later steps overwrite earlier ones, so their order counts: first each unit below 128 as itself,
// then the references of the rows with such codes, and last the apostrophe, replacing the "&apos;"
// that its row has just put there.
constexpr std::array<EscapeReference, 128 + kEscapeCodeCount> MakeEncoderPieces() {
  std::array<EscapeReference, 128 + kEscapeCodeCount> pieces{};
  for (int u = 0; u < 128; ++u) {
    pieces[u].bytes[0] = static_cast<char>(u);
    pieces[u].bytes[15] = 1;
  }
  for (int r = 0; r < kEscapeCodeCount; ++r) {
    // Row 5 (code 160) lands in entry 133, for example.
    pieces[128 + r] = escapereferences[r];
    if (escapecodes[r].code < 128) pieces[escapecodes[r].code] = escapereferences[r];
  }
  // HTML 4 has no name for the apostrophe, so the encoder always writes it as a number.
  pieces['\''] = EscapeReference{{'&', '#', '3', '9', ';'}};
  // The assignment above replaced all 16 bytes and left the count zero, so it has to be set
  // afterwards.
  pieces['\''].bytes[15] = 5;
  return pieces;
}

// Units below 128 map to their own entry even when they have a row, so 39 reaches "&#39;" and not
// the "&apos;" kept in entry 130. Unit 160 gives 133, and 128, which has no row, gives
// kDecimalPiece. Entries go up to 380, too many for a byte.
constexpr std::array<uint16_t, kHighestEscapeCode + 1> MakePieceOfUnit() {
  std::array<uint16_t, kHighestEscapeCode + 1> index{};
  for (uint32_t u = 0; u <= kHighestEscapeCode; ++u) {
    const uint8_t row = escapecoderows[u];
    index[u] = u < 128 ? static_cast<uint16_t>(u)
               : row != kNoRow ? static_cast<uint16_t>(128 + row)
                               : kDecimalPiece;
  }
  return index;
}

// The highest unit, 65535, has 655 hundreds, hence 656 entries. For 205 the digits '2', '0', '5'
// give 0x353032, and with the count on top 0x03353032. The inner zero stays because a digit came
// before it, and 0 itself gives the single digit "0" because the last place is not skipped.
constexpr std::array<uint32_t, 656> MakeHundreds() {
  std::array<uint32_t, 656> digits{};
  for (uint32_t h = 0; h < digits.size(); ++h) {
    uint32_t text = 0, count = 0;
    for (uint32_t v = h, scale = 100; scale > 0; scale /= 10) {
      if (v / scale == 0 && count == 0 && scale > 1) continue;  // no leading zeros
      text |= ('0' + v / scale) << (8 * count++);
      v %= scale;
    }
    digits[h] = text | count << 24;
  }
  return digits;
}

// Leading zeros are kept here, as these digits follow the hundreds: 8200 is "82" and then "00".
// Entry 7 is 0x3730, which a little-endian store writes as "07".
constexpr std::array<uint16_t, 100> MakePairs() {
  std::array<uint16_t, 100> pairs{};
  for (uint32_t r = 0; r < 100; ++r) pairs[r] = static_cast<uint16_t>(('0' + r / 10) | ('0' + r % 10) << 8);
  return pairs;
}

}  // namespace

constexpr std::array<uint32_t, 656> decimalhundreds = MakeHundreds();
constexpr std::array<uint16_t, 100> decimalpairs = MakePairs();

constexpr std::array<EscapeReference, 128 + kEscapeCodeCount> encoderpieces = MakeEncoderPieces();
constexpr std::array<uint16_t, kHighestEscapeCode + 1> encoderpieceofunit = MakePieceOfUnit();

// Unit 0 gives nullptr and not the closing row, because the code index is filled from the named
// rows alone.
const EscapeCode *EscapeCodeForUnit(uint16_t unit) {
  const int row = EscapeRowForUnit(unit);
  return row < 0 ? nullptr : &escapecodes[row];
}

// The key is packed the same way as in NameKey, so equal names give equal keys: the units of "amp"
// make 0x706D61. The length check also keeps the largest shift at 56 bits.
const EscapeCode *EscapeCodeForName(const uint16_t *body, int32_t length) {
  if (body == nullptr || length <= 0 || length > kLongestEscapeName) return nullptr;
  uint64_t key = 0;
  for (int32_t i = 0; i < length; ++i) {
    // Only units 1..127 can be characters of a name; a zero unit would also make the
    // key of a shorter name.
    const uint32_t u = body[i];
    // The subtraction is unsigned, so 0 wraps to the largest value and one comparison refuses both
    // 0 and anything from 128 up.
    if (u - 1 > 126) return nullptr;
    key |= static_cast<uint64_t>(u) << (8 * i);
  }
  return EscapeCodeForKey(key);
}

}  // namespace qxj
