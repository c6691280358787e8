// Bit-parallel Jaro matching and optimal-string-alignment distance; see the header.
#include "compare/similarity_fast.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "frame/scratch_buffer.h"

namespace qxj {
namespace {

constexpr int64_t kWordBits = 64;

int64_t Words(int64_t units) { return (units + kWordBits - 1) / kWordBits; }

// Every unit below 256: the common case of Latin text, served by direct tables.
bool AllNarrow(const uint32_t *s, int32_t n) {
  uint32_t all = 0;
  for (int32_t p = 0; p < n; ++p) all |= s[p];
  return all < 256;
}

// The positions of each unit of a text of 1 to 64 units, as one mask per distinct
// unit, held on the stack. Units are hashed into twice as many slots as the text has
// units (at least half stay free, so a probe always ends); a slot is free while its
// mask is 0, and its key is read only once the mask is set. Only the slots the
// length calls for are cleared, so a text of a few units costs a few stores.
class ShortMasks {
 public:
  ShortMasks(const uint32_t *s, int32_t n) : bits_(SlotBits(n)), slot_mask_((1u << bits_) - 1) {
    std::fill(masks_, masks_ + (size_t{1} << bits_), uint64_t{0});
    for (int32_t p = 0; p < n; ++p) {
      uint32_t slot = Slot(s[p]);
      while (masks_[slot] != 0 && keys_[slot] != s[p]) slot = (slot + 1) & slot_mask_;
      keys_[slot] = s[p];
      masks_[slot] |= uint64_t{1} << p;
    }
  }
  ShortMasks(const ShortMasks &) = delete;
  ShortMasks &operator=(const ShortMasks &) = delete;

  uint64_t operator()(uint32_t c) const {
    for (uint32_t slot = Slot(c);; slot = (slot + 1) & slot_mask_) {
      if (masks_[slot] == 0 || keys_[slot] == c) return masks_[slot];
    }
  }

 private:
  static constexpr int kMaxSlots = 2 * kWordBits;
  static int SlotBits(int32_t n) {
    int bits = 1;
    while ((int32_t{1} << bits) < 2 * n) ++bits;
    return bits;
  }
  uint32_t Slot(uint32_t c) const { return (c * 0x9E3779B1u) >> (32 - bits_); }

  const int bits_;
  const uint32_t slot_mask_;
  uint32_t keys_[kMaxSlots];
  uint64_t masks_[kMaxSlots];
};

// The same for a text whose units are all below 256: a direct table, one load per
// look-up, worth its 2 KiB of clearing once the texts are a few dozen units long.
class NarrowMasks {
 public:
  NarrowMasks(const uint32_t *s, int32_t n) {
    std::fill(masks_, masks_ + 256, uint64_t{0});
    for (int32_t p = 0; p < n; ++p) masks_[s[p]] |= uint64_t{1} << p;
  }
  NarrowMasks(const NarrowMasks &) = delete;
  NarrowMasks &operator=(const NarrowMasks &) = delete;

  uint64_t operator()(uint32_t c) const { return c < 256 ? masks_[c] : 0; }

