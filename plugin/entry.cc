// REALPluginMain: the plugin's only export. Keeps the resolver, learns the host
// version, negotiates the plugin-interface version, seeds the C library's generator
// inside the runtime, and registers the method table in order.
#include <cstdlib>
#include <ctime>

#include "abi/abi.h"
#include "frame/host_api.h"
#include "frame/host_versions.h"
#include "plugin/export.h"
#include "plugin/method_table.h"

// The main build defines the version; other builds of these sources (the fuzz targets)
// ship nothing and say so.
#ifndef QXJ_LIBRARY_VERSION
#define QXJ_LIBRARY_VERSION "unknown"
#endif

namespace qxj {
namespace {

// The version this library was built as, in its read-only data for tools that read the
// file (qxj --version). It is found by its marker, so it needs no export of its own.
[[gnu::used]] constexpr char kVersionStamp[] = "QXJ-STRINGS-LIBRARY-VERSION:" QXJ_LIBRARY_VERSION;

int32_t InterfaceVersion(double v) {
  // Written as plain comparisons so that a NaN version fails each one and gives 9.
  if (v >= kInterface12Version) return 12;
  if (v >= kInterface11Version) return 11;
  if (v >= kInterface10Version) return 10;
  return 9;
}

}  // namespace
}  // namespace qxj

extern "C" QXJ_EXPORT void REALPluginMain(REALResolver resolver) {
  using namespace qxj;
  SetResolver(resolver);
  auto register_version =
      reinterpret_cast<RegisterPluginVersionFn>(ResolveUncached("RegisterPluginVersion"));
  double version = 0.0;
  if (REALGetRBVersionFn get_version = host::REALGetRBVersion()) version = get_version();
  SetHostVersion(version);
  if (register_version != nullptr) register_version(InterfaceVersion(version));
  if (REALinRuntimeFn in_runtime = host::REALinRuntime()) {
    if (in_runtime()) std::srand(static_cast<unsigned>(std::time(nullptr)));
  }
  for (const REALmethodDefinition &def : globalMethods) {
    // The host only reads the record; its signature merely lacks the const.
    if (PluginRegisterMethodFn reg = host::PluginRegisterMethod())
      reg(const_cast<REALmethodDefinition *>(&def));
  }
}
