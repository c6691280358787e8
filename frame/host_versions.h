// Every host version the plugin tells apart, in one place, each with what changes from
// it on. They are compared with HostVersion() by >= alone (0.0 when the host cannot
// tell, older than all of them), so that a version that is not a number counts as
// the oldest host.
#ifndef QXJ_FRAME_HOST_VERSIONS_H_
#define QXJ_FRAME_HOST_VERSIONS_H_

namespace qxj {

// From here the string-data service ("PluginGetStringData") hands out a string's text
// as ASCII and as UTF-8; older hosts convert it with "REALConvertString" into a new
// string that the plugin reads in place.
constexpr double kTextDataVersion = 2012.0;

// From here the service hands out UTF-16 units too, and the bytes as stored for a byte
// view (rbData). Older hosts lay a string out to be read in place (REALstringRecord)
// and give UTF-16 only through the converter.
constexpr double kUnitDataVersion = 2013.0;

// The first releases that understand plugin-interface versions 10, 11 and 12; the
// plugin registers the newest one its host knows, and 9 below all of them.
constexpr double kInterface10Version = 2012.0;
constexpr double kInterface11Version = 2013.0;
constexpr double kInterface12Version = 2013.03;

}  // namespace qxj

#endif  // QXJ_FRAME_HOST_VERSIONS_H_
