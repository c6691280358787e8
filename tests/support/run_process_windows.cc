// Windows: CreateProcessW with three pipes. Anonymous pipes cannot wait on several
// handles at once, so standard input is fed and standard error drained on threads of
// their own while standard output is read here.
#if defined(_WIN32)

#include "host/windows_api.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <thread>

#include "host/wide_text.h"
#include "tests/support/run_process.h"

namespace qxjtest {
namespace {

// One argument as CommandLineToArgvW will read it back: quoted when it holds white
// space or quotes (or is empty), backslashes doubled where they precede a quote.
void AppendQuoted(const std::wstring &arg, std::wstring *line) {
  if (!line->empty()) *line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, L'\\');
  *line += L'"';
}

bool SameName(const std::wstring &entry, const std::wstring &name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
  return true;
}

// The parent's environment with the options' changes, as the double-NUL-terminated
// block CreateProcessW takes, sorted by name without regard to case as Windows keeps it.
std::wstring Environment(const ProcessOptions &options) {
  std::vector<std::wstring> entries;
  if (wchar_t *block = GetEnvironmentStringsW()) {
    for (const wchar_t *e = block; *e != L'\0'; e += std::wcslen(e) + 1) entries.emplace_back(e);
    FreeEnvironmentStringsW(block);
  }
  for (const auto &[name, value] : options.env) {
    const std::wstring wname = qxjhost::WideFromUTF8(name);
    std::erase_if(entries, [&](const std::wstring &e) { return SameName(e, wname); });
    if (!value.empty()) entries.push_back(wname + L"=" + qxjhost::WideFromUTF8(value));
  }
  std::sort(entries.begin(), entries.end(), [](const std::wstring &a, const std::wstring &b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring out;
  for (const std::wstring &e : entries) {
    out += e;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

void ReadAll(HANDLE pipe, std::string *to) {
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) to->append(buffer, n);
}

// Handles are made inheritable only while a child is being created, and one child at a
// time: a child started on another thread would otherwise inherit this one's pipe ends
// and keep them open.
std::mutex g_spawn_mutex;

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &args, const ProcessOptions &options) {
  ProcessResult r;
  if (args.empty()) return r;
  std::wstring command_line;
  for (const std::string &a : args) AppendQuoted(qxjhost::WideFromUTF8(a), &command_line);
  std::wstring environment = Environment(options);
  const std::wstring directory = qxjhost::WideFromUTF8(options.directory);

  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr,
         err_read = nullptr, err_write = nullptr;
  PROCESS_INFORMATION process{};
  {
    std::lock_guard<std::mutex> lock(g_spawn_mutex);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    bool ok = CreatePipe(&in_read, &in_write, &inherit, 0) &&
              CreatePipe(&out_read, &out_write, &inherit, 0) &&
              CreatePipe(&err_read, &err_write, &inherit, 0);
    if (ok) {
      // The parent's ends stay with the parent.
      SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
      SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
      SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = in_read;
      startup.hStdOutput = out_write;
      startup.hStdError = err_write;
      ok = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                          directory.empty() ? nullptr : directory.c_str(), &startup,
                          &process) != 0;
    }
    for (HANDLE h : {in_read, out_write, err_write})
      if (h != nullptr) CloseHandle(h);
    if (!ok) {
      for (HANDLE h : {in_write, out_read, err_read})
        if (h != nullptr) CloseHandle(h);
      return r;
    }
  }
  r.started = true;
  CloseHandle(process.hThread);

  std::thread feeder([&] {
    // A child that exits without reading its input makes WriteFile fail: that ends it.
    size_t fed = 0;
    while (fed < options.input.size()) {
      const DWORD chunk =
          static_cast<DWORD>(std::min<size_t>(options.input.size() - fed, 1 << 16));
      DWORD n = 0;
      if (!WriteFile(in_write, options.input.data() + fed, chunk, &n, nullptr)) break;
      fed += n;
    }
    CloseHandle(in_write);
  });
  std::thread errors([&] { ReadAll(err_read, &r.err); });
  std::thread output([&] { ReadAll(out_read, &r.out); });

  const DWORD waited = WaitForSingleObject(
      process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000u);
  const bool timed_out = waited != WAIT_OBJECT_0;
  if (timed_out) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  output.join();
  errors.join();
  feeder.join();
  CloseHandle(out_read);
  CloseHandle(err_read);
  DWORD code = 0;
  // A crash ends the process with an NTSTATUS error code (0xC0000005 and the like),
  // which is what a signal is on POSIX.
  if (!timed_out && GetExitCodeProcess(process.hProcess, &code) && code < 0xC0000000u)
    r.exit_code = static_cast<int>(code);
  CloseHandle(process.hProcess);
  return r;
}

}  // namespace qxjtest

#endif  // _WIN32
