// The records shared with the host, laid out as their C declarations give on this
// target: on a 32-bit build exactly five and four 32-bit words, in the host's order; on
// a 64-bit build the same order with pointer-sized pointers.
#include <gtest/gtest.h>

#include <cstddef>

#include "abi/abi.h"

namespace {

TEST(AbiLayoutTest, StringRecordsHaveTheHostsLayout) {
  const bool wide = sizeof(void *) == 8;
  ASSERT_TRUE(wide || sizeof(void *) == 4);
  struct Field {
    const char *name;
    size_t offset, expected;
  } fields[] = {
      {"REALstringData.data", offsetof(REALstringData, data), 0},
      {"REALstringData.length", offsetof(REALstringData, length), wide ? 8u : 4u},
      {"REALstringData.encoding", offsetof(REALstringData, encoding), wide ? 12u : 8u},
      {"REALstringData.reserved", offsetof(REALstringData, reserved), wide ? 16u : 12u},
      {"sizeof REALstringData", sizeof(REALstringData), wide ? 24u : 20u},
      {"REALstringRecord.references", offsetof(REALstringRecord, references), 0},
      {"REALstringRecord.storage", offsetof(REALstringRecord, storage), wide ? 8u : 4u},
      {"REALstringRecord.reserved", offsetof(REALstringRecord, reserved), wide ? 16u : 8u},
      {"REALstringRecord.length", offsetof(REALstringRecord, length), wide ? 20u : 12u},
      {"sizeof REALstringRecord", sizeof(REALstringRecord), wide ? 24u : 16u},
  };
  for (const Field &f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
}

}  // namespace
