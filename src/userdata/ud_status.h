// Status codes of the user-data stores and their file layer. 0 is success
// throughout; the numbers are the core's.
#pragma once

inline constexpr int kUdOk = 0;
inline constexpr int kUdRefused = -1;        // the write-permission hook refused; no slot; foreign backup
inline constexpr int kUdNoMemory = 3;        // an allocation failed
inline constexpr int kUdBadArgument = 22;    // an argument out of range, or a buffer too small
inline constexpr int kUdNotSetUp = 29;       // the store has no state
inline constexpr int kUdNotReady = 33;       // the core, its user-data state or the sync service is missing
inline constexpr int kUdWriteFailed = 34;    // a write fell short, or the new file could not be committed
inline constexpr int kUdSeekFailed = 35;     // a seek or tell failed
inline constexpr int kUdFull = 37;           // index out of range, store full, path too long
inline constexpr int kUdNothing = 43;        // nothing to do: nothing to export, an empty store
inline constexpr int kUdNotOfKind = 40;      // a file image is not of the store's kind or version
inline constexpr int kUdNegativeIndex = 63;  // a negative index
inline constexpr int kUdOpenFailed = 201;    // a file could not be opened
inline constexpr int kUdReadFailed = 202;    // a read fell short, or a file to copy is empty
inline constexpr int kUdCheckFailed = 203;   // a digest or CRC did not match
inline constexpr int kUdEmptyFile = 215;     // the file to read whole is empty
