// Building the HMI's POI category tables from the add-on files.
//
// The header's count of type-1 records places the second table; a count
// that disagrees with the records would let the first table run into the
// second, so the records themselves are counted. Every append is bounded by
// its table's room.
#include "hmi/poi_addon/poi_categories.h"

#include <algorithm>
#include <cstring>

#include "core/shell.h"
#include "dal/aux_db.h"
#include "hmi/params/param_files.h"
#include "poi/module.h"
#include "ui/pages.h"

namespace C = category_file;

namespace {

constexpr int32_t kReference = 20160000;  // the add-on category sits beside it
constexpr uint32_t kDefaultFlags = 0x10000;
// Comes to 0x088A0000: bits 17 and 27, with the value 2 in both four-bit fields, the one at bit 18
// and the one at bit 22.
constexpr uint32_t kAddOnFlags = 1u << 17 | 2u << 18 | 2u << 22 | 1u << 27;
constexpr uint32_t kField18 = 0xFu << 18, kField22 = 0xFu << 22, kHigh = 3u << 28;
constexpr char kTimedFolder[] = "\\NaviResFile";

// Reads a root folder out of the configuration block. The length is bounded by the field size, so
// text that fills the field without a terminator does not run into the next one; without a
// configuration the root is empty.
std::string root_of(int offset) {
  const uint8_t* config = tmq_hmi_Params().config;
  if (config == nullptr) return "";
  const char* text = reinterpret_cast<const char*>(config + offset);
  return std::string(text, strnlen(text, hmi_cfg::kRootSize));
}

TmqPoiCategoryServices default_services() {
  TmqPoiCategoryServices s{};
  s.dataRoot = [] { return root_of(hmi_cfg::kDataRoot); };
  s.resourceRoot = [] { return root_of(hmi_cfg::kProgramRoot); };
  s.timedDayNight = tmq_ui_IsTimedDayNightMode;
  s.addTable = [](TmqDistrictInfo* e, int32_t n) { return tmq_poi_AddDistrictList(e, n, reinterpret_cast<void*>(1)); };
  s.selectTable = tmq_poi_SelectDistrictList;
  return s;
}

// The state behind all functions here. The tables, the side list and the POI lists are built
// together by tmq_hmi_LoadPoiAddOnData; pairs and sorted belong to tmq_hmi_LoadNavicsData and are
// freed separately.
struct Data {
  bool built = false;
  std::vector<TmqCategoryEntry> first, second, side;
  std::vector<TmqDistrictInfo> firstList, secondList;  // what the POI module holds
  std::vector<TmqCsEntry> pairs;
  std::vector<int32_t> sorted;
};
Data g;
TmqPoiCategoryServices g_services = default_services();
TmqPoiAddOnConfig g_config;

// The flag word in a table: bits 0-27 kept, bits 28-29 moved to 30-31.
uint32_t placed(uint32_t l) { return (l & 0x0FFFFFFFu) | ((l >> 28 & 3u) << 30); }

// Leaves flags, value and link at 0 for the caller to fill. The whole name field is copied, which
// relies on both arrays having kNameUnits units.
TmqCategoryEntry entry_of(const TmqCategoryFileRecord& r) {
  TmqCategoryEntry e;
  e.code = r.code;
  e.level = r.level;
  e.subCount = r.subCount;
  e.parent = r.parent;
  std::memcpy(e.name, r.name, sizeof e.name);
  return e;
}

// Linear search among the first "before" entries, so a caller can leave out entries appended
// since. The pointer leads into the vector and is invalid once a push_back reallocates it.
TmqCategoryEntry* find_in(std::vector<TmqCategoryEntry>& table, size_t before, int32_t code) {
  for (size_t i = 0; i < before && i < table.size(); ++i)
    if (table[i].code == code) return &table[i];
  return nullptr;
}

// The table's entries as the POI module's list records.
std::vector<TmqDistrictInfo> list_of(const std::vector<TmqCategoryEntry>& table) {
  std::vector<TmqDistrictInfo> out(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    TmqDistrictInfo& d = out[i];
    d = TmqDistrictInfo{};
    d.code = table[i].code;
    d.level = table[i].level;
    d.child_count = table[i].subCount;
    d.parent = table[i].parent;
    size_t n = 0;
    for (; n + 1 < C::kNameUnits && table[i].name[n] != 0; ++n) d.text[n] = table[i].name[n];
    // Bytes including the terminator: a name of 3 units gives 2 * (3 + 1) = 8, an empty name gives
    // 0.
    d.name_size = static_cast<int16_t>(n > 0 ? 2 * (n + 1) : 0);
    // The flag word travels in the score field of the list record.
    d.score = static_cast<int32_t>(table[i].flags);
  }
  return out;
}

bool usable(const std::vector<uint8_t>& bytes, const char* magic, size_t size, TmqCategoryFile* out) {
  return tmq_hmi_CheckCategoryFile(ByteSpan(bytes.data(), bytes.size()), magic, size, out).empty();
}

std::string in_root(const std::string& root, const char* name) { return root + "\\" + name; }

// Adds the configured category to both tables. Parent and level are taken from the kReference
// entry of the second table, else of the first, else they are 1 and 2; a zero in either is
// replaced by the same defaults. The parents' subCount is raised before the push_backs, while the
// pointers into the tables are still valid.
void insert_add_on(size_t roomFirst, size_t roomSecond) {
  const TmqCategoryEntry* refSecond = find_in(g.second, g.second.size(), kReference);
  const TmqCategoryEntry* refFirst = find_in(g.first, g.first.size(), kReference);
  int32_t parent = refSecond != nullptr ? refSecond->parent : refFirst != nullptr ? refFirst->parent : 1;
  if (parent == 0) parent = 1;
  int16_t level = refSecond != nullptr ? refSecond->level : refFirst != nullptr ? refFirst->level : 2;
  if (level == 0) level = 2;
  if (TmqCategoryEntry* p = find_in(g.first, g.first.size(), refFirst != nullptr ? refFirst->parent : 1)) ++p->subCount;
  if (TmqCategoryEntry* p = find_in(g.second, g.second.size(), parent)) ++p->subCount;
  TmqCategoryEntry e;
  e.code = g_config.code;
  for (size_t k = 0; k + 1 < C::kNameUnits && g_config.name[k] != 0; ++k) e.name[k] = g_config.name[k];
  e.level = level;
  e.parent = parent;
  e.flags = kAddOnFlags;
  if (g.first.size() < roomFirst) g.first.push_back(e);
  if (g.second.size() < roomSecond) g.second.push_back(e);
}

}  // namespace

