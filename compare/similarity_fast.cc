// Bit-parallel Jaro matching and optimal-string-alignment distance; see the header.
// The distance is H. Hyyrö's bit-vector recurrence for the Damerau (optimal string
// alignment) distance, "A bit-vector algorithm for computing Levenshtein and Damerau edit
// distances", Nordic Journal of Computing 10(1), 2003; patterns longer than a word are cut
// into 64-unit blocks whose horizontal deltas pass from block to block, as in G. Myers, "A
// fast bit-vector algorithm for approximate string matching based on dynamic programming",
// Journal of the ACM 46(3), 1999. The Jaro matching follows no paper: it is the textbook
// greedy matching with b's positions held as masks, the lowest free one taken by one mask
// operation.
#include "compare/similarity_fast.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "frame/scratch_buffer.h"

namespace qxj {
namespace {

constexpr int64_t kWordBits = 64;
// Units below this index direct tables; others are hashed.
constexpr uint32_t kDirectUnits = 256;

int64_t Words(int64_t units) { return (units + kWordBits - 1) / kWordBits; }

// The bitwise OR of a text's units: below kDirectUnits exactly when every unit is, and
// then at least the highest unit, so a direct table need reach no further. Unlike a
// running maximum it has no chain of comparisons, and compiles to vector code.
template <class Unit>
uint32_t UnitsOr(const Unit *s, int32_t n) {
  uint32_t all = 0;
  int32_t p = 0;
  for (; p + 1 < n; p += 2) all |= s[p] | s[p + 1];
  if (p < n) all |= s[p];
  return all;
}

// Open addressing over 2^bits slots, at least twice as many as the units stored, so a
// probe always ends. A slot is free while its value is 0; its key is read only once the
// value is set. Returns the slot holding c, or the free slot where c belongs.
int SlotBits(int64_t units) {
  int bits = 1;
  while ((int64_t{1} << bits) < 2 * units) ++bits;
  return bits;
}

template <class Value>
uint64_t SlotOf(const uint32_t *keys, const Value *values, int bits, uint32_t c) {
  const uint64_t last = (uint64_t{1} << bits) - 1;
  uint64_t slot = (uint64_t{c} * 0x9E3779B97F4A7C15ull) >> (64 - bits);
  while (values[slot] != 0 && keys[slot] != c) slot = (slot + 1) & last;
  return slot;
}

// The positions of each unit of a text of 1 to 64 units (Mask of 64 bits) or of 1 to
// 16 (Mask of 16 bits), one mask per distinct unit, on the stack. The units are hashed
// into at least twice as many slots as the text has units, or, when they are all below
// kDirectUnits, index a direct table instead, cleared as far as the units reach. With
// 64-bit masks clearing the larger table costs less than hashing every look-up only
// when it reaches no further than twice the slots, so a word of Latin text from 17
// units on (of Latin-1 from 33) is looked up directly, and a shorter one clears a few
// slots; with 16-bit masks the whole table is 512 bytes, less to clear than a hashed
// look-up per unit costs, so every Latin-1 text of 16 units or fewer is looked up
// directly.
template <class Mask>
class WordMasks {
 public:
  template <class Unit>
  WordMasks(const Unit *s, int32_t n) {
    const uint32_t all = UnitsOr(s, n);
    if (all < kDirectUnits && (sizeof(Mask) <= 2 || all < (uint32_t{2} << SlotBits(n)))) {
      // Whole blocks of 64 bytes, so that the clearing is a few fixed stores.
      span_ = (all | (kClearBlock - 1)) + 1;
      for (uint32_t k = 0; k < span_; k += kClearBlock) {
        std::fill(direct_ + k, direct_ + k + kClearBlock, Mask{0});
      }
      Mask bit = 1;
      for (int32_t p = 0; p < n; ++p, bit = static_cast<Mask>(bit << 1)) direct_[s[p]] |= bit;
      return;
    }
    bits_ = SlotBits(n);
    std::fill(slot_masks_, slot_masks_ + (size_t{1} << bits_), Mask{0});
    for (int32_t p = 0; p < n; ++p) {
      const uint64_t slot = SlotOf(slot_units_, slot_masks_, bits_, s[p]);
      slot_units_[slot] = s[p];
      slot_masks_[slot] |= static_cast<Mask>(Mask{1} << p);
    }
  }
  WordMasks(const WordMasks &) = delete;
  WordMasks &operator=(const WordMasks &) = delete;