 private:
  uint64_t masks_[256];
};

// Below this many units the hashed table's few cleared slots beat the direct one.
constexpr int32_t kNarrowTableFrom = 24;

// Hyyro's recurrence for one pattern word: the pattern is 1 to 64 units, its masks
// given by masks_of(unit).
template <class Masks>
int32_t OsaSingleWord(const Masks &masks_of, int32_t pattern_length, const uint32_t *text,
                      int32_t text_length) {
  uint64_t vp = ~uint64_t{0}, vn = 0, d0 = 0, pm_previous = 0;
  const uint64_t last = uint64_t{1} << (pattern_length - 1);
  int32_t distance = pattern_length;
  for (int32_t j = 0; j < text_length; ++j) {
    const uint64_t pm = masks_of(text[j]);
    // Adjacent swap: pattern[i - 1] = text[j], pattern[i] = text[j - 1], and the
    // diagonal one step back was not free.
    const uint64_t tr = (((~d0) & pm) << 1) & pm_previous;
    d0 = (((pm & vp) + vp) ^ vp) | pm | vn | tr;
    // The textbook steps are hp = vn | ~(d0 | vp), hn = d0 & vp, both shifted up by
    // one (hp taking a 1), then vp = hn | ~(d0 | hp) and vn = hp & d0. Written with
    // not_hp = ~hp, whose shifted form is simply not_hp << 1, the chain from one
    // column to the next is three operations shorter.
    const uint64_t not_hp = (d0 | vp) & ~vn;
    const uint64_t hn = d0 & vp;
    distance += (not_hp & last) == 0;
    distance -= (hn & last) != 0;
    const uint64_t not_hp_up = not_hp << 1;
    vp = (hn << 1) | (~d0 & not_hp_up);
    vn = d0 & ~not_hp_up;
    pm_previous = pm;
  }
  return distance;
}

int32_t OsaShort(const uint32_t *pattern, int32_t pattern_length, const uint32_t *text,
                 int32_t text_length) {
  if (pattern_length >= kNarrowTableFrom && AllNarrow(pattern, pattern_length)) {
    const NarrowMasks masks(pattern, pattern_length);
    return OsaSingleWord(masks, pattern_length, text, text_length);
  }
  const ShortMasks masks(pattern, pattern_length);
  return OsaSingleWord(masks, pattern_length, text, text_length);
}

// Jaro matching against a b of 1 to 64 units: b's free positions are one word, and
// each unit of a takes the lowest free equal position inside its window. There are at
// most lb matches, so the matched units of a fit a fixed array whatever la is.
template <class Masks>
JaroCounts JaroSingleWord(const Masks &masks_of, const uint32_t *a, int32_t la,
                          const uint32_t *b, int32_t lb) {
  JaroCounts counts;
  const int64_t w = JaroMatchWindow(la, lb);
  uint32_t matched_a[kWordBits];
  uint64_t free_b = lb == kWordBits ? ~uint64_t{0} : (uint64_t{1} << lb) - 1;
  // Past lb - 1 + w a window holds no position of b.
  const int64_t i_end = std::min<int64_t>(la, int64_t{lb} + w);
  for (int64_t i = 0; i < i_end && free_b != 0; ++i) {
    const int64_t lo = std::max<int64_t>(0, i - w);
    const int64_t hi = std::min<int64_t>(i + w, lb - 1);
    const uint64_t window = (~uint64_t{0} << lo) & (~uint64_t{0} >> (kWordBits - 1 - hi));
    const uint64_t candidates = masks_of(a[i]) & free_b & window;
    if (candidates == 0) continue;
    free_b &= ~(candidates & (0 - candidates));
    matched_a[counts.matches++] = a[i];
  }
  uint64_t matched_b = (lb == kWordBits ? ~uint64_t{0} : (uint64_t{1} << lb) - 1) & ~free_b;
  for (int32_t k = 0; k < counts.matches; ++k, matched_b &= matched_b - 1) {
    counts.transpositions += matched_a[k] != b[std::countr_zero(matched_b)];
  }
  return counts;
}

JaroCounts JaroShort(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb) {
  if (lb >= kNarrowTableFrom && AllNarrow(b, lb)) {
    const NarrowMasks masks(b, lb);
    return JaroSingleWord(masks, a, la, b, lb);
  }
  const ShortMasks masks(b, lb);
  return JaroSingleWord(masks, a, la, b, lb);
}

// The positions of a text grouped by unit value: each distinct unit gets an id, and
// its positions are a run of (block, mask) entries in ascending block order, one entry
// per 64-unit block in which the unit occurs. There are at most as many entries as
// units, so the whole index is linear in the text. Check ok() after construction.
class UnitBlocks {
 public:
  UnitBlocks(const uint32_t *s, int32_t n);
  UnitBlocks(const UnitBlocks &) = delete;
  UnitBlocks &operator=(const UnitBlocks &) = delete;

  bool ok() const { return ok_; }
  int32_t distinct() const { return distinct_; }

  // The id of unit c, or -1 when the text lacks it.
  int32_t Find(uint32_t c) const {
    if (narrow_) return c < 256 ? direct_ids_[c] - 1 : -1;
    for (uint64_t slot = Slot(c);; slot = (slot + 1) & slot_mask_) {
      const int32_t id = slot_ids_[slot];
      if (id == 0) return -1;
      if (slot_units_[slot] == c) return id - 1;
    }
  }

  int32_t first(int32_t id) const { return first_[id]; }
  int32_t end(int32_t id) const { return first_[id + 1]; }
  int32_t block(int32_t entry) const { return blocks_[entry]; }
  // The positions of the entry's unit in its block; callers may clear bits.
  uint64_t &mask(int32_t entry) { return masks_[entry]; }

