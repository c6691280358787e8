// URL codec: the loops are in the kernels; this file runs them on the arguments.
#include "codecs/url.h"

#include "codecs/url_kernels.h"
#include "frame/byte_codec.h"

extern "C" {

// Binds the exported functions to the kernels: the one-argument forms pass options 0, and the
// others give CodeBytes a size bound, a result label and a lambda carrying the options.
REALstring EncodingToURL1(REALstring s) { return EncodingToURL2(s, 0); }

REALstring EncodingToURL2(REALstring s, int32_t options) {
  return qxj::CodeBytes(s, qxj::EncodeURLBound, kEncodingASCII,
                        [options](const unsigned char *in, int32_t n, unsigned char *out) {
                          return qxj::EncodeURL(in, n, options, out);
                        });
}

REALstring DecodingToURL1(REALstring s) { return DecodingToURL2(s, 0); }

REALstring DecodingToURL2(REALstring s, int32_t options) {
  // Only bit 0 counts, so 3 reads "+" as a space here, although the encoder treats 3 like 0.
  const bool plus_as_space = (options & 1) != 0;
  return qxj::CodeBytes(s, qxj::DecodeURLBound, kEncodingRawBytes,
                        [plus_as_space](const unsigned char *in, int32_t n, unsigned char *out) {
                          return qxj::DecodeURL(in, n, plus_as_space, out);
                        });
}

}  // extern "C"
