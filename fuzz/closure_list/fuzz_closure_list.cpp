// The closure writer's text list of closed roads: any text either parses into
// closures whose days lie in order between 2000 and 2127, or is refused with
// the number of the line at fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "closurec/closure_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<closurec::ListedClosure> listed;
  std::string error;
  if (!closurec::ParseClosureList(text, &listed, &error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  auto key = [](const closurec::Day& d) { return d.year * 10000 + d.month * 100 + d.day; };
  for (const closurec::ListedClosure& c : listed)
    if (c.first.year < 2000 || c.last.year > 2127 || key(c.last) < key(c.first)) std::abort();
  closurec::PlacedClosure p;
  std::vector<closurec::PlacedClosure> placed;
  for (const closurec::ListedClosure& c : listed) {
    p.listed = c;
    placed.push_back(p);
  }
  if (closurec::EncodeClosureFile(placed).size() != 128 + 48 * placed.size()) std::abort();
  return 0;
}
