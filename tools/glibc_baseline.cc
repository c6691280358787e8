// qxj is built against this machine's C library but has to start on any Linux with
// glibc 2.17 or later. Linking binds each C-library function to its newest version,
// and the statically linked C++ runtime uses functions that glibc 2.17 lacks. The link
// (tools/CMakeLists.txt) sends each such reference here with --wrap, and this file
// answers it with the oldest version of the function, or with a few lines of its own
// where 2.17 has no such function. Nothing here changes what a call does on a new C
// library: the old versions are the ones older programs still run with. Linux builds
// that check the baseline only; elsewhere the file is empty.
#if defined(QXJ_GLIBC_BASELINE_SHIMS)

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The version every function below has had since the architecture's first glibc, and
// the layout number of `struct stat` that the old stat entry points take.
#if defined(__x86_64__)
#define QXJ_GLIBC_FIRST "GLIBC_2.2.5"
#define QXJ_DLOPEN_VERSION "GLIBC_2.2.5"
#define QXJ_STAT_LAYOUT 1
#elif defined(__i386__)
#define QXJ_GLIBC_FIRST "GLIBC_2.0"
#define QXJ_DLOPEN_VERSION "GLIBC_2.1"
#define QXJ_STAT64_VERSION "GLIBC_2.2"
#define QXJ_STAT_LAYOUT 3
#elif defined(__aarch64__)
#define QXJ_GLIBC_FIRST "GLIBC_2.17"
#define QXJ_DLOPEN_VERSION "GLIBC_2.17"
#define QXJ_STAT_LAYOUT 0
#else
#error "no glibc 2.17 baseline for this architecture"
#endif
#ifndef QXJ_STAT64_VERSION
#define QXJ_STAT64_VERSION QXJ_GLIBC_FIRST
#endif

// `old` stands for `name` at `version`.
#define QXJ_OLD(old, name, version) __asm__(".symver " #old "," #name "@" version)