TmqPoiCategoryServices& tmq_hmi_PoiCategoryServices() { return g_services; }
TmqPoiAddOnConfig& tmq_hmi_PoiAddOnConfig() { return g_config; }
void tmq_hmi_ResetPoiCategories() {
  g = Data{};
  g_services = default_services();
  g_config = TmqPoiAddOnConfig{};
}

// Builds both tables, the side list and the POI lists. The base file is required: without it the
// function returns with the state untouched. The extra and logic files are optional. The add-on
// configuration is read here, so it must be set before the first successful call; later changes
// have no effect until the data is freed and loaded again.
void tmq_hmi_LoadPoiAddOnData() {
  const std::string root = g_services.dataRoot != nullptr ? g_services.dataRoot() : "";
  std::vector<uint8_t> baseBytes, extraBytes, logicBytes;
  TmqCategoryFile base, extra, logic;
  if (!tmq_hmi_ReadCategoryFile(in_root(root, kCategoryBaseFile), &baseBytes) ||
      !usable(baseBytes, C::kCategoryMagic, C::kRecordSize, &base))
    return;
  const bool haveExtra = tmq_hmi_ReadCategoryFile(in_root(root, kCategoryExtraFile), &extraBytes) &&
                         usable(extraBytes, C::kCategoryMagic, C::kRecordSize, &extra);
  std::vector<TmqCategoryLogicRecord> logicRecords;
  if (tmq_hmi_ReadCategoryFile(in_root(root, kCategoryLogicFile), &logicBytes) &&
      usable(logicBytes, C::kLogicMagic, C::kLogicSize, &logic))
    for (int32_t i = 0; i < logic.count; ++i) logicRecords.push_back(tmq_hmi_LogicRecordAt(logic, i));
  if (g.built) return;
  const size_t c = haveExtra ? static_cast<size_t>(extra.count) : 0;
  const size_t d = g_config.mode != 0 ? 1 : 0;
  // The room of each table: its own records, the add-on entry, the extras.
  size_t ones = 0, twos = 0;
  // Counts first so that each table's limit is known before anything is appended. With 5 type-1
  // and 3 type-2 records, 4 extras and a configured add-on, the rooms are 5 + 4 + 1 = 10 and 3 + 4
  // + 1 = 8.
  for (int32_t i = 0; i < base.count; ++i) {
    const int32_t type = tmq_hmi_CategoryRecordAt(base, i).type;
    ones += type == 1 ? 1 : 0;
    twos += type == 2 ? 1 : 0;
  }
  const size_t roomFirst = ones + c + d, roomSecond = twos + c + d;
  // Replaces the whole state, pairs and sorted included, so the code pairs have to be loaded after
  // this build to remain.
  g = Data{};
  g.built = true;
  auto logic_of = [&](int32_t code, uint32_t* flags, uint16_t* value) {
    // A code without a logic record gets kDefaultFlags and value 0, which also covers a logic file
    // that could not be used. Of a found value only the low 16 bits are kept.
    const int32_t k = tmq_hmi_FindLogicRecord(logicRecords.data(), static_cast<int32_t>(logicRecords.size()), code);
    *flags = k >= 0 ? logicRecords[static_cast<size_t>(k)].flags : kDefaultFlags;
    *value = k >= 0 ? static_cast<uint16_t>(logicRecords[static_cast<size_t>(k)].value & 0xFFFF) : 0;
  };
  for (int32_t i = 0; i < base.count; ++i) {
    const TmqCategoryFileRecord r = tmq_hmi_CategoryRecordAt(base, i);
    TmqCategoryEntry e = entry_of(r);
    uint32_t l = 0;
    logic_of(r.code, &l, &e.value);
    if (r.type == 1) {
      // An unset field at bit 18 becomes 2: the default flags 0x10000 turn into 0x90000.
      if ((l & kField18) == 0) l |= 2u << 18;
      // The top bits are moved only after the field is filled in: 0x10090000 is stored as
      // 0x40090000.
      e.flags = placed(l);
      g.first.push_back(e);
    } else if (r.type == 2) {
      // An unset field at bit 22 takes the low four bits of the record's level: level 3 turns
      // 0x10000 into 0xC10000.
      if ((l & kField22) == 0) l |= (static_cast<uint32_t>(r.level) & 0xFu) << 22;
      e.flags = placed(l);
      g.second.push_back(e);
    } else if (r.type == 3 || r.type == 4) {
      // The list grows downward: the entry written before is the one above.
      e.value = static_cast<uint16_t>(r.type);
      e.flags = 0;
      // A type-4 record continues the chain of the entry written just before it, while a type-3
      // record is linked from nothing. Types 3, 4, 4 with codes 100, 101, 102 give 100 the link
      // 101 and 101 the link 102; 102 keeps 0. This needs file order, so it happens before the
      // reversal.
      if (r.type == 4 && !g.side.empty() && g.side.back().link == 0) g.side.back().link = r.code;
      g.side.push_back(e);
    }
  }
  // The side list in its memory order: the lowest written entry first.
  std::reverse(g.side.begin(), g.side.end());
  // Inserted ahead of the extras, so that the lookups below can also find the add-on category as a
  // parent.
  if (g_config.mode != 0) insert_add_on(roomFirst, roomSecond);
  if (haveExtra) {
    // The sizes are fixed before the loop, so parents are looked up among the earlier entries and
    // never among extras appended here.
    const size_t firstBefore = g.first.size(), secondBefore = g.second.size();
    uint32_t l = 0;
    uint16_t v = 0;
    logic_of(kReference, &l, &v);
    int32_t parentFirst = -1, parentSecond = -1;  // indexes of the current parents
    for (int32_t i = 0; i < extra.count; ++i) {
      const TmqCategoryFileRecord r = tmq_hmi_CategoryRecordAt(extra, i);
      // A record with parent 0 is not added itself. It names an existing category, which takes the
      // flags and value of the kReference logic record and becomes the parent of the records that
      // follow, up to the next such record.
      if (r.parent == 0) {
        TmqCategoryEntry* a = find_in(g.first, firstBefore, r.code);
        TmqCategoryEntry* b = find_in(g.second, secondBefore, r.code);
        for (TmqCategoryEntry* e : {a, b})
          if (e != nullptr) {
            e->flags = placed(l) | (e->flags & kHigh);
            e->value = v;
          }
        // Kept as indexes because the appends below can reallocate the tables. A category missing
        // from one table gives -1 there, and its children are then skipped for that table only.
        parentFirst = a != nullptr ? static_cast<int32_t>(a - g.first.data()) : -1;
        parentSecond = b != nullptr ? static_cast<int32_t>(b - g.second.data()) : -1;
        continue;
      }
      // The level comes from the parent's entry, not from the file: below a parent of level 2 the
      // child gets 3. The parent's subCount grows only when the child was really added. Flags and
      // value of the child stay 0.
      auto append = [&r](std::vector<TmqCategoryEntry>& table, int32_t parent, size_t room) {
        if (parent < 0 || table.size() >= room) return;
        TmqCategoryEntry e = entry_of(r);
        e.level = static_cast<int16_t>(table[static_cast<size_t>(parent)].level + 1);
        table.push_back(e);
        ++table[static_cast<size_t>(parent)].subCount;
      };
      append(g.first, parentFirst, roomFirst);
      append(g.second, parentSecond, roomSecond);
    }
  }
  // Made last, because the list records copy levels, flags and child counts; a later change to the
  // tables would not show in them.
  g.firstList = list_of(g.first);
  g.secondList = list_of(g.second);
}

