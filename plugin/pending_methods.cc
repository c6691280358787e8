// Placeholders for methods still being written; each real definition replaces its
// placeholder at link time.
#include <cstdint>
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "plugin/abi.h"

extern "C" {
// Defines each function the method table points to with a body that ignores its arguments and
// returns null or zero, so that the table's addresses resolve at link time before the real bodies
// exist. The definitions are weak: an ordinary definition of the same name in another linked
// object wins, with no duplicate-symbol error. C linkage leaves parameter types out of the symbol,
// so the linker can't notice a real definition whose signature differs from the one here. The
// functions share no state and don't call one another.
__attribute__((weak)) REALmemoryBlock yDecodeQXJm(REALmemoryBlock data) { return nullptr; }
// A weak definition already satisfies the symbol, so a linker doesn't normally fetch a static
// library's member just to replace it. A real definition therefore has to be linked as an object,
// or be pulled in for another reason, to take effect.
__attribute__((weak)) REALstring yDecodeQXJs(REALstring data) { return nullptr; }
// The numeric placeholders return a value that a real comparison could also give, so a result of
// 0.0 alone doesn't tell which definition was linked.
__attribute__((weak)) double jaroWinklerDistanceQXJ(REALstring a, REALstring b) { return 0.0; }
__attribute__((weak)) double levenshteinDistanceQXJ(REALstring a, REALstring b) { return 0.0; }
__attribute__((weak)) REALstring ScientificStrQXJ(double d, int32_t digits) { return nullptr; }
__attribute__((weak)) REALstring StrQXJ(double d) { return nullptr; }
// Both arguments are plain parameters here; the default of false for ASCII is written only in the
// method table's declaration text. The boolean travels as an unsigned char, which a real
// definition has to keep.
__attribute__((weak)) REALstring RandomBytesStringQXJ(int32_t Length, unsigned char ASCII) { return nullptr; }
// As with RandomBytesStringQXJ, the default for replacevalue, 46, stands in the declaration text
// and not in this signature.
__attribute__((weak)) REALstring ReplaceNonPrintableCharactersQXJ(REALstring s, int32_t replacevalue) { return nullptr; }
__attribute__((weak)) int32_t StrCompBytesQXJ(REALstring a, REALstring b) { return 0; }
// The C name is shorter than the declared one, StrCompCharactersQXJ. Renaming the function means
// changing the table's row and the real definition, but not the declared name.
__attribute__((weak)) int32_t StrCompCharsQXJ(REALstring a, REALstring b) { return 0; }
__attribute__((weak)) int32_t CountOccurancesQXJ(REALstring s, REALstring find) { return 0; }
__attribute__((weak)) int32_t DetectUnicodeMarkers(REALstring s) { return 0; }
__attribute__((weak)) REALstring GetUnicodeMarkers(int32_t kind) { return nullptr; }
// C linkage allows no overloading, so the two forms of IsASCIIStringQXJ need separate symbols.
// Here the digit tells the forms apart, not the number of parameters: form 1 takes one argument
// and form 2 takes two.
__attribute__((weak)) unsigned char IsASCIIString1(REALstring s) { return 0; }
__attribute__((weak)) unsigned char IsASCIIString2(REALstring s, int32_t mode) { return 0; }
__attribute__((weak)) unsigned char StringIsHTMLready(REALstring s) { return 0; }
__attribute__((weak)) REALstring EncodingToHTML(REALstring s) { return nullptr; }
// The table declares this as DecodingFromHTMLQXJ. The other DecodingTo functions follow the same
// pattern, with From in the declared name.
__attribute__((weak)) REALstring DecodingToHTML(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring StringAND(REALstring a, REALstring b) { return nullptr; }
__attribute__((weak)) REALstring StringOR(REALstring a, REALstring b) { return nullptr; }
__attribute__((weak)) REALstring StringXOR(REALstring a, REALstring b) { return nullptr; }
__attribute__((weak)) REALstring StringXOR2(REALstring a, REALstring b) { return nullptr; }
__attribute__((weak)) REALstring RBUnicodeString(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring RBNativeString(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring DecodingFromMySQL(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring EncodingToURL1(REALstring s) { return nullptr; }
// Form 2 adds the options argument to EncodingToURL1. The two rows share the declared name
// EncodingToURLQXJ, so a change to either parameter list must keep them distinct.
__attribute__((weak)) REALstring EncodingToURL2(REALstring s, int32_t options) { return nullptr; }
__attribute__((weak)) REALstring DecodingToURL1(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring DecodingToURL2(REALstring s, int32_t options) { return nullptr; }
__attribute__((weak)) REALstring EncodingToQuotedPrintable1(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring EncodingToQuotedPrintable2(REALstring s, int32_t LineLen) { return nullptr; }
__attribute__((weak)) REALstring DecodingToQuotedPrintable(REALstring s) { return nullptr; }
// The order of the three integers and the four strings after input must match the declaration
// text. Swapping two of the same type would still compile and link, but each would receive the
// other's value.
__attribute__((weak)) REALstring Hexstring(REALstring input, int32_t hexlen, int32_t linelen, REALstring linestart, REALstring lineend, REALstring spacer, REALstring filler) { return nullptr; }
__attribute__((weak)) REALstring EncodingToISO8859(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring DecodingToISO8859(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring EncodingToCP1252(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring DecodingToCP1252(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring EncodingToHex(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring DecodingToHex(REALstring s) { return nullptr; }
__attribute__((weak)) REALstring RemoveHTMLTags(REALstring AsciiTextWithTags) { return nullptr; }
__attribute__((weak)) REALstring RemoveHTMLTagsWith(REALstring AsciiTextWithTags, REALstring Replacement) { return nullptr; }
// In this family the digit is the number of strings taken, from 6 down to 2, and each form is a
// symbol of its own. Replacing one at link time leaves the other four as they are, so each needs
// its own real definition.
__attribute__((weak)) REALstring ConcatBinaryStringsQXJ6(REALstring a, REALstring b, REALstring c, REALstring d, REALstring e, REALstring f) { return nullptr; }
__attribute__((weak)) REALstring ConcatBinaryStringsQXJ5(REALstring a, REALstring b, REALstring c, REALstring d, REALstring e) { return nullptr; }
__attribute__((weak)) REALstring ConcatBinaryStringsQXJ4(REALstring a, REALstring b, REALstring c, REALstring d) { return nullptr; }
__attribute__((weak)) REALstring ConcatBinaryStringsQXJ3(REALstring a, REALstring b, REALstring c) { return nullptr; }
__attribute__((weak)) REALstring ConcatBinaryStringsQXJ2(REALstring a, REALstring b) { return nullptr; }
__attribute__((weak)) REALstring SQLReplaceBooleanQXJ(REALstring SQL) { return nullptr; }
}