  // Calls f with this text's look-up, a function from unit to a 64-bit mask, so that a
  // loop of look-ups asks which table serves only once.
  template <class F>
  auto WithLookup(F f) const {
    if (bits_ == 0) {
      return f([this](uint32_t c) { return c < span_ ? uint64_t{direct_[c]} : uint64_t{0}; });
    }
    return f([this](uint32_t c) {
      return uint64_t{slot_masks_[SlotOf(slot_units_, slot_masks_, bits_, c)]};
    });
  }

 private:
  static constexpr int kMaskBits = 8 * sizeof(Mask);
  static constexpr uint32_t kClearBlock = 64 / sizeof(Mask);
  uint32_t span_ = 0;  // 0 when the units are hashed
  int bits_ = 0;       // 0 when they index direct_
  Mask direct_[kDirectUnits];
  uint32_t slot_units_[2 * kMaskBits];
  Mask slot_masks_[2 * kMaskBits];
};

// Calls f with the look-up of a text of 1 to 64 units: with 16-bit masks when it has at
// most 16.
template <class Unit, class F>
auto WithWordMasks(const Unit *s, int32_t n, F f) {
  if (n <= 16) return WordMasks<uint16_t>(s, n).WithLookup(f);
  return WordMasks<uint64_t>(s, n).WithLookup(f);
}

// How a longer text's units divide: those below span index rows of a direct table,
// which reaches as far as the units do; the `wide` ones from kDirectUnits up are hashed.
struct UnitSplit {
  uint32_t span;
  int64_t wide;
};

template <class Unit>
UnitSplit SplitUnits(const Unit *s, int32_t n) {
  const uint32_t all = UnitsOr(s, n);
  if (all < kDirectUnits) return {all + 1, 0};
  int64_t wide = 0;
  for (int32_t p = 0; p < n; ++p) wide += s[p] >= kDirectUnits;
  return {kDirectUnits, wide};
}

// The positions of each unit of a longer text, 64 to a block. Each unit has an id. A
// unit below span is its own id and has a row of one mask per block; a row of zeros
// serves every other unit the text lacks. The wide units are hashed to ids from span on,
// and each holds a run of (block, mask) entries, one per block it occurs in, in block
// order, so that a text of many distinct units stays linear in size. Check ok() after
// construction.
class BlockMasks {
 public:
  template <class Unit>
  BlockMasks(const Unit *s, int32_t n);
  BlockMasks(const BlockMasks &) = delete;
  BlockMasks &operator=(const BlockMasks &) = delete;

  bool ok() const { return ok_; }
  int64_t words() const { return words_; }
  // Ids run from 0 to ids() - 1; -1 for a unit the text lacks.
  int32_t ids() const { return static_cast<int32_t>(split_.span) + wide_ids_; }
  int32_t Id(uint32_t c) const {
    if (c < split_.span) return static_cast<int32_t>(c);
    if (bits_ == 0) return -1;
    const int32_t wide_id = slot_ids_[SlotOf(slot_units_, slot_ids_, bits_, c)];
    return wide_id == 0 ? -1 : static_cast<int32_t>(split_.span) + wide_id - 1;
  }

