// UI resource packages: a bundle of package files ("NaviLayer*.lay", each
// entry's digest set by the target) and loose layout blobs. Every package is
// registered, the indexes loaded, and for each package selected in turn every
// entry name and loose file is tested, loaded and walked: the blob checked,
// every control of every layer made by the factory from its record and its
// record applied again, the names looked up; then the day/night ids of every
// item and a few others are mapped.
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/engine_creation.h"
#include "fuzz_util.h"
#include "ui/controls/control_factory.h"
#include "ui/model/layout_record.h"
#include "ui/model/ui_model.h"
#include "ui/package/layout_blob.h"
#include "ui/package/package_reader.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

void set_up() {
  static const bool done = [] {
    TmqHostServices hs{};
    tmq_hc_InitCore(tmq_hc_GetContext(), 1, &hs);
    return true;
  }();
  (void)done;
}

// Sets the digest of every entry whose region lies in the file, so that the
// reader goes on to the blob.
std::vector<uint8_t> with_digests(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  const ByteSpan f(file.data(), file.size());
  const uint32_t flags = f.u32(tmq_pkg::kHeaderAt + tmq_pkg::kHdrFlags);
  if ((flags & tmq_pkg::kFlagEntryTable) == 0) return file;
  const uint32_t table = f.u32(tmq_pkg::kHeaderAt + tmq_pkg::kHdrEntryTable);
  const uint32_t count = f.u32(tmq_pkg::kHeaderAt + tmq_pkg::kHdrEntryCount) & 0xFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t e = int64_t{table} + int64_t{i} * tmq_pkg::kEntrySize;
    if (!f.has(e, tmq_pkg::kEntrySize)) break;
    const uint32_t from = f.u32(e + tmq_pkg::kEntDigestAt), length = f.u32(e + tmq_pkg::kEntDigestLength);
    if (f.has(from, length))
      tmq_util_Md5(file.data() + from, static_cast<int32_t>(length), &file[e + tmq_pkg::kEntDigest]);
  }
  return file;
}

// Makes and re-applies every control of every layer of a checked blob.
void build_controls(const uint8_t* blob, uint32_t size) {
  static std::vector<uint8_t> arena(1 << 20);
  TmqControlHost host{};
  tmq_ui_InitControlHost(&host, arena.data(), static_cast<uint32_t>(arena.size()));
  const uint32_t layers = tmq_ui_LayoutLayerCount(blob, size);
  const ByteSpan b(blob, size);
  for (uint32_t i = 0; i < layers; ++i) {
    const int64_t at = tmq_ui_LayoutLayerAt(blob, size, i);
    TmqUiHandle layer = tmq_ui_CreateLayerFromLayout(&host, TMQ_CTL_LAYER, blob + at);
    size_t record = b.u32(at + tmq_blob::kLayerFirstRecord);
    const uint32_t count = b.u32(at + tmq_blob::kLayerRecordCount);
    for (uint32_t k = 0; k < count && k < 512; ++k) {
      const uint32_t n = tmq_ui_LayoutRecordSize(blob, size, record);
      if (n == 0) break;
      const int32_t type =
          static_cast<int32_t>(b.u32(static_cast<int64_t>(record) + tmq_layout::kTypeWord) & TMQ_UI_TYPE_ID_MASK);
      TmqUiHandle h = tmq_ui_CreateFromLayout(&host, type, blob + record, -1023);
      if (h != nullptr) {
        tmq_ui_SetParent(h, layer);
        tmq_ui_ApplyLayoutRecord(&host, h, blob + record);
        tmq_ui_RegisterBinding(&host, h);
        tmq_ui_IsFocusable(h);
        tmq_ui_IsTouchTarget(h);
      }
      record += n;
    }
  }
  tmq_ui_ResolveBindings(&host);
}

void walk(TmqUiPackageReader* reader, int32_t package, const char* name) {
  tmq_ui_HasLayout(reader, package, name, nullptr);
  tmq_ui_HasLayout(reader, package, name, "btnBack");
  int32_t kind = -1;
  uint32_t size = 0;
  uint8_t* blob = tmq_ui_LoadBlobFromPackage(reader, package, name, &kind, &size);
  if (blob == nullptr) return;
  tmq_ui_IsOverlayLayout(blob, size);
  tmq_ui_LayoutHasControl(blob, size, "lblTitle");
  if (tmq_ui_CheckLayoutBlob(blob, size) == 0) build_controls(blob, size);
  tmq_ui_ReleaseBlob(blob, kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  set_up();
  const std::string dir = fuzz::FreshDir("uipackage");
  std::vector<std::string> loose;
  TmqUiPackageReader reader;
  tmq_ui_CreatePackageReader(&reader);
  for (const fuzz::BundleFile& f : fuzz::ParseBundle(data, size)) {
    if (f.name.find('/') != std::string::npos) continue;
    const std::string path = dir + "/" + f.name;
    if (f.name.rfind("NaviLayer", 0) == 0) {
      if (!fuzz::WriteFile(path, with_digests(f.data, f.size))) continue;
      tmq_ui_AddPackage(&reader, path.c_str());
    } else if (fuzz::WriteFile(path, f.data, f.size)) {
      loose.push_back(f.name);
    }
  }
  static std::vector<uint8_t> index(256 * 1024);
  int32_t room = static_cast<int32_t>(index.size());
  uint8_t header[tmq_pkg::kHeaderSize];
  if (tmq_ui_LoadPackageIndex(&reader, index.data(), &room, header) == 0) {
    uint8_t again[tmq_pkg::kHeaderSize];
    for (int32_t p = 0; p < reader.packageCount; ++p) {
      tmq_ui_SelectPackage(&reader, p);
      tmq_ui_ReadPackageHeader(&reader, again);
      const TmqUiPackageRow& row = reader.rows[p];
      for (int32_t e = 0; row.entries != nullptr && e < row.entryCount && e < 64; ++e) {
        char name[tmq_pkg::kEntNameSize + 1] = {};
        std::memcpy(name, row.entries + e * tmq_pkg::kEntrySize + tmq_pkg::kEntName, tmq_pkg::kEntNameSize);
        walk(&reader, p, name);
      }
      for (const std::string& name : loose) walk(&reader, p, name.c_str());
      for (uint32_t s = 0;
           row.sections != nullptr && s < ((row.flags & tmq_pkg::kFlagSectionMask) >> tmq_pkg::kFlagSectionShift);
           ++s) {
        const TmqUiSection& sec = row.sections[s];
        for (uint32_t i = 0; i < sec.count && i < 256; ++i) {
          uint32_t id = rd_u32(sec.items + i * tmq_pkg::kItemSize);
          tmq_ui_MapThemedId(&reader, &id, static_cast<int32_t>(i & 1));
        }
      }
      for (uint32_t id : {1u, 1000u, 0x7FFFFFFFu}) tmq_ui_MapThemedId(&reader, &id, 1);
    }
  }
  tmq_ui_ClosePackages(&reader);
  return 0;
}
