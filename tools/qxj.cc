// qxj: calls the plugin's methods from the command line, on the reference host.
//
// Exit status: 0 after a call that returned, 1 when the method raised a host exception,
// 2 for bad usage (or a plugin that cannot be loaded), 3 when --check finds that the
// call left references or records behind, or released more than it held, 4 when qxj
// had no memory for an argument or the result.
#include <cstdlib>
#include <filesystem>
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
};

[[noreturn]] void Usage(const std::string &message) {
  qxjtool::WriteErr("qxj: " + message + "\n");
  std::exit(2);
}

// Consumes the options at words[*i...]; answers at the first word that is not one.
void ParseOptions(const Words &words, size_t *i, Options *o) {
  qxjhost::Config &c = qxjhost::config();
  auto value = [&](const char *option) -> std::string {
    if (*i + 1 >= words.size()) Usage(std::string(option) + " needs a value");
    return words[++*i];
  };
  for (; *i < words.size(); ++*i) {
    const std::string &a = words[*i];
    if (a == "--") {
      ++*i;
      return;
    }
    if (a.size() < 2 || a[0] != '-') return;
    if (a == "--help" || a == "-h") {
      qxjtool::WriteOut(qxjtool::kUsage);
      std::exit(0);
    } else if (a == "--version") {
      qxjtool::WriteOut("qxj " QXJ_VERSION "\nminimum system: " QXJ_MINIMUM_SYSTEM "\n");
      std::exit(0);
    } else if (a == "--plugin") {
      o->plugin = value("--plugin");
    } else if (a == "--raw" || a == "-r") {
      o->output.raw = true;
    } else if (a == "--hex") {
      o->output.hex = true;
    } else if (a == "--label") {
      o->output.label = true;
    } else if (a == "--json") {
      o->json = true;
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
      c.hidden.insert(value("--hide"));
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
  }
}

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
    for (const char *relative : {QXJ_PLUGIN_FILE_NAME, QXJ_INSTALLED_PLUGIN}) {
      const std::string candidate = folder + relative;
      if (IsFile(candidate)) return candidate;
    }
  }
  return QXJ_DEFAULT_PLUGIN;
}

// One instance a process: the library is loaded from its own file, so nothing is copied
// into a temp folder (which may forbid execution) or left there when qxj is killed.
std::unique_ptr<qxjhost::Plugin> LoadPlugin(const Options &o) {
  std::string path = o.plugin;
  if (path.empty()) {
    path = qxjtool::EnvironmentVariable("QXJ_PLUGIN");
    if (path.empty()) path = DefaultPlugin();
  }
  std::string error;
  std::unique_ptr<qxjhost::Plugin> p = qxjhost::Plugin::Load(path, &error, qxjhost::LibraryUse::kFileItself);
  if (p == nullptr) Usage(error);
  return p;
}

std::string Lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int List(const qxjhost::Plugin &plugin, const Words &words, size_t i) {
  bool purpose = false;
  std::string filter;
  for (; i < words.size(); ++i) {
    if (words[i] == "--purpose" || words[i] == "-p") purpose = true;
    else if (!filter.empty()) Usage("list takes one filter word");
    else filter = words[i];
  }
  std::string out;
  for (const qxjhost::Method &m : plugin.methods()) {
    qxjhost::Declaration d;
    qxjhost::ParseDeclaration(m.declaration, &d);
    if (!filter.empty() && Lower(d.name).find(Lower(filter)) == std::string::npos) continue;
    out += m.declaration + "\n";
    if (purpose) out += "    " + qxjtool::ManualPurpose(m.declaration) + "\n";
  }
  if (out.empty()) Usage("no method name contains " + filter + " (see qxj list)");
  qxjtool::WriteOut(out);
  return 0;
}

// Works from the manual alone, so that help needs no plugin.
int Help(const std::string &name) {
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

int Call(const qxjhost::Plugin &plugin, const Options &o, const std::string &name,
         const Words &args) {
  qxjtool::InputState input;
  qxjtool::CallOutcome outcome;
  qxjtool::CallMethod(plugin, name, args, &input, &outcome);
  if (!outcome.error.empty()) {
    if (o.json) {
      qxjtool::WriteOut(qxjtool::JsonResult(outcome, 1));
      qxjtool::FlushOut();
    } else if (outcome.out_of_memory) {
      qxjtool::WriteErr("qxj: " + outcome.error + "\n");
    } else {
      Usage(outcome.error);
    }
    return outcome.out_of_memory ? qxjtool::kOutOfMemoryStatus : 2;
  }
  int status = 0;
  if (o.json) {
    qxjtool::WriteOut(qxjtool::JsonResult(outcome, 1));
  } else {
    qxjtool::WriteOut(qxjtool::PlainResult(outcome, o.output));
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
  if (command == "help") {
    if (i >= words.size()) {
      qxjtool::WriteOut(qxjtool::kUsage);
      return 0;
    }
    if (i + 1 < words.size()) Usage("help takes one method name");
    return Help(words[i]);
  }
  if (command == "list") return List(*LoadPlugin(o), words, i);
  if (command == "call") {
    ParseOptions(words, &i, &o);
    if (i >= words.size()) Usage("call needs a method name");
    const std::string name = words[i++];
    const Words args(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
    std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin(o);
    return Call(*plugin, o, name, args);
  }
  if (command == "batch") {
    ParseOptions(words, &i, &o);
    if (i < words.size()) Usage("batch takes its calls on standard input, not as arguments");
    std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin(o);
    return qxjtool::RunBatch(*plugin, {o.output, o.json, o.check});
  }
  Usage("unknown command " + command + " (see qxj --help)");
}

}  // namespace

// An argument or a result too big for the memory qxj has is reported, never a crash.
int main(int argc, char **argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {  // a string past its max_size, on 32 bits
  }
  qxjtool::WriteErr("qxj: out of memory\n");
  return qxjtool::kOutOfMemoryStatus;
}
