// Raising host exceptions with a formatted "Message".
#include "frame/exceptions.h"

#include <cstdio>
#include <cstring>

#include "frame/string_builder.h"
#include "frame/host_api.h"

namespace qxj {

// Builds the message text, makes an instance of the named class, attaches the text and hands the
// instance to the host, after which both references are dropped. The two helpers below only format
// a message and come through here. Each host step is skipped when its entry point is absent.
void RaiseException(const char *class_name, const char *message) {
  REALstring text = nullptr;
  if (message != nullptr) {
    const size_t n = std::strlen(message);
    // Empty or over-long text leaves `text` null, and the exception is still raised.
    if (n >= 1 && n <= static_cast<size_t>(kMaxStringLength))
      text = BuildHostString(message, static_cast<int32_t>(n), kEncodingASCII);
  }
  REALobject exception = nullptr;
  if (PluginNewInstanceFn make = host::PluginNewInstance()) {
    exception = make(class_name);
    if (exception == nullptr) exception = make("RuntimeException");
  }
  if (exception != nullptr) {
    if (REALSetPropValueStringFn set = host::REALSetPropValueString())
      set(exception, "Message", text);
    if (RuntimeRaiseExceptionFn raise = host::RuntimeRaiseException()) raise(exception);
    // Reached even if nothing was raised, so the instance made above is released either way.
    host::UnlockObject(exception);
  }
  if (text != nullptr) host::UnlockString(text);
}

void RaiseOutOfMemory(int64_t bytes) {
  // A 64-bit number takes at most 20 characters, so the text needs 57 bytes with its terminator.
  char message[100];
  std::snprintf(message, sizeof message, "Failed to allocate %lld bytes of memory.",
                static_cast<long long>(bytes));
  RaiseException("OutOfMemoryException", message);
}

void RaiseMemoryBlockOutOfMemory(int64_t size) {
  char message[200];
  std::snprintf(message, sizeof message,
                "Failed to allocate a memoryblock with %lld bytes in size.",
                static_cast<long long>(size));
  RaiseException("OutOfMemoryException", message);
}

}  // namespace qxj
