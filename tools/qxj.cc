// qxj: calls the plugin's methods from the command line, on the reference host.
//
// Exit status: 0 after a call that returned, 1 when the method raised a host exception,
// when list matched nothing, or when writing standard output or error failed,
// 2 for bad usage (or a plugin that cannot be loaded), 3 when --check finds that the
// call left references or records behind, or released more than it held, 4 when qxj
// had no memory for an argument or the result.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/declaration.h"
#include "host/host.h"
#include "tools/argument_syntax.h"
#include "tools/batch.h"
#include "tools/console.h"
#include "tools/executable_path.h"
#include "tools/manual.h"
#include "tools/method_call.h"
#include "tools/method_lookup.h"
#include "tools/result_format.h"
#include "tools/usage.h"

#ifndef QXJ_DEFAULT_PLUGIN
#define QXJ_DEFAULT_PLUGIN "libqxjstrings.so"
#endif
#ifndef QXJ_PLUGIN_FILE_NAME
#define QXJ_PLUGIN_FILE_NAME "libqxjstrings.so"
#endif
#ifndef QXJ_INSTALLED_PLUGIN
#define QXJ_INSTALLED_PLUGIN "../lib/libqxjstrings.so"
#endif
#ifndef QXJ_VERSION
#define QXJ_VERSION "unknown"
#endif
#ifndef QXJ_MINIMUM_SYSTEM
#define QXJ_MINIMUM_SYSTEM "unknown"
#endif