 private:
  // Units from a text view are UTF-16 values, so at most 65536 are distinct; the table
  // keeps at least half of its slots free. A text of units below 256 needs none.
  static int SlotBits(const uint32_t *s, int32_t n) {
    if (AllNarrow(s, n)) return 0;
    bool wide = false;
    for (int32_t p = 0; p < n; ++p) wide |= s[p] > 0xFFFF;
    const int64_t distinct_bound = wide ? n : std::min<int64_t>(n, 0x10000);
    int bits = 1;
    while ((int64_t{1} << bits) < 2 * distinct_bound) ++bits;
    return bits;
  }
  uint64_t Slot(uint32_t c) const {
    return (uint64_t{c} * 0x9E3779B97F4A7C15ull) >> (64 - slot_bits_);
  }

  const int slot_bits_;  // 0: every unit is below 256, and direct_ids_ serves
  const bool narrow_;
  const uint64_t slot_mask_;
  int32_t direct_ids_[256] = {};  // id + 1; 0 for a unit the text lacks
  // Sized for the worst case (every unit distinct, one entry per unit).
  ScratchBuffer slot_units_buffer_, slot_ids_buffer_, first_buffer_;
  ScratchBuffer blocks_buffer_, masks_buffer_;
  const uint32_t *slot_units_ = nullptr;
  const int32_t *slot_ids_ = nullptr;  // id + 1; 0 marks a free slot
  const int32_t *first_ = nullptr;     // per id, and one past the last id
  const int32_t *blocks_ = nullptr;
  uint64_t *masks_ = nullptr;
  int32_t distinct_ = 0;
  bool ok_ = false;
};

UnitBlocks::UnitBlocks(const uint32_t *s, int32_t n)
    : slot_bits_(SlotBits(s, n)),
      narrow_(slot_bits_ == 0),
      slot_mask_((uint64_t{1} << slot_bits_) - 1),
      slot_units_buffer_(narrow_ ? 0 : (int64_t{1} << slot_bits_) * 4),
      slot_ids_buffer_(narrow_ ? 0 : (int64_t{1} << slot_bits_) * 4),
      first_buffer_((int64_t{n} + 1) * 4),
      blocks_buffer_(int64_t{n} * 4),
      masks_buffer_(int64_t{n} * 8) {
  ScratchBuffer position_ids(int64_t{n} * 4), run_fill(int64_t{n} * 4);
  if (n <= 0 || (!narrow_ && (!slot_units_buffer_.ok() || !slot_ids_buffer_.ok())) ||
      !first_buffer_.ok() || !blocks_buffer_.ok() || !masks_buffer_.ok() || !position_ids.ok() ||
      !run_fill.ok()) {
    return;
  }
  uint32_t *slot_units = slot_units_buffer_.as<uint32_t>();
  int32_t *slot_ids = slot_ids_buffer_.as<int32_t>();
  int32_t *first = first_buffer_.as<int32_t>();
  int32_t *blocks = blocks_buffer_.as<int32_t>();
  int32_t *ids = position_ids.as<int32_t>();
  int32_t *fill = run_fill.as<int32_t>();
  slot_units_ = slot_units;
  slot_ids_ = slot_ids;
  first_ = first;
  blocks_ = blocks;
  masks_ = masks_buffer_.as<uint64_t>();

  for (int32_t p = 0; p < n && narrow_; ++p) {
    int32_t &id = direct_ids_[s[p]];
    if (id == 0) id = ++distinct_;
    ids[p] = id - 1;
  }
  for (int32_t p = 0; p < n && !narrow_; ++p) {
    uint64_t slot = Slot(s[p]);
    while (slot_ids[slot] != 0 && slot_units[slot] != s[p]) slot = (slot + 1) & slot_mask_;
    if (slot_ids[slot] == 0) {
      slot_units[slot] = s[p];
      slot_ids[slot] = ++distinct_;
    }
    ids[p] = slot_ids[slot] - 1;
  }

  // Count the blocks of each id (fill holds the last block seen, plus one), then lay
  // the runs out one after the other.
  for (int32_t p = 0; p < n; ++p) {
    const int32_t block = p / kWordBits + 1;
    if (fill[ids[p]] != block) {
      fill[ids[p]] = block;
      ++first[ids[p] + 1];
    }
  }
  for (int32_t id = 0; id < distinct_; ++id) first[id + 1] += first[id];

  // Now fill holds, per id, one past the entry being filled.
  for (int32_t id = 0; id < distinct_; ++id) fill[id] = first[id];
  for (int32_t p = 0; p < n; ++p) {
    const int32_t id = ids[p];
    const int32_t block = p / kWordBits;
    int32_t entry = fill[id] - 1;
    if (entry < first[id] || blocks[entry] != block) {
      entry = fill[id]++;
      blocks[entry] = block;
    }
    masks_[entry] |= uint64_t{1} << (p % kWordBits);
  }
  ok_ = true;
}

void SetBit(uint64_t *bits, int64_t position) {
  bits[position / kWordBits] |= uint64_t{1} << (position % kWordBits);
}

// Block masks from the compact index: a unit's run of entries, one per block in which
// it occurs.
class CompactColumns {
 public:
  explicit CompactColumns(UnitBlocks &units) : units_(units) {}
  class Cursor {
   public:
    Cursor(UnitBlocks &units, int32_t id)
        : units_(units), entry_(id < 0 ? 0 : units.first(id)), end_(id < 0 ? 0 : units.end(id)) {}
    uint64_t Next(int64_t block) {
      if (entry_ < end_ && units_.block(entry_) == block) return units_.mask(entry_++);
      return 0;
    }

