// qxj: calls the plugin's methods from the command line, on the reference host.
//
// Exit status: 0 after a call that returned, 1 when the method raised a host exception,
// 2 for bad usage (or a plugin that cannot be loaded), 3 when --check finds that the
// call left references or records behind, or released more than it held.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "tools/argument_syntax.h"
#include "host/declaration.h"
#include "host/invoke.h"

#ifndef QXJ_DEFAULT_PLUGIN
#define QXJ_DEFAULT_PLUGIN "libqxjstrings.so"
#endif

namespace {

const char kHelp[] =
    "usage: qxj [OPTION...] list\n"
    "       qxj [OPTION...] call NAME [ARG...]\n"
    "       qxj --help\n"
    "\n"
    "Loads the string-tools plugin on the reference host and lists its methods or\n"
    "calls one of them.\n"
    "\n"
    "  list              print the registered declarations, one a line, in\n"
    "                    registration order\n"
    "  call NAME ARG...  call the method NAME (e.g. ConcatBinaryStringsQXJ); the\n"
    "                    overload is the one whose parameter count is the number of\n"
    "                    ARGs (parameters with a default value may be left out)\n"
    "\n"
    "Arguments, parsed by the declared type of their parameter:\n"
    "  integer      decimal or 0x hexadecimal, optional sign; must fit 32 bits signed\n"
    "  double       a floating-point number as strtod reads it (the whole argument)\n"
    "  boolean      true, false, 1 or 0\n"
    "  string       plain text: the UTF-8 bytes of the argument, labelled utf8.\n"
    "               A leading @ introduces a form:\n"
    "                 @nil          nil\n"
    "                 @text:T       the text T (for texts that start with @)\n"
    "                 @hex:4142     the bytes given in hex (an even number of digits)\n"
    "                 @file:PATH    the bytes of a file\n"
    "                 @stdin        the bytes of standard input\n"
    "               Any form may name an encoding first: @ENC,text:T (the UTF-8 text T\n"
    "               converted into ENC), @ENC,hex:E9, @ENC,file:PATH, @ENC,stdin.\n"
    "               ENC is raw, macroman, latin1, cp1252, ascii, utf16, utf8, utf32\n"
    "               or a number such as 0x0201. Without one, text forms are utf8 and\n"
    "               hex, file and stdin are raw (0xFFFF).\n"
    "  memoryblock  the same forms; the bytes make the block, encodings are ignored\n"
    "\n"
    "Results, on standard output, each followed by a newline:\n"
    "  string       converted to UTF-8 when labelled with a text encoding; the bytes\n"
    "               as they are when labelled raw (or with an unknown id)\n"
    "  memoryblock  its bytes as they are\n"
    "  nil          (nil), for a nil string or memory block\n"
    "  integer, double (%.17g), boolean (true/false)\n"
    "A raised host exception prints \"exception: CLASS: MESSAGE\" (just\n"
    "\"exception: CLASS\" without a message) on standard error and exits 1.\n"
    "\n"
    "Options (before the subcommand, or between call and NAME):\n"
    "  --plugin PATH       the plugin to load (default: $QXJ_PLUGIN, else the built one)\n"
    "  --hex               print string and memory-block results as the hex digits\n"
    "                      of their bytes as stored\n"
    "  --label             print \"encoding: 0xID NAME\" (\"encoding: none\" for nil)\n"
    "                      before a string result\n"
    "  --check             after the call, report on standard error and exit 3 if the\n"
    "                      plugin kept references or string data, or released more than\n"
    "                      it held\n"
    "  --host-version V    the version the host reports (default 2013.03)\n"
    "  --no-host-version   the host has no REALGetRBVersion\n"
    "  --hide NAME         the host lacks the entry point NAME (repeatable)\n"
    "  --fail NAME         the entry point NAME fails: REALBuildString,\n"
    "                      newMemoryBlock, PluginGetStringData or REALConvertString\n"
    "                      (repeatable)\n"
    "  --not-in-runtime    REALinRuntime answers false\n"
    "  --tail HEX8         the 4 bytes the host puts after every new text (default\n"
    "                      00000000)\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 done, 1 host exception, 2 bad usage or unloadable plugin,\n"
    "3 imbalance found by --check.\n";

struct Options {
  std::string plugin;
  bool hex = false;
  bool label = false;
  bool check = false;
};

[[noreturn]] void Usage(const std::string &message) {
  std::fprintf(stderr, "qxj: %s\n", message.c_str());
  std::exit(2);
}

// Consumes the options at argv[*i...]; answers at the first word that is not one.
void ParseOptions(int argc, char **argv, int *i, Options *o) {
  qxjhost::Config &c = qxjhost::config();
  auto value = [&](const char *option) -> std::string {
    if (*i + 1 >= argc) Usage(std::string(option) + " needs a value");
    return argv[++*i];
  };
  for (; *i < argc; ++*i) {
    const std::string a = argv[*i];
    if (a == "--") {
      ++*i;
      return;
    }
    if (a.size() < 2 || a[0] != '-') return;
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      std::exit(0);
    } else if (a == "--plugin") {
      o->plugin = value("--plugin");
    } else if (a == "--hex") {
      o->hex = true;
    } else if (a == "--label") {
      o->label = true;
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
      Usage("unknown option " + a);
    }
  }
}

