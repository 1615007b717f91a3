// The census walker: which words of a record count as empty and how they are
// reported.
#include "core/census.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/context.h"
#include "core/module_hooks.h"

namespace {

int Filled() { return 1; }
int StandIn() { return 33; }

struct Record {
  int (*first)();
  int (*second)();
  int (*third)();
};

Record g_record;
const void* Locate() { return &g_record; }
const void* Nowhere() { return nullptr; }

const TmqCensusMember kMembers[] = {
    {"first", offsetof(Record, first)}, {"second", offsetof(Record, second)}, {"third", offsetof(Record, third)}};

// Gives "third" a module of its own by its first letter; null for the other two leaves the
// record's "mod" in the line.
const char* OwnerOf(const char* member) { return member[0] == 't' ? "other" : nullptr; }

// The walk's lines and count.
std::string Walk(const TmqCensusRecord* records, size_t count, int* empty) {
  const void* standIns[] = {reinterpret_cast<const void*>(&StandIn)};
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  *empty = tmq_hc_CensusWalk(out, records, count, standIns, 1);
  // open_memstream guarantees text and size only after a flush or close, so the string must be
  // built after fclose. The buffer then belongs to the caller, hence the free.
  std::fclose(out);
  std::string lines(text, size);
  std::free(text);
  return lines;
}

struct Case {
  const char* what;
  TmqCensusRecord record;
  const char* lines;
  int empty;
};

TEST(Census, NullAndStandInWordsAreEmptyFilledOnesAreNot) {
  g_record = Record{&Filled, nullptr, &StandIn};
  const Case cases[] = {
      {"numbered slots", {"Table", "mod", &Locate, 3, nullptr, 0}, "Table 1 mod\nTable 2 mod\n", 2},
      {"named members", {"Rec", "mod", &Locate, 0, kMembers, 3}, "Rec second mod\nRec third mod\n", 2},
      {"a member's own module",
       {"Rec", "mod", &Locate, 0, kMembers, 3, &OwnerOf},
       "Rec second mod\nRec third other\n",
       2},
      {"a record not there", {"Gone", "mod", &Nowhere, 2, nullptr, 0}, "Gone 0 mod\nGone 1 mod\n", 2},
  };
  for (const Case& c : cases) {
    int empty = -1;
    EXPECT_EQ(Walk(&c.record, 1, &empty), c.lines) << c.what;
    EXPECT_EQ(empty, c.empty) << c.what;
  }
}

TEST(Census, CountsEveryRecordAndWritesNothingWithoutAFile) {
  g_record = Record{nullptr, nullptr, &Filled};
  const TmqCensusRecord records[] = {{"Table", "mod", &Locate, 3, nullptr, 0}, {"Rec", "mod", &Locate, 0, kMembers, 3}};
  int empty = -1;
  EXPECT_EQ(Walk(records, 2, &empty), "Table 0 mod\nTable 1 mod\nRec first mod\nRec second mod\n");
  EXPECT_EQ(empty, 4);
  // A null file suppresses the lines but not the count: two null words seen by slot and again by
  // name still make 4.
  EXPECT_EQ(tmq_hc_CensusWalk(nullptr, records, 2, nullptr, 0), 4);
  // Without stand-ins only null words are empty.
  g_record = Record{&StandIn, nullptr, &Filled};
  EXPECT_EQ(tmq_hc_CensusWalk(nullptr, records, 1, nullptr, 0), 1);
}

// The engine's census before any engine exists: the core's hook table is
// filled (a filled hook is not listed, a catalogue stand-in is), and the
// registry's tables, which need a core, count every slot empty.
TEST(Census, TheEngineCensusKnowsTheStandInsAndTheMissingCore) {
  tmq_hc_ResetContextForTests();
  ASSERT_NE(tmq_hc_Hooks()->catalogueStart, nullptr);
  ASSERT_NE(tmq_hc_Hooks()->dalInit, nullptr);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  const int empty = tmq_hc_Census(out);
  std::fclose(out);
  const std::string lines(text, size);
  std::free(text);
  EXPECT_NE(lines.find("TmqModuleHooks moduleOption catalogue\n"), std::string::npos);
  // The trailing space ends the member name, so a longer name with the same beginning cannot
  // match.
  EXPECT_EQ(lines.find("TmqModuleHooks catalogueStart "), std::string::npos);
  EXPECT_EQ(lines.find("TmqModuleHooks dalInit "), std::string::npos);
  EXPECT_NE(lines.find("TmqHcMapApi 0 tile\nTmqHcMapApi 1 tile\n"), std::string::npos);
  EXPECT_NE(lines.find("TmqItineraryApi 19 userdata\n"), std::string::npos);
  int count = 0;
  for (char c : lines) count += c == '\n';
  // Each empty word gives exactly one line, so the newlines must add up to the returned count.
  EXPECT_EQ(empty, count);
}

}  // namespace
