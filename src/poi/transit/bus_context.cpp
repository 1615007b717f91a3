// The transit context: the data folder, opening "ptdata.qvd", selecting a city
// (its directory entry, its file, its block and the sorted stop positions) and
// closing.
#include "poi/transit/bus_context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/core_block.h"
#include "core/port_api.h"
#include "poi/transit/bus_layout.h"
#include "util/byte_io.h"

namespace {

constexpr size_t kDataPathLimit = 127;
constexpr size_t kCityPathLimit = 255;

// Little-endian words are decoded the same on every host; the flag is kept
// as the context records it.
int8_t host_order() {
  const uint16_t one = 1;
  uint8_t first = 0;
  std::memcpy(&first, &one, 1);
  return static_cast<int8_t>(first);
}

bool join_path(char* out, size_t limit, const char* folder, const char* name) {
  const int n = std::snprintf(out, limit + 1, "%s%s%s", folder, "\\", name);
  return n >= 0 && static_cast<size_t>(n) <= limit;
}

void free_positions(TmqBusContext* c) {
  std::free(c->byX);
  std::free(c->byY);
  c->byX = c->byY = nullptr;
}

int compare_position(const void* a, const void* b) {
  const int32_t ka = static_cast<const TmqBusPosition*>(a)->key, kb = static_cast<const TmqBusPosition*>(b)->key;
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

TmqBusCityBlock decode_block(ByteSpan b) {
  namespace f = bus_block;
  TmqBusCityBlock k{};
  k.lineCount = b.u16(f::kLineCount);
  k.stopCount = b.u16(f::kStopCount);
  k.platformCount = b.u16(f::kPlatformCount);
  k.segmentCount = b.i32(f::kSegmentCount);
  k.placeCount = b.u16(f::kPlaceCount);
  k.hoursCount = b.u16(f::kHoursCount);
  k.lines = b.i32(f::kLines);
  k.lineAttrs = b.i32(f::kLineAttrs);
  k.segmentRefs = b.i32(f::kSegmentRefs);
  k.segments = b.i32(f::kSegments);
  k.stops = b.i32(f::kStops);
  k.stopNames = b.i32(f::kStopNames);
  k.platforms = b.i32(f::kPlatforms);
  k.platformNames = b.i32(f::kPlatformNames);
  k.lineNames = b.i32(f::kLineNames);
  k.shapes = b.i32(f::kShapes);
  k.indexLists = b.i32(f::kIndexLists);
  k.stopRefs = b.i32(f::kStopRefs);
  k.areas = b.i32(f::kAreas);
  k.places = b.i32(f::kPlaces);
  k.hours = b.i32(f::kHours);
  k.stopIds = b.i32(f::kStopIds);
  k.platformIds = b.i32(f::kPlatformIds);
  k.lineIds = b.i32(f::kLineIds);
  k.timetable = b.i32(bus_timetable::kBlockField);
  k.stopSize = b.i16(f::kStopSize);
  k.platformSize = b.i16(f::kPlatformSize);
  k.lineSize = b.i16(f::kLineSize);
  k.lineAttrSize = b.i16(f::kLineAttrSize);
  k.segmentSize = b.i16(f::kSegmentSize);
  k.areaSize = b.i16(f::kAreaSize);
  k.placeSize = b.i16(f::kPlaceSize);
  k.hoursSize = b.i16(f::kHoursSize);
  return k;
}

}  // namespace

TmqBusContext* tmq_bus_Context() {
  TmqEngine* e = tmq_hc_GetEngine();
  return e != nullptr ? static_cast<TmqBusContext*>(e->transitContext) : nullptr;
}

uint32_t tmq_bus_GetContextSize() { return sizeof(TmqBusContext); }

bool tmq_bus_Ready() {
  const TmqBusContext* c = tmq_bus_Context();
  return c != nullptr && c->dataFile != nullptr && c->selected != 0;
}

int tmq_bus_SetDataFolder(const char* text, int32_t length) {
  TmqBusContext* c = tmq_bus_Context();
  const auto n = static_cast<uint16_t>(length);
  if (c == nullptr || n > sizeof c->dataFolder - 1 || (n > 0 && text == nullptr)) return -1;
  std::memset(c->dataFolder, 0, sizeof c->dataFolder);
  std::memcpy(c->dataFolder, text, n);
  return 0;
}

int tmq_bus_Open(TmqEngine* engine) {
  if (engine == nullptr || engine->transitContext == nullptr) return -1;
  return tmq_bus_OpenData(engine);
}

int tmq_bus_OpenData(TmqEngine* engine) {
  if (engine == nullptr || engine->transitContext == nullptr) return -1;
  auto* c = static_cast<TmqBusContext*>(engine->transitContext);
  if (c->dataFile != nullptr) return 0;
  if (c->dataFolder[0] == 0)
    std::snprintf(c->dataFolder, sizeof c->dataFolder, "%.*s",
                  static_cast<int>(std::min(sizeof c->dataFolder, sizeof engine->dataRoot) - 1), engine->dataRoot);
  c->selected = 0;
  c->hostOrder = host_order();
  c->cityFile = nullptr;
  free_positions(c);
  c->cityIndex = 0;
  c->cityCount = 0;
  char path[kDataPathLimit + 1];
  if (!join_path(path, kDataPathLimit, c->dataFolder, bus_file::kDataFileName)) return -1;
  c->dataFile = tmq_port_FileOpen(path, "rb");
  if (c->dataFile == nullptr) return -1;
  uint8_t header[bus_file::kHeaderSize];
  if (tmq_port_FileRead(header, 1, sizeof header, c->dataFile) != sizeof header) return -1;
  const ByteSpan h(header, sizeof header);
  c->cityCount = h.i32(bus_file::kCityCount);
  c->directoryOffset = h.i32(bus_file::kDirectoryOffset);
  return tmq_bus_SelectCity(0);
}

int tmq_bus_SelectCity(int32_t index) {
  TmqBusContext* c = tmq_bus_Context();
  if (c == nullptr || c->dataFile == nullptr) return -1;
  const auto i = static_cast<int16_t>(index);
  if (c->cityCount <= 0 || i < 0 || i >= c->cityCount) return -1;
  uint8_t raw[bus_city_entry::kSize];
  const int64_t at = int64_t{c->directoryOffset} + int64_t{i} * bus_city_entry::kSize;
  if (at < 0 || at > INT32_MAX) return -1;
  if (const int r = tmq_port_FileSeek(c->dataFile, static_cast<int32_t>(at), SEEK_SET); r != 0) return r;
  if (tmq_port_FileRead(raw, 1, sizeof raw, c->dataFile) != sizeof raw) return -1;
  const ByteSpan e(raw, sizeof raw);
  TmqBusCityEntry entry{};
  entry.id = e.i32(bus_city_entry::kId);
  entry.blockBase = e.i32(bus_city_entry::kBlockBase);
  for (int k = 0; k < bus_city_entry::kNameUnits; ++k) entry.name[k] = e.u16(bus_city_entry::kName + 2 * k);
  std::memcpy(entry.fileName, raw + bus_city_entry::kFileName, bus_city_entry::kFileNameSize);
  entry.fileName[bus_city_entry::kFileNameSize - 1] = 0;
  char path[kCityPathLimit + 1];
  if (!join_path(path, kCityPathLimit, c->dataFolder, entry.fileName)) return -1;
  void* file = tmq_port_FileOpen(path, "rb");
  if (file == nullptr) return -1;  // the previous selection stays
  if (c->cityFile != nullptr) tmq_port_FileClose(c->cityFile);
  c->city = entry;
  c->cityFile = file;
  c->cityIndex = i;
  c->selected = 1;
  uint8_t block[bus_block::kSize];
  if (entry.blockBase < 0 || tmq_port_FileSeek(file, entry.blockBase, SEEK_SET) != 0 ||
      tmq_port_FileRead(block, 1, sizeof block, file) != sizeof block) {
    c->selected = 0;
    free_positions(c);  // they were the previous city's
    return -1;
  }
  c->block = decode_block(ByteSpan(block, sizeof block));
  free_positions(c);
  const size_t n = c->block.stopCount;
  c->byX = static_cast<TmqBusPosition*>(std::malloc(std::max<size_t>(n, 1) * sizeof(TmqBusPosition)));
  c->byY = static_cast<TmqBusPosition*>(std::malloc(std::max<size_t>(n, 1) * sizeof(TmqBusPosition)));
  if (c->byX == nullptr || c->byY == nullptr) {
    free_positions(c);
    c->selected = 0;
    return -1;
  }
  for (size_t s = 0; s < n; ++s) {
    int32_t x = 0, y = 0;
    if (tmq_bus_GetStopPosition(static_cast<int32_t>(s), &x, &y) != 0) {
      free_positions(c);
      c->selected = 0;
      return -1;
    }
    c->byX[s] = {x, static_cast<int16_t>(s)};
    c->byY[s] = {y, static_cast<int16_t>(s)};
  }
  std::qsort(c->byX, n, sizeof(TmqBusPosition), compare_position);
  std::qsort(c->byY, n, sizeof(TmqBusPosition), compare_position);
  return 0;
}

void tmq_bus_ReleaseAll(TmqEngine* engine) {
  if (engine == nullptr || engine->transitContext == nullptr) return;
  auto* c = static_cast<TmqBusContext*>(engine->transitContext);
  if (c->dataFile != nullptr) tmq_port_FileClose(c->dataFile);
  if (c->cityFile != nullptr) tmq_port_FileClose(c->cityFile);
  c->dataFile = c->cityFile = nullptr;
  c->selected = 0;
  free_positions(c);
}

void tmq_bus_Close(TmqEngine* engine) {
  if (engine == nullptr || engine->transitContext == nullptr) return;
  auto* c = static_cast<TmqBusContext*>(engine->transitContext);
  if (c->dataFile == nullptr || c->selected == 0) return;
  tmq_port_FileClose(c->dataFile);
  tmq_port_FileClose(c->cityFile);
  c->dataFile = c->cityFile = nullptr;
  c->selected = 0;
  free_positions(c);
  std::memset(c->dataFolder, 0, sizeof c->dataFolder);
}

int32_t tmq_bus_GetCityCount(TmqEngine* engine) {
  if (engine == nullptr || engine->transitContext == nullptr) return 0;
  const auto* c = static_cast<const TmqBusContext*>(engine->transitContext);
  return c->dataFile != nullptr ? c->cityCount : 0;
}

int tmq_bus_GetCity(TmqEngine* engine, int32_t index, TmqBusCity* out) {
  if (engine == nullptr || engine->transitContext == nullptr || out == nullptr) return -1;
  auto* c = static_cast<TmqBusContext*>(engine->transitContext);
  if (c->dataFile == nullptr || index < 0 || index >= c->cityCount) return -1;
  uint8_t raw[bus_city_entry::kSize];
  const int64_t at = int64_t{c->directoryOffset} + int64_t{index} * bus_city_entry::kSize;
  if (at < 0 || at > INT32_MAX) return -1;
  if (const int r = tmq_port_FileSeek(c->dataFile, static_cast<int32_t>(at), SEEK_SET); r != 0) return r;
  if (tmq_port_FileRead(raw, 1, sizeof raw, c->dataFile) != sizeof raw) return -1;
  const ByteSpan e(raw, sizeof raw);
  out->id = e.i32(bus_city_entry::kId);
  for (int k = 0; k < bus_city_entry::kNameUnits; ++k) out->name[k] = e.u16(bus_city_entry::kName + 2 * k);
  return 0;
}

int tmq_bus_GetCityName(char16_t* out) {
  const TmqBusContext* c = tmq_bus_Context();
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (out == nullptr || c->cityIndex < 0 || c->cityIndex >= c->cityCount) return -1;
  std::fill(out, out + bus_city_entry::kNameUnits, u'\0');
  std::copy(c->city.name, c->city.name + bus_city_entry::kNameUnits - 1, out);
  return 0;
}

int32_t tmq_bus_GetStopCount(TmqEngine* engine) {
  if (engine == nullptr || engine->transitContext == nullptr) return 0;
  const auto* c = static_cast<const TmqBusContext*>(engine->transitContext);
  return c->dataFile != nullptr ? c->block.stopCount : 0;
}
