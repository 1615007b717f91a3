// UI package writer: control records, layout blobs, package files, and the
// readable description they are made from.
#include "uipack_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "ui/model/layout_record.h"
#include "ui/package/layout_blob.h"
#include "ui/package/package_reader.h"
#include "util/byte_io.h"
#include "util/md5.h"
#include "util/textconv.h"

namespace uipack {
namespace {

// The formats as the readers name them.
namespace L = tmq_layout;
namespace B = tmq_blob;
namespace P = tmq_pkg;
// Short local names for the control record offsets, so that a change in the reader's headers
// reaches the writer at compile time. kHeader also serves as the smallest size a record may have.
constexpr size_t kUser = L::kUserValue, kName = L::kName, kBounds = L::kBounds, kTypeWord = L::kTypeWord,
                 kOwned = L::kOwnedMarker, kImage = L::kImage, kFocus = L::kFocusIndex, kAlpha = L::kAlpha,
                 kBinding = L::kBinding, kHeader = L::kHeaderSize;
constexpr size_t kText = L::kTextBlock;
// Relative to the text block, not to the record: the alignment word lies at kText + kTextAlign.
constexpr size_t kTextAlign = L::kTbAlign;
// Layer record.
constexpr size_t kLayerSize = B::kLayerRecordSize, kLayerId = B::kLayerId, kLayerFirst = B::kLayerFirstRecord,
                 kLayerCount = B::kLayerRecordCount;
// Blob header.
constexpr size_t kBlobHeader = B::kHeaderSize, kPageId = B::kPageId, kPageName = B::kPageName, kPageW = B::kDesignWidth,
                 kPageH = B::kDesignHeight, kFirstLayer = B::kFirstLayer, kLayers = B::kLayerCount,
                 kWidgets = B::kWidgetCount, kExtraAt = B::kExtraOffset, kExtraLen = B::kExtraLength;
// Package file.
constexpr size_t kPkgHeaderAt = P::kHeaderAt, kPkgSections = P::kSectionsAt, kEntrySize = P::kEntrySize;

// How a field's bytes are written: Image is a 28-byte image source, Rect four 16-bit numbers, U8
// to U32 a plain number of that width, and Element a whole nested control record.
enum class Kind { Image, Rect, U8, U16, U32, Element };
// One named field of a record: the control types that have it, the statement or slot word that
// selects it, and its byte offset from the start of that type's record.
struct Field {
  std::vector<int32_t> types;
  const char* name;
  size_t offset;
  Kind kind;
};

const std::vector<int32_t> kButtons = {1, 2, 3, 27};
const std::vector<int32_t> kToggles = {2, 3};
// Looked up by type and name together, because a name can mean different places: "thumb" is at 692
// in type 12 but at 96 in type 24. Offsets of neighbours differ by the size of what lies between.
// In the dialog (19) the title label at 96 takes 148 bytes, so the image starts at 244, and its
// 128 bytes lead to "second" at 372.
const Field kFields[] = {
    {kButtons, "focus_image", 136, Kind::Image},
    {kButtons, "pressed_image", 164, Kind::Image},
    {kButtons, "disabled_image", 192, Kind::Image},
    {kButtons, "hit_mask", 220, Kind::U8},
    {kToggles, "check_rect", 224, Kind::Rect},
    {kToggles, "checked_image", 232, Kind::Image},
    {kToggles, "checked_focus_image", 260, Kind::Image},
    {kToggles, "checked_pressed_image", 288, Kind::Image},
    {kToggles, "checked_disabled_image", 316, Kind::Image},
    {kToggles, "unchecked_image", 344, Kind::Image},
    {kToggles, "unchecked_focus_image", 372, Kind::Image},
    {kToggles, "unchecked_pressed_image", 400, Kind::Image},
    {kToggles, "unchecked_disabled_image", 428, Kind::Image},
    {{2}, "group", 456, Kind::U32},
    {{5}, "border_colour", 136, Kind::U32},  // an edit box's frame, its background drawn only with a width
    {{5}, "border_width", 140, Kind::U32},
    {{11}, "left_cap", 96, Kind::Image},
    {{11}, "right_cap", 124, Kind::Image},
    {{11}, "segment", 152, Kind::Image},
    {{11}, "indicator", 180, Kind::Image},
    {{11}, "bar_rect", 216, Kind::Rect},
    {{19}, "title", 96, Kind::Element},
    {{19}, "image", 244, Kind::Element},
    {{19}, "second", 372, Kind::Element},
    {{19}, "third", 520, Kind::Element},
    {{19}, "button1", 668, Kind::Element},
    {{19}, "button2", 892, Kind::Element},
    {{19}, "button3", 1116, Kind::Element},
    {{19}, "button4", 1340, Kind::Element},
    {{19}, "mask", 1564, Kind::U16},
    {{19}, "extra", 1566, Kind::U16},
    {{10, 30}, "view", 96, Kind::Element},
    {{10, 30}, "row_rect", 964 + 36, Kind::Rect},  // the first row template's bounds, type word and content layer
    {{10, 30}, "row_type", 964 + 44, Kind::U32},
    {{10, 30}, "row_image", 964 + 52, Kind::Image},  // the rows' background
    {{10, 30}, "row_layer", 964 + 224, Kind::U32},
    {{12}, "page_size", 840, Kind::U32},
    {{12}, "row_capacity", 844, Kind::U32},
    {{12}, "up", 96, Kind::Element},
    {{12}, "down", 320, Kind::Element},
    {{12}, "track", 544, Kind::Element},
    {{12}, "thumb", 692, Kind::Element},
    {{4, 25, 29}, "wrap", 145, Kind::U8},  // a label's text broken into lines at its line ends
    {{25}, "callout_left", 148, Kind::Image},
    {{25}, "callout_fill", 176, Kind::Image},
    {{25}, "callout_pointer", 204, Kind::Image},
    {{25}, "callout_right", 232, Kind::Image},
    {{24}, "thumb", 96, Kind::Element},  // the slider's thumb, a whole button record
    {{24}, "minimum", 320, Kind::U32},
    {{24}, "maximum", 324, Kind::U32},
    {{24}, "value", 332, Kind::U32},
    {{29}, "label_focus_image", 148, Kind::Image},
    {{29}, "label_pressed_image", 176, Kind::Image},
    {{29}, "label_disabled_image", 204, Kind::Image},
    {{29}, "label_flag", 232, Kind::U8},
};
// The layout text of a record: a reference into the layout's extra-data block
// (as a blob offset) and its size in bytes, terminator included.
constexpr size_t kTextRef = 96, kTextBytes = 100;
// The types for which bytes 96 to 103 may hold a text reference and length. In other types those
// bytes can belong to something else; in a progress bar (11), for example, byte 96 starts the left
// cap.
bool takes_text(int32_t type) { return (type >= 1 && type <= 5) || type == 25 || type == 29; }

// Gives the text as little-endian UTF-16 with its terminator, so "OK" becomes six bytes. One unit
// per UTF-8 byte plus one is enough room, since no UTF-8 sequence becomes more UTF-16 units than
// it has bytes. The loop stops at the first zero unit, after writing it.
std::vector<uint8_t> utf16_bytes(const std::string& utf8) {
  std::vector<char16_t> w(utf8.size() + 1);
  tmq_port_Utf8ToWcsN(utf8.c_str(), static_cast<int32_t>(w.size()), w.data());
  std::vector<uint8_t> out;
  for (size_t i = 0;; ++i) {
    out.push_back(static_cast<uint8_t>(w[i]));
    out.push_back(static_cast<uint8_t>(w[i] >> 8));
    if (w[i] == 0) break;
  }
  return out;
}

// Item strip entries: a state key and an image source each.
constexpr size_t kStripFirstItem = 100, kStripItemStride = 32, kStripItemImage = 4;

// Returns nullptr when the type has no field of that name. The kind is not compared here, so a
// caller must check it before it writes through the offset.
const Field* find_field(int32_t type, const std::string& name) {
  for (const Field& f : kFields)
    if (name == f.name && std::find(f.types.begin(), f.types.end(), type) != f.types.end()) return &f;
  return nullptr;
}

// The type words a description may use; type_of also takes a plain number. "layer" is listed, but
// RecordSize gives type 14 no size, so a layer written as a control is refused when its record is
// made.
const std::map<std::string, int32_t> kTypeNames = {
    {"button", 1},  {"radio", 2},     {"check", 3},     {"label", 4},  {"edit", 5},        {"image", 8},
    {"list", 10},   {"progress", 11}, {"itemview", 12}, {"layer", 14}, {"dialog", 19},     {"blank", 21},
    {"custom", 23}, {"slider", 24},   {"label25", 25},  {"strip", 26}, {"imagelabel", 29}, {"runlist", 30},
};

// The picture id is stored as decimal text, not as a number: id 12340 becomes the characters
// "12340" and a terminator, limited to the size of the name field.
void put_image(uint8_t* p, const ImageSource& s) {
  wr_u16(p + L::kImgFlags, s.flags);
  wr_u16(p + L::kImgSecond, s.second);
  wr_u32(p + L::kImgFill, s.fill);
  std::snprintf(reinterpret_cast<char*>(p + L::kImgName), L::kImgNameSize, "%u", s.picture);
  wr_u32(p + L::kImgExtra, s.extra);
  wr_u16(p + L::kImgWidth, s.width);
  wr_u16(p + L::kImgHeight, s.height);
}

// Copies at most 31 bytes and adds no terminator. The destination must already be zeroed, which is
// what ends the name; the callers pass freshly zeroed buffers.
void put_name(uint8_t* p, const std::string& name) { std::memcpy(p, name.data(), std::min<size_t>(name.size(), 31)); }

// Returns false in every case, so a caller can report and leave in one statement. The error
// pointer may be null.
bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

// Fills one record of `size` bytes at r, which must be zeroed beforehand, since fields that the
// control does not set are left alone. The common header goes first, then the text block, then the
// named fields, so a named field wins where it overlaps what was written earlier. Nested elements
// go through the same function with their own smaller size.
bool write_into(const Control& c, uint8_t* r, size_t size, std::string* error) {
  // RecordSize gives 0 for an unknown type, which ends here. The check also covers the header
  // writes below, which have no size test of their own.
  if (size < kHeader) return fail(error, "control type " + std::to_string(c.type) + " has no record");
  wr_u32(r + kUser, c.userValue);
  put_name(r + kName, c.name);
  for (int k = 0; k < 4; ++k) wr_i16(r + kBounds + 2 * k, c.bounds[k]);
  // Type in bits 0 to 6, subtype in bits 7 to 13, the themed flag in bit 14. Type 2 with subtype 3
  // and themed gives 2 + 384 + 16384 = 0x4182.
  wr_u32(r + kTypeWord, (static_cast<uint32_t>(c.type) & 0x7F) | ((c.subType & 0x7F) << 7) | (c.themed ? 1u << 14 : 0));
  put_image(r + kImage, c.image);
  for (int k = 0; k < 5; ++k) wr_i16(r + kFocus + 2 * k, c.focus[k]);
  r[kAlpha] = c.alpha;
  wr_u32(r + kBinding, c.binding);
  if (c.hasText) {
    if (size < kText + 30) return fail(error, "record of " + c.name + " has no text block");
    for (int k = 0; k < 4; ++k) wr_i16(r + kText + L::kTbArea + 2 * k, c.text.area[k]);
    std::memcpy(r + kText + L::kTbStyle, c.text.style, 4);
    for (int k = 0; k < 4; ++k) wr_u32(r + kText + L::kTbColour1 + 4 * k, c.text.colours[k]);
    wr_u16(r + kText + kTextAlign, c.text.align);
  }
  // Finds where a named field goes, or nullptr when the type lacks it, its kind differs or it
  // would pass the record's end. The last case depends on the count: "row_rect" at 1000 needs 1008
  // bytes, so a list with count 0 (964 bytes) is refused and one with count 1 (1288 bytes) is
  // accepted.
  auto field = [&](const std::string& name, Kind kind, size_t width) -> uint8_t* {
    const Field* f = find_field(c.type, name);
    if (f == nullptr || f->kind != kind || f->offset + width > size) return nullptr;
    return r + f->offset;
  };
  for (const auto& [name, image] : c.images) {
    uint8_t* p = field(name, Kind::Image, 28);
    if (p == nullptr) return fail(error, "no image field " + name + " in " + c.name);
    put_image(p, image);
  }
  for (const auto& [name, rect] : c.rects) {
    uint8_t* p = field(name, Kind::Rect, 8);
    if (p == nullptr || rect.size() != 4) return fail(error, "no rectangle field " + name + " in " + c.name);
    for (int k = 0; k < 4; ++k) wr_i16(p + 2 * k, rect[k]);
  }
  // A value is cut to the width of its field: 0x1FF for a one-byte field is stored as 0xFF.
  for (const auto& [name, value] : c.words) {
    const Field* f = find_field(c.type, name);
    if (f == nullptr || f->kind == Kind::Image || f->kind == Kind::Rect || f->kind == Kind::Element)
      return fail(error, "no word field " + name + " in " + c.name);
    if (f->kind == Kind::U8) r[f->offset] = static_cast<uint8_t>(value);
    if (f->kind == Kind::U16) wr_u16(r + f->offset, static_cast<uint16_t>(value));
    if (f->kind == Kind::U32) wr_u32(r + f->offset, value);
  }
  for (const auto& [slot, element] : c.elements) {
    const Field* f = find_field(c.type, slot);
    // The size follows from the element's own type, not from the slot. A button of 224 bytes in
    // "button4" of a dialog ends at 1340 + 224 = 1564, within the 1568 bytes of the record.
    const size_t n = RecordSize(element);
    if (f == nullptr || f->kind != Kind::Element || n == 0 || f->offset + n > size)
      return fail(error, "no element " + slot + " in " + c.name);
    // Text references are blob offsets that WriteLayoutBlob fills in, and it does so for the
    // top-level controls of a layer only. A nested element's text would therefore be lost without
    // this refusal.
    if (!element.layoutText.empty()) return fail(error, "element " + element.name + " of " + c.name + " takes no layout text");
    if (!write_into(element, r + f->offset, n, error)) return false;
  }
  // Item counts of variable records.
  if (c.type == 10 || c.type == 30) wr_u32(r + B::kListItemCount, c.count);
  if (c.type == 26) {
    wr_u32(r + B::kStripItemCount, c.count);
    // The record was sized from the count, so more items would run past its end. Fewer are
    // allowed; the remaining entries stay zero.
    if (c.stripItems.size() > c.count) return fail(error, "more strip items than the count of " + c.name);
    for (size_t k = 0; k < c.stripItems.size(); ++k) {
      // An entry is a 4-byte state key and a 28-byte image source, 32 bytes together: entry 1
      // starts at 132 and its image at 136.
      uint8_t* item = r + kStripFirstItem + kStripItemStride * k;
      wr_u32(item, c.stripItems[k].first);
      put_image(item + kStripItemImage, c.stripItems[k].second);
    }
  }
  return true;
}

}  // namespace

// The record size in bytes by type, or 0 for a type that cannot be written. Lists and strips grow
// with their count: a list with count 3 takes 964 + 3 x 324 = 1936 bytes. These sizes must agree
// with the offsets in kFields, because elements are placed and bounds are tested with them.
uint32_t RecordSize(const Control& c) {
  switch (c.type) {
    case 1:
      return 224;
    case 2:
      return 460;
    case 3:
      return 456;
    case 4:
    case 5:
      return 148;
    case 8:
      return 128;
    case 10:
    case 30:
      return 964 + 324 * c.count;
    case 11:
      return 228;
    case 12:
      return 852;
    case 19:
      return 1568;
    case 21:
    case 23:
      return 96;
    case 24:
      return 428;
    case 25:
      return 260;
    case 26:
      return 100 + 32 * c.count;
    case 29:
      return 236;
    default:
      return 0;
  }
}

// An empty result means failure, with the reason in *error. It cannot be mistaken for a record, as
// a size of 0 is itself refused.
std::vector<uint8_t> WriteRecord(const Control& c, std::string* error) {
  std::vector<uint8_t> out(RecordSize(c), 0);
  if (!write_into(c, out.data(), out.size(), error)) return {};
  return out;
}

// Lays out the blob as header, all layer records, the controls of each layer in turn, then the
// text block. Every reference is an offset from the start of the blob. Returns an empty vector on
// failure.
std::vector<uint8_t> WriteLayoutBlob(const Layout& layout, std::string* error) {
  // The layer records get their room before any control is appended, so layer i stays at
  // kBlobHeader + i * kLayerSize while the blob grows behind it.
  std::vector<uint8_t> blob(kBlobHeader + kLayerSize * layout.layers.size(), 0);
  wr_u32(&blob[kPageId], layout.pageId);
  put_name(&blob[kPageName], layout.pageName);
  wr_i16(&blob[kPageW], layout.width);
  wr_i16(&blob[kPageH], layout.height);
  wr_u32(&blob[kFirstLayer], kBlobHeader);
  wr_u32(&blob[kLayers], static_cast<uint32_t>(layout.layers.size()));
  // Taken from the description as it stands, not counted from the controls.
  wr_u32(&blob[kWidgets], layout.widgetCount);
  // Layout texts: where their records lie, and the texts of the extra-data block.
  std::vector<std::pair<size_t, size_t>> texts;  // record in the blob, text in `extra`
  std::vector<uint8_t> extra;
  for (size_t i = 0; i < layout.layers.size(); ++i) {
    const Layer& l = layout.layers[i];
    const size_t at = kBlobHeader + i * kLayerSize;
    Control header;
    header.type = 14;
    header.userValue = l.userValue;
    header.name = l.name;
    std::copy(l.bounds, l.bounds + 4, header.bounds);
    if (!write_into(header, &blob[at], kLayerSize, error)) return {};
    wr_u32(&blob[at + kOwned], l.owned ? 1 : 0);
    wr_u32(&blob[at + kLayerId], l.id);
    // The controls of this layer are appended next, so the present end of the blob is where its
    // first one will lie. A layer without controls gets the same offset as whatever follows it.
    wr_u32(&blob[at + kLayerFirst], static_cast<uint32_t>(blob.size()));
    // A claimed count of 0 or more replaces the real number of controls, which lets a description
    // state a count that differs from its contents.
    wr_u32(&blob[at + kLayerCount],
           static_cast<uint32_t>(l.claimedCount >= 0 ? l.claimedCount : static_cast<int64_t>(l.controls.size())));
    for (const Control& c : l.controls) {
      std::vector<uint8_t> rec = WriteRecord(c, error);
      if (rec.empty()) return {};
      if (!c.layoutText.empty()) {
        // The reference at 96 and the length at 100 take four bytes each, so the record must reach
        // at least byte 104.
        if (!takes_text(c.type) || rec.size() < kTextBytes + 4) {
          if (error != nullptr) *error = "control " + c.name + " takes no layout text";
          return {};
        }
        // The record has not been appended yet, so the end of the blob is its future offset. The
        // text's place is kept relative to the text block, whose own start is known only after the
        // last control.
        texts.emplace_back(blob.size(), extra.size());
        const std::vector<uint8_t> t = utf16_bytes(c.layoutText);
        wr_u32(&rec[kTextBytes], static_cast<uint32_t>(t.size()));
        extra.insert(extra.end(), t.begin(), t.end());
      }
      blob.insert(blob.end(), rec.begin(), rec.end());
    }
  }
  if (extra.size() > 0xFFFF) {
    if (error != nullptr) *error = "the layout texts of " + layout.entry + " exceed 65,535 bytes";
    return {};
  }
  const size_t extraAt = blob.size();
  // Turns relative places into blob offsets: with the text block at 2000, a text that starts 6
  // bytes into it is stored as 2006.
  for (const auto& [record, text] : texts) wr_u32(&blob[record + kTextRef], static_cast<uint32_t>(extraAt + text));
  blob.insert(blob.end(), extra.begin(), extra.end());
  // Written even without any texts; the offset is then the end of the blob and the length 0.
  wr_u32(&blob[kExtraAt], static_cast<uint32_t>(extraAt));
  wr_u32(&blob[kExtraLen], static_cast<uint32_t>(extra.size()));
  return blob;
}

// Builds the file in memory as header, optional theme section, entry table and blobs. All layouts
// are built before a file is opened, so an error in one leaves an existing output file untouched.
bool WritePackage(const Package& p, const std::string& path, std::string* error) {
  std::vector<std::vector<uint8_t>> blobs;
  for (const Layout& l : p.layouts) {
    blobs.push_back(WriteLayoutBlob(l, error));
    if (blobs.back().empty()) return false;
  }
  std::vector<ThemeItem> theme = p.theme;
  // Sorts a copy by ascending key, whatever the order in the descriptions. Items with equal keys
  // end up in no particular order.
  std::sort(theme.begin(), theme.end(), [](const ThemeItem& a, const ThemeItem& b) { return a.key < b.key; });
  // Serves both as the number of section entries and, shifted by one, as bit 1 of the header
  // flags.
  const uint32_t sections = theme.empty() ? 0 : 1;
  std::vector<uint8_t> file(kPkgSections + P::kSectionEntrySize * sections, 0);
  std::memcpy(file.data(), "UI package", 10);
  uint8_t* h = &file[kPkgHeaderAt];
  wr_u16(h + P::kHdrDesignWidth, p.width);
  wr_u16(h + P::kHdrDesignHeight, p.height);
  if (sections != 0) {
    // This pointer is good only until the first item is inserted below, since growing the vector
    // may move its storage. All three section fields are therefore written before the loop.
    uint8_t* s = &file[kPkgSections];
    wr_u32(s + P::kSecKind, p.sectionKind);
    wr_u32(s + P::kSecItems, static_cast<uint32_t>(file.size()));
    wr_u32(s + P::kSecCount, static_cast<uint32_t>(theme.size()));
    for (const ThemeItem& t : theme) {
      uint8_t item[P::kItemSize];
      wr_u32(item + P::kItemKey, t.key);
      wr_u32(item + P::kItemDay, t.day);
      wr_u32(item + P::kItemNight, t.night);
      file.insert(file.end(), item, item + P::kItemSize);
    }
  }
  // Bit 0 says that there is an entry table, bit 1 that there is a theme section; a package with
  // both has flags 3.
  const uint32_t flags = (p.entryTable ? 1u : 0u) | (sections << 1);
  if (p.entryTable) {
    const size_t table = file.size();
    // Room for the whole table is made first, so the entries lie together and the blobs follow
    // them in the same order.
    file.resize(table + kEntrySize * p.layouts.size(), 0);
    for (size_t i = 0; i < p.layouts.size(); ++i) {
      const size_t data = file.size();
      file.insert(file.end(), blobs[i].begin(), blobs[i].end());
      // Taken after the blob has been inserted, because the insertion may move the buffer and
      // leave an earlier pointer dangling.
      uint8_t* e = &file[table + i * kEntrySize];
      put_name(e + P::kEntName, p.layouts[i].entry);
      wr_u32(e + P::kEntData, static_cast<uint32_t>(data));
      wr_u32(e + P::kEntSize, static_cast<uint32_t>(blobs[i].size()));
      wr_u32(e + P::kEntDigestAt, static_cast<uint32_t>(data));
      wr_u32(e + P::kEntDigestLength, static_cast<uint32_t>(blobs[i].size()));
      tmq_util_Md5(blobs[i].data(), static_cast<int32_t>(blobs[i].size()), e + P::kEntDigest);
      // Inverting one byte is sure to change the digest, so the entry fails a comparison while its
      // data stays intact.
      if (p.layouts[i].badDigest) e[P::kEntDigest] ^= 0xFF;
    }
    // The header pointer is fetched again, as the file has grown since it was first taken.
    h = &file[kPkgHeaderAt];
    wr_u32(h + P::kHdrEntryTable, static_cast<uint32_t>(table));
    wr_u32(h + P::kHdrEntryCount, static_cast<uint32_t>(p.layouts.size()));
  }
  wr_u32(&file[kPkgHeaderAt + P::kHdrFlags], flags);
  auto save = [&](const std::string& to, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(to.c_str(), "wb");
    if (f == nullptr) return fail(error, "cannot write " + to);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok ? true : fail(error, "cannot write " + to);
  };
  if (!save(path, file)) return false;
  // Without an entry table each blob becomes a file of its own beside the package, named after its
  // layout entry with ".lay" added.
  if (!p.entryTable) {
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    for (size_t i = 0; i < p.layouts.size(); ++i)
      if (!save((dir / (p.layouts[i].entry + ".lay")).string(), blobs[i])) return false;
  }
  return true;
}

namespace {

// Splits a line into words; double quotes keep spaces.
std::vector<std::string> words_of(const std::string& line) {
  // "#" starts a comment only where a word would begin, so a#b remains one word. A quoted word may
  // be empty, and one without a closing quote runs to the end of the line. A quote inside an
  // unquoted word is an ordinary character.
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) w += line[i];
      ++i;
    } else {
      for (; i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])); ++i) w += line[i];
    }
    out.push_back(w);
  }
  return out;
}

// Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8. The whole
// word must be a number: "12px" is refused.
bool number(const std::string& s, int64_t* out) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end != 0) return false;
  *out = v;
  return true;
}

}  // namespace

// Reads one statement a line and appends to *p, so several descriptions add up in one package. The
// current layout, layer and record are not carried over between calls: each text has to open its
// own. On an error *p keeps what was read up to that line.
bool ParseDescription(const std::string& text, Package* p, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  Layout* layout = nullptr;
  Layer* layer = nullptr;
  // Pointers into nested vectors, from the control down to the innermost open element. They stay
  // valid because only the innermost record gains elements, and because starting a new layout,
  // layer or control resets the path.
  std::vector<Control*> open;  // the current record and its open elements
  auto bad = [&](const std::string& what) { return fail(error, "line " + std::to_string(line_no) + ": " + what); };
  while (std::getline(in, line)) {
    ++line_no;
    const std::vector<std::string> w = words_of(line);
    if (w.empty()) continue;
    // n[i] is the value of word i + 1, as the keyword has no entry; INT64_MIN marks a word that is
    // not a number. "control button 7 ok 10 20 80 30" gives 7 at n[1] and the bounds at n[3] to
    // n[6].
    std::vector<int64_t> n;
    for (size_t i = 1; i < w.size(); ++i) {
      int64_t v = 0;
      n.push_back(number(w[i], &v) ? v : INT64_MIN);
    }
    // Tests that `count` numbers stand at n[from] onwards. The position counts in n, so it is one
    // less than the position in w.
    auto nums = [&](size_t from, size_t count) {
      if (n.size() < from + count) return false;
      for (size_t i = from; i < from + count; ++i)
        if (n[i] == INT64_MIN) return false;
      return true;
    };
    // Takes a known type name or a number. Anything else gives -1, which fill_control rejects
    // together with 0.
    auto type_of = [&](const std::string& s) -> int32_t {
      auto it = kTypeNames.find(s);
      int64_t v = 0;
      return it != kTypeNames.end() ? it->second : (number(s, &v) ? static_cast<int32_t>(v) : -1);
    };
    auto fill_control = [&](Control* c, size_t at) {
      // TYPE USER NAME X Y W H from word `at`.
      if (w.size() < at + 7 || !nums(at, 1) || !nums(at + 2, 4)) return false;
      c->type = type_of(w[at]);
      c->userValue = static_cast<uint32_t>(n[at]);
      c->name = w[at + 2];
      for (int k = 0; k < 4; ++k) c->bounds[k] = static_cast<int16_t>(n[at + 2 + k]);
      return c->type > 0;
    };
    const std::string& key = w[0];
    Control* cur = open.empty() ? nullptr : open.back();
    if (key == "package") {
      for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "loose") p->entryTable = false;
        // n[i] is the word after "section_kind"; stepping i past it keeps the value from being
        // read as an option.
        if (w[i] == "section_kind" && i + 1 < w.size() && nums(i, 1)) p->sectionKind = static_cast<uint32_t>(n[i++]);
      }
    } else if (key == "size" && nums(0, 2)) {
      p->width = static_cast<uint16_t>(n[0]);
      p->height = static_cast<uint16_t>(n[1]);
    } else if (key == "theme" && nums(0, 3)) {
      p->theme.push_back({static_cast<uint32_t>(n[0]), static_cast<uint32_t>(n[1]), static_cast<uint32_t>(n[2])});
    } else if (key == "layout" && w.size() >= 2) {
      p->layouts.emplace_back();
      layout = &p->layouts.back();
      layout->entry = w[1];
      layout->badDigest = w.size() > 2 && w[2] == "bad_digest";
      layer = nullptr;
      open.clear();
    } else if (key == "page" && layout != nullptr && w.size() >= 5 && nums(0, 1) && nums(2, 2)) {
      layout->pageId = static_cast<uint32_t>(n[0]);
      layout->pageName = w[2];
      layout->width = static_cast<int16_t>(n[2]);
      layout->height = static_cast<int16_t>(n[3]);
      if (w.size() >= 7 && w[5] == "widgets" && nums(5, 1)) layout->widgetCount = static_cast<uint32_t>(n[5]);
    } else if (key == "layer" && layout != nullptr && w.size() >= 7 && nums(0, 1) && nums(2, 4)) {
      layout->layers.emplace_back();
      layer = &layout->layers.back();
      layer->id = static_cast<uint32_t>(n[0]);
      layer->name = w[2];
      for (int k = 0; k < 4; ++k) layer->bounds[k] = static_cast<int16_t>(n[2 + k]);
      for (size_t i = 7; i < w.size(); ++i) {
        if (w[i] == "owned") layer->owned = true;
        if (w[i] == "user" && i + 1 < w.size() && nums(i, 1)) layer->userValue = static_cast<uint32_t>(n[i++]);
        if (w[i] == "claims" && i + 1 < w.size() && nums(i, 1)) layer->claimedCount = n[i++];
      }
      open.clear();
    } else if (key == "control" && layer != nullptr) {
      layer->controls.emplace_back();
      // Replaces the whole path, so a new control also closes elements that had no "end".
      open.assign(1, &layer->controls.back());
      if (!fill_control(open.back(), 1)) return bad("control TYPE USER NAME X Y W H");
    } else if (key == "element" && cur != nullptr && w.size() >= 2) {
      cur->elements.emplace_back(w[1], Control{});
      open.push_back(&cur->elements.back().second);
      if (!fill_control(open.back(), 2)) return bad("element SLOT TYPE USER NAME X Y W H");
    } else if (key == "end" && open.size() > 1) {
      // Only elements are popped. An "end" with just the control open matches no statement and is
      // reported as an error.
      open.pop_back();
    } else if (cur == nullptr) {
      // The statements below change the open record, so one must exist. Malformed earlier
      // statements, such as "size" with one number, also arrive here when no record is open.
      return bad("unknown statement " + key);
    } else if (key == "text_area" && nums(0, 4)) {
      // One text statement is enough to have the complete text block written; parts that are not
      // stated keep the defaults of the control.
      cur->hasText = true;
      for (int k = 0; k < 4; ++k) cur->text.area[k] = static_cast<int16_t>(n[k]);
    } else if (key == "style" && nums(0, 4)) {
      cur->hasText = true;
      for (int k = 0; k < 4; ++k) cur->text.style[k] = static_cast<uint8_t>(n[k]);
    } else if (key == "colours" && nums(0, 4)) {
      cur->hasText = true;
      for (int k = 0; k < 4; ++k) cur->text.colours[k] = static_cast<uint32_t>(n[k]);
    } else if (key == "align" && nums(0, 1)) {
      cur->hasText = true;
      cur->text.align = static_cast<uint16_t>(n[0]);
    } else if (key == "image" && nums(0, 3)) {
      cur->image = {static_cast<uint16_t>(n[0]), 0, static_cast<uint32_t>(n[1]), static_cast<uint32_t>(n[2])};
    } else if (key == "focus" && nums(0, 5)) {
      for (int k = 0; k < 5; ++k) cur->focus[k] = static_cast<int16_t>(n[k]);
    } else if (key == "alpha" && nums(0, 1)) {
      cur->alpha = static_cast<uint8_t>(n[0]);
    } else if (key == "bind" && nums(0, 1)) {
      cur->binding = static_cast<uint32_t>(n[0]);
    } else if (key == "themed") {
      cur->themed = true;
    } else if (key == "subtype" && nums(0, 1)) {
      cur->subType = static_cast<uint32_t>(n[0]);
    } else if (key == "text" && w.size() == 2 && !w[1].empty()) {
      cur->layoutText = w[1];
    } else if (key == "count" && nums(0, 1)) {
      // For lists and strips this decides the record's size, and so which fields fit; RecordSize
      // ignores it for other types.
      cur->count = static_cast<uint32_t>(n[0]);
    } else if (const Field* f = find_field(cur->type, key); f != nullptr && f->kind == Kind::Image && nums(0, 3)) {
      // FLAGS FILL PICTURE [WIDTH HEIGHT]: the size for controls that lay
      // pieces side by side (a map callout's bubble).
      ImageSource image{static_cast<uint16_t>(n[0]), 0, static_cast<uint32_t>(n[1]), static_cast<uint32_t>(n[2])};
      // The size is taken only when both numbers are present; otherwise the image keeps its
      // default width and height.
      if (nums(3, 2)) {
        image.width = static_cast<uint16_t>(n[3]);
        image.height = static_cast<uint16_t>(n[4]);
      }
      // A repeated field is kept as a further entry. The writer goes through them in order, so the
      // last one stands.
      cur->images.emplace_back(key, image);
    } else if (f != nullptr && f->kind == Kind::Rect && nums(0, 4)) {
      cur->rects.emplace_back(key, std::vector<int16_t>{static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1]),
                                                        static_cast<int16_t>(n[2]), static_cast<int16_t>(n[3])});
    } else if (f != nullptr && f->kind != Kind::Element && nums(0, 1)) {
      // An image or rectangle field with too few numbers also lands here, as in "focus_image 5".
      // It passes the parser and is refused later by write_into, which takes no word for such a
      // field.
      cur->words.emplace_back(key, static_cast<uint32_t>(n[0]));
    } else {
      return bad("unknown or malformed statement " + key);
    }
  }
  return true;
}

}  // namespace uipack