// Clears the built mark too, so a following load builds again. The code pairs stay.
void tmq_hmi_FreePoiAddOnData() {
  g.built = false;
  g.first.clear();
  g.second.clear();
  g.side.clear();
  g.firstList.clear();
  g.secondList.clear();
}

// The answer is 0 even when the file is absent or unusable; that shows only in the empty lists.
// Both are cleared first, so a reload does not add to old codes.
int32_t tmq_hmi_LoadNavicsData() {
  g.pairs.clear();
  g.sorted.clear();
  std::string root = g_services.dataRoot != nullptr ? g_services.dataRoot() : "";
  const std::string resources = g_services.resourceRoot != nullptr ? g_services.resourceRoot() : "";
  // The resource root must not be empty, since an empty text would be found at position 0 and the
  // folder put in front of the path.
  if (g_services.timedDayNight != nullptr && g_services.timedDayNight() == 1 && !resources.empty()) {
    const size_t at = root.find(resources);
    // Puts the folder right behind the resource root within the data root: "D:\App\Data" with
    // "D:\App" becomes "D:\App\NaviResFile\Data". A data root elsewhere stays as it is.
    if (at != std::string::npos) root.insert(at + resources.size(), kTimedFolder);
  }
  std::vector<uint8_t> bytes;
  TmqCategoryFile file;
  if (!tmq_hmi_ReadCategoryFile(in_root(root, kCategoryPairFile), &bytes) ||
      !usable(bytes, C::kPairMagic, C::kPairSize, &file))
    return 0;
  for (int32_t i = 0; i < file.count; ++i) g.pairs.push_back(tmq_hmi_CsEntryAt(file, i));
  for (const TmqCsEntry& p : g.pairs) {
    // Such a pair remains in g.pairs, so tmq_hmi_FindCsEntry still finds it.
    if (p.kind == C::kPairKindUnsorted) continue;
    if (p.code != 0) g.sorted.push_back(p.code);
    // A pair 10, 20 adds both codes, a pair 10, 10 adds 10 once. Codes repeated across pairs stay
    // repeated, which does no harm to a mere presence test.
    if (p.second != 0 && p.second != p.code) g.sorted.push_back(p.second);
  }
  // The binary search in tmq_hmi_InSortedCsCodes depends on this ascending order.
  std::sort(g.sorted.begin(), g.sorted.end());
  return 0;
}

