// The address book's view (the entries a search selected, in display order),
// its sort modes, and the filtered list of categories.
#include <algorithm>
#include <cmath>

#include "userdata/addressbook/address_book.h"
#include "userdata/ud_status.h"
#include "util/geodesy.h"
#include "util/pinyin.h"
#include "util/strings.h"

namespace {

constexpr int kNoReferencePoint = 54;
constexpr int kMatcherRefused = 0, kMatchInitials = 1;

// Match flags of a view key or a category: bit 8 exact, bits 9-14 position.
constexpr uint32_t kExact = 1u << 8;
constexpr int kPositionShift = 9;
constexpr uint32_t kPositionMask = 0x3Fu << kPositionShift;

// Requested and current sort of the view in the state flags.
constexpr int kRequestedModeShift = 13, kViewModeShift = 18;
constexpr uint32_t kModeBits = 0xF;
constexpr uint32_t kRequestedAscending = 1u << 17, kViewAscending = 1u << 22;

struct ViewKey {
  int32_t distance;  // metres from the reference point, -1 not yet computed
  uint32_t flags;    // match flags, and the cached name length (bits 15-20)
};
static_assert(sizeof(ViewKey) == 8, "a view key is 8 bytes");

TmqAddressBookState& book() { return *tmq_ud_addr_GetState(); }
ViewKey* keys(TmqAddressBookState& s) { return reinterpret_cast<ViewKey*>(s.viewKeys); }

int requested_mode(const TmqAddressBookState& s) {
  return static_cast<int>((s.flags >> kRequestedModeShift) & kModeBits);
}
int requested_order(const TmqAddressBookState& s) { return (s.flags & kRequestedAscending) ? 1 : 0; }
int view_mode(const TmqAddressBookState& s) { return static_cast<int>((s.flags >> kViewModeShift) & kModeBits); }
int view_order(const TmqAddressBookState& s) { return (s.flags & kViewAscending) ? 1 : 0; }

void set_requested(TmqAddressBookState& s, int mode, int order) {
  s.flags = (s.flags & ~(kModeBits << kRequestedModeShift) & ~kRequestedAscending) |
            ((static_cast<uint32_t>(mode) & kModeBits) << kRequestedModeShift) | (order ? kRequestedAscending : 0);
}
void set_view_sort(TmqAddressBookState& s, int mode, int order) {
  s.flags = (s.flags & ~(kModeBits << kViewModeShift) & ~kViewAscending) |
            ((static_cast<uint32_t>(mode) & kModeBits) << kViewModeShift) | (order ? kViewAscending : 0);
}

// The name matcher of a pattern and match type: the position of a match and
// whether it is exact, or false.
struct Matcher {
  int mode = kMatcherRefused;
  bool everything = false;
  char16_t buffer[kAddrNameUnits * 2] = {};
  const char16_t* argument = nullptr;

  Matcher(const char16_t* pattern, int32_t type) {
    everything = pattern == nullptr || pattern[0] == 0;
    mode = tmq_util_SelectNameMatcher(pattern, type, buffer, static_cast<int32_t>(std::size(buffer)), &argument);
  }
  bool refused() const { return mode == kMatcherRefused && !everything; }
  bool match(const char16_t* name, uint32_t* flags) const {
    int32_t position = 0, exact = 1;
    if (!everything) {
      const char16_t* hit = nullptr;
      if (mode == kMatchInitials)
        hit = tmq_util_WcsFindPinyin(name, argument);
      else
        hit = tmq_util_WcsStrLoose(name, argument, &exact);
      if (hit == nullptr) return false;
      position = static_cast<int32_t>(hit - name);
    }
    *flags = (exact ? kExact : 0) | ((static_cast<uint32_t>(position) << kPositionShift) & kPositionMask);
    return true;
  }
};

int32_t distance_of(TmqAddressBookState& s, int16_t index) {
  ViewKey& k = keys(s)[index];
  if (k.distance < 0) {
    const TmqAddressEntry& e = s.entries[index];
    k.distance = static_cast<int32_t>(std::lround(tmq_geo_MapDistance(s.referenceX, s.referenceY, e.x, e.y)));
  }
  return k.distance;
}

// The key comparison of a mode: <0, 0 or >0.
int compare_keys(TmqAddressBookState& s, int mode, int16_t a, int16_t b) {
  const TmqAddressEntry& ea = s.entries[a];
  const TmqAddressEntry& eb = s.entries[b];
  if (mode & 1) {
    const int32_t da = distance_of(s, a), db = distance_of(s, b);
    return da < db ? -1 : da > db ? 1 : 0;
  }
  auto match_keys = [&] { return tmq_util_CompareNameKeys(ea.name, eb.name, &keys(s)[a].flags, &keys(s)[b].flags); };
  auto names = [&] { return tmq_util_WcsCmpPinyin(ea.name, eb.name); };
  if (mode == 6) {
    const int m = match_keys();
    return m != 0 ? m : names();
  }
  if (mode & 2) return names();
  return match_keys();
}

bool mode_supported(int mode) { return mode == 0 || (mode & 1) || mode == 6 || (mode & 2) || (mode & 4); }

}  // namespace

