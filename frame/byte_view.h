// rbData: a scoped, read-only view of a string argument's bytes as stored, or of a
// memory block's bytes. Exactly length() bytes are readable at data(); nothing past
// them is promised. A nil argument, or bytes the host does not deliver, give the empty
// view (nullptr, 0); an empty string the host delivers may have a non-null data(). The destructor drops only what the constructor took.
#ifndef QXJ_FRAME_BYTE_VIEW_H_
#define QXJ_FRAME_BYTE_VIEW_H_

#include <cstdint>

#include "frame/string_data.h"
#include "abi/abi.h"

namespace qxj {

class rbData {
 public:
  explicit rbData(REALstring s);
  explicit rbData(REALmemoryBlock m);
  ~rbData();
  rbData(const rbData &) = delete;
  rbData &operator=(const rbData &) = delete;

  const unsigned char *data() const { return data_; }
  int32_t length() const { return length_; }
  // False for nil and for bytes the host did not deliver; true for an empty string
  // that the host did deliver.
  bool has_data() const { return data_ != nullptr; }
  bool empty() const { return length_ == 0; }

 private:
  void Release();

  REALstring locked_string_ = nullptr;
  REALobject locked_object_ = nullptr;
  REALstringData string_data_ = {};
  RecordOwner owns_string_data_ = RecordOwner::kNone;
  const unsigned char *data_ = nullptr;
  int32_t length_ = 0;
};

}  // namespace qxj

#endif  // QXJ_FRAME_BYTE_VIEW_H_
