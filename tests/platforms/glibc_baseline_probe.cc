// Linked as qxj is (tools/glibc_baseline.cc and its wrapped references), this program
// uses each redirected piece once and says which misbehaves: constructors run at
// start-up, an exception finds its handler through the unwinder, thread_local objects
// are destroyed when their thread ends, file status, descriptor duplication, library
// loading and random_device.
// Exit status 0 when all work.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

int g_failures = 0;

void Check(bool ok, const char *what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++g_failures;
}

struct Constructed {
  int value = 0;
  Constructed() : value(42) {}
};
Constructed g_constructed;

[[gnu::noinline]] void Throw(int depth) {
  if (depth == 0) throw std::runtime_error("thrown");
  Throw(depth - 1);
}

int g_destroyed = 0;
struct Counted {
  int touched = 0;
  ~Counted() { ++g_destroyed; }
};
thread_local Counted t_counted;

}  // namespace

int main(int, char **argv) {
  Check(g_constructed.value == 42, "global constructors run before main");

  std::string caught;
  try {
    Throw(3);
  } catch (const std::exception &e) {
    caught = e.what();
  }
  Check(caught == "thrown", "an exception reaches its handler");

  std::thread([] { t_counted.touched = 1; }).join();
  std::thread([] { t_counted.touched = 2; }).join();
  Check(g_destroyed == 2, "thread_local objects are destroyed as their threads end");

  std::error_code error;
  Check(std::filesystem::is_directory("/", error), "std::filesystem sees / as a folder");
  Check(std::filesystem::is_regular_file(argv[0], error) &&
            std::filesystem::file_size(argv[0], error) > 0,
        "std::filesystem sees this program's size");
  std::ifstream self(argv[0], std::ios::binary);
  char magic[4] = {};
  self.read(magic, sizeof magic);
  Check(self.good() && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F',
        "std::ifstream reads this program");

  const int root = open("/", O_RDONLY);
  const int moved = root < 0 ? -1 : fcntl(root, F_DUPFD_CLOEXEC, root + 10);
  Check(moved >= root + 10 && (fcntl(moved, F_GETFD) & FD_CLOEXEC) != 0,
        "fcntl moves a descriptor up, closed on exec");
  if (moved >= 0) close(moved);
  if (root >= 0) close(root);

  void *libm = dlopen("libm.so.6", RTLD_NOW);
  Check(libm != nullptr && dlsym(libm, "cos") != nullptr, "dlopen and dlsym find cos");
  Check(dlsym(libm, "no_such_function_here") == nullptr && dlerror() != nullptr,
        "dlerror tells of a missing symbol");
  Check(libm != nullptr && dlclose(libm) == 0, "dlclose");

  std::random_device device;
  unsigned seen = 0;
  for (int i = 0; i < 8; ++i) seen |= device();
  Check(seen != 0, "std::random_device gives bits");

  std::printf("%d failed\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