namespace {

using Words = std::vector<std::string>;

struct Options {
  std::string plugin;
  qxjtool::OutputOptions output;
  bool json = false;
  bool check = false;
  bool quiet = false;  // no notes on standard error
  bool version = false;
};

[[noreturn]] void Usage(const std::string &message) {
  qxjtool::WriteErr("qxj: " + message + "\n");
  qxjtool::Finish(2);
}

// The host's own entry points: what --hide may name. A name is checked against the
// resolver itself, so the list cannot drift from what the host provides.
bool IsEntryPoint(const std::string &name) {
  qxjhost::Config &c = qxjhost::config();
  if (c.hidden.count(name) != 0 || name == "REALGetRBVersion") return true;
  return qxjhost::Resolve(name.c_str()) != nullptr;
}

[[noreturn]] void Version(const Options &o);

// What ParseOption found at words[*i].
enum class Word { kOption, kEnd, kOther };

// Takes the option at words[*i] (and its value), leaving *i on its last word; kEnd for
// "--", kOther for a word that is no option ("-" alone is none). --help answers at once,
// --version once all the options around it are read (--plugin may follow it).
Word ParseOption(const Words &words, size_t *i, Options *o) {
  qxjhost::Config &c = qxjhost::config();
  auto value = [&](const char *option) -> std::string {
    if (*i + 1 >= words.size()) Usage(std::string(option) + " needs a value");
    return words[++*i];
  };
  const std::string &a = words[*i];
  if (a == "--") return Word::kEnd;
  if (a.size() < 2 || a[0] != '-') return Word::kOther;
  if (a == "--help" || a == "-h") {
    qxjtool::WriteOut(qxjtool::kUsage);
    qxjtool::Finish(0);
  } else if (a == "--version") {
    o->version = true;
  } else if (a == "--plugin") {
    o->plugin = value("--plugin");
  } else if (a == "--raw" || a == "-r") {
    o->output.raw = true;
  } else if (a == "--hex") {
    o->output.hex = true;
  } else if (a == "--label") {
    o->output.label = true;
  } else if (a == "--full-digits") {
    o->output.full_digits = true;
  } else if (a == "--json") {
    o->json = true;
  } else if (a == "--quiet" || a == "-q") {
    o->quiet = true;
  } else if (a == "--check") {
    o->check = true;
  } else if (a == "--host-version") {
    double v;
    const std::string text = value("--host-version");
    if (!qxjtool::ParseDouble(text, &v)) Usage("bad host version: " + text);
    c.version = v;
  } else if (a == "--no-host-version") {
    c.version.reset();
  } else if (a == "--hide") {
    const std::string name = value("--hide");
    if (!IsEntryPoint(name))
      Usage("--hide takes the name of an entry point the host provides (such as "
            "REALLockString), not " + name);
    c.hidden.insert(name);
  } else if (a == "--fail") {
    const std::string name = value("--fail");
    if (name == "REALBuildString") c.fail_build_string = true;
    else if (name == "newMemoryBlock") c.fail_new_memory_block = true;
    else if (name == "PluginGetStringData") c.fail_get_string_data = true;
    else if (name == "REALConvertString") c.fail_convert_string = true;
    else Usage("--fail takes REALBuildString, newMemoryBlock, PluginGetStringData or "
               "REALConvertString, not " + name);
  } else if (a == "--not-in-runtime") {
    c.in_runtime = false;
  } else if (a == "--tail") {
    const std::string text = value("--tail");
    std::string bytes;
    if (text.size() != 8 || !qxjtool::ParseHex(text, &bytes))
      Usage("--tail takes 8 hex digits, not " + text);
    for (int k = 0; k < 4; ++k) c.tail[k] = static_cast<unsigned char>(bytes[k]);
  } else {
    Usage("unknown option " + a + " (see qxj --help)");
  }
  return Word::kOption;
}

// Consumes the options at words[*i...]; answers at the first word that is not one, or
// after "--".
void ParseOptions(const Words &words, size_t *i, Options *o) {
  for (; *i < words.size(); ++*i) {
    const Word w = ParseOption(words, i, o);
    if (w == Word::kEnd) {
      ++*i;
      break;
    }
    if (w == Word::kOther) break;
  }
  if (o->version) Version(*o);
}

// The words left after the options, wherever they stand ("--" ends the options).
Words Operands(const Words &words, size_t i, Options *o, bool *purpose = nullptr) {
  Words operands;
  for (; i < words.size(); ++i) {
    if (purpose != nullptr && (words[i] == "--purpose" || words[i] == "-p")) {
      *purpose = true;
      continue;
    }
    const Word w = ParseOption(words, &i, o);
    if (w == Word::kOther) operands.push_back(words[i]);
    if (w == Word::kEnd) {
      operands.insert(operands.end(), words.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      words.end());
      break;
    }
  }
  if (o->version) Version(*o);
  return operands;
}

// The path is built from char8_t text so that its bytes are read as UTF-8 whatever the platform's
// narrow encoding, and the error_code overload turns a failed query into false rather than an
// exception.
bool IsFile(const std::string &utf8_path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(
      std::filesystem::path(std::u8string(utf8_path.begin(), utf8_path.end())), ec);
}

// Without --plugin or QXJ_PLUGIN: the library beside qxj (an unpacked release, a build
// folder, Windows' bin/), then where `cmake --install` puts it relative to qxj, then the
// one this qxj was built with.
std::string DefaultPlugin() {
  const std::string folder = qxjtool::ExecutableFolder();
  if (!folder.empty()) {
    // The folder ends in a separator, so plain joining is enough: /opt/q/bin/ and the installed
    // default give /opt/q/bin/../lib/libqxjstrings.so.
    for (const char *relative : {QXJ_PLUGIN_FILE_NAME, QXJ_INSTALLED_PLUGIN}) {
      const std::string candidate = folder + relative;
      if (IsFile(candidate)) return candidate;
    }
  }
  // Returned without a check; a file that is not there shows up as Load's error.
  return QXJ_DEFAULT_PLUGIN;
}

std::string PluginPath(const Options &o) {
  if (!o.plugin.empty()) return o.plugin;
  const std::string path = qxjtool::EnvironmentVariable("QXJ_PLUGIN");
  return path.empty() ? DefaultPlugin() : path;
}

// One instance a process: the library is loaded from its own file, so nothing is copied
// into a temp folder (which may forbid execution) or left there when qxj is killed.
std::unique_ptr<qxjhost::Plugin> LoadPlugin(const Options &o) {
  const std::string path = PluginPath(o);
  std::string error;
  std::unique_ptr<qxjhost::Plugin> p = qxjhost::Plugin::Load(path, &error, qxjhost::LibraryUse::kFileItself);
  if (p == nullptr) Usage(error);
  return p;
}

std::filesystem::path FullPath(const std::string &utf8_path) {
  std::error_code ec;
  const std::filesystem::path p(std::u8string(utf8_path.begin(), utf8_path.end()));
  std::filesystem::path full = std::filesystem::weakly_canonical(p, ec);
  if (ec) full = std::filesystem::absolute(p, ec).lexically_normal();
  return full;
}

std::string Utf8(const std::filesystem::path &p) {
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

// The version the library's build stamped into its read-only data, after the marker
// below; empty for a file without one. The library exports nothing but its entry point,
// so the file is the only place to ask.
std::string LibraryVersion(const std::filesystem::path &file) {
  static constexpr char kMarker[] = "QXJ-STRINGS-LIBRARY-VERSION:";
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find(kMarker);
  if (at == std::string::npos) return "";
  const size_t start = at + sizeof kMarker - 1;
  const size_t end = bytes.find('\0', start);
  if (end == std::string::npos || end == start || end - start > 32) return "";
  const std::string version = bytes.substr(start, end - start);
  for (const char c : version)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return "";
  return version;
}

[[noreturn]] void Version(const Options &o) {
  std::string out = "qxj " QXJ_VERSION "\n";
  const std::string path = PluginPath(o);
  const std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin(o);
  const std::filesystem::path full = FullPath(path);
  const std::string version = LibraryVersion(full);
  if (version.empty())
    out += "library of unknown version at " + Utf8(full) + "\n";
  else
    out += "library " + version + " at " + Utf8(full) + "\n";
  out += "minimum system: " QXJ_MINIMUM_SYSTEM "\n";
  qxjtool::WriteOut(out);
  qxjtool::Finish(0);
}

std::string Lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool Contains(const std::string &text, const std::string &word) {
  return Lower(text).find(Lower(word)) != std::string::npos;
}

// Like grep: 1 when nothing matches the filter.
int List(const Words &words, size_t i, Options *o) {
  bool purpose = false;
  const Words operands = Operands(words, i, o, &purpose);
  if (operands.size() > 1) Usage("list takes one filter word");
  const std::string filter = operands.empty() ? "" : operands[0];
  const std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin(*o);
  std::string out;
  for (const qxjhost::Method &m : plugin->methods()) {
    qxjhost::Declaration d;
    qxjhost::ParseDeclaration(m.declaration, &d);
    const std::string what = qxjtool::ManualPurpose(m.declaration);
    if (!Contains(d.name, filter) && !(purpose && Contains(what, filter))) continue;
    if (o->json) {
      out += "{\"method\":" + qxjtool::JsonText(d.name) + ",\"declaration\":" +
             qxjtool::JsonText(m.declaration) + ",\"purpose\":" + qxjtool::JsonText(what) + "}\n";
    } else {
      out += m.declaration + "\n";
      if (purpose) out += "    " + what + "\n";
    }
  }
  qxjtool::WriteOut(out);
  if (!out.empty()) return 0;
  qxjtool::WriteErr("qxj: no method name" + std::string(purpose ? " or purpose" : "") +
                    " contains " + filter + "\n");
  return 1;
}

// Works from the manual alone, so that help needs no plugin.
int Help(const Words &words, size_t i, Options *o) {
  const Words operands = Operands(words, i, o);
  if (operands.empty()) {
    qxjtool::WriteOut(qxjtool::kUsage);
    return 0;
  }
  if (operands.size() > 1) Usage("help takes one method name");
  const std::string &name = operands[0];
  std::string out;
  std::vector<std::string> names;
  for (const std::string &declaration : qxjtool::ManualDeclarations()) {
    qxjhost::Declaration d;
    if (!qxjhost::ParseDeclaration(declaration, &d)) continue;
    names.push_back(d.name);
    if (!qxjtool::SameName(d.name, name)) continue;
    if (!out.empty()) out += "\n";
    out += qxjtool::ManualSection(declaration);
  }
  if (out.empty()) Usage(qxjtool::UnknownMethod(names, name));
  qxjtool::WriteOut(out);
  return 0;
}

void WriteLosses(const Options &o, const qxjtool::CallOutcome &outcome) {
  if (o.quiet) return;
  for (const std::string &loss : outcome.losses) qxjtool::WriteErr("qxj: note: " + loss + "\n");
}

int Call(const qxjhost::Plugin &plugin, const Options &o, const std::string &name,
         const Words &args) {
  qxjtool::InputState input;
  qxjtool::CallOutcome outcome;
  qxjtool::CallMethod(plugin, name, args, &input, &outcome);
  if (!outcome.error.empty()) {
    if (o.json) {
      qxjtool::WriteOut(qxjtool::JsonResult(outcome, 1, o.output));
      qxjtool::WriteErr("qxj: " + outcome.error + "\n");
    } else if (outcome.out_of_memory) {
      qxjtool::WriteErr("qxj: " + outcome.error + "\n");
    } else {
      Usage(outcome.error);
    }
    return outcome.out_of_memory ? qxjtool::kOutOfMemoryStatus : 2;
  }
  WriteLosses(o, outcome);
  int status = 0;
  if (o.json) {
    qxjtool::WriteOut(qxjtool::JsonResult(outcome, 1, o.output));
  } else {
    qxjtool::WriteOut(qxjtool::PlainResult(outcome, o.output));
    qxjtool::FlushOut();
    qxjtool::WriteErr(qxjtool::PlainException(outcome));
  }
  if (outcome.exception.has_value()) status = 1;
  qxjtool::FlushOut();
  if (o.check && !outcome.imbalance.empty()) {
    qxjtool::WriteErr("imbalance: " + outcome.imbalance + "\n");
    status = 3;
  }
  return status;
}

int Main(int argc, char **argv) {
  const Words words = qxjtool::CommandLineWords(argc, argv);
  Options o;
  size_t i = 0;
  ParseOptions(words, &i, &o);
  if (i >= words.size()) Usage("no command given (see qxj --help)");
  const std::string command = words[i++];
  if (command == "help") return Help(words, i, &o);
  if (command == "list") return List(words, i, &o);
  if (command == "call") {
    ParseOptions(words, &i, &o);
    if (i >= words.size()) Usage("call needs a method name");
    const std::string name = words[i++];
    const Words args(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
    std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin(o);
    return Call(*plugin, o, name, args);
  }
  if (command == "batch") {
    if (!Operands(words, i, &o).empty())
      Usage("batch takes its calls on standard input, not as arguments");
    if (o.output.raw)
      Usage("--raw cannot be used with batch: results of any bytes would run together "
            "(use --hex or --json)");
    std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin(o);
    return qxjtool::RunBatch(*plugin, {o.output, o.json, o.check, o.quiet});
  }
  Usage("unknown command " + command + " (see qxj --help)");
}

}  // namespace

// An argument or a result too big for the memory qxj has is reported, never a crash.
int main(int argc, char **argv) {
  try {
    qxjtool::Finish(Main(argc, argv));
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {  // a string past its max_size, on 32 bits
  }
  qxjtool::WriteErr("qxj: out of memory\n");
  qxjtool::Finish(qxjtool::kOutOfMemoryStatus);
}