void tmq_hmi_FreeNavicsData() {
  g.pairs.clear();
  g.sorted.clear();
}

// Does nothing before a successful load. The first table is handed over before the second,
// matching the numbers 1 and 2 used for selecting them.
void tmq_hmi_InstallPoiCategories() {
  if (!g.built || g_services.addTable == nullptr) return;
  g_services.addTable(g.firstList.data(), static_cast<int32_t>(g.firstList.size()));
  g_services.addTable(g.secondList.data(), static_cast<int32_t>(g.secondList.size()));
  tmq_hmi_SelectPoiCategoryTable(1);
}

int tmq_hmi_SelectPoiCategoryTable(int32_t table) {
  return g_services.selectTable != nullptr ? g_services.selectTable(table) : kTmqPoiModBeyond;
}

// The current index is read before the switch and must be passed to tmq_hmi_EndPoiAccess. Nested
// accesses have to end in reverse order for the outermost table to come back.
int32_t tmq_hmi_BeginPoiAccess(int32_t table) {
  const int32_t kept = tmq_poi_CurrentListIndex();
  tmq_hmi_SelectPoiCategoryTable(table);
  return kept;
}
void tmq_hmi_EndPoiAccess(int32_t kept) { tmq_hmi_SelectPoiCategoryTable(kept); }

