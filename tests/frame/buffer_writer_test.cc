// Bulk appends against the single appends they stand for: after every step, both
// buffers have the same bytes, length and capacity, and are dropped alike.
#include "frame/buffer_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frame/growable_buffer.h"

namespace {

std::string Contents(const qxj::AsciiStringHandle &b) {
  return b.handle == nullptr ? std::string() : std::string(*b.handle, b.length);
}

std::u16string Contents(const qxj::UnicodeStringHandle &b) {
  return b.handle == nullptr ? std::u16string()
                             : std::u16string(reinterpret_cast<const char16_t *>(*b.handle), b.length);
}

template <class Buffer>
void ExpectSame(const Buffer &bulk, const Buffer &single) {
  EXPECT_EQ(bulk.handle == nullptr, single.handle == nullptr);
  EXPECT_EQ(bulk.length, single.length);
  EXPECT_EQ(bulk.capacity, single.capacity);
  EXPECT_TRUE(Contents(bulk) == Contents(single));
}

// Random runs of bytes and of repeated pieces, from capacities small enough that the
// runs cross the capacity in every position, and at every offset before it.
TEST(BufferWriterTest, ByteRunsGrowAsSingleAppendsDo) {
  std::mt19937 rng(1603);
  for (int round = 0; round < 300; ++round) {
    const int32_t capacity = static_cast<int32_t>(rng() % 40);
    qxj::AsciiStringHandle bulk, single;
    ASSERT_TRUE(bulk.Create(capacity, kEncodingUTF8));
    ASSERT_TRUE(single.Create(capacity, kEncodingUTF8));
    for (int step = 0; step < 12; ++step) {
      std::string piece(1 + rng() % 9, '\0');
      for (char &c : piece) c = static_cast<char>('a' + rng() % 26);
      // Long runs are rare but must cross several growths of 4096 bytes.
      const int64_t count = rng() % 8 == 0 ? 4000 + rng() % 9000 : rng() % 30;
      if (rng() % 2 == 0) {
        std::string run;
        for (int64_t k = 0; k < count; ++k) run += piece[k % piece.size()];
        qxj::AppendBytes(bulk, run.data(), count);
        for (int64_t k = 0; k < count; ++k) qxj::AddBinary(single, run.data() + k, 1);
      } else {
        const int32_t m = static_cast<int32_t>(piece.size());
        qxj::AppendRepeated(bulk, piece.data(), m, count);
        for (int64_t k = 0; k < count; ++k) qxj::AddBinary(single, piece.data(), m);
      }
      ExpectSame(bulk, single);
      if (HasFailure()) return;
    }
  }
}

TEST(BufferWriterTest, UnitRunsGrowAsSingleAppendsDo) {
  std::mt19937 rng(1604);
  for (int round = 0; round < 200; ++round) {
    const int32_t capacity = static_cast<int32_t>(rng() % 40);
    qxj::UnicodeStringHandle bulk, single;
    ASSERT_TRUE(bulk.Create(capacity));
    ASSERT_TRUE(single.Create(capacity));
    for (int step = 0; step < 10; ++step) {
      std::u16string run(rng() % 8 == 0 ? 2000 + rng() % 5000 : rng() % 20, u'\0');
      for (char16_t &u : run) u = static_cast<char16_t>(rng());
      qxj::AppendUnits(bulk, reinterpret_cast<const uint16_t *>(run.data()),
                       static_cast<int64_t>(run.size()));
      for (char16_t u : run) qxj::Add(single, static_cast<uint16_t>(u));
      ExpectSame(bulk, single);
      if (HasFailure()) return;
    }
  }
}

// The room is exactly what the single appends take without growing: one byte more
// (one unit more) makes the next single append grow.
TEST(BufferWriterTest, RoomIsWhatFitsWithoutGrowth) {
  for (int32_t capacity : {0, 3, 4, 5, 10, 11, 100}) {
    qxj::AsciiStringHandle b;
    ASSERT_TRUE(b.Create(capacity, kEncodingASCII));
    const int64_t room = qxj::AsciiRoom(b);
    for (int64_t k = 0; k < room; ++k) qxj::AddBinary(b, "x", 1);
    EXPECT_EQ(b.capacity, capacity) << capacity;
    qxj::AddBinary(b, "x", 1);
    EXPECT_GT(b.capacity, capacity) << capacity;

    qxj::UnicodeStringHandle u;
    ASSERT_TRUE(u.Create(capacity));
    const int64_t units = qxj::UnicodeRoom(u);
    for (int64_t k = 0; k < units; ++k) qxj::Add(u, 'x');
    EXPECT_EQ(u.capacity, capacity) << capacity;
    qxj::Add(u, 'x');
    EXPECT_GT(u.capacity, capacity) << capacity;
  }
}

// Every length the short-copy paths split on, with guard bytes on both sides.
TEST(BufferWriterTest, CopyBytesWritesExactlyTheBytesAsked) {
  for (int64_t n = 0; n <= 70; ++n) {
    std::string src(n + 16, '\0');
    for (int64_t k = 0; k < n + 16; ++k) src[k] = static_cast<char>('A' + k % 50);
    std::string dst(n + 16, '#');
    qxj::CopyBytes(&dst[8], &src[8], n);
    EXPECT_EQ(dst, std::string(8, '#') + src.substr(8, n) + std::string(8, '#')) << n;
  }
}

TEST(BufferWriterTest, DroppedBuffersTakeNothing) {
  qxj::AsciiStringHandle b;  // never created: absent, as after a drop
  qxj::AppendBytes(b, "abc", 3);
  qxj::AppendRepeated(b, "ab", 2, 5);
  EXPECT_EQ(b.handle, nullptr);
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(qxj::LockTail(b), nullptr);
  qxj::UnicodeStringHandle u;
  const uint16_t units[] = {1, 2};
  qxj::AppendUnits(u, units, 2);
  EXPECT_EQ(u.handle, nullptr);
  EXPECT_EQ(qxj::LockTail(u), nullptr);
  EXPECT_EQ(qxj::AsciiRoom(b), 0);
  EXPECT_EQ(qxj::UnicodeRoom(u), 0);
}

}  // namespace
