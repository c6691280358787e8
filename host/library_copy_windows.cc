// Windows library copies: LoadLibraryW of a copy in a folder of this process's own under
// the temp folder. The file of a loaded DLL cannot be deleted, so a copy is removed when
// it is closed, and the folder at exit; whatever was still loaded then stays behind, and
// the next process that loads a plugin removes the folders of processes that have ended.
// A process that loads the library once opens the file itself and makes no folder.
#if defined(_WIN32)

#include "host/windows_api.h"

#include <atomic>
#include <cwchar>
#include <mutex>

#include "host/library_copy.h"
#include "host/wide_text.h"

namespace qxjhost {
namespace {

constexpr wchar_t kFolderPrefix[] = L"qxj-plugins-";

// The temp folder, with its closing backslash.
std::wstring TempRoot() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return L".\\";
  std::wstring root(buffer, n);
  if (root.back() != L'\\' && root.back() != L'/') root += L'\\';
  return root;
}

bool ProcessHasEnded(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Deletes the files in `folder` (which ends in a backslash) that are not in use, then
// the folder itself if that left it empty.
void RemoveFolder(const std::wstring &folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

void RemoveFoldersOfEndedProcesses(const std::wstring &root) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((root + kFolderPrefix + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  const size_t prefix = std::wcslen(kFolderPrefix);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    const wchar_t *digits = found.cFileName + prefix;
    wchar_t *end = nullptr;
    const unsigned long pid = std::wcstoul(digits, &end, 10);
    if (end == digits || *end != L'\0' || pid == GetCurrentProcessId()) continue;
    if (ProcessHasEnded(static_cast<DWORD>(pid)))
      RemoveFolder(root + found.cFileName + L"\\");
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// This process's folder for copies, made on first use and removed at exit.
class CopyFolder {
 public:
  const std::wstring &Path() {
    std::call_once(once_, [this] {
      const std::wstring root = TempRoot();
      RemoveFoldersOfEndedProcesses(root);
      std::wstring folder = root + kFolderPrefix + std::to_wstring(GetCurrentProcessId()) + L"\\";
      // A folder under our own id was left by an ended process that had the same id.
      RemoveFolder(folder);
      if (CreateDirectoryW(folder.c_str(), nullptr) ||
          GetLastError() == ERROR_ALREADY_EXISTS)
        path_ = folder;
    });
    return path_;
  }
  ~CopyFolder() {
    if (!path_.empty()) RemoveFolder(path_);
  }

 private:
  std::once_flag once_;
  std::wstring path_;
};

CopyFolder g_folder;
std::atomic<unsigned> g_copies{0};

}  // namespace

bool OpenLibraryCopy(const std::string &path, LibraryCopy *copy, std::string *error) {
  const std::wstring &folder = g_folder.Path();
  if (folder.empty()) {
    *error = "cannot make a folder for copies of " + path + " in the temp folder";
    return false;
  }
  const std::wstring source = WideFromUTF8(path);
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = "cannot open " + path + ": " + SystemErrorText(GetLastError());
    return false;
  }
  // The name must end in ".dll", or LoadLibraryW looks for one that does.
  std::wstring target;
  for (;;) {
    target = folder + L"plugin-" + std::to_wstring(g_copies.fetch_add(1)) + L".dll";
    if (CopyFileW(source.c_str(), target.c_str(), TRUE)) break;
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) {
      *error = "cannot copy " + path + ": " + SystemErrorText(why);
      return false;
    }
  }
  HMODULE module = LoadLibraryW(target.c_str());
  if (module == nullptr) {
    *error = "cannot load " + path + ": " + SystemErrorText(GetLastError());
    DeleteFileW(target.c_str());
    return false;
  }
  copy->handle = module;
  copy->path = UTF8FromWide(target);
  return true;
}

bool OpenLibraryItself(const std::string &path, LibraryCopy *copy, std::string *error) {
  // LoadLibraryW looks for a relative path along the DLL search path, not from the
  // working folder.
  const std::wstring source = WideFromUTF8(path);
  const DWORD size = GetFullPathNameW(source.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  if (size == 0 || GetFullPathNameW(source.c_str(), size, full.data(), nullptr) + 1 != size ||
      GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = "cannot open " + path + ": " + SystemErrorText(GetLastError());
    return false;
  }
  full.resize(size - 1);
  // A name without an extension would be taken for NAME.dll; a closing dot keeps it whole.
  const size_t name = full.find_last_of(L"\\/");
  if (full.find(L'.', name == std::wstring::npos ? 0 : name + 1) == std::wstring::npos)
    full += L'.';
  // A second load of the same file gives the same module, with the first instance's
  // state. One open at a time, so that two threads cannot both find it not yet loaded.
  static auto *mutex = new std::mutex();
  std::lock_guard<std::mutex> lock(*mutex);
  if (GetModuleHandleW(full.c_str()) != nullptr) {
    *error = "cannot load " + path + " again: this process has it loaded already";
    return false;
  }
  HMODULE module = LoadLibraryW(full.c_str());
  if (module == nullptr) {
    *error = "cannot load " + path + ": " + SystemErrorText(GetLastError());
    return false;
  }
  copy->handle = module;
  copy->path.clear();
  return true;
}

void *LibrarySymbol(const LibraryCopy &copy, const char *name) {
  if (copy.handle == nullptr) return nullptr;
  // Every export is a plain C function; the cast through FARPROC is how Windows hands
  // them out.
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(copy.handle), name));
}

void CloseLibraryCopy(LibraryCopy *copy) {
  if (copy->handle != nullptr) FreeLibrary(static_cast<HMODULE>(copy->handle));
  copy->handle = nullptr;
  if (!copy->path.empty()) DeleteFileW(WideFromUTF8(copy->path).c_str());
  copy->path.clear();
}

}  // namespace qxjhost

#endif  // _WIN32
