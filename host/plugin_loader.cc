// Loading a plugin: each Load opens a private copy of the library, so that every
// instance has its own static state, and runs REALPluginMain with the host's resolver
// while collecting what the plugin registers.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "host/internal.h"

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

bool CopyFile(const std::string &from, std::string *to, std::string *error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = "cannot open " + from + ": " + std::strerror(errno);
    return false;
  }
  const char *dir = getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                        "/qxj-plugin-XXXXXX";
  const int out = mkstemp(pattern.data());
  if (out < 0) {
    *error = "cannot create a copy of " + from + ": " + std::strerror(errno);
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (!ok) *error = "cannot copy " + from + ": " + std::strerror(errno);
  close(in);
  if (close(out) != 0 && ok) {
    *error = "cannot copy " + from + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    unlink(pattern.c_str());
    return false;
  }
  *to = pattern;
  return true;
}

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

std::unique_ptr<Plugin> Plugin::Load(const std::string &path, std::string *error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  std::unique_ptr<Plugin> p(PluginAccess::New());
  if (!CopyFile(path, &p->copy_path_, error)) return nullptr;
  p->handle_ = dlopen(p->copy_path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The open library keeps its mapping; the file itself is no longer needed.
  unlink(p->copy_path_.c_str());
  if (p->handle_ == nullptr) {
    const char *why = dlerror();
    *error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  auto main = reinterpret_cast<REALPluginMainFn>(dlsym(p->handle_, "REALPluginMain"));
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
  if (handle_ != nullptr) dlclose(handle_);
}

void (*Plugin::Find(std::string_view declaration) const)(void) {
  for (const Method &m : methods_)
    if (m.declaration == declaration) return m.function;
  return nullptr;
}

}  // namespace qxjhost