std::unique_ptr<qxjhost::Plugin> LoadPlugin(const Options &o) {
  std::string path = o.plugin;
  if (path.empty()) {
    const char *env = std::getenv("QXJ_PLUGIN");
    path = env != nullptr && *env != '\0' ? env : QXJ_DEFAULT_PLUGIN;
  }
  std::string error;
  std::unique_ptr<qxjhost::Plugin> p = qxjhost::Plugin::Load(path, &error);
  if (p == nullptr) Usage(error);
  return p;
}

void WriteBytes(const std::string &bytes, bool hex) {
  if (hex) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char ch : bytes) {
      out += kDigits[ch >> 4];
      out += kDigits[ch & 15];
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
  std::fputc('\n', stdout);
}

void PrintString(REALstring s, const Options &o) {
  if (o.label) {
    if (s == nullptr) {
      std::fputs("encoding: none\n", stdout);
    } else {
      const uint32_t enc = qxjhost::Encoding(s);
      const char *name = qxjtool::EncodingName(enc);
      std::printf(enc > 0xFFFF ? "encoding: 0x%08X %s\n" : "encoding: 0x%04X %s\n",
                  static_cast<unsigned>(enc), name ? name : "unknown");
    }
  }
  if (s == nullptr) {
    std::fputs("(nil)\n", stdout);
    return;
  }
  const uint32_t enc = qxjhost::Encoding(s);
  const bool text = enc != kEncodingRawBytes && qxjtool::EncodingName(enc) != nullptr;
  WriteBytes(text && !o.hex ? qxjhost::ToUTF8(s) : qxjhost::Bytes(s), o.hex);
}

int List(const qxjhost::Plugin &plugin) {
  for (const qxjhost::Method &m : plugin.methods()) std::printf("%s\n", m.declaration.c_str());
  return 0;
}

// The overload of `name` for `count` arguments: an exact parameter count first, then
// one whose trailing defaults make up the difference.
const qxjhost::Method *Pick(const qxjhost::Plugin &plugin, const std::string &name, size_t count,
                            qxjhost::Declaration *decl) {
  const qxjhost::Method *fallback = nullptr;
  qxjhost::Declaration fallback_decl;
  bool known = false;
  std::string counts;
  for (const qxjhost::Method &m : plugin.methods()) {
    qxjhost::Declaration d;
    if (!qxjhost::ParseDeclaration(m.declaration, &d) || d.name != name) continue;
    known = true;
    if (d.parameters.size() == count) {
      *decl = d;
      return &m;
    }
    if (fallback == nullptr && d.Required() <= count && count <= d.parameters.size()) {
      fallback = &m;
      fallback_decl = d;
    }
    if (!counts.empty()) counts += " or ";
    counts += std::to_string(d.parameters.size());
  }
  if (fallback != nullptr) {
    *decl = fallback_decl;
    return fallback;
  }
  if (!known) Usage("unknown method " + name + " (see qxj list)");
  Usage(name + " takes " + counts + " arguments, not " + std::to_string(count));
}

