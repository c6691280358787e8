// The C types, records and entry-point signatures shared with the host. Both the
// plugin and the reference host include this header; nothing else may declare them.
#ifndef QXJ_ABI_ABI_H_
#define QXJ_ABI_ABI_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Defines the binary contract between host and plugin: opaque handles, records passed by pointer,
// and a function-pointer type for each entry point. Control enters through REALPluginMainFn, which
// receives a REALResolver. Entry points are then looked up by name and come back as void *, so the
// caller must cast each one to the typedef matching its name; nothing checks the cast. Field order
// and widths are part of the contract, because both sides read the same memory.
typedef struct REALstringStruct *REALstring;
typedef struct REALobjectStruct *REALobject;
typedef struct REALmemoryBlockStruct *REALmemoryBlock;

// Function pointers are stored with their real signature erased. A caller must cast back to the
// signature that the declaration text describes before calling.
typedef struct REALmethodDefinition {
  void (*function)(void);
  void (*setterFunction)(void);
  const char *declaration;
  uint32_t flags;
  uint32_t attributeCount;
  void *attributes;
} REALmethodDefinition;

// Filled in by PluginGetStringDataFn and handed back to PluginDisposeStringDataFn once the bytes
// have been used.
typedef struct REALstringData {
  const void *data;
  int32_t length;
  uint32_t encoding;
  uint32_t reserved[2];
} REALstringData;

// What a REALstring points at on hosts older than 2013.0.
typedef struct REALstringRecord {
  int32_t references;
  const unsigned char *storage;  // text starts at storage + 1
  int32_t reserved;
  int32_t length;
} REALstringRecord;

typedef void *(*REALResolver)(const char *entryName);

// Host entry points, by the names the resolver knows them under.
typedef double (*REALGetRBVersionFn)(void);
typedef void (*RegisterPluginVersionFn)(int32_t version);
typedef unsigned char (*REALinRuntimeFn)(void);
typedef void (*PluginRegisterMethodFn)(REALmethodDefinition *def);
typedef REALstring (*REALBuildStringFn)(const void *bytes, int32_t length);
typedef void (*REALSetStringEncodingFn)(REALstring s, uint32_t encoding);
typedef uint32_t (*REALGetStringEncodingFn)(REALstring s);
typedef REALstring (*REALConvertStringFn)(REALstring s, uint32_t encoding);
typedef void (*REALLockStringFn)(REALstring s);
typedef void (*REALUnlockStringFn)(REALstring s);
typedef void (*REALLockObjectFn)(REALobject o);
typedef void (*REALUnlockObjectFn)(REALobject o);
// A zero return means no view was produced, so check it before reading out.
typedef unsigned char (*PluginGetStringDataFn)(REALstring s, uint32_t encoding,
                                               REALstringData *out);
typedef void (*PluginDisposeStringDataFn)(REALstringData *rec);
typedef const char *(*StringGetCStringFn)(REALstring s);
typedef void *(*REALLoadGlobalMethodFn)(const char *module, const char *declaration);
typedef int32_t (*LenBFn)(REALstring s);
typedef REALobject (*PluginNewInstanceFn)(const char *className);
typedef void (*REALSetPropValueStringFn)(REALobject o, const char *property,
                                         REALstring value);
typedef void (*RuntimeRaiseExceptionFn)(REALobject exception);
typedef REALmemoryBlock (*newMemoryBlockFn)(int32_t size);
typedef void *(*memoryBlockGetPtrFn)(REALmemoryBlock m);
typedef int32_t (*memoryBlockGetSizeFn)(REALmemoryBlock m);

typedef void (*REALPluginMainFn)(REALResolver resolver);

#ifdef __cplusplus
}
#endif

// Encoding ids.
enum : uint32_t {
  kEncodingMacRoman = 0x0000,
  kEncodingUTF16 = 0x0100,
  kEncodingLatin1 = 0x0201,
  kEncodingWindowsLatin1 = 0x0500,
  kEncodingASCII = 0x0600,
  // The UTF-8, UTF-16 and UTF-32 ids share the low 16 bits 0x0100, so ids must be compared at full
  // width.
  kEncodingUTF8 = 0x08000100,
  kEncodingUTF32 = 0x0C000100,
  kEncodingRawBytes = 0xFFFF,
};

#endif  // QXJ_ABI_ABI_H_
