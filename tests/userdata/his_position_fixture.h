// The history positions store set up over the scratch user-data folder, and
// writers of its file and of the old destinations, so tests can hand it files
// of their own.
#pragma once

#include <string>
#include <vector>

#include "core/api_tables.h"
#include "ud_fixture.h"
#include "userdata/history/his_position_store.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace udtest {

// The fixture gives each test a store over memory it owns, and the builders lay out files byte by
// byte for that store to load. Place makes the entries that BuildFile encodes in the current or
// the narrower layout; ShortOldDest and HeaderOldDest write the two older forms through
// PutOldRecord. Where a form has digests the order is fixed: records first, then the digests over
// them, then the header that contains those digests. Setup must run before a test uses the store,
// and Reload repeats it to show what the file alone holds.
inline TmqHisPosItem Place(uint32_t kind, const char16_t* name, int32_t x, int32_t y, uint32_t sequence = 0) {
  TmqHisPosItem r{};
  // Kind and sequence share one word, and neither the added nor the changed flag is set.
  r.flags = kind | (sequence << kHisPosSequenceShift);
  r.x = x;
  r.y = y;
  // The copy stops one unit before the end of the field, so the zero from r{} stays as the
  // terminator that Name relies on.
  for (int i = 0; name[i] != 0 && i < kHisPosNameUnits - 1; ++i) r.name[i] = name[i];
  r.changeNumber = 1;
  return r;
}

inline std::u16string Name(const TmqHisPosItem& e) { return std::u16string(e.name); }

// A store file of the given version B (0: 96-byte places) and capacity.
inline std::vector<uint8_t> BuildFile(int capacity, const std::vector<TmqHisPosItem>& entries,
                                      const std::vector<uint32_t>& ids, uint32_t versionB) {
  const size_t unit = versionB == 0 ? his_pos_item_v0::kSize : his_pos_item::kSize;
  // The places start behind room for a deletion list of the full capacity, however few identifiers
  // are given. More identifiers than the capacity would run into the first place.
  const uint32_t entryOffset = tmq_ud_hispos_EntryOffset(capacity);
  std::vector<uint8_t> file(entryOffset + entries.size() * unit, 0);
  for (size_t i = 0; i < ids.size(); ++i) wr_u32(file.data() + kHisPosDeletionOffset + 4 * i, ids[i]);
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t record[his_pos_item::kSize];
    tmq_ud_hispos_EncodeItem(entries[i], record);
    uint8_t* at = file.data() + entryOffset + i * unit;
    // The narrower layout receives only the fields copied below; the change number is not among
    // them.
    if (versionB != 0) {
      std::memcpy(at, record, unit);
    } else {
      std::memcpy(at + his_pos_item_v0::kFlags, record + his_pos_item::kFlags, 12);  // flags, x, y
      std::memcpy(at + his_pos_item_v0::kName, record + his_pos_item::kName, 64);
      wr_u32(at + his_pos_item_v0::kCloudId, entries[i].cloudId);
      std::memcpy(at + his_pos_item_v0::kStamp, entries[i].stamp, kUdTimeTextSize);
    }
  }
  uint8_t* h = file.data();
  // The stated size is the room for the whole capacity, while the digest covers only what is used.
  // With capacity 5 and one identifier the deletion block states 20 bytes and digests 4. The file
  // ends behind the last used place, so the stated entry size can reach past its end.
  auto block = [&](size_t at, size_t count, uint32_t offset, uint32_t size, size_t covered) {
    wr_u16(h + at + kHisPosBlockCount, static_cast<uint16_t>(count));
    wr_u16(h + at + kHisPosBlockCapacity, static_cast<uint16_t>(capacity));
    wr_u32(h + at + kHisPosBlockOffset, offset);
    wr_u32(h + at + kHisPosBlockSize, size);
    tmq_util_Md5(file.data() + offset, static_cast<int32_t>(covered), h + at + kHisPosBlockDigest);
  };
  block(kHisPosDeletionBlock, ids.size(), kHisPosDeletionOffset, 4u * capacity, 4 * ids.size());
  block(kHisPosEntryBlock, entries.size(), entryOffset, static_cast<uint32_t>(capacity * unit), entries.size() * unit);
  tmq_ud_BuildHeader(h, "ZCloud HisPosition", kHisPosHeaderLength, 1, versionB);
  return file;
}

// An "OldDest.qvd" record.
inline void PutOldRecord(std::vector<uint8_t>& f, size_t at, uint32_t type, const char16_t* name, int32_t x) {
  wr_u32(f.data() + at + old_dest::kType, type);
  wr_i32(f.data() + at + old_dest::kX, x);
  wr_i32(f.data() + at + old_dest::kY, 2 * x);
  // The name has to fit the field of the record; the zeros the buffer was filled with terminate
  // it.
  for (int i = 0; name[i] != 0; ++i) wr_u16(f.data() + at + old_dest::kName + 2 * i, name[i]);
}