   private:
    UnitBlocks &units_;
    int32_t entry_, end_;
  };
  Cursor Column(uint32_t c) const { return {units_, units_.Find(c)}; }

 private:
  UnitBlocks &units_;
};

// Block masks of a pattern whose units are all below 256, as one row of block masks
// per unit value, and a last row of zeros for every other unit: no search and no
// branch per block, for about 32 bytes of table per pattern unit.
class NarrowColumns {
 public:
  NarrowColumns(const uint32_t *s, int32_t n)
      : words_(Words(n)), table_buffer_(257 * words_ * 8) {
    if (!table_buffer_.ok()) return;
    table_ = table_buffer_.as<uint64_t>();
    for (int32_t p = 0; p < n; ++p) {
      table_[s[p] * words_ + p / kWordBits] |= uint64_t{1} << (p % kWordBits);
    }
  }
  bool ok() const { return table_ != nullptr; }

  class Cursor {
   public:
    explicit Cursor(const uint64_t *row) : row_(row) {}
    uint64_t Next(int64_t block) const { return row_[block]; }

   private:
    const uint64_t *row_;
  };
  Cursor Column(uint32_t c) const { return Cursor(table_ + (c < 256 ? c : 256) * words_); }

 private:
  const int64_t words_;
  ScratchBuffer table_buffer_;
  uint64_t *table_ = nullptr;
};

// Hyyro's recurrence over several words; carries of the horizontal deltas and of the
// swap test pass from each word to the next within a column. The pattern's masks come
// from columns.Column(unit), a cursor whose Next(block) is called for blocks 0, 1,
// 2, ... in turn and yields the unit's positions there.
template <class Columns>
bool OsaBlocks(const Columns &columns, int32_t pattern_length, const uint32_t *text,
               int32_t text_length, int32_t *out) {
  const int64_t words = Words(pattern_length);
  ScratchBuffer state(words * 4 * 8);
  if (!state.ok()) return false;
  uint64_t *vp = state.as<uint64_t>();
  uint64_t *vn = vp + words;
  uint64_t *d0 = vn + words;
  uint64_t *pm_previous = d0 + words;
  std::fill(vp, vp + words, ~uint64_t{0});

  const uint64_t last = uint64_t{1} << ((pattern_length - 1) % kWordBits);
  int32_t distance = pattern_length;
  for (int32_t j = 0; j < text_length; ++j) {
    auto column = columns.Column(text[j]);
    uint64_t hp_carry = 1, hn_carry = 0;
    uint64_t lower_d0_previous = 0, lower_pm = 0;  // the word below, for the swap test
    for (int64_t w = 0; w < words; ++w) {
      const uint64_t pm = column.Next(w);
      const uint64_t d0_previous = d0[w];
      const uint64_t tr = ((((~d0_previous) & pm) << 1) |
                           (((~lower_d0_previous) & lower_pm) >> 63)) &
                          pm_previous[w];
      const uint64_t x = pm | hn_carry;
      const uint64_t v_p = vp[w], v_n = vn[w];
      const uint64_t d = (((x & v_p) + v_p) ^ v_p) | x | v_n | tr;
      uint64_t hp = v_n | ~(d | v_p);
      uint64_t hn = d & v_p;
      if (w == words - 1) {
        distance += (hp & last) != 0;
        distance -= (hn & last) != 0;
      }
      const uint64_t hp_out = hp >> 63, hn_out = hn >> 63;
      hp = (hp << 1) | hp_carry;
      hn = (hn << 1) | hn_carry;
      hp_carry = hp_out;
      hn_carry = hn_out;
      vp[w] = hn | ~(d | hp);
      vn[w] = hp & d;
      lower_d0_previous = d0_previous;
      lower_pm = pm;
      d0[w] = d;
      pm_previous[w] = pm;
    }
  }
  *out = distance;
  return true;
}

}  // namespace

bool JaroCountsFast(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                    JaroCounts *out) {
  JaroCounts counts;
  if (la <= 0 || lb <= 0) {
    *out = counts;
    return true;
  }
  if (lb <= kWordBits) {
    *out = JaroShort(a, la, b, lb);
    return true;
  }
  const int64_t w = JaroMatchWindow(la, lb);
  UnitBlocks units_b(b, lb);
  if (!units_b.ok()) return false;
  ScratchBuffer flags_a_buffer(Words(la) * 8), flags_b_buffer(Words(lb) * 8);
  if (!flags_a_buffer.ok() || !flags_b_buffer.ok()) return false;
  uint64_t *flags_a = flags_a_buffer.as<uint64_t>();
  uint64_t *flags_b = flags_b_buffer.as<uint64_t>();

  // Only units equal to a[i] compete for it, and the window's start never moves back.
  // So for each unit value a cursor walks its entries once: an entry with no free
  // position at or after the window start can never serve again.
  ScratchBuffer cursor_buffer(int64_t{units_b.distinct()} * 4);
  if (!cursor_buffer.ok()) return false;
  int32_t *cursor = cursor_buffer.as<int32_t>();  // entry + 1; 0 for not started
  for (int32_t i = 0; i < la; ++i) {
    const int32_t id = units_b.Find(a[i]);
    if (id < 0) continue;
    const int64_t lo = std::max<int64_t>(0, int64_t{i} - w);
    const int64_t hi = std::min<int64_t>(int64_t{i} + w + 1, lb) - 1;
    if (lo > hi) continue;
    const int64_t lo_block = lo / kWordBits;
    int32_t entry = cursor[id] == 0 ? units_b.first(id) : cursor[id] - 1;
    const int32_t end = units_b.end(id);
    for (; entry < end; ++entry) {
      const int64_t block = units_b.block(entry);
      if (block < lo_block) continue;
      uint64_t free = units_b.mask(entry);
      if (block == lo_block) free &= ~uint64_t{0} << (lo % kWordBits);
      if (free == 0) continue;
      const int64_t j = block * kWordBits + std::countr_zero(free);
      if (j <= hi) {
        units_b.mask(entry) &= ~(free & (0 - free));  // taken: no longer free
        SetBit(flags_a, i);
        SetBit(flags_b, j);
        ++counts.matches;
      }
      break;
    }
    cursor[id] = entry + 1;
  }

  if (counts.matches != 0) {
    int64_t word_b = 0;
    uint64_t bits_b = flags_b[0];
    for (int64_t word_a = 0; word_a < Words(la); ++word_a) {
      for (uint64_t bits_a = flags_a[word_a]; bits_a != 0; bits_a &= bits_a - 1) {
        const int64_t i = word_a * kWordBits + std::countr_zero(bits_a);
        while (bits_b == 0) bits_b = flags_b[++word_b];
        const int64_t k = word_b * kWordBits + std::countr_zero(bits_b);
        bits_b &= bits_b - 1;
        if (a[i] != b[k]) ++counts.transpositions;
      }
    }
  }
  *out = counts;
  return true;
}

bool OsaDistanceFast(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                     int32_t *distance) {
  la = std::max(la, 0);
  lb = std::max(lb, 0);
  if (la == 0 || lb == 0) {
    *distance = std::max(la, lb);
    return true;
  }
  // The distance is symmetric. A shorter text of one word is the pattern: one word
  // per column of the longer. Otherwise the longer text is the pattern, which needs
  // the fewest columns.
  if (std::min(la, lb) <= kWordBits) {
    *distance = la <= lb ? OsaShort(a, la, b, lb) : OsaShort(b, lb, a, la);
    return true;
  }
  const uint32_t *pattern = a, *text = b;
  int32_t pattern_length = la, text_length = lb;
  if (lb > la) {
    std::swap(pattern, text);
    std::swap(pattern_length, text_length);
  }
  if (AllNarrow(pattern, pattern_length)) {
    const NarrowColumns columns(pattern, pattern_length);
    if (columns.ok()) return OsaBlocks(columns, pattern_length, text, text_length, distance);
  }
  UnitBlocks pattern_units(pattern, pattern_length);
  if (!pattern_units.ok()) return false;
  return OsaBlocks(CompactColumns(pattern_units), pattern_length, text, text_length, distance);
}

}  // namespace qxj
