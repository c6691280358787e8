// rbData: bytes as stored, read in place on older hosts, through the string-data
// service on newer ones.
#include "frame/byte_view.h"

#include "frame/host_api.h"
#include "frame/host_versions.h"

namespace qxj {

rbData::rbData(REALstring s) {
  if (s == nullptr) return;
  if (HostVersion() >= kUnitDataVersion) {
    owns_string_data_ = REALGetStringData(s, kEncodingRawBytes, &string_data_);
    if (owns_string_data_ != RecordOwner::kNone && string_data_.data != nullptr) {
      data_ = static_cast<const unsigned char *>(string_data_.data);
      length_ = string_data_.length > 0 ? string_data_.length : 0;
    }
    return;
  }
  // Only a reference actually taken may be dropped again: without "REALLockString"
  // the string is read all the same, but unlocking it would release the caller's.
  if (REALLockStringFn lock = host::REALLockString()) {
    lock(s);
    locked_string_ = s;
  }
  const REALstringRecord *record = reinterpret_cast<const REALstringRecord *>(s);
  data_ = record->storage + 1;
  length_ = record->length > 0 ? record->length : 0;
}

rbData::rbData(REALmemoryBlock m) {
  if (m == nullptr) return;
  REALobject o = reinterpret_cast<REALobject>(m);
  if (REALLockObjectFn lock = host::REALLockObject()) {
    lock(o);
    locked_object_ = o;
  }
  int32_t size = 0;
  if (memoryBlockGetSizeFn get_size = host::memoryBlockGetSize()) size = get_size(m);
  if (size < 0) size = 0;
  memoryBlockGetPtrFn get_ptr = host::memoryBlockGetPtr();
  void *p = get_ptr != nullptr ? get_ptr(m) : nullptr;
  if (p != nullptr) {
    data_ = static_cast<const unsigned char *>(p);
    length_ = size;
  }
}

rbData::~rbData() { Release(); }

void rbData::Release() {
  if (locked_string_ != nullptr) host::UnlockString(locked_string_);
  if (locked_object_ != nullptr) host::UnlockObject(locked_object_);
  ReleaseStringData(&string_data_, owns_string_data_);
  locked_string_ = nullptr;
  locked_object_ = nullptr;
  owns_string_data_ = RecordOwner::kNone;
  data_ = nullptr;
  length_ = 0;
}

}  // namespace qxj