// A test chooses only type and name. The builders derive x from the index, 1000 for the first
// record and 2000 for the second, so equal names are still different places.
struct OldRecord {
  uint32_t type;
  const char16_t* name;
};
// This form has no digest. With another magic value, what is left to recognise it by is a length
// that fits the record count.
inline std::vector<uint8_t> ShortOldDest(const std::vector<OldRecord>& records,
                                         uint32_t magic = old_dest::kShortMagicValue) {
  std::vector<uint8_t> f(old_dest::kShortSize + records.size() * old_dest::kRecordSize, 0);
  wr_u32(f.data() + old_dest::kShortMagic, magic);
  wr_u32(f.data() + old_dest::kShortWord, 7);
  wr_u16(f.data() + old_dest::kShortCount, static_cast<uint16_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i)
    PutOldRecord(f, old_dest::kShortSize + i * old_dest::kRecordSize, records[i].type, records[i].name,
                 1000 * static_cast<int32_t>(i + 1));
  return f;
}
inline std::vector<uint8_t> HeaderOldDest(const std::vector<OldRecord>& records) {
  std::vector<uint8_t> f(old_dest::kHeaderSize + records.size() * old_dest::kRecordSize, 0);
  for (size_t i = 0; i < records.size(); ++i)
    PutOldRecord(f, old_dest::kHeaderSize + i * old_dest::kRecordSize, records[i].type, records[i].name,
                 1000 * static_cast<int32_t>(i + 1));
  wr_u32(f.data() + kUdOldHeaderCovered, old_dest::kHeaderSize);
  wr_u32(f.data() + kUdOldHeaderMagic, kUdOldMagic);
  std::memcpy(f.data() + kUdOldHeaderKindName, old_dest::kHeaderName, std::strlen(old_dest::kHeaderName));
  wr_u32(f.data() + kUdOldHeaderVersion, old_dest::kHeaderVersion);
  wr_u16(f.data() + old_dest::kHeaderCount, static_cast<uint16_t>(records.size()));
  tmq_util_Md5(f.data() + old_dest::kHeaderSize, static_cast<int32_t>(f.size() - old_dest::kHeaderSize),
               f.data() + old_dest::kHeaderDigest);
  // This digest runs over the header from kUdOldHeaderCovered on, so it is taken last, when the
  // record digest and all other fields are in place.
  tmq_util_Md5(f.data() + kUdOldHeaderCovered, static_cast<int32_t>(old_dest::kHeaderSize - kUdOldHeaderCovered),
               f.data() + kUdOldHeaderDigest);
  return f;
}

class HisPosTest : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    tmq_hc_InitCreateParams(&params_);
    // Tests exchange this function for a failing one. TearDown puts it back even when an ASSERT
    // ends the test early.
    saved_write_ = core_->portApi.write;
    // An empty record removes the callback an earlier test may have installed.
    const TmqProc none[kHisPosCallbackWords] = {};
    tmq_ud_hispos_SetAddCallback(none);
  }
  // The real write function is back before the store is released, and the store goes while the
  // base class's set-up still stands.
  void TearDown() override {
    core_->portApi.write = saved_write_;
    tmq_ud_hispos_Release(S());
    UdTest::TearDown();
  }
  // The store is released first because assign can move the memory it points into. The first
  // SetupList call, without a block, only returns the size; the second hands the block over. Words
  // of 8 bytes keep it aligned, and the added 1 covers the remainder: 20 bytes give 3 words.
  void Setup(int capacity) {
    tmq_ud_hispos_Release(S());
    capacity_ = capacity;
    params_.hisPosCapacity = static_cast<int16_t>(capacity);
    const uint32_t size = tmq_ud_hispos_SetupList(S(), nullptr, &params_);
    block_.assign(size / sizeof(uint64_t) + 1, 0);
    tmq_ud_hispos_SetupList(S(), size ? block_.data() : nullptr, &params_);
  }
  // Setup clears the block, so places can come back only from the file.
  TmqHisPosLoad Reload() {
    Setup(capacity_);
    return tmq_ud_hispos_Load();
  }
  static TmqHisPosState* S() { return tmq_ud_hispos_GetState(); }
  static int Add(uint32_t kind, const char16_t* name, int32_t x, uint32_t sequence = 0) {
    const TmqHisPosPoint p{x, 2 * x};
    return tmq_ud_hispos_AddDestination(static_cast<int>(kind), name, static_cast<int>(sequence), &p);
  }
  // Positions count from the newest place, or from the pinned entry if there is one, whereas
  // S()->entries runs from the oldest. On failure the test goes on with a zeroed item.
  static TmqHisPosItem View(int position) {
    TmqHisPosItem out{};
    EXPECT_EQ(tmq_ud_hispos_GetItem(static_cast<int16_t>(position), &out), 0) << position;
    return out;
  }
  // The names of the list view, newest first.
  static std::vector<std::u16string> Names() {
    std::vector<std::u16string> out;
    for (int b = 0; b < tmq_ud_hispos_GetCount(); ++b) out.push_back(Name(View(b)));
    return out;
  }

  TmqCreateParams params_{};
  decltype(TmqPortApi::write) saved_write_ = nullptr;
  int capacity_ = 0;
  // The store keeps its places in this memory, so it must not be resized before a Release.
  std::vector<uint64_t> block_;
};

using NameList = std::vector<std::u16string>;

}  // namespace udtest
