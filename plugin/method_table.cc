// The table of registered global methods, in registration order.
#include "plugin/method_table.h"

#include "bytes/bitwise.h"
#include "bytes/concat.h"
#include "bytes/hex_dump.h"
#include "bytes/random_and_printable.h"
#include "codecs/charset.h"
#include "codecs/hex.h"
#include "codecs/html_entities.h"
#include "codecs/mysql_unescape.h"
#include "codecs/quoted_printable.h"
#include "codecs/url.h"
#include "codecs/ydecode.h"
#include "compare/byte_inspection.h"
#include "compare/similarity.h"
#include "compare/string_compare.h"
#include "format/number_format.h"
#include "format/sql_boolean.h"
#include "format/tag_removal.h"
#include "codecs/conversion_methods.h"

namespace qxj {
namespace {

// Binds the plugin's C functions to the declarations under which the host knows them, as a
// constant array that REALPluginMain walks from the first row to the last, handing each record's
// address to the host's registration function. Fn turns each function's address into one common
// pointer type, so that functions with different signatures fit the same field. The cast drops the
// parameter and result types: the compiler can't check a row's function against its declaration
// text, and the pointer may be called only after it is cast back to the function's real type.
template <class F>
void (*Fn(F *f))(void) { return reinterpret_cast<void (*)(void)>(f); }

// The flags value the host defines for a plugin's global method. What it means is the
// host's business; the plugin passes it on unchanged in every record.
constexpr uint32_t kGlobalMethodFlags = 4;

}  // namespace

// Each row's text must be kept in step by hand with the C function beside it, in parameter count,
// order and types: string goes with REALstring, memoryblock with REALmemoryBlock, integer with
// int32_t, boolean with unsigned char. The declared name may differ from the C name: DecodingToHex
// is declared as DecodingFromHexQXJ. Overloads repeat a declared name with another parameter list
// and take one C function each, so ConcatBinaryStringsQXJ has five rows, from six strings down to
// two. A new row also needs kGlobalMethodCount raised.
const REALmethodDefinition globalMethods[] = {
    {Fn(&yDecodeQXJm), nullptr, "_yDecodeMemoryQXJ(data as memoryblock) as memoryblock", kGlobalMethodFlags, 0, nullptr},
    {Fn(&yDecodeQXJs), nullptr, "_yDecodeStringQXJ(data as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&jaroWinklerDistanceQXJ), nullptr, "JaroWinklerDistanceQXJ(a as string, b as string) as double", kGlobalMethodFlags, 0, nullptr},
    {Fn(&levenshteinDistanceQXJ), nullptr, "LevenshteinDistanceQXJ(a as string, b as string) as double", kGlobalMethodFlags, 0, nullptr},
    {Fn(&ScientificStrQXJ), nullptr, "ScientificStrQXJ(d as double, digits as integer) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StrQXJ), nullptr, "StrQXJ(d as double) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&RandomBytesStringQXJ), nullptr, "RandomBytesStringQXJ(Length as integer, ASCII as boolean=false) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StrCompBytesQXJ), nullptr, "StrCompBytesQXJ(a as string, b as string) as integer", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StrCompCharsQXJ), nullptr, "StrCompCharactersQXJ(a as string, b as string) as integer", kGlobalMethodFlags, 0, nullptr},
    {Fn(&CountOccurancesQXJ), nullptr, "CountOccurancesQXJ(s as string, find as string) as integer", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DetectUnicodeMarkers), nullptr, "DetectUnicodeMarkersQXJ(s as string) as integer", kGlobalMethodFlags, 0, nullptr},
    {Fn(&GetUnicodeMarkers), nullptr, "GetUnicodeMarkersQXJ(kind as integer) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StringIsHTMLready), nullptr, "StringIsHTMLreadyQXJ(s as string) as boolean", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StringAND), nullptr, "StringANDQXJ(a as string,b as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StringOR), nullptr, "StringORQXJ(a as string,b as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StringXOR), nullptr, "StringXORQXJ(a as string,b as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&StringXOR2), nullptr, "StringXOR2QXJ(a as string,b as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&RBUnicodeString), nullptr, "UnicodeStringQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&RBNativeString), nullptr, "NativeStringQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingFromMySQL), nullptr, "DecodingFromMySQLQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToHTML), nullptr, "EncodingToHTMLQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingToHTML), nullptr, "DecodingFromHTMLQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToURL1), nullptr, "EncodingToURLQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToURL2), nullptr, "EncodingToURLQXJ(s as string, options as integer) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingToURL1), nullptr, "DecodingFromURLQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingToURL2), nullptr, "DecodingFromURLQXJ(s as string, options as integer) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToQuotedPrintable1), nullptr, "EncodingToQuotedPrintableQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToQuotedPrintable2), nullptr, "EncodingToQuotedPrintableQXJ(s as string, LineLen as integer) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingToQuotedPrintable), nullptr, "DecodingFromQuotedPrintableQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&Hexstring), nullptr, "HexstringQXJ(input as string, hexlen as integer, linelen as integer, linestart as string, lineend as string, spacer as string,filler as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToISO8859), nullptr, "EncodingToISO8859QXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingToISO8859), nullptr, "DecodingFromISO8859QXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToCP1252), nullptr, "EncodingToCP1252QXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingToCP1252), nullptr, "DecodingFromCP1252QXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&EncodingToHex), nullptr, "EncodingToHexQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&DecodingToHex), nullptr, "DecodingFromHexQXJ(s as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&ReplaceNonPrintableCharactersQXJ), nullptr, "ReplaceNonPrintableCharactersQXJ(s as string, replacevalue as integer=46) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&IsASCIIString1), nullptr, "IsASCIIStringQXJ(s as string) as boolean", kGlobalMethodFlags, 0, nullptr},
    {Fn(&IsASCIIString2), nullptr, "IsASCIIStringQXJ(s as string, mode as integer) as boolean", kGlobalMethodFlags, 0, nullptr},
    {Fn(&RemoveHTMLTags), nullptr, "RemoveHTMLTagsQXJ(AsciiTextWithTags as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&RemoveHTMLTagsWith), nullptr, "RemoveHTMLTagsWithQXJ(AsciiTextWithTags as string, Replacement as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&ConcatBinaryStringsQXJ6), nullptr, "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string, f as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&ConcatBinaryStringsQXJ5), nullptr, "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, e as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&ConcatBinaryStringsQXJ4), nullptr, "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&ConcatBinaryStringsQXJ3), nullptr, "ConcatBinaryStringsQXJ(a as string, b as string, c as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&ConcatBinaryStringsQXJ2), nullptr, "ConcatBinaryStringsQXJ(a as string, b as string) as string", kGlobalMethodFlags, 0, nullptr},
    {Fn(&SQLReplaceBooleanQXJ), nullptr, "SQLReplaceBooleanQXJ(SQL as string) as string", kGlobalMethodFlags, 0, nullptr},
};

// A table declared with its count would be padded with empty records when a row goes
// missing; declared without one, a missing or extra row fails here.
static_assert(sizeof(globalMethods) / sizeof(globalMethods[0]) == kGlobalMethodCount,
              "the method table must hold exactly kGlobalMethodCount records");

}  // namespace qxj
