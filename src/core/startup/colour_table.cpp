// Loading and deciphering the display colour table.
#include "core/startup/colour_table.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/startup/host_files.h"
#include "core/startup/links.h"
#include "util/byte_io.h"
#include "util/des.h"

namespace {

// Builds the path of a set's colour file from the configuration, reads the file through the host
// file functions and writes the deciphered colours into a table installed by the caller. The table
// must be installed first; without one, loading ends before a file is opened. The entry count in
// the file header governs both the second read and the deciphering, so it is checked against the
// table's capacity before either.
uint32_t* g_table = nullptr;
int32_t g_capacity = 0;

// A text field of the configuration record (ends at its first 0 or its size).
std::string ConfigText(int offset, int size) {
  std::string text;
  for (int i = 0; i < size; ++i) {
    const char c = static_cast<char>(tmq_sys_ConfigByte(offset + i));
    if (c == '\0') break;
    text += c;
  }
  return text;
}

}  // namespace

// Keeps the pointer alone, so the table must stay valid until another one, or null, replaces it.
void tmq_hmi_SetColourTable(uint32_t* table, int32_t capacity) {
  g_table = table;
  g_capacity = table ? capacity : 0;
}

int tmq_hmi_ColourTableFileName(int set, char* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity <= 0) return -1;
  const std::string root = ConfigText(TMQ_CFG_PROGRAM_ROOT, 128);
  int n;
  // When both bytes allow it, the scheme names the file and the set number is ignored. Otherwise a
  // set below 1 takes the plain name, and set 2 gives NaviColor2.dll.
  if (tmq_sys_ConfigByte(TMQ_CFG_SCHEME_FILES) == 1 && tmq_sys_ConfigByte(TMQ_CFG_SCHEME_PLUGIN) != 0) {
    const std::string scheme = ConfigText(TMQ_CFG_SCHEME, 32);
    n = std::snprintf(buffer, static_cast<size_t>(capacity), "%s%s%s%sCOLOR%s.dll", root.c_str(), "\\",
                      "NaviResFile", "\\", scheme.c_str());
  } else if (set < 1) {
    n = std::snprintf(buffer, static_cast<size_t>(capacity), "%s%s%s%sNaviColor.dll", root.c_str(), "\\",
                      "NaviResFile", "\\");
  } else {
    n = std::snprintf(buffer, static_cast<size_t>(capacity), "%s%s%s%sNaviColor%d.dll", root.c_str(), "\\",
                      "NaviResFile", "\\", set);
  }
  // snprintf answers the full length without the ending 0, so n equal to capacity already means a
  // lost character. The cut path is emptied so that it cannot name another file.
  if (n < 0 || n >= capacity) {
    buffer[0] = '\0';
    return -1;
  }
  return 0;
}

int32_t tmq_hmi_DecodeColourTable(const uint8_t* data, size_t size, uint32_t* table, int32_t capacity) {
  ByteSpan s(data, size);
  if (!s.has(0, colour_file::kHeaderSize) || table == nullptr || capacity < 0) return -1;
  const uint32_t count = s.u32(colour_file::kCount);
  // The count must fit the table before anything is deciphered into it.
  if (count > static_cast<uint32_t>(capacity)) return -1;
  const uint64_t bytes = uint64_t{count} * colour_file::kEntrySize;
  // Rounds up to whole cipher blocks: 3 entries need 12 bytes and are stored as 16, and the last 4
  // deciphered bytes are not copied.
  const uint64_t payload = (bytes + colour_file::kBlock - 1) / colour_file::kBlock * colour_file::kBlock;
  if (payload == 0) return 0;
  if (!s.has(colour_file::kHeaderSize, static_cast<int64_t>(payload))) return -1;
  // Deciphering into a separate buffer keeps a failed cipher from changing the table.
  std::vector<uint8_t> plain(static_cast<size_t>(payload));
  if (tmq_des_Cipher(plain.data(), data + colour_file::kHeaderSize, static_cast<int32_t>(payload)) != 1) return -1;
  for (uint32_t i = 0; i < count; ++i) table[i] = rd_u32(plain.data() + size_t{i} * colour_file::kEntrySize);
  return static_cast<int32_t>(count);
}

int tmq_hmi_LoadColourTable(int set) {
  char name[512];
  if (g_table == nullptr || tmq_hmi_ColourTableFileName(set, name, sizeof(name)) != 0) return 0;
  void* f = tmq_ui_FileOpen(name, "rb");
  if (f == nullptr) return 0;
  std::vector<uint8_t> bytes(colour_file::kHeaderSize);
  if (tmq_ui_FileRead(bytes.data(), 1, bytes.size(), f) == bytes.size()) {
    const uint64_t count = rd_u32(bytes.data() + colour_file::kCount);
    if (count <= static_cast<uint64_t>(g_capacity)) {
      // Must round as the decoder does, which refuses a shorter payload.
      const size_t payload = static_cast<size_t>((count * colour_file::kEntrySize + 7) / 8 * 8);
      bytes.resize(colour_file::kHeaderSize + payload);
      if (tmq_ui_FileRead(bytes.data() + colour_file::kHeaderSize, 1, payload, f) == payload)
        tmq_hmi_DecodeColourTable(bytes.data(), bytes.size(), g_table, g_capacity);
    }
  }
  tmq_ui_FileClose(f);
  return 0;
}
