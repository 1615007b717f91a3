// The shared memory of the status export: header, sections and screen images.
#include "hmi/status/image_share.h"

#include <cstdio>
#include <cstring>

#include "hmi/status/status_export.h"
#include "platform/handle.h"
#include "platform/memory.h"
#include "util/byte_io.h"

namespace {

using namespace hmi_image_share;

// Fills a named shared mapping with guidance data and screen images for another process to read,
// and announces it by message. A refresh opens the view on first use, collects the inputs once,
// writes the sections its mask selects and records each in a header held in process memory, which
// is copied to the mapping at the end. The header's flags say which sections changed; they decide
// whether an announcement goes out and last until a later refresh or an explicit clear. Closing
// releases the mapping and empties the header.
plat::Handle g_mapping = nullptr;
// Mapped once and kept until the mapping is closed: a view mapped anew for
// every frame had its pages faulted in again each time.
uint8_t* g_view = nullptr;
// Flags and directory, kept for the life of the process and copied to the
// start of the mapping after every refresh.
uint8_t g_header[kHeaderSize] = {};

// The index is not checked: k must be below kHmiShareSections.
uint8_t* entry(int k) { return g_header + kDirectory + kEntrySize * static_cast<size_t>(k); }
uint32_t flags() { return rd_u32(g_header + kFlags); }
void set_flag(uint32_t bit, bool on) { wr_u32(g_header + kFlags, on ? flags() | bit : flags() & ~bit); }

void screen_size(int* w, int* h) {
  *w = *h = 0;
  if (tmq_hmi_StatusServices().screenSize) tmq_hmi_StatusServices().screenSize(w, h);
  // One negative dimension voids both, so the size product in map_offset cannot wrap through a
  // negative value.
  if (*w < 0 || *h < 0) *w = *h = 0;
}

size_t map_offset() {
  int w, h;
  screen_size(&w, &h);
  // The map image starts behind room for one full screen at four bytes a pixel: an 800 by 480
  // screen moves it 1,536,000 bytes past kMapBase.
  return kMapBase + static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
}

// Marks section k after a refresh: with data present and flagged; without,
// flagged once when it has just become empty.
void mark(int k, bool present) {
  const uint32_t bit = 1u << k;
  // Read before the next line overwrites it. A section going from present to empty is flagged on
  // that refresh; on the next empty one both values are false and the flag drops.
  const bool wasPresent = rd_u32(entry(k) + kEntryPresent) == 1;
  wr_u32(entry(k) + kEntryPresent, present ? 1 : 0);
  set_flag(bit, present || wasPresent);
}

uint8_t* open_view() {
  // If mapping the view fails, the handle is kept, so the next call retries only the view.
  if (g_view != nullptr) return g_view;
  if (g_mapping == nullptr) {
    g_mapping = plat::create_shared_mapping(kHmiStatusMemoryName, kHmiStatusMemorySize);
    if (g_mapping == nullptr) return nullptr;
  }
  g_view = static_cast<uint8_t*>(plat::map_view(g_mapping));
  return g_view;
}

}  // namespace

void tmq_hmi_FacilityText(const char16_t* name, const char16_t* second, char16_t* out, size_t units) {
  size_t n = 0;
  auto append = [&](const char16_t* s) {
    // One unit is held back for the terminator, so units must be at least 1. With 6 units, "AB"
    // and "CDE" give "AB;CD".
    for (; s && *s && n + 1 < units; ++s) out[n++] = *s;
  };
  append(name);
  if (second && second[0] && n + 1 < units) {
    out[n++] = u';';
    append(second);
  }
  out[n] = 0;
}