bool tmq_hmi_PoiAddOnBuilt() { return g.built; }
const std::vector<TmqCategoryEntry>& tmq_hmi_FirstCategoryTable() { return g.first; }
const std::vector<TmqCategoryEntry>& tmq_hmi_SecondCategoryTable() { return g.second; }
const std::vector<TmqCategoryEntry>& tmq_hmi_SideCategoryList() { return g.side; }
const std::vector<TmqCsEntry>& tmq_hmi_CsEntries() { return g.pairs; }
const std::vector<int32_t>& tmq_hmi_SortedCsCodes() { return g.sorted; }

// Answers the first match in table order; a null array or a count of 0 gives null.
const TmqCategoryEntry* tmq_hmi_FindCategoryByCode(int32_t code, const TmqCategoryEntry* entries, int32_t count) {
  for (int32_t i = 0; entries != nullptr && i < count; ++i)
    if (entries[i].code == code) return &entries[i];
  return nullptr;
}

int32_t tmq_hmi_FindLogicRecord(const TmqCategoryLogicRecord* records, int32_t count, int32_t code) {
  for (int32_t i = 0; records != nullptr && i < count; ++i)
    if (records[i].code == code) return i;
  return -1;
}

// Compares the first code of each pair only, not the second.
int32_t tmq_hmi_FindCsEntry(int32_t code) {
  for (size_t i = 0; i < g.pairs.size(); ++i)
    if (g.pairs[i].code == code) return static_cast<int32_t>(i);
  return -1;
}

// Compares instead of subtracting, as the difference of two distant codes can overflow 32 bits.
int32_t tmq_hmi_CompareCodes(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The array must be ascending under compare, which gets the key first and the element second.
// Looking for 9 in 3, 7, 9, 12 tries index 1 (7), moves low to 2 and hits index 2. Among equal
// elements any one may be answered. A count of 0 makes high -1, so the loop is skipped.
const void* tmq_hmi_BinarySearch(const void* key, const void* array, int32_t count, size_t size,
                                 int32_t (*compare)(const void*, const void*)) {
  if (key == nullptr || array == nullptr || compare == nullptr) return nullptr;
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const void* at = static_cast<const uint8_t*>(array) + static_cast<size_t>(mid) * size;
    const int32_t c = compare(key, at);
    if (c == 0) return at;
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return nullptr;
}

// An empty list answers false, whether or not its data pointer is null.
bool tmq_hmi_InSortedCsCodes(int32_t code) {
  return tmq_hmi_BinarySearch(&code, g.sorted.data(), static_cast<int32_t>(g.sorted.size()), sizeof(int32_t),
                              tmq_hmi_CompareCodes) != nullptr;
}