int CallMethod(const qxjhost::Plugin &plugin, const Options &o, const std::string &name,
               const std::vector<std::string> &raw_args) {
  qxjhost::Declaration decl;
  const qxjhost::Method *m = Pick(plugin, name, raw_args.size(), &decl);
  std::vector<qxjhost::Value> args;
  auto release_args = [&args] {
    for (qxjhost::Value &v : args) {
      qxjhost::Release(v.s);
      qxjhost::ReleaseBlock(v.m);
    }
  };
  for (size_t k = 0; k < decl.parameters.size(); ++k) {
    const qxjhost::Parameter &p = decl.parameters[k];
    const std::string text = k < raw_args.size() ? raw_args[k] : *p.default_value;
    qxjhost::Value v;
    v.type = p.type;
    std::string error;
    bool ok = true;
    switch (p.type) {
      case 'i': ok = qxjtool::ParseInteger(text, &v.i); break;
      case 'd': ok = qxjtool::ParseDouble(text, &v.d); break;
      case 'b': ok = qxjtool::ParseBoolean(text, &v.b); break;
      case 's':
      case 'm': {
        qxjtool::Bytes b;
        ok = qxjtool::ParseBytes(text, &b, &error);
        if (ok && !b.nil) {
          if (p.type == 's') {
            v.s = qxjhost::NewString(b.bytes, b.encoding);
            ok = v.s != nullptr;
          } else {
            v.m = qxjhost::NewMemoryBlock(b.bytes);
            ok = v.m != nullptr;
          }
          if (!ok) error = "out of memory for argument " + p.name;
        }
        break;
      }
    }
    if (!ok) {
      release_args();
      if (error.empty()) {
        const char *type = p.type == 'i' ? "integer" : p.type == 'd' ? "double" : "boolean";
        error = "bad " + std::string(type) + " for " + p.name + ": " + text;
      }
      Usage(error);
    }
    args.push_back(v);
  }

  const qxjhost::Snapshot before = qxjhost::Take();
  qxjhost::Value result;
  if (!qxjhost::Invoke(decl.Signature(), m->function, args, &result)) {
    release_args();
    Usage("cannot call " + m->declaration + ": unsupported signature");
  }
  const qxjhost::Snapshot after = qxjhost::Take();
  const std::string imbalance = qxjhost::Imbalance(
      before, after, result.type == 's' && result.s != nullptr ? 1 : 0,
      result.type == 'm' && result.m != nullptr ? 1 : 0);

  int status = 0;
  if (std::optional<qxjhost::RaisedException> e = qxjhost::TakeException()) {
    if (e->message.has_value())
      std::fprintf(stderr, "exception: %s: %s\n", e->class_name.c_str(), e->message->c_str());
    else
      std::fprintf(stderr, "exception: %s\n", e->class_name.c_str());
    status = 1;
  } else {
    switch (result.type) {
      case 's': PrintString(result.s, o); break;
      case 'm':
        if (o.label) std::fputs("encoding: none\n", stdout);
        if (result.m == nullptr) std::fputs("(nil)\n", stdout);
        else WriteBytes(qxjhost::BlockBytes(result.m), o.hex);
        break;
      case 'i': std::printf("%d\n", result.i); break;
      case 'd': std::printf("%.17g\n", result.d); break;
      case 'b': std::printf("%s\n", result.b != 0 ? "true" : "false"); break;
    }
  }
  qxjhost::Release(result.s);
  qxjhost::ReleaseBlock(result.m);
  release_args();
  std::fflush(stdout);
  if (o.check && !imbalance.empty()) {
    std::fprintf(stderr, "imbalance: %s\n", imbalance.c_str());
    status = 3;
  }
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  int i = 1;
  ParseOptions(argc, argv, &i, &o);
  if (i >= argc) Usage("no command given (see qxj --help)");
  const std::string command = argv[i++];
  if (command == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command == "list") {
    if (i < argc) Usage("list takes no arguments");
    return List(*LoadPlugin(o));
  }
  if (command == "call") {
    ParseOptions(argc, argv, &i, &o);
    if (i >= argc) Usage("call needs a method name");
    const std::string name = argv[i++];
    std::vector<std::string> args(argv + i, argv + argc);
    std::unique_ptr<qxjhost::Plugin> plugin = LoadPlugin(o);
    return CallMethod(*plugin, o, name, args);
  }
  Usage("unknown command " + command + " (see qxj --help)");
}