int tmq_hmi_CreateImageShare(uint32_t sectionMask, const TmqHmiImageCallbacks* callbacks) {
  const TmqHmiStatusServices& s = tmq_hmi_StatusServices();
  if (!s.startupComplete || !s.startupComplete()) return -1;
  uint8_t* view = open_view();
  if (view == nullptr) return -1;

  // One snapshot serves all sections, so they agree with each other. Without a collector it stays
  // zero.
  TmqHmiStatusInputs in{};
  if (s.collect) s.collect(&in);
  const uint32_t junctionKind = (in.guideWord0 >> hmi_guide::kJunctionKindShift) & hmi_guide::kJunctionKindMask;
  // Index k belongs to section bit 1 << k, so this list and the lengths below must keep the order
  // of the section bits.
  const size_t offsets[kHmiShareSections] = {kStatus,   kFacilities,   kLanes,      kNotice,
                                             kDistance, kJunctionView, map_offset()};
  const size_t lengths[kHmiShareSections] = {hmi_status::kSize, kFacilitiesSize, kLanesSize, hmi_notice::kSize, 4,
                                             kImageDescriptor,  kImageDescriptor};
  for (int k = 0; k < kHmiShareSections; ++k) {
    const uint32_t bit = 1u << k;
    // A section left out of the mask keeps its directory entry and flag from earlier refreshes.
    if ((sectionMask & bit) == 0) continue;
    wr_u32(entry(k) + kEntryOffset, static_cast<uint32_t>(offsets[k]));
    wr_u32(entry(k) + kEntryLength, static_cast<uint32_t>(lengths[k]));
    // Only the map section's offset follows the screen size; its writer checks it.
    uint8_t* at = bit == kHmiShareMap ? nullptr : view + offsets[k];
    bool present = false;
    switch (bit) {
      case kHmiShareStatus: {
        // Built from a copy, so the later sections still read the inputs as they were collected.
        TmqHmiStatusInputs shared = in;
        tmq_hmi_BuildStatusRecord(shared, true, at);
        // The status section counts as present and changed whenever it is selected, which is why
        // it bypasses mark.
        wr_u32(entry(k) + kEntryPresent, 1);
        set_flag(bit, true);
        continue;
      }
      case kHmiShareFacilities:
        if (in.junctionCount > 0 && in.matchFlag && in.facilityLayerVisible) {
          // Assembled in a zeroed buffer and copied whole, so a kind with no junction object shows
          // as zeros instead of its previous text.
          uint8_t facilities[kFacilitiesSize] = {};
          const int count = in.junctionCount < kHmiJunctionObjectsMax ? in.junctionCount : kHmiJunctionObjectsMax;
          for (int j = 0; j < count; ++j) {
            // Kinds 1 to 3 pick the slot: flags of 0x10 give kind 2 and the second entry. When two
            // objects share a kind, the later one stays.
            const uint32_t kind = (in.junctions[j].flags >> 3) & 0x7;
            if (kind < 1 || kind > 3) continue;
            uint8_t* e = facilities + (kind - 1) * kFacilityEntry;
            char16_t text[kFacilityUnits];
            tmq_hmi_FacilityText(in.junctions[j].name, in.junctions[j].secondName, text, kFacilityUnits);
            tmq_hmi_PutUtf16(e + kFacilityText, text, kFacilityUnits);
            wr_i32(e + kFacilityDistance, in.junctions[j].distance);
          }
          std::memcpy(at, facilities, kFacilitiesSize);
          present = true;
        }
        break;
      case kHmiShareLanes: {
        const uint32_t lanes = (in.guideWord1 >> hmi_guide::kLaneCountShift) & hmi_guide::kLaneCountMask;
        // With no lanes the old bytes remain in the mapping; the directory entry alone tells the
        // reader that the section is empty. The notice and distance sections work the same way.
        if (lanes != 0) {
          wr_u32(at, lanes);
          std::memcpy(at + 4, in.lanes, hmi_guide::kLaneCodes);
          present = true;
        }
        break;
      }
      case kHmiShareNotice:
        if ((in.noticeFlags & 0x7) == 1) {
          wr_u16(at + hmi_notice::kKind, in.noticeKind);
          wr_u16(at + hmi_notice::kSpeedLimit, in.noticeSpeedLimit);
          wr_i32(at + hmi_notice::kDistance, in.noticeDistance);
          present = true;
        }
        break;
      case kHmiShareDistance:
        if (junctionKind != 0) {
          wr_i32(at, in.nextDistance);
          present = true;
        }
        break;
      case kHmiShareJunctionView:
        // The writer runs only while a junction is signalled, and its non-zero result is what
        // makes the section present.
        present = junctionKind != 0 && callbacks && callbacks->junctionView.write &&
                  callbacks->junctionView.write(view, kHmiStatusMemorySize, offsets[k], callbacks->junctionView.user);
        break;
      case kHmiShareMap:
        // A missing or failing writer leaves the map's present word and flag as they were, where
        // the other sections would be marked empty.
        if (callbacks && callbacks->map.write &&
            callbacks->map.write(view, kHmiStatusMemorySize, offsets[k], callbacks->map.user)) {
          wr_u32(entry(k) + kEntryPresent, 1);
          set_flag(bit, true);
        }
        continue;
    }
    mark(k, present);
  }
  // Copied after the sections, so the directory describes data that has already been written.
  std::memcpy(view, g_header, kHeaderSize);
  return 0;
}

