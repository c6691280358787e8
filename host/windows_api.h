// The Windows API as the host and tools include it: without the min and max macros
// that would hide std::min and std::max, and without the rarely used parts. Windows only.
#ifndef QXJ_HOST_WINDOWS_API_H_
#define QXJ_HOST_WINDOWS_API_H_

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#endif  // QXJ_HOST_WINDOWS_API_H_