  // One id's masks as entries: for a row, entry e is block e; for a run, the entries
  // hold their blocks. Callers may clear bits of a mask.
  struct Entries {
    uint64_t *masks;
    const int32_t *blocks;  // nullptr for a row
    int64_t end;
    int64_t block(int64_t e) const { return blocks == nullptr ? e : blocks[e]; }
  };
  Entries EntriesOf(int32_t id) {
    if (id < 0) return {zero_row_, nullptr, 0};
    if (id < static_cast<int32_t>(split_.span)) return {rows_ + id * words_, nullptr, words_};
    const int32_t w = id - static_cast<int32_t>(split_.span);
    return {run_masks_ + run_first_[w], run_blocks_ + run_first_[w],
            run_first_[w + 1] - run_first_[w]};
  }
  // The row of an id below span, the row of zeros for -1, nullptr for an id with a run.
  const uint64_t *Row(int32_t id) const {
    if (id < 0) return zero_row_;
    return id < static_cast<int32_t>(split_.span) ? rows_ + id * words_ : nullptr;
  }

 private:
  const UnitSplit split_;
  const int64_t words_;
  const int bits_;
  ScratchBuffer rows_buffer_, slot_units_buffer_, slot_ids_buffer_;
  ScratchBuffer run_first_buffer_, run_blocks_buffer_, run_masks_buffer_;
  uint64_t *rows_ = nullptr;  // span rows and the row of zeros
  uint64_t *zero_row_ = nullptr;
  const uint32_t *slot_units_ = nullptr;
  const int32_t *slot_ids_ = nullptr;  // id - span + 1; 0 marks a free slot
  const int32_t *run_first_ = nullptr;  // per wide id, and one past the last
  const int32_t *run_blocks_ = nullptr;
  uint64_t *run_masks_ = nullptr;
  int32_t wide_ids_ = 0;
  bool ok_ = false;
};

template <class Unit>
BlockMasks::BlockMasks(const Unit *s, int32_t n)
    : split_(SplitUnits(s, n)),
      words_(Words(n)),
      bits_(split_.wide == 0 ? 0 : SlotBits(split_.wide)),
      rows_buffer_((int64_t{split_.span} + 1) * words_ * 8),
      slot_units_buffer_(bits_ == 0 ? 0 : (int64_t{1} << bits_) * 4),
      slot_ids_buffer_(bits_ == 0 ? 0 : (int64_t{1} << bits_) * 4),
      run_first_buffer_(bits_ == 0 ? 0 : (split_.wide + 1) * 4),
      run_blocks_buffer_(split_.wide * 4),
      run_masks_buffer_(split_.wide * 8) {
  if (!rows_buffer_.ok()) return;
  rows_ = rows_buffer_.as<uint64_t>();
  zero_row_ = rows_ + int64_t{split_.span} * words_;
  for (int32_t p = 0; p < n; ++p) {
    if (s[p] < split_.span) rows_[s[p] * words_ + p / kWordBits] |= uint64_t{1} << (p % kWordBits);
  }
  if (bits_ == 0) {
    ok_ = true;
    return;
  }

  // The wide units: ids by hash, then their runs laid out one after the other.
  ScratchBuffer position_ids(split_.wide * 4), run_fill(split_.wide * 4);
  if (!slot_units_buffer_.ok() || !slot_ids_buffer_.ok() || !run_first_buffer_.ok() ||
      !run_blocks_buffer_.ok() || !run_masks_buffer_.ok() || !position_ids.ok() ||
      !run_fill.ok()) {
    return;
  }
  uint32_t *slot_units = slot_units_buffer_.as<uint32_t>();
  int32_t *slot_ids = slot_ids_buffer_.as<int32_t>();
  int32_t *first = run_first_buffer_.as<int32_t>();
  int32_t *blocks = run_blocks_buffer_.as<int32_t>();
  int32_t *ids = position_ids.as<int32_t>();  // per wide position, in text order
  int32_t *fill = run_fill.as<int32_t>();
  slot_units_ = slot_units;
  slot_ids_ = slot_ids;
  run_first_ = first;
  run_blocks_ = blocks;
  run_masks_ = run_masks_buffer_.as<uint64_t>();

  int64_t q = 0;
  for (int32_t p = 0; p < n; ++p) {
    if (s[p] < split_.span) continue;
    const uint64_t slot = SlotOf(slot_units, slot_ids, bits_, s[p]);
    if (slot_ids[slot] == 0) {
      slot_units[slot] = s[p];
      slot_ids[slot] = ++wide_ids_;
    }
    ids[q++] = slot_ids[slot] - 1;
  }
  // Count the blocks of each id (fill holds the last block seen, plus one), then place
  // the runs; fill then holds, per id, one past the entry being filled.
  q = 0;
  for (int32_t p = 0; p < n; ++p) {
    if (s[p] < split_.span) continue;
    const int32_t id = ids[q++], block = p / kWordBits + 1;
    if (fill[id] != block) {
      fill[id] = block;
      ++first[id + 1];
    }
  }
  for (int32_t id = 0; id < wide_ids_; ++id) first[id + 1] += first[id];
  for (int32_t id = 0; id < wide_ids_; ++id) fill[id] = first[id];
  q = 0;
  for (int32_t p = 0; p < n; ++p) {
    if (s[p] < split_.span) continue;
    const int32_t id = ids[q++], block = p / kWordBits;
    int32_t entry = fill[id] - 1;
    if (entry < first[id] || blocks[entry] != block) {
      entry = fill[id]++;
      blocks[entry] = block;
    }
    run_masks_[entry] |= uint64_t{1} << (p % kWordBits);
  }
  ok_ = true;
}

// Hyyrö's recurrence for a pattern of 1 to 64 units.
template <class Unit>
int32_t OsaSingleWord(const Unit *pattern, int32_t pattern_length, const Unit *text,
                      int32_t text_length) {
  return WithWordMasks(pattern, pattern_length, [&](auto masks_of) {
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
  });
}

// The state of the block recurrence: per block the vertical deltas, the last column's
// diagonal and the last column's pattern mask.
struct OsaColumns {
  uint64_t *vp, *vn, *d0, *pm_previous;
};

// One column of Hyyrö's recurrence over every block; mask(w) gives the column unit's
// positions in block w. The horizontal deltas and the swap test's carry pass from
// each block to the next. Returns the change of the last row's value, read from the
// last block, which is stepped on its own so that the loop tests nothing per block.
template <class Mask>
int32_t OsaColumn(const OsaColumns &s, int64_t words, uint64_t last, Mask mask) {
  uint64_t hp_carry = 1, hn_carry = 0;
  uint64_t lower_d0_previous = 0, lower_pm = 0;  // the block below, for the swap test
  uint64_t hp = 0, hn = 0;                        // the block's, before the shift
  auto step = [&](int64_t w) {
    const uint64_t pm = mask(w);
    const uint64_t d0_previous = s.d0[w];
    const uint64_t tr = ((((~d0_previous) & pm) << 1) |
                         (((~lower_d0_previous) & lower_pm) >> 63)) &
                        s.pm_previous[w];
    const uint64_t x = pm | hn_carry;
    const uint64_t v_p = s.vp[w], v_n = s.vn[w];
    const uint64_t d = (((x & v_p) + v_p) ^ v_p) | x | v_n | tr;
    hp = v_n | ~(d | v_p);
    hn = d & v_p;
    const uint64_t hp_up = (hp << 1) | hp_carry, hn_up = (hn << 1) | hn_carry;
    hp_carry = hp >> 63;
    hn_carry = hn >> 63;
    s.vp[w] = hn_up | ~(d | hp_up);
    s.vn[w] = hp_up & d;
    lower_d0_previous = d0_previous;
    lower_pm = pm;
    s.d0[w] = d;
    s.pm_previous[w] = pm;
  };
  for (int64_t w = 0; w + 1 < words; ++w) step(w);
  step(words - 1);
  return ((hp & last) != 0) - ((hn & last) != 0);
}

// Aligned to a cache line so that its loop lies alike in every binary it is linked into:
// placed by the linker alone, the loop's speed moved by an eighth between two builds.
template <class Unit>
__attribute__((aligned(64))) bool OsaBlocks(const Unit *pattern, int32_t pattern_length,
                                            const Unit *text, int32_t text_length,
                                            int32_t *out) {
  BlockMasks masks(pattern, pattern_length);
  if (!masks.ok()) return false;
  const int64_t words = masks.words();
  ScratchBuffer state(words * 4 * 8);
  if (!state.ok()) return false;
  const OsaColumns s = {state.as<uint64_t>(), state.as<uint64_t>() + words,
                        state.as<uint64_t>() + 2 * words, state.as<uint64_t>() + 3 * words};
  std::fill(s.vp, s.vp + words, ~uint64_t{0});

  const uint64_t last = uint64_t{1} << ((pattern_length - 1) % kWordBits);
  int32_t distance = pattern_length;
  for (int32_t j = 0; j < text_length; ++j) {
    const int32_t id = masks.Id(text[j]);
    if (const uint64_t *row = masks.Row(id)) {
      distance += OsaColumn(s, words, last, [row](int64_t w) { return row[w]; });
      continue;
    }
    const BlockMasks::Entries run = masks.EntriesOf(id);
    int64_t e = 0;
    distance += OsaColumn(s, words, last, [&run, &e](int64_t w) {
      if (e < run.end && run.blocks[e] == w) return run.masks[e++];
      return uint64_t{0};
    });
  }
  *out = distance;
  return true;
}

// Jaro matching against a b of 1 to 64 units: b's free positions are one word, and
// each unit of a takes the lowest free equal position inside its window. There are at
// most lb matches, so the matched units of a fit a fixed array whatever la is.
template <class Unit>
JaroCounts JaroSingleWord(const Unit *a, int32_t la, const Unit *b, int32_t lb) {
  return WithWordMasks(b, lb, [&](auto masks_of) {
    JaroCounts counts;
    const int64_t w = JaroMatchWindow(la, lb);
    Unit matched_a[kWordBits];
    uint64_t free_b = lb == kWordBits ? ~uint64_t{0} : (uint64_t{1} << lb) - 1;
    const uint64_t all_b = free_b;
    // Whether a match took a position below an earlier one's: only then can the matched
    // units of the two texts, read in order, differ.
    int32_t crossings = 0;
    uint64_t last_taken = 0;
    auto match = [&](int64_t i, uint64_t window) {
      const uint64_t candidates = masks_of(a[i]) & free_b & window;
      if (candidates == 0) return;
      const uint64_t taken = candidates & (0 - candidates);
      crossings += taken < last_taken;
      last_taken = taken;
      free_b &= ~taken;
      matched_a[counts.matches++] = a[i];
    };
    // The window of i holds the positions from i - w to i + w, and free_b none past
    // lb - 1, so the window is a mask that moves up one a step: it gains i + w + 1,
    // and, from i = w on, loses i - w. Past lb - 1 + w it holds no position of b.
    uint64_t window = w >= kWordBits - 1 ? ~uint64_t{0} : (uint64_t{2} << w) - 1;
    const int64_t i_end = std::min<int64_t>(la, int64_t{lb} + w);
    const int64_t growing_end = std::min(i_end, w);
    int64_t i = 0;
    for (; i < growing_end; ++i, window = (window << 1) | 1) match(i, window);
    for (; i < i_end; ++i, window <<= 1) match(i, window);
    if (crossings == 0) return counts;
    uint64_t matched_b = all_b & ~free_b;
    for (int32_t k = 0; k < counts.matches; ++k, matched_b &= matched_b - 1) {
      // matched_b keeps a bit for each match not yet read, so it is not 0 here.
      counts.transpositions += matched_a[k] != b[__builtin_ctzll(matched_b)];
    }
    return counts;
  });
}

void SetBit(uint64_t *bits, int64_t position) {
  bits[position / kWordBits] |= uint64_t{1} << (position % kWordBits);
}

template <class Unit>
bool JaroBlocks(const Unit *a, int32_t la, const Unit *b, int32_t lb,
                JaroCounts *out) {
  JaroCounts counts;
  const int64_t w = JaroMatchWindow(la, lb);
  BlockMasks masks(b, lb);
  if (!masks.ok()) return false;
  ScratchBuffer flags_a_buffer(Words(la) * 8), flags_b_buffer(Words(lb) * 8);
  ScratchBuffer cursor_buffer(int64_t{masks.ids()} * 8);
  if (!flags_a_buffer.ok() || !flags_b_buffer.ok() || !cursor_buffer.ok()) return false;
  uint64_t *flags_a = flags_a_buffer.as<uint64_t>();
  uint64_t *flags_b = flags_b_buffer.as<uint64_t>();

  // Only units equal to a[i] compete for it, and the window's start never moves back.
  // So for each id a cursor walks its entries once: an entry with no free position at
  // or after the window start can never serve again. A taken position's bit is cleared.
  int64_t *cursor = cursor_buffer.as<int64_t>();
  for (int32_t i = 0; i < la; ++i) {
    const int32_t id = masks.Id(a[i]);
    if (id < 0) continue;
    const int64_t lo = std::max<int64_t>(0, int64_t{i} - w);
    const int64_t hi = std::min<int64_t>(int64_t{i} + w + 1, lb) - 1;
    if (lo > hi) continue;
    const int64_t lo_block = lo / kWordBits;
    const BlockMasks::Entries entries = masks.EntriesOf(id);
    int64_t e = cursor[id];
    for (; e < entries.end; ++e) {
      const int64_t block = entries.block(e);
      if (block < lo_block) continue;
      uint64_t free = entries.masks[e];
      if (block == lo_block) free &= ~uint64_t{0} << (lo % kWordBits);
      if (free == 0) continue;
      const int64_t j = block * kWordBits + std::countr_zero(free);
      if (j <= hi) {
        entries.masks[e] &= ~(free & (0 - free));
        SetBit(flags_a, i);
        SetBit(flags_b, j);
        ++counts.matches;
      }
      break;
    }
    cursor[id] = e;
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

template <class Unit>
bool CountJaro(const Unit *a, int32_t la, const Unit *b, int32_t lb, JaroCounts *out) {
  if (la <= 0 || lb <= 0) {
    *out = JaroCounts();
    return true;
  }
  if (lb <= kWordBits) {
    *out = JaroSingleWord(a, la, b, lb);
    return true;
  }
  return JaroBlocks(a, la, b, lb, out);
}

template <class Unit>
bool MeasureOsa(const Unit *a, int32_t la, const Unit *b, int32_t lb, int32_t *distance) {
  la = std::max(la, 0);
  lb = std::max(lb, 0);
  // A common prefix or suffix never changes the distance; what remains is often one
  // word, or nothing.
  while (la > 0 && lb > 0 && *a == *b) ++a, ++b, --la, --lb;
  while (la > 0 && lb > 0 && a[la - 1] == b[lb - 1]) --la, --lb;
  if (la == 0 || lb == 0) {
    *distance = std::max(la, lb);
    return true;
  }
  // The distance is symmetric. A shorter text of one word is the pattern: one word
  // per column of the longer. Otherwise the longer text is the pattern, which needs
  // the fewest columns.
  if (std::min(la, lb) <= kWordBits) {
    *distance = la <= lb ? OsaSingleWord(a, la, b, lb) : OsaSingleWord(b, lb, a, la);
    return true;
  }
  if (lb > la) return OsaBlocks(b, lb, a, la, distance);
  return OsaBlocks(a, la, b, lb, distance);
}

}  // namespace

bool JaroCountsFast(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                    JaroCounts *out) {
  return CountJaro(a, la, b, lb, out);
}
bool JaroCountsFast(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                    JaroCounts *out) {
  return CountJaro(a, la, b, lb, out);
}

bool OsaDistanceFast(const uint16_t *a, int32_t la, const uint16_t *b, int32_t lb,
                     int32_t *distance) {
  return MeasureOsa(a, la, b, lb, distance);
}
bool OsaDistanceFast(const uint32_t *a, int32_t la, const uint32_t *b, int32_t lb,
                     int32_t *distance) {
  return MeasureOsa(a, la, b, lb, distance);
}

}  // namespace qxj
