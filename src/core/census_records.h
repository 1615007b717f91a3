// Describing records for the wiring census: member lists checked against the
// record's layout, and descriptors of numbered tables and named records. Used
// by the core's census and by the HMI's part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/census.h"

// TMQ_CENSUS_ALL lists every member of a record (the build fails when a member
// is added and not listed); TMQ_CENSUS_SOME lists the operations and pointers
// of a record that also carries other data. Each listed member is one word.
#define TMQ_CENSUS_PARENS ()
#define TMQ_CENSUS_EXPAND(...) \
  TMQ_CENSUS_EXPAND4(TMQ_CENSUS_EXPAND4(TMQ_CENSUS_EXPAND4(TMQ_CENSUS_EXPAND4(__VA_ARGS__))))
#define TMQ_CENSUS_EXPAND4(...) \
  TMQ_CENSUS_EXPAND3(TMQ_CENSUS_EXPAND3(TMQ_CENSUS_EXPAND3(TMQ_CENSUS_EXPAND3(__VA_ARGS__))))
#define TMQ_CENSUS_EXPAND3(...) \
  TMQ_CENSUS_EXPAND2(TMQ_CENSUS_EXPAND2(TMQ_CENSUS_EXPAND2(TMQ_CENSUS_EXPAND2(__VA_ARGS__))))
#define TMQ_CENSUS_EXPAND2(...) \
  TMQ_CENSUS_EXPAND1(TMQ_CENSUS_EXPAND1(TMQ_CENSUS_EXPAND1(TMQ_CENSUS_EXPAND1(__VA_ARGS__))))
#define TMQ_CENSUS_EXPAND1(...) __VA_ARGS__
#define TMQ_CENSUS_EACH(T, ...) __VA_OPT__(TMQ_CENSUS_EXPAND(TMQ_CENSUS_EACH_STEP(T, __VA_ARGS__)))
#define TMQ_CENSUS_EACH_STEP(T, m, ...)                                      \
  tmq_census::Word<sizeof(static_cast<T*>(nullptr)->m)>(#m, offsetof(T, m)), \
      __VA_OPT__(TMQ_CENSUS_EACH_AGAIN TMQ_CENSUS_PARENS(T, __VA_ARGS__))
#define TMQ_CENSUS_EACH_AGAIN() TMQ_CENSUS_EACH_STEP
#define TMQ_CENSUS_SOME(T, ...) constexpr TmqCensusMember kMembers_##T[] = {TMQ_CENSUS_EACH(T, __VA_ARGS__)};
#define TMQ_CENSUS_ALL(T, ...)    \
  TMQ_CENSUS_SOME(T, __VA_ARGS__) \
  static_assert(std::size(kMembers_##T) * sizeof(void*) == sizeof(T), #T " has members the census does not list");

namespace tmq_census {

template <size_t Size>
constexpr TmqCensusMember Word(const char* name, size_t offset) {
  static_assert(Size == sizeof(void*), "a census member is one word");
  return {name, offset};
}

template <size_t N>
TmqCensusRecord Named(const char* name, const char* owner, const void* (*locate)(), const TmqCensusMember (&members)[N],
                      const char* (*memberOwner)(const char*) = nullptr) {
  return TmqCensusRecord{name, owner, locate, 0, members, N, memberOwner};
}

template <typename T>
TmqCensusRecord Slots(const char* name, const char* owner, const void* (*locate)()) {
  static_assert(sizeof(T) % sizeof(void*) == 0, "a table of whole words");
  return TmqCensusRecord{name, owner, locate, sizeof(T) / sizeof(void*), nullptr, 0};
}

}  // namespace tmq_census

// A named record at the address expr gives.
#define TMQ_CENSUS_RECORD(T, owner, expr) \
  tmq_census::Named(                      \
      #T, owner, [] { return static_cast<const void*>(expr); }, kMembers_##T)