extern "C" {

using MainFn = int (*)(int, char **, char **);

int qxj_old_libc_start_main(MainFn main, int argc, char **argv, MainFn init,
                            void (*fini)(), void (*rtld_fini)(), void *stack_end);
QXJ_OLD(qxj_old_libc_start_main, __libc_start_main, QXJ_GLIBC_FIRST);
void *qxj_old_dlopen(const char *file, int mode);
QXJ_OLD(qxj_old_dlopen, dlopen, QXJ_DLOPEN_VERSION);
void *qxj_old_dlsym(void *handle, const char *name);
QXJ_OLD(qxj_old_dlsym, dlsym, QXJ_GLIBC_FIRST);
char *qxj_old_dlerror();
QXJ_OLD(qxj_old_dlerror, dlerror, QXJ_GLIBC_FIRST);
int qxj_old_dlclose(void *handle);
QXJ_OLD(qxj_old_dlclose, dlclose, QXJ_GLIBC_FIRST);
int qxj_old_pthread_once(pthread_once_t *once, void (*init)());
QXJ_OLD(qxj_old_pthread_once, pthread_once, QXJ_GLIBC_FIRST);
int qxj_old_pthread_key_create(pthread_key_t *key, void (*destructor)(void *));
QXJ_OLD(qxj_old_pthread_key_create, pthread_key_create, QXJ_GLIBC_FIRST);
int qxj_old_pthread_internal_key_create(pthread_key_t *key, void (*destructor)(void *));
QXJ_OLD(qxj_old_pthread_internal_key_create, __pthread_key_create, QXJ_GLIBC_FIRST);
void *qxj_old_pthread_getspecific(pthread_key_t key);
QXJ_OLD(qxj_old_pthread_getspecific, pthread_getspecific, QXJ_GLIBC_FIRST);
int qxj_old_pthread_setspecific(pthread_key_t key, const void *value);
QXJ_OLD(qxj_old_pthread_setspecific, pthread_setspecific, QXJ_GLIBC_FIRST);
int qxj_old_xstat(int layout, const char *path, struct stat *st);
QXJ_OLD(qxj_old_xstat, __xstat, QXJ_GLIBC_FIRST);
int qxj_old_lxstat(int layout, const char *path, struct stat *st);
QXJ_OLD(qxj_old_lxstat, __lxstat, QXJ_GLIBC_FIRST);
int qxj_old_fxstat(int layout, int fd, struct stat *st);
QXJ_OLD(qxj_old_fxstat, __fxstat, QXJ_GLIBC_FIRST);
int qxj_old_xstat64(int layout, const char *path, struct stat64 *st);
QXJ_OLD(qxj_old_xstat64, __xstat64, QXJ_STAT64_VERSION);
int qxj_old_lxstat64(int layout, const char *path, struct stat64 *st);
QXJ_OLD(qxj_old_lxstat64, __lxstat64, QXJ_STAT64_VERSION);
int qxj_old_fxstat64(int layout, int fd, struct stat64 *st);
QXJ_OLD(qxj_old_fxstat64, __fxstat64, QXJ_STAT64_VERSION);
int qxj_old_fcntl(int fd, int command, ...);
QXJ_OLD(qxj_old_fcntl, fcntl, QXJ_GLIBC_FIRST);

// Start-up. A program linked with glibc 2.34 or later leaves running its constructors
// to the C library, which older ones do not do: they run the function handed to them.
// So this hands them one, and a new C library, seeing it, runs it instead of its own
// (the path it keeps for older programs). The loader runs the pre-initialisers.
extern void (*__init_array_start[])(int, char **, char **) __attribute__((visibility("hidden")));
extern void (*__init_array_end[])(int, char **, char **) __attribute__((visibility("hidden")));
void _init();

static int RunConstructors(int argc, char **argv, char **envp) {
  _init();
  for (auto *f = __init_array_start; f != __init_array_end; ++f) (*f)(argc, argv, envp);
  return 0;
}

int __wrap___libc_start_main(MainFn main, int argc, char **argv, MainFn /*init*/,
                             void (* /*fini*/)(), void (*rtld_fini)(), void *stack_end) {
  return qxj_old_libc_start_main(main, argc, argv, RunConstructors, nullptr, rtld_fini,
                                 stack_end);
}

// Loading libraries: in libdl before glibc 2.34, which qxj names as needed for that.
void *__wrap_dlopen(const char *file, int mode) { return qxj_old_dlopen(file, mode); }
void *__wrap_dlsym(void *handle, const char *name) { return qxj_old_dlsym(handle, name); }
char *__wrap_dlerror() { return qxj_old_dlerror(); }
int __wrap_dlclose(void *handle) { return qxj_old_dlclose(handle); }

// Threads: in libpthread before 2.34, likewise.
int __wrap_pthread_once(pthread_once_t *once, void (*init)()) {
  return qxj_old_pthread_once(once, init);
}
int __wrap_pthread_key_create(pthread_key_t *key, void (*destructor)(void *)) {
  return qxj_old_pthread_key_create(key, destructor);
}
int __wrap___pthread_key_create(pthread_key_t *key, void (*destructor)(void *)) {
  return qxj_old_pthread_internal_key_create(key, destructor);
}
void *__wrap_pthread_getspecific(pthread_key_t key) { return qxj_old_pthread_getspecific(key); }
int __wrap_pthread_setspecific(pthread_key_t key, const void *value) {
  return qxj_old_pthread_setspecific(key, value);
}

// The C++ runtime skips atomic reference counting while this says the process has one
// thread (glibc 2.32). Always zero: it always counts atomically, which is right anyway.
char __wrap___libc_single_threaded = 0;

// File status: until 2.33 the stat functions were wrappers, in the program, around
// these entry points, which take the layout of `struct stat` as their first argument.
int __wrap_stat(const char *path, struct stat *st) {
  return qxj_old_xstat(QXJ_STAT_LAYOUT, path, st);
}
int __wrap_lstat(const char *path, struct stat *st) {
  return qxj_old_lxstat(QXJ_STAT_LAYOUT, path, st);
}
int __wrap_fstat(int fd, struct stat *st) { return qxj_old_fxstat(QXJ_STAT_LAYOUT, fd, st); }
int __wrap_stat64(const char *path, struct stat64 *st) {
  return qxj_old_xstat64(QXJ_STAT_LAYOUT, path, st);
}
int __wrap_lstat64(const char *path, struct stat64 *st) {
  return qxj_old_lxstat64(QXJ_STAT_LAYOUT, path, st);
}
int __wrap_fstat64(int fd, struct stat64 *st) {
  return qxj_old_fxstat64(QXJ_STAT_LAYOUT, fd, st);
}

// File descriptors: on i386, glibc 2.28 gave fcntl a new version (64-bit file
// offsets in lock records). The plugin loader only duplicates descriptors, which both
// versions do alike; the argument is passed on as the C library reads it, a pointer's
// width.
int __wrap_fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  return qxj_old_fcntl(fd, command, argument);
}

