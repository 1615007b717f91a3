#include "hmi/reminders/plugin_list.h"

#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "hmi/reminders/update_reminder.h"
#include "platform/file.h"
#include "util/byte_io.h"
#include "util/textconv.h"

namespace {

TmqPluginListServices g_services{};
TmqPluginListState g_state{};

void clear_state() {
  g_state = TmqPluginListState{};
  g_state.loadedDistrict = -1;
  g_state.second = -1;
}
const bool g_init = (clear_state(), true);

uint16_t list_word() {
  const uint8_t* config = tmq_hmi_Params().config;
  return config ? rd_u16(config + hmi_cfg::kExtraConfigArea) : 0;
}

bool read_at(const char* path, int64_t offset, uint8_t* out, size_t n) {
  FILE* f = plat::file_open(path, "rb");
  if (!f) return false;
  const bool ok =
      offset >= 0 && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
  std::fclose(f);
  return ok;
}

// The position of a record from its location code.
void fill_position(const uint8_t* record, uint8_t* entry) {
  char16_t code[hmi_plugin_record::kLocationChars + 1] = {};
  for (int i = 0; i < hmi_plugin_record::kLocationChars; ++i)
    code[i] = static_cast<char16_t>(rd_u16(record + hmi_plugin_record::kLocation + 2 * i));
  char gbk[2 * hmi_plugin_record::kLocationChars + 2] = {};
  tmq_port_WcsToGbk(code, gbk, static_cast<int32_t>(sizeof gbk));
  int32_t x = 0, y = 0;
  if (g_services.locationToPoint) g_services.locationToPoint(gbk, &x, &y);
  wr_i32(entry, x);
  wr_i32(entry + 4, y);
  std::memcpy(entry + 8, record + hmi_plugin_record::kName, 2 * hmi_plugin_record::kNameChars);
}

}  // namespace

TmqPluginListServices& tmq_hmi_PluginListServices() { return g_services; }
TmqPluginListState& tmq_hmi_PluginListState() { return g_state; }

int tmq_hmi_PluginListStateSize() { return list_word() != 0 ? kHmiPluginStateSize : 0; }

int32_t tmq_hmi_GetPluginListDistrict(int mode) {
  int32_t x = 0, y = 0;
  if (g_services.mapCenter) g_services.mapCenter(&x, &y);
  const int32_t code = (mode == 1 && g_services.districtAt) ? g_services.districtAt(x, y) : -1;
  const int32_t level1 = g_services.levelOne ? g_services.levelOne(code) : -1;
  return (level1 != -1 && level1 != 0) ? level1 : code;
}

int tmq_hmi_LoadPluginListDistrict(TmqPluginListState* s, int mode) {
  if (!s || s->buffer.empty() || s->header.size() != hmi_plugin_file::kHeaderSize) return -1;
  const int32_t district = tmq_hmi_GetPluginListDistrict(mode);
  if (s->loadedDistrict != -1 && s->loadedDistrict == district) return 1;
  if (!s->directoryRead) {
    const uint32_t offset = rd_u32(s->header.data() + hmi_plugin_file::kDirectory);
    if (!read_at(s->path, offset, s->directory, static_cast<size_t>(s->entries) * hmi_plugin_entry::kSize)) {
      s->loadedDistrict = -1;
      return -1;
    }
    s->directoryRead = 1;
  }
  int32_t low = 0, high = s->entries - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const uint8_t* e = s->directory + static_cast<size_t>(middle) * hmi_plugin_entry::kSize;
    const int32_t key = rd_i32(e + hmi_plugin_entry::kDistrict);
    if (key > district) {
      high = middle - 1;
    } else if (key < district) {
      low = middle + 1;
    } else {
      const int32_t stored = rd_i32(e + hmi_plugin_entry::kCount);
      const int32_t count = stored < 0 ? 0 : (stored > kHmiPluginMaxRecords ? kHmiPluginMaxRecords : stored);
      std::memset(s->records, 0, kHmiPluginRecordArea);
      if (count > 0 && !read_at(s->path, rd_u32(e + hmi_plugin_entry::kRecords), s->records,
                                static_cast<size_t>(count) * hmi_plugin_record::kSize)) {
        s->recordCount = 0;
        s->loadedDistrict = -1;
        return -1;
      }
      s->recordCount = count;
      s->loadedDistrict = district;
      if (s->positions) {
        std::memset(s->positions, 0, kHmiPluginPositionSize);
        for (int32_t i = 0; i < count; ++i)
          fill_position(s->records + static_cast<size_t>(i) * hmi_plugin_record::kSize,
                        s->positions + static_cast<size_t>(i) * kHmiPluginPositionEntry);
      }
      return 0;
    }
  }
  s->recordCount = 0;
  s->loadedDistrict = -1;
  return -1;
}

void tmq_hmi_LoadPluginList() {
  (void)g_init;
  const uint16_t word = list_word();
  if (word == 0 || word == 1) return;
  clear_state();
  char name[65] = {};
  if (!g_services.fileName || g_services.fileName(name) != 0)
    std::snprintf(name, sizeof name, "%s", kHmiPluginListFile);
  if (!tmq_hmi_DataRootPath(g_state.path, sizeof g_state.path, tmq_hmi_Params().config, name)) return;
  g_state.header.assign(hmi_plugin_file::kHeaderSize, 0);
  if (!read_at(g_state.path, 0, g_state.header.data(), g_state.header.size())) {
    g_state.header.clear();
    return;
  }
  const uint8_t* h = g_state.header.data();
  if (rd_u32(h + hmi_plugin_file::kMagic) != hmi_plugin_file::kMagicValue) return;
  // The directory must lie inside the file: its count never sizes more than the file holds.
  const uint64_t entries = rd_u32(h + hmi_plugin_file::kEntries);
  const uint64_t offset = rd_u32(h + hmi_plugin_file::kDirectory);
  const int64_t size = plat::file_size(g_state.path);
  if (size < 0 || offset > static_cast<uint64_t>(size) ||
      entries > (static_cast<uint64_t>(size) - offset) / hmi_plugin_entry::kSize)
    return;
  g_state.entries = static_cast<int32_t>(entries);
  const bool positions = word % 10 == 2;
  const bool extra = (word / 10) % 10 == 1;
  const size_t base = (entries + 1650) * 16;
  g_state.buffer.assign(base + (positions ? kHmiPluginPositionSize : 0) + (extra ? kHmiPluginExtraSize : 0), 0);
  g_state.records = g_state.buffer.data();
  g_state.directory = g_state.buffer.data() + kHmiPluginRecordArea;
  g_state.positions = positions ? g_state.buffer.data() + base : nullptr;
  g_state.extra = extra ? g_state.buffer.data() + base + (positions ? kHmiPluginPositionSize : 0) : nullptr;
  tmq_hmi_LoadPluginListDistrict(&g_state, 1);
}

void tmq_hmi_FreePluginList() { clear_state(); }
