// Jaro-Winkler and edit-distance methods through the reference host, and the fast
// matching and distance code against the textbook code on generated pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compare/similarity_fast.h"
#include "compare/similarity_reference.h"
#include "tests/models/similarity_model.h"
#include "tests/support/plugin_test.h"

namespace {

using qxjtest::Call;
using qxjtest::Str;
using Metric = double(REALstring, REALstring);

constexpr char kJaroWinkler[] = "JaroWinklerDistanceQXJ(a as string, b as string) as double";
constexpr char kLevenshtein[] = "LevenshteinDistanceQXJ(a as string, b as string) as double";

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

// The textbook forms of both scores, which share nothing with the plugin.
using qxjmodel::Units;

// --- Text generation: code points to UTF-8 (for the host) and UTF-16 units (for the
// models), so a character outside the BMP is one code point but two units.
struct Text {
  std::string utf8;
  Units units;
};

Text MakeText(const std::vector<char32_t> &code_points) {
  Text t;
  for (char32_t c : code_points) {
    if (c < 0x80) {
      t.utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      t.utf8 += static_cast<char>(0xC0 | (c >> 6));
      t.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      t.utf8 += static_cast<char>(0xE0 | (c >> 12));
      t.utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      t.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      t.utf8 += static_cast<char>(0xF0 | (c >> 18));
      t.utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      t.utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      t.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    if (c < 0x10000) {
      t.units.push_back(c);
    } else {
      t.units.push_back(0xD800 + ((c - 0x10000) >> 10));
      t.units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return t;
}

class SimilarityTest : public qxjtest::PluginTest {
 protected:
  void SetUp() override {
    qxjtest::PluginTest::SetUp();
    jaro_winkler_ = Method<Metric>(kJaroWinkler);
    levenshtein_ = Method<Metric>(kLevenshtein);
    ASSERT_NE(jaro_winkler_, nullptr);
    ASSERT_NE(levenshtein_, nullptr);
  }

  // Both metrics of one pair, each checked for reference balance and for raising
  // nothing.
  void Measure(REALstring a, REALstring b, double *jw, double *lev) {
    *jw = Call(jaro_winkler_, a, b);
    EXPECT_FALSE(qxjhost::TakeException().has_value());
    *lev = Call(levenshtein_, a, b);
    EXPECT_FALSE(qxjhost::TakeException().has_value());
  }

  Metric *jaro_winkler_ = nullptr;
  Metric *levenshtein_ = nullptr;
};

TEST_F(SimilarityTest, KnownPairs) {
  struct Case {
    const char *a, *b;  // UTF-8
    double jaro_winkler, levenshtein;
  };
  const Case cases[] = {
      {"", "", 0.0, 1.0},
      {"abc", "", 1.0, 1.0},
      {"", "abc", 1.0, 1.0},
      {"hello", "hello", 0.0, 0.0},
      {"MARTHA", "MARHTA", 1.0 - (3 * 0.1 * (1.0 - 17.0 / 18.0) + 17.0 / 18.0), 1.0 / 6.0},
      {"DWAYNE", "DUANE", 0.16, 0.4},
      // Window 0: nothing matches, but one swap fixes it.
      {"ab", "ba", 1.0, 0.5},
      // J = 0.75 and one shared leading unit; distance 3 over the shorter length 1.
      {"a", "abcd", 0.225, 3.0},
      {"abcd", "a", 0.225, 3.0},
      // The boost counts at most four leading units.
      {"abcdefgh", "abcdefgx", 0.05, 1.0 / 8.0},
      // J = 0.58333 < 0.7: no boost despite the shared "a".
      {"ab", "axxx", 1.0 - 7.0 / 12.0, 1.5},
      // J = 0.7000000000000001, just above the threshold: boosted by the prefix abc.
      {"abcde", "abcxyz", 0.21, 3.0 / 5.0},
      {"abc", "ABC", 1.0, 1.0},
      {"ä", "a", 1.0, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const Str a = Str::Text(c.a), b = Str::Text(c.b);
    double jw = 0, lev = 0;
    Measure(a, b, &jw, &lev);
    EXPECT_NEAR(jw, c.jaro_winkler, 1e-12);
    EXPECT_NEAR(lev, c.levenshtein, 1e-12);
  }
}

TEST_F(SimilarityTest, NilIsTheEmptyText) {
  // A text that is only a byte-order mark reads as empty too.
  const Str nil, empty = Str::Text(""), text = Str::Text("x");
  const Str mark = Str::Text("\uFEFF", kEncodingUTF16), raw_empty = Str::Raw("");
  struct Case {
    const Str *a, *b;
    double jaro_winkler;
  };
  const Case cases[] = {
      {&nil, &nil, 0.0},  {&nil, &empty, 0.0}, {&empty, &nil, 0.0}, {&mark, &raw_empty, 0.0},
      {&nil, &text, 1.0}, {&text, &nil, 1.0},  {&mark, &text, 1.0}, {&text, &mark, 1.0},
  };
  for (const Case &c : cases) {
    double jw = -1, lev = -1;
    Measure(*c.a, *c.b, &jw, &lev);
    EXPECT_EQ(jw, c.jaro_winkler);
    EXPECT_EQ(lev, 1.0);
  }
}

TEST_F(SimilarityTest, UnitsAreUtf16UnitsOfTheText) {
  // U+1D11E and U+1D11F share their high surrogate: one code point differs, but as
  // units it is one of three, and a lone BMP letter against one such character is a
  // distance of 2 units.
  const Str clef = Str::Text("a\U0001D11E"), other = Str::Text("a\U0001D11F");
  const Str clef16 = Str::Text("a\U0001D11E", kEncodingUTF16);
  double jw = 0, lev = 0;
  Measure(clef, other, &jw, &lev);
  EXPECT_EQ(lev, 1.0 / 3.0);
  EXPECT_EQ(Bits(jw),
            Bits(qxjmodel::JaroWinklerDistance({'a', 0xD834, 0xDD1E}, {'a', 0xD834, 0xDD1F})));

  Measure(Str::Text("\U0001D11E"), Str::Text("x"), &jw, &lev);
  EXPECT_EQ(lev, 2.0);
  EXPECT_EQ(jw, 1.0);

  // The same text in another encoding is the same text.
  Measure(clef, clef16, &jw, &lev);
  EXPECT_EQ(jw, 0.0);
  EXPECT_EQ(lev, 0.0);
  // RawBytes is read as Mac Roman, where 0x8A is a-diaeresis.
  Measure(Str::Raw("\x8A" "b"), Str::Text("äb"), &jw, &lev);
  EXPECT_EQ(jw, 0.0);
  EXPECT_EQ(lev, 0.0);
}

TEST_F(SimilarityTest, MatrixLimitRaisesOutOfMemory) {
  struct Case {
    int la, lb;
    const char *message;
  };
  const Case cases[] = {
      {23170, 23170, "Failed to allocate 2147580964 bytes of memory."},
      {1000, 536334, "Failed to allocate 2147485340 bytes of memory."},
      {536334, 1000, "Failed to allocate 2147485340 bytes of memory."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    const Str a = Str::Text(std::string(c.la, 'a')), b = Str::Text(std::string(c.lb, 'b'));
    EXPECT_EQ(Call(levenshtein_, a, b), 1.0);
    const auto raised = qxjhost::TakeException();
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->class_name, "OutOfMemoryException");
    EXPECT_EQ(raised->message, c.message);
  }
}

TEST_F(SimilarityTest, LargestPairsWithinTheMatrixLimitAreMeasured) {
  // 4 x 23170 x 23170 = 2147395600 and 4 x 1001 x 536334 = 2147481336 bytes.
  struct Case {
    int la, lb;
    int changed;  // units of b replaced at the end
    double levenshtein;
  };
  const Case cases[] = {
      {23169, 23169, 0, 0.0},
      {23169, 23169, 2, 1.0 / (23169.0 / 2.0)},
      {1000, 536333, 0, 1.0 / (1000.0 / 535333.0)},
      {536333, 1000, 0, 1.0 / (1000.0 / 535333.0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lb);
    std::string b(c.lb, 'a');
    b.replace(b.size() - c.changed, c.changed, c.changed, 'b');
    const Str sa = Str::Text(std::string(c.la, 'a')), sb = Str::Text(b);
    EXPECT_EQ(Bits(Call(levenshtein_, sa, sb)), Bits(c.levenshtein));
    EXPECT_FALSE(qxjhost::TakeException().has_value());
  }
}

TEST(SimilarityHostTest, WithoutExceptionObjectsTheFallbackIsStillReturned) {
  qxjhost::Reset();
  qxjhost::config().hidden = {"PluginNewInstance"};
  const auto plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  Metric *levenshtein = plugin->Get<Metric>(kLevenshtein);
  ASSERT_NE(levenshtein, nullptr);
  {
    const Str a = Str::Text(std::string(23170, 'a'));
    EXPECT_EQ(Call(levenshtein, a.get(), a.get()), 1.0);
    EXPECT_FALSE(qxjhost::TakeException().has_value());
  }
  qxjhost::Reset();
}

// Random texts through the host against the models, bit for bit, including characters
// outside the BMP, small alphabets and near-copies.
TEST_F(SimilarityTest, AgreesWithPlainDefinitionsOnGeneratedPairs) {
  std::mt19937 rng(20261222);
  const std::vector<std::vector<char32_t>> alphabets = {
      {'a', 'b'},
      {'a', 'b', 'c', 'd'},
      {'x', U'\u00E9', U'\U0001F600', U'\U0001F601', U'\U00010000'},
      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
       U'\u4E00', U'\u4E01', U'\U0001D11E'},
  };
  const int lengths[] = {0, 1, 2, 3, 5, 8, 31, 32, 33, 64, 65, 100};
  for (int round = 0; round < 400; ++round) {
    const auto &alphabet = alphabets[round % alphabets.size()];
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::vector<char32_t> pa(lengths[rng() % std::size(lengths)]);
    for (char32_t &c : pa) c = alphabet[pick(rng)];
    std::vector<char32_t> pb;
    if (round % 3 == 0) {
      // A near-copy: a few swaps, deletions and insertions.
      pb = pa;
      for (int e = 0, n = static_cast<int>(rng() % 4); e < n && !pb.empty(); ++e) {
        const size_t at = rng() % pb.size();
        switch (rng() % 3) {
          case 0: if (at + 1 < pb.size()) std::swap(pb[at], pb[at + 1]); break;
          case 1: pb.erase(pb.begin() + at); break;
          default: pb.insert(pb.begin() + at, alphabet[pick(rng)]); break;
        }
      }
    } else {
      pb.resize(lengths[rng() % std::size(lengths)]);
      for (char32_t &c : pb) c = alphabet[pick(rng)];
    }
    const Text ta = MakeText(pa), tb = MakeText(pb);
    SCOPED_TRACE(ta.utf8 + " / " + tb.utf8);
    const uint32_t encoding = round % 2 == 0 ? kEncodingUTF8 : kEncodingUTF16;
    const Str a = Str::Text(ta.utf8, encoding), b = Str::Text(tb.utf8);
    double jw = 0, lev = 0;
    Measure(a, b, &jw, &lev);
    EXPECT_EQ(Bits(jw), Bits(qxjmodel::JaroWinklerDistance(ta.units, tb.units)));
    EXPECT_EQ(Bits(lev), Bits(qxjmodel::LevenshteinDistance(ta.units, tb.units)));
  }
}

// --- The fast forms against the textbook forms, called directly.

// Checks one pair both ways round, as 32-bit units and, when they fit, as the 16-bit
// units the registered methods read.
template <class Unit>
void ExpectFastMatchesReferenceAs(const Units &a, const Units &b) {
  const std::vector<Unit> a_units(a.begin(), a.end()), b_units(b.begin(), b.end());
  for (int order = 0; order < 2; ++order) {
    const std::vector<Unit> &x = order == 0 ? a_units : b_units;
    const std::vector<Unit> &y = order == 0 ? b_units : a_units;
    const int32_t lx = static_cast<int32_t>(x.size()), ly = static_cast<int32_t>(y.size());
    qxj::JaroCounts fast, reference;
    int64_t failed = 0;
    ASSERT_TRUE(qxj::JaroCountsFast(x.data(), lx, y.data(), ly, &fast));
    ASSERT_TRUE(qxj::JaroCountsReference(x.data(), lx, y.data(), ly, &reference, &failed));
    EXPECT_EQ(fast.matches, reference.matches) << lx << " x " << ly;
    EXPECT_EQ(fast.transpositions, reference.transpositions) << lx << " x " << ly;

    int32_t fast_distance = -1, reference_distance = -2;
    ASSERT_TRUE(qxj::OsaDistanceFast(x.data(), lx, y.data(), ly, &fast_distance));
    ASSERT_TRUE(qxj::OsaDistanceReference(x.data(), lx, y.data(), ly, &reference_distance,
                                          &failed));
    EXPECT_EQ(fast_distance, reference_distance) << lx << " x " << ly;
  }
}

void ExpectFastMatchesReference(const Units &a, const Units &b) {
  ExpectFastMatchesReferenceAs<uint32_t>(a, b);
  auto narrow = [](const Units &u) {
    return std::all_of(u.begin(), u.end(), [](uint32_t c) { return c <= 0xFFFF; });
  };
  if (narrow(a) && narrow(b)) ExpectFastMatchesReferenceAs<uint16_t>(a, b);
}

// Alphabets of units: one repeated unit, small ones, surrogate halves, and values
// beyond 16 bits that a text view never holds but the code must not mistake.
const std::vector<std::vector<uint32_t>> &UnitAlphabets() {
  static const std::vector<std::vector<uint32_t>> alphabets = {
      {'a'},
      {'a', 'b'},
      {'a', 'b', 'c', 'd'},
      {0xD83D, 0xDE00, 0xDE01, 'x'},
      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
       'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'},
      {0, 0x10000, 0x20000, 0xFFFFFFFF, 0x80000000, 'a'},
  };
  return alphabets;
}

Units RandomUnits(std::mt19937 &rng, const std::vector<uint32_t> &alphabet, size_t n) {
  Units u(n);
  for (uint32_t &c : u) c = alphabet[rng() % alphabet.size()];
  return u;
}

// A copy with a few edits: swaps of neighbours, deletions, insertions, substitutions.
Units NearCopy(std::mt19937 &rng, const std::vector<uint32_t> &alphabet, Units u, int edits) {
  for (int e = 0; e < edits && !u.empty(); ++e) {
    const size_t at = rng() % u.size();
    switch (rng() % 4) {
      case 0: if (at + 1 < u.size()) std::swap(u[at], u[at + 1]); break;
      case 1: u.erase(u.begin() + at); break;
      case 2: u.insert(u.begin() + at, alphabet[rng() % alphabet.size()]); break;
      default: u[at] = alphabet[rng() % alphabet.size()]; break;
    }
  }
  return u;
}

TEST(SimilarityFastTest, AgreesWithReferenceAcrossWordBoundaries) {
  std::mt19937 rng(7);
  const size_t lengths[] = {0, 1, 7, 63, 64, 65, 127, 128, 129, 200};
  for (const auto &alphabet : UnitAlphabets()) {
    for (size_t la : lengths) {
      for (size_t lb : lengths) {
        const Units a = RandomUnits(rng, alphabet, la);
        ExpectFastMatchesReference(a, RandomUnits(rng, alphabet, lb));
        ExpectFastMatchesReference(a, NearCopy(rng, alphabet, a, 1 + static_cast<int>(rng() % 6)));
      }
    }
  }
}

TEST(SimilarityFastTest, AgreesWithReferenceOnLongNearCopies) {
  std::mt19937 rng(11);
  for (const auto &alphabet : UnitAlphabets()) {
    for (size_t n : {300, 1000, 2500}) {
      const Units a = RandomUnits(rng, alphabet, n);
      ExpectFastMatchesReference(a, NearCopy(rng, alphabet, a, 3));
      ExpectFastMatchesReference(a, NearCopy(rng, alphabet, a, static_cast<int>(n / 10)));
      ExpectFastMatchesReference(a, RandomUnits(rng, alphabet, n / 3));
    }
  }
}

// Every pair length up to just past two words, where the one-word forms hand over to
// the block forms: the short forms serve whenever one text fits a word, so a short
// text is also paired with longer ones.
TEST(SimilarityFastTest, AgreesWithReferenceAtEveryLengthUpTo130) {
  std::mt19937 rng(130);
  for (const auto &alphabet : UnitAlphabets()) {
    for (size_t n = 0; n <= 130; ++n) {
      SCOPED_TRACE(n);
      const Units a = RandomUnits(rng, alphabet, n);
      ExpectFastMatchesReference(a, RandomUnits(rng, alphabet, n));
      ExpectFastMatchesReference(a, RandomUnits(rng, alphabet, rng() % 131));
      ExpectFastMatchesReference(a, NearCopy(rng, alphabet, a, 1 + static_cast<int>(rng() % 4)));
    }
  }
}

// Short pairs' scores read their quotients from tables; every count they can have, and
// lengths just past the tables, must give the bits of the divisions written out.
TEST(SimilarityScoreTest, EveryShortCountGivesTheDividedScore) {
  const uint32_t same[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const uint32_t other[] = {9, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  for (int32_t la = 1; la <= 20; ++la) {
    for (int32_t lb = 1; lb <= 20; ++lb) {
      for (int32_t m = 1; m <= std::min(la, lb); ++m) {
        for (int32_t t = 0; t <= m; ++t) {
          const qxj::JaroCounts counts{m, t};
          const double dm = m;
          const double jaro = ((dm / la + dm / lb) + static_cast<double>(m - t / 2) / dm) / 3.0;
          const int32_t l = std::min({4, la, lb});
          const double boosted = jaro > 0.7 ? (l * 0.1) * (1.0 - jaro) + jaro : jaro;
          SCOPED_TRACE(testing::Message() << la << " x " << lb << ", " << m << " matches, " << t);
          EXPECT_EQ(Bits(qxj::JaroWinklerDistanceFromCounts(same, la, same, lb, counts)),
                    Bits(1.0 - boosted));
          EXPECT_EQ(Bits(qxj::JaroWinklerDistanceFromCounts(same, la, other, lb, counts)),
                    Bits(1.0 - jaro));
        }
      }
      for (int32_t d = 0; d <= std::max(la, lb); ++d) {
        const double shorter = std::min(la, lb);
        EXPECT_EQ(Bits(qxj::EditDistanceRatio(la, lb, d)), Bits(1.0 / (shorter / d)))
            << la << " x " << lb << ", distance " << d;
      }
    }
  }
}

// The tables of texts by unit value: direct below 256 (for one word only while the
// table reaches no further than twice the hashed one: ASCII from 17 units, the rest
// from 33), hashed otherwise. Values that agree in their low byte with a unit of the
// other text (256 and 0, 0x1FF and 0xFF) must not be taken for it, and a text of 64
// distinct units fills the hashed table to its limit.
TEST(SimilarityFastTest, ShortTablesKeepUnitsApart) {
  std::mt19937 rng(256);
  const std::vector<std::vector<uint32_t>> narrow_sets = {{0, 'a', 'b', 0x7F},
                                                          {0, 'a', 'b', 0x7F, 0xFF}};
  const std::vector<uint32_t> aliases = {0, 'a', 0xFF, 0x100, 0x100 + 'a', 0x1FF, 0xFF00,
                                         0x10000, 0x100000FF};
  for (const auto &narrow : narrow_sets) {
    for (size_t n : {1, 8, 16, 17, 24, 32, 33, 40, 63, 64, 65, 100}) {
      for (int round = 0; round < 20; ++round) {
        const Units a = RandomUnits(rng, narrow, n);
        ExpectFastMatchesReference(a, RandomUnits(rng, aliases, n));
        ExpectFastMatchesReference(a, RandomUnits(rng, aliases, 1 + rng() % 70));
        ExpectFastMatchesReference(a, RandomUnits(rng, narrow, n));
        ExpectFastMatchesReference(RandomUnits(rng, aliases, n), RandomUnits(rng, aliases, n));
      }
    }
  }

  // Distinct units, widely spread, with neighbours swapped, some replaced by units the
  // other text lacks, or the whole text reversed.
  for (size_t n : {2, 17, 32, 33, 63, 64}) {
    for (int round = 0; round < 10; ++round) {
      Units a(n);
      for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint32_t>(i * 0x9E3779B9u + round);
      Units b = a;
      for (size_t i = rng() % 2; i + 1 < n; i += 2 + rng() % 3) std::swap(b[i], b[i + 1]);
      ExpectFastMatchesReference(a, b);
      for (size_t i = 0; i < n; i += 1 + rng() % 5) b[i] = 0xFFFFFFFF - static_cast<uint32_t>(i);
      ExpectFastMatchesReference(a, b);
      ExpectFastMatchesReference(a, Units(a.rbegin(), a.rend()));
    }
  }
}

// A text of one word against far longer ones: the Jaro window then reaches past the
// short text for most of the long one, and the edit distance runs one word over
// every unit of the long text.
TEST(SimilarityFastTest, OneWordAgainstLongTexts) {
  std::mt19937 rng(64);
  for (const auto &alphabet : UnitAlphabets()) {
    for (size_t short_length : {1, 5, 32, 64}) {
      for (size_t long_length : {129, 1000, 5000}) {
        const Units a = RandomUnits(rng, alphabet, short_length);
        ExpectFastMatchesReference(a, RandomUnits(rng, alphabet, long_length));
        // The short text again, near its start, inside a long one.
        Units b = RandomUnits(rng, alphabet, long_length);
        std::copy(a.begin(), a.end(), b.begin() + rng() % 8);
        ExpectFastMatchesReference(a, b);
      }
    }
  }
}

TEST(SimilarityFastTest, SwapsAndEditsAtWordEdges) {
  // A swap, a substitution and a deletion placed at every position around the edges
  // of the first two words, where the carries between words matter.
  Units base(200);
  for (size_t i = 0; i < base.size(); ++i) base[i] = 'a' + i % 3;
  for (size_t at : {0, 1, 62, 63, 64, 65, 126, 127, 128, 129, 198}) {
    Units swapped = base, substituted = base, deleted = base;
    std::swap(swapped[at], swapped[at + 1]);
    substituted[at] = 'z';
    deleted.erase(deleted.begin() + at);
    ExpectFastMatchesReference(base, swapped);
    ExpectFastMatchesReference(base, substituted);
    ExpectFastMatchesReference(base, deleted);
    ExpectFastMatchesReference(swapped, deleted);
  }
}

}  // namespace

// The distance is taken after the common prefix and suffix are set aside. Edits that
// touch that boundary, a swap with the unit next to it above all, must count as in the
// whole texts, and long shared ends must leave a middle of either form.
TEST(SimilarityFastTest, SharedEndsAroundEdits) {
  std::mt19937 rng(2003);
  const std::vector<uint32_t> alphabet = {'a', 'b', 0xD83D, 0xDE00};
  const struct {
    Units a, b;
  } middles[] = {
      {{'a', 'b'}, {'b', 'a'}},   {{'a', 'b', 'a'}, {'b', 'a', 'a'}}, {{'a', 'a', 'b'}, {'a', 'b', 'a'}},
      {{'b'}, {}},                {{'a', 'b', 'b'}, {'b', 'b', 'a'}}, {{0xD83D, 'a'}, {'a', 0xD83D}},
  };
  for (size_t ends : {0, 1, 2, 63, 64, 65, 200}) {
    const Units prefix = RandomUnits(rng, alphabet, ends), suffix = RandomUnits(rng, alphabet, ends);
    for (const auto &m : middles) {
      Units a = prefix, b = prefix;
      a.insert(a.end(), m.a.begin(), m.a.end());
      b.insert(b.end(), m.b.begin(), m.b.end());
      ExpectFastMatchesReference(a, b);
      a.insert(a.end(), suffix.begin(), suffix.end());
      b.insert(b.end(), suffix.begin(), suffix.end());
      ExpectFastMatchesReference(a, b);
      ExpectFastMatchesReference(Units(m.a.begin(), m.a.end()), b);
    }
    // A middle longer than a word between the shared ends.
    const Units middle = RandomUnits(rng, alphabet, 150);
    Units a = prefix, b = prefix;
    a.insert(a.end(), middle.begin(), middle.end());
    const Units edited = NearCopy(rng, alphabet, middle, 5);
    b.insert(b.end(), edited.begin(), edited.end());
    a.insert(a.end(), suffix.begin(), suffix.end());
    b.insert(b.end(), suffix.begin(), suffix.end());
    ExpectFastMatchesReference(a, b);
    ExpectFastMatchesReference(a, a);
  }
}