// Random bytes for std::random_device, which qxj does not use but links (2.25, 2.36):
// the kernel's generator, as those functions read it, or /dev/urandom before Linux 3.17.
int __wrap_getentropy(void *buffer, size_t length) {
  if (length > 256) {
    errno = EIO;
    return -1;
  }
  auto *bytes = static_cast<unsigned char *>(buffer);
  while (length > 0) {
    const long got = syscall(SYS_getrandom, bytes, length, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ENOSYS) {
      const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      if (fd < 0) return -1;
      while (length > 0) {
        const ssize_t n = read(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          close(fd);
          errno = EIO;
          return -1;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
      }
      close(fd);
      return 0;
    }
    if (got <= 0) return -1;
    bytes += got;
    length -= static_cast<size_t>(got);
  }
  return 0;
}

uint32_t __wrap_arc4random() {
  uint32_t value;
  if (__wrap_getentropy(&value, sizeof value) != 0) abort();  // as glibc's does
  return value;
}

// Destructors of thread_local objects (2.18): a list per thread, run when the thread
// ends through a thread-specific key, and for the main thread at exit. This is what
// the C++ runtime itself does on a C library without the function.
struct ThreadExit {
  void (*destructor)(void *);
  void *object;
  ThreadExit *next;
};

static pthread_key_t g_thread_exit_key;
static pthread_once_t g_thread_exit_once = PTHREAD_ONCE_INIT;

static void RunThreadExit(void *list) {
  // A destructor may make a thread_local of its own: it joins the key's new list,
  // which the C library runs in another round.
  for (auto *e = static_cast<ThreadExit *>(list); e != nullptr;) {
    ThreadExit *next = e->next;
    e->destructor(e->object);
    free(e);
    e = next;
  }
}

static void RunMainThreadExit() {
  void *list = qxj_old_pthread_getspecific(g_thread_exit_key);
  qxj_old_pthread_setspecific(g_thread_exit_key, nullptr);
  RunThreadExit(list);
}

static void MakeThreadExitKey() {
  qxj_old_pthread_key_create(&g_thread_exit_key, RunThreadExit);
  atexit(RunMainThreadExit);
}

int __wrap___cxa_thread_atexit_impl(void (*destructor)(void *), void *object,
                                    void * /*dso*/) {
  qxj_old_pthread_once(&g_thread_exit_once, MakeThreadExitKey);
  auto *e = static_cast<ThreadExit *>(malloc(sizeof(ThreadExit)));
  if (e == nullptr) return -1;
  e->destructor = destructor;
  e->object = object;
  // Newest first: objects are destroyed in the reverse order of their making.
  e->next = static_cast<ThreadExit *>(qxj_old_pthread_getspecific(g_thread_exit_key));
  qxj_old_pthread_setspecific(g_thread_exit_key, e);
  return 0;
}

// The unwinder finds a frame's unwind table with _dl_find_object (2.35); before it,
// with dl_iterate_phdr, as here. Only the table's address (and on 32-bit x86 the
// object's data base) is read from the answer.
struct FindObject {
  uintptr_t pc;
  dl_find_object *out;
  bool found;
};

static int VisitObject(dl_phdr_info *info, size_t, void *data) {
  auto *find = static_cast<FindObject *>(data);
  const ElfW(Phdr) *eh_frame = nullptr;
  const ElfW(Phdr) *dynamic = nullptr;
  uintptr_t start = UINTPTR_MAX, end = 0;
  bool inside = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD) {
      const uintptr_t from = info->dlpi_addr + ph.p_vaddr;
      const uintptr_t to = from + ph.p_memsz;
      if (find->pc >= from && find->pc < to) inside = true;
      if (from < start) start = from;
      if (to > end) end = to;
    } else if (ph.p_type == PT_GNU_EH_FRAME) {
      eh_frame = &ph;
    } else if (ph.p_type == PT_DYNAMIC) {
      dynamic = &ph;
    }
  }
  if (!inside) return 0;
  dl_find_object *out = find->out;
  out->dlfo_flags = 0;
  out->dlfo_map_start = reinterpret_cast<void *>(start);
  out->dlfo_map_end = reinterpret_cast<void *>(end);
  out->dlfo_link_map = nullptr;
  out->dlfo_eh_frame =
      eh_frame ? reinterpret_cast<void *>(info->dlpi_addr + eh_frame->p_vaddr) : nullptr;
#if DLFO_STRUCT_HAS_EH_DBASE
  // The object's global offset table, which the C library has relocated in place.
  out->dlfo_eh_dbase = nullptr;
  if (dynamic != nullptr) {
    for (auto *d = reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + dynamic->p_vaddr);
         d->d_tag != DT_NULL; ++d) {
      if (d->d_tag == DT_PLTGOT) {
        out->dlfo_eh_dbase = reinterpret_cast<void *>(d->d_un.d_ptr);
        break;
      }
    }
  }
#else
  (void)dynamic;
#endif
  find->found = true;
  return 1;
}

int __wrap__dl_find_object(void *pc, dl_find_object *result) {
  FindObject find{reinterpret_cast<uintptr_t>(pc), result, false};
  dl_iterate_phdr(VisitObject, &find);
  return find.found ? 0 : -1;
}

}  // extern "C"

#endif  // QXJ_GLIBC_BASELINE_SHIMS
