// The plugin's own REALGetStringData, not a host entry point. A copy of a string's
// text in a requested encoding, from the host's string-data service or, on hosts
// without it, made by the plugin from the stored bytes.
#ifndef QXJ_FRAME_STRING_DATA_H_
#define QXJ_FRAME_STRING_DATA_H_

#include "abi/abi.h"

namespace qxj {

// Who filled a record, and so who must release it.
enum class RecordOwner { kNone, kHost, kPlugin };

// Fills `record` with the text of `s` in `encoding` (0xFFFF: the bytes as stored).
// Returns kNone, leaving `record` unspecified, when the host cannot deliver it, s is
// nil, or memory runs out. A plugin-made copy is followed by 4 zero bytes. *refused,
// when given, is set (never cleared) when the copy needed the host's converter and it
// gave no string.
RecordOwner REALGetStringData(REALstring s, uint32_t encoding, REALstringData *record,
                              bool *refused = nullptr);

// Releases a record filled by REALGetStringData: a plugin copy with the plugin's own
// allocator (never handed to the host, which did not allocate it); a host record
// through "PluginDisposeStringData". A host record with no way to dispose of it is
// left alone rather than freed with an allocator that does not own it.
// Clears the record; kNone does nothing.
void ReleaseStringData(REALstringData *record, RecordOwner owner);

}  // namespace qxj

#endif  // QXJ_FRAME_STRING_DATA_H_