int32_t tmq_ud_addr_Search(int16_t category, const char16_t* pattern, int32_t type, const int32_t point[2]) {
  TmqAddressBookState& s = book();
  s.viewCount = -1;
  set_view_sort(s, 0, 1);
  if (s.entryCount == 0 || category < -2 || category >= s.categoryCount) return 0;
  s.referenceX = point ? point[0] : 0;
  s.referenceY = point ? point[1] : 0;
  const Matcher matcher(pattern, type);
  if (matcher.refused()) return 0;
  int16_t n = 0;
  for (int16_t i = 0; i < s.entryCount; ++i) {
    const TmqAddressEntry& e = s.entries[i];
    const int held = addr_flags::category_count(e);
    if (category == -2 && held != 0) continue;
    if (category >= 0 && !std::binary_search(e.categories, e.categories + held, category)) continue;
    uint32_t flags = 0;
    if (!matcher.match(e.name, &flags)) continue;
    keys(s)[i] = ViewKey{-1, flags};
    s.view[n++] = i;
  }
  s.viewCount = n;
  tmq_ud_addr_SortEntries(requested_mode(s), requested_order(s));
  return s.viewCount;
}

int tmq_ud_addr_SortEntries(int32_t mode, int32_t order) {
  TmqAddressBookState& s = book();
  order = order != 0 ? 1 : 0;
  if (!mode_supported(mode) || mode > static_cast<int32_t>(kModeBits)) return kUdBadArgument;
  if (s.viewCount < 0 || (mode == view_mode(s) && order == view_order(s))) {
    set_requested(s, mode, order);
    return kUdOk;
  }
  int16_t* begin = s.view;
  int16_t* end = s.view + s.viewCount;
  if (mode == 0) {
    if (s.viewCount == s.entryCount) {
      for (int16_t i = 0; i < s.viewCount; ++i) s.view[i] = static_cast<int16_t>(order ? i : s.viewCount - 1 - i);
    } else if (order) {
      std::sort(begin, end);
    } else {
      std::sort(begin, end, std::greater<int16_t>());
    }
  } else {
    if ((mode & 1) && (s.referenceX == 0 || s.referenceY == 0)) return kNoReferencePoint;
    std::sort(begin, end, [&](int16_t a, int16_t b) {
      const int c = compare_keys(s, mode, a, b);
      if (c != 0) return c < 0;
      return order ? a < b : a > b;
    });
  }
  set_requested(s, mode, order);
  set_view_sort(s, mode, order);
  return kUdOk;
}

int32_t tmq_ud_addr_GetSortMode() { return requested_mode(book()); }

int32_t tmq_ud_addr_ViewToIndex(int16_t position) {
  const TmqAddressBookState& s = book();
  if (position < 0) return -1;
  if (s.viewCount < 0) return position;
  return position < s.viewCount ? s.view[position] : -1;
}

int32_t tmq_ud_addr_FilterCategories(const char16_t* pattern, int32_t type) {
  TmqAddressBookState& s = book();
  s.filteredCount = -1;
  if (pattern == nullptr) return s.categoryCount;
  const Matcher matcher(pattern, type);
  if (matcher.refused() || s.categoryCount == 0) return 0;
  int16_t n = 0;
  for (int16_t i = 0; i < s.categoryCount; ++i) {
    uint32_t flags = 0;
    if (!matcher.match(s.categories[i].name, &flags)) continue;
    s.categoryMatch[i] = flags;
    s.filtered[n++] = i;
  }
  s.filteredCount = n;
  return n;
}

int32_t tmq_ud_addr_GetFilteredCategoryCount() { return book().filteredCount; }

int32_t tmq_ud_addr_FilteredToCategory(int16_t position) {
  const TmqAddressBookState& s = book();
  if (position < 0) return -2;
  if (s.filteredCount < 0) return position;
  return position < s.filteredCount ? s.filtered[position] : -1;
}
