// The one switch over the plugin's own conversions: text views made from the stored
// bytes instead of by the host, and UTF-8 results written by the plugin instead of
// converted by the host. They give exactly the host's results, so the switch exists to
// prove it: with QXJ_FAST_PATHS=off in the environment when the library is loaded,
// every view and result goes through the host as it always could. Any other value, or
// none, leaves them on. Read once at load; safe from any thread. Only a host converter
// that answers nil tells the two apart: a call that needs no conversion then gives its
// true result, one that needs a conversion what the host's way gives.
#ifndef QXJ_FRAME_FAST_PATHS_H_
#define QXJ_FRAME_FAST_PATHS_H_

namespace qxj {

// True unless QXJ_FAST_PATHS was "off" when the library was loaded.
bool FastPathsEnabled();

}  // namespace qxj

#endif  // QXJ_FRAME_FAST_PATHS_H_
