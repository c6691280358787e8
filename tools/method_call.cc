// Argument parsing and the call itself, with the host's books read before and after.
#include "tools/method_call.h"

#include <new>
#include <stdexcept>

#include "tools/method_lookup.h"

namespace qxjtool {
namespace {

// Turns command-line words into host values, runs the chosen overload on them and records what
// came back. CallMethod gets the overload from Pick, builds the arguments in parameter order
// through MakeArgument, and invokes the method between two snapshots of the host. Argument
// references sit in a local vector until ReleaseAll drops them, while the result's reference stays
// with the outcome. A failure before the call ends as text in the error field, and the method does
// not run.
const char *TypeName(char type) {
  switch (type) {
    case 'i': return "integer";
    case 'd': return "double";
    case 'b': return "boolean";
    case 'm': return "memoryblock";
    default: return "string";
  }
}

// The host value for one word; false with *error set when the word does not fit.
bool MakeArgument(const qxjhost::Parameter &p, const std::string &text, InputState *input,
                  qxjhost::Value *v, std::string *error, bool *out_of_memory,
                  std::vector<std::string> *losses) {
  // Set before parsing, so that a nil argument, which returns early without a string or block,
  // still carries its type.
  v->type = p.type;
  bool out_of_range = false;
  bool ok = true;
  switch (p.type) {
    case 'i': ok = ParseInteger(text, &v->i, &out_of_range); break;
    case 'd': ok = ParseDouble(text, &v->d); break;
    case 'b': ok = ParseBoolean(text, &v->b); break;
    default: {
      try {
        Bytes b;
        if (!ParseBytes(text, input, &b, error)) return false;
        // Nil must return here: further down, two null pointers are taken to mean that memory ran
        // out.
        if (b.nil) return true;
        // A block takes the bytes whatever their label: only a conversion can lose text.
        if (!b.loss.empty() && (p.type == 's' || b.encoding != kEncodingUTF8))
          losses->push_back("argument " + p.name + ": " + b.loss);
        // Typed text and hex state no size of their own.
        if (static_cast<int64_t>(b.bytes.size()) > kMaxArgumentBytes) {
          *error = "argument " + p.name + " is " + std::to_string(b.bytes.size()) +
                   " bytes, more than an argument can hold (" +
                   std::to_string(kMaxArgumentBytes) + " bytes)";
          return false;
        }
        if (p.type == 's') v->s = qxjhost::NewString(b.bytes, b.encoding);
        else v->m = qxjhost::NewMemoryBlock(b.bytes);
      } catch (const std::bad_alloc &) {
      } catch (const std::length_error &) {  // a string past its max_size, on 32 bits
      }
      // The empty catch blocks fall through to this test, so an exception and a null from the host
      // end in the same error.
      if (v->s == nullptr && v->m == nullptr) {
        *error = "out of memory for argument " + p.name;
        *out_of_memory = true;
        return false;
      }
      return true;
    }
  }
  if (ok) return true;
  if (out_of_range)
    *error = "integer out of range for " + p.name + ": " + text +
             " (integers are -2147483648 to 2147483647)";
  else if (p.type == 'b')
    *error = "bad boolean for " + p.name + ": " + text + " (true, false, 1 or 0)";
  else
    *error = "bad " + std::string(TypeName(p.type)) + " for " + p.name + ": " + text;
  return false;
}

// Clearing the vector leaves no released pointer behind to be released again.
void ReleaseAll(std::vector<qxjhost::Value> *args) {
  for (qxjhost::Value &v : *args) {
    qxjhost::Release(v.s);
    qxjhost::ReleaseBlock(v.m);
  }
  args->clear();
}

}  // namespace

// This is the one release of the result, so a copied outcome would release it twice.
CallOutcome::~CallOutcome() {
  qxjhost::Release(result.s);
  qxjhost::ReleaseBlock(result.m);
}

void CallMethod(const qxjhost::Plugin &plugin, const std::string &name,
                const std::vector<std::string> &words, InputState *input, CallOutcome *out) {
  const qxjhost::Method *m = Pick(plugin, name, words.size(), &out->declaration, &out->error);
  if (m == nullptr) return;
  const qxjhost::Declaration &decl = out->declaration;
  std::vector<qxjhost::Value> args;
  for (size_t k = 0; k < decl.parameters.size(); ++k) {
    const qxjhost::Parameter &p = decl.parameters[k];
    qxjhost::Value v;
    // Pick accepts fewer words than parameters only down to Required(), which is what lets
    // default_value be dereferenced. With three parameters and two words, k = 2 parses the
    // default's text just like a typed word.
    if (!MakeArgument(p, k < words.size() ? words[k] : *p.default_value, input, &v,
                      &out->error, &out->out_of_memory, &out->losses)) {
      // The value that failed holds no reference, so only the earlier ones need releasing.
      ReleaseAll(&args);
      return;
    }
    args.push_back(v);
  }

  // Both snapshots are taken while the arguments are held, so their references do not show up as a
  // difference.
  const qxjhost::Snapshot before = qxjhost::Take();
  if (!qxjhost::Invoke(decl.Signature(), m->function, args, &out->result)) {
    ReleaseAll(&args);
    out->error = "cannot call " + m->declaration + ": unsupported signature";
    return;
  }
  const qxjhost::Snapshot after = qxjhost::Take();
  const qxjhost::Value &r = out->result;
  // The lean host keeps no accounting to check.
  if (!qxjhost::config().lean) {
    // A string or block that came back is one reference the caller now owns, so it is passed as
    // expected; a nil result counts as 0.
    out->imbalance = qxjhost::Imbalance(before, after, r.type == 's' && r.s != nullptr ? 1 : 0,
                                        r.type == 'm' && r.m != nullptr ? 1 : 0);
  }
  out->exception = qxjhost::TakeException();
  ReleaseAll(&args);
}

}  // namespace qxjtool
