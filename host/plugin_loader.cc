// Loading a plugin: each Load opens a private copy of the library (or, when asked, the
// library itself), so that every instance has its own static state, and runs
// REALPluginMain with the host's resolver while collecting what the plugin registers.
#include <mutex>

#include "host/host.h"
#include "host/internal.h"
#include "host/library_copy.h"

namespace qxjhost {

struct PluginAccess {
  static std::vector<Method> &methods(Plugin *p) { return p->methods_; }
  static int32_t &version(Plugin *p) { return p->registered_version_; }
  static void *&handle(Plugin *p) { return p->handle_; }
  static std::string &copy_path(Plugin *p) { return p->copy_path_; }
  static Plugin *New() { return new Plugin(); }
};

namespace {

std::mutex &LoadMutex() {
  static auto *mutex = new std::mutex();
  return *mutex;
}

// The plugin whose REALPluginMain is running; loads are serialised by LoadMutex().
Plugin *g_loading = nullptr;

}  // namespace

void RegisterMethodWithLoadingPlugin(const REALmethodDefinition *def) {
  if (g_loading == nullptr) return;
  try {
    PluginAccess::methods(g_loading)
        .push_back(Method{def->declaration != nullptr ? def->declaration : "", def->function,
                          def->flags});
  } catch (...) {
  }
}

void RegisterVersionWithLoadingPlugin(int32_t version) {
  if (g_loading != nullptr) PluginAccess::version(g_loading) = version;
}

std::unique_ptr<Plugin> Plugin::Load(const std::string &path, std::string *error,
                                     LibraryUse use) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  std::unique_ptr<Plugin> p(PluginAccess::New());
  LibraryCopy copy;
  const bool opened = use == LibraryUse::kFileItself ? OpenLibraryItself(path, &copy, error)
                                                     : OpenLibraryCopy(path, &copy, error);
  if (!opened) return nullptr;
  p->handle_ = copy.handle;
  p->copy_path_ = copy.path;
  auto main = reinterpret_cast<REALPluginMainFn>(LibrarySymbol(copy, "REALPluginMain"));
  if (main == nullptr) {
    *error = path + " has no REALPluginMain";
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(LoadMutex());
    g_loading = p.get();
    main(&Resolve);
    g_loading = nullptr;
  }
  return p;
}

Plugin::~Plugin() {
  LibraryCopy copy{handle_, copy_path_};
  CloseLibraryCopy(&copy);
}

void (*Plugin::Find(std::string_view declaration) const)(void) {
  for (const Method &m : methods_)
    if (m.declaration == declaration) return m.function;
  return nullptr;
}

}  // namespace qxjhost
