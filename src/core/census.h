// The wiring census: every slot of the registry's interface tables and every
// member of the service and hook records that is still empty - null, or one of
// the stand-ins that only answer "not ready" - one line each,
// "<record> <slot or member> <module that should fill it>".
#pragma once

#include <cstddef>
#include <cstdio>

// A named member of a record and its byte position.
struct TmqCensusMember {
  const char* name;
  size_t offset;
};

// One table or record: numbered slots (members null) or named members, each
// one pointer-sized word.
struct TmqCensusRecord {
  const char* name;
  const char* owner;        // the module that should fill it
  const void* (*locate)();  // the live record; null while it does not exist (every word counts empty)
  size_t slots;
  const TmqCensusMember* members;
  size_t memberCount;
  // The module of one member, where the members belong to different modules;
  // null (or a null answer) gives `owner`.
  const char* (*memberOwner)(const char* member) = nullptr;
};

// Writes a line for each empty word of the records to out (none when out is
// null) and answers their count. standIns: addresses that count as empty.
int tmq_hc_CensusWalk(FILE* out, const TmqCensusRecord* records, size_t count, const void* const* standIns,
                      size_t standInCount);

// The census of the running engine (call on its UI thread).
int tmq_hc_Census(FILE* out);
// Makes tmq_hc_Census the scripted runs' census probe.
void tmq_hc_InstallCensusProbe();

// The records of the modules above the core, which the HMI describes (its
// census file): count records.
const TmqCensusRecord* tmq_hmi_CensusRecords(size_t* count);