int tmq_hmi_WriteScreenImage(uint8_t* base, size_t capacity, size_t offset, const TmqHmiImageSource& source) {
  const TmqHmiStatusServices& s = tmq_hmi_StatusServices();
  if (base == nullptr || !s.surfacePixels) return 0;
  int rowLength = 0, rows = 0;
  const uint16_t* pixels = s.surfacePixels(source.surface, &rowLength, &rows);
  if (pixels == nullptr || source.x0 < 0 || source.y0 < 0 || source.x1 < source.x0 || source.y1 < source.y0 ||
      source.x1 >= rowLength || source.y1 >= rows)
    return 0;
  // The corners are inclusive: x0 = 0 and x1 = 799 make a width of 800.
  const size_t width = static_cast<size_t>(source.x1 - source.x0 + 1);
  const size_t height = static_cast<size_t>(source.y1 - source.y0 + 1);
  // The fit test below subtracts instead of adding, and rules out offset > capacity first, so its
  // unsigned differences cannot wrap.
  const size_t bytes = width * height * 4;
  // The image must fit the mapping: a screen larger than the 5 MB share holds
  // would otherwise write past its end.
  if (offset > capacity || capacity - offset < kImageDescriptor || capacity - offset - kImageDescriptor < bytes)
    return 0;
  uint8_t* d = base + offset;
  std::memset(d, 0, kImageDescriptor);
  std::snprintf(reinterpret_cast<char*>(d + kImageText), kImageTextSize, "%zuX%zu", width, height);
  // Counted from the start of the mapping, not from the descriptor, so a reader can add it to its
  // own view address.
  wr_u32(d + kImagePixels, static_cast<uint32_t>(offset + kImageDescriptor));
  wr_u32(d + kImageBytes, static_cast<uint32_t>(bytes));
  uint8_t* out = d + kImageDescriptor;
  for (size_t y = 0; y < height; ++y) {
    // rowLength counts pixels, not bytes, since the pointer steps in 16-bit units.
    const uint16_t* row = pixels + (static_cast<size_t>(source.y0) + y) * static_cast<size_t>(rowLength) + source.x0;
    for (size_t x = 0; x < width; ++x, out += 4) {
      const uint16_t p = row[x];
      // Widens 5-6-5 pixels to four bytes, lowest bits first, with a constant fourth byte. The
      // scaling tops out at 248 or 252: 0xF800 becomes 0, 0, 248, 255.
      out[0] = static_cast<uint8_t>((p & 0x1F) * 8);
      out[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) * 4);
      out[2] = static_cast<uint8_t>(((p >> 11) & 0x1F) * 8);
      out[3] = 255;
    }
  }
  return 1;
}

int tmq_hmi_ScreenImageWriter(uint8_t* base, size_t capacity, size_t offset, void* source) {
  // The source arrives untyped to fit the callback signature and must point to a
  // TmqHmiImageSource.
  if (source == nullptr) return 0;
  return tmq_hmi_WriteScreenImage(base, capacity, offset, *static_cast<const TmqHmiImageSource*>(source));
}

// Clears the process's copy only; the mapping shows the old flags until the next refresh copies
// the header.
void tmq_hmi_ClearShareFlags() { wr_u32(g_header + kFlags, 0); }
uint32_t tmq_hmi_ShareFlags() { return flags(); }

int tmq_hmi_AnnounceImageShare() {
  uint8_t bytes[kHmiAnnouncementBytes] = {};
  // The message holds a fixed word, the mapping's size at byte 4 and its name from byte 8, limited
  // to 32 units.
  wr_u32(bytes, 0x01335376);
  wr_u32(bytes + 4, kHmiStatusMemorySize);
  tmq_hmi_PutUtf16(bytes + 8, kHmiStatusMemoryName, 32);
  return tmq_hmi_SendStatusMessage(kHmiImageShareMessage, bytes, sizeof bytes);
}

int tmq_hmi_AnnounceIfChanged() {
  const TmqHmiStatusServices& s = tmq_hmi_StatusServices();
  // Returns 0 without sending when nothing is flagged. Sending does not clear the flags, so
  // repeated calls announce again until they are cleared.
  if (!s.startupComplete || !s.startupComplete() || flags() == 0) return 0;
  return tmq_hmi_AnnounceImageShare();
}

void tmq_hmi_CloseStatusMapping() {
  // The view goes before the handle it came from. Both pointers are reset so that a later refresh
  // can open the share afresh.
  if (g_view) plat::unmap_view(g_view);
  g_view = nullptr;
  if (g_mapping) plat::close_handle(g_mapping);
  g_mapping = nullptr;
  // Emptied so that a new mapping does not inherit present marks for data it never received.
  std::memset(g_header, 0, sizeof g_header);
}
