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
  // keeps at least half of its slots free.
  static int SlotBits(const uint32_t *s, int32_t n) {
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

  const int slot_bits_;
  const uint64_t slot_mask_;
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
      slot_mask_((uint64_t{1} << slot_bits_) - 1),
      slot_units_buffer_((int64_t{1} << slot_bits_) * 4),
      slot_ids_buffer_((int64_t{1} << slot_bits_) * 4),
      first_buffer_((int64_t{n} + 1) * 4),
      blocks_buffer_(int64_t{n} * 4),
      masks_buffer_(int64_t{n} * 8) {
  ScratchBuffer position_ids(int64_t{n} * 4), run_fill(int64_t{n} * 4);
  if (n <= 0 || !slot_units_buffer_.ok() || !slot_ids_buffer_.ok() || !first_buffer_.ok() ||
      !blocks_buffer_.ok() || !masks_buffer_.ok() || !position_ids.ok() || !run_fill.ok()) {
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

  for (int32_t p = 0; p < n; ++p) {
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

// Hyyro's recurrence for one pattern word: the pattern fits in 64 units.
int32_t OsaSingleWord(UnitBlocks &pattern, int32_t pattern_length, const uint32_t *text,
                      int32_t text_length) {
  uint64_t vp = ~uint64_t{0}, vn = 0, d0 = 0, pm_previous = 0;
  const uint64_t last = uint64_t{1} << (pattern_length - 1);
  int32_t distance = pattern_length;
  for (int32_t j = 0; j < text_length; ++j) {
    const int32_t id = pattern.Find(text[j]);
    const uint64_t pm = id < 0 ? 0 : pattern.mask(pattern.first(id));
    // Adjacent swap: pattern[i - 1] = text[j], pattern[i] = text[j - 1], and the
    // diagonal one step back was not free.
    const uint64_t tr = (((~d0) & pm) << 1) & pm_previous;
    d0 = (((pm & vp) + vp) ^ vp) | pm | vn | tr;
    uint64_t hp = vn | ~(d0 | vp);
    uint64_t hn = d0 & vp;
    distance += (hp & last) != 0;
    distance -= (hn & last) != 0;
    hp = (hp << 1) | 1;
    hn = hn << 1;
    vp = hn | ~(d0 | hp);
    vn = hp & d0;
    pm_previous = pm;
  }
  return distance;
}

// The same recurrence over several words; carries of the horizontal deltas and of the
// swap test pass from each word to the next within a column.
bool OsaBlocks(UnitBlocks &pattern, int32_t pattern_length, const uint32_t *text,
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
    const int32_t id = pattern.Find(text[j]);
    int32_t entry = id < 0 ? 0 : pattern.first(id);
    const int32_t entry_end = id < 0 ? 0 : pattern.end(id);
    uint64_t hp_carry = 1, hn_carry = 0;
    uint64_t lower_d0_previous = 0, lower_pm = 0;  // the word below, for the swap test
    for (int64_t w = 0; w < words; ++w) {
      uint64_t pm = 0;
      if (entry < entry_end && pattern.block(entry) == w) pm = pattern.mask(entry++);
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
  // The distance is symmetric; the longer text as the pattern needs the fewest words
  // per column.
  const uint32_t *pattern = a, *text = b;
  int32_t pattern_length = la, text_length = lb;
  if (lb > la) {
    std::swap(pattern, text);
    std::swap(pattern_length, text_length);
  }
  UnitBlocks pattern_units(pattern, pattern_length);
  if (!pattern_units.ok()) return false;
  if (pattern_length <= kWordBits) {
    *distance = OsaSingleWord(pattern_units, pattern_length, text, text_length);
    return true;
  }
  return OsaBlocks(pattern_units, pattern_length, text, text_length, distance);
}

}  // namespace qxj
