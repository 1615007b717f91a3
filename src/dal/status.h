// Status codes of the data engine and its tables, each once. Every reader returns
// these names; 0 is success throughout.
#pragma once

// ---- data engine ----
inline constexpr int kTmqDalNotFound = 1;          // no such record, key or entry
inline constexpr int kTmqDalReadFailed = 202;      // a read fell short of the bytes asked for
inline constexpr int kTmqDalCheckFailed = 203;     // a check value or header check did not match
inline constexpr int kTmqDalInvalidRecord = 204;   // a record's offsets or sizes leave its block
inline constexpr int kTmqDalNoData = 205;          // no source has the unit; file or table not open
inline constexpr int kTmqDalBadFormat = 207;       // unsupported header format
inline constexpr int kTmqDalNoMemory = 208;        // no room in the data heap or a caller's buffer
inline constexpr int kTmqDalInflateFailed = 209;   // zlib refused a stored unit, or it unpacked to the wrong size
inline constexpr int kTmqDalBadArgument = 210;     // an argument out of range
inline constexpr int kTmqDalBadData = 211;         // an index or table cannot be entered: inconsistent data
inline constexpr int kTmqDalLockBusy = 212;        // the engine lock stayed busy for 2000 ms
inline constexpr int kTmqDalRefused = 213;         // the outside lock refused; no table holds the key
inline constexpr int kTmqDalPartMissing = 215;     // a map part of the request is not installed
inline constexpr int kTmqDalRequested = 216;       // the block was asked for online and is not here yet
inline constexpr int kTmqDalLayerAbsent = 217;     // partition form: road data listed but not loadable
inline constexpr int kTmqDalServiceRefused = 218;  // the online service refused the request

// ---- add-on POI tables ----
inline constexpr int kTmqExtraPoiRefused = 271;  // a table is missing, damaged or refuses the request

// ---- table store (".CDX"/".CDT") ----
inline constexpr int kTmqCdtOpenFailed = 281;  // a table file could not be opened
inline constexpr int kTmqCdtBadHeader = 282;   // header refused (key length, foreign or corrupt layout)
inline constexpr int kTmqCdtBadNodePos = 286;  // an index node position outside the index file
inline constexpr int kTmqCdtBadArgument = 287; // an argument out of range
inline constexpr int kTmqCdtNotFound = 289;    // not found, end, exists, failed read/write, no room
inline constexpr int kTmqCdtBusy = 290;        // the table is in use by another caller
