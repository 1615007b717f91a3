// Heap, reserve-and-commit virtual memory and shared mappings.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/memory.h"

namespace plat {

// ---- heap -----------------------------------------------------------------

void* heap_alloc(size_t size, bool zero) {
  // A size of zero is raised to one byte, so null can only mean that the allocation failed.
  void* p = zero ? std::calloc(1, size == 0 ? 1 : size) : std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) set_last_error(kErrorNotEnoughMemory);
  return p;
}

void* heap_realloc(void* block, size_t size) {
  // realloc with size 0 may free the block, so at least one byte is requested. On failure the old
  // block stays valid and still belongs to the caller; bytes gained by growing are not zeroed.
  void* p = std::realloc(block, size == 0 ? 1 : size);
  if (p == nullptr) set_last_error(kErrorNotEnoughMemory);
  return p;
}

void heap_free(void* block) { std::free(block); }

// ---- virtual memory -------------------------------------------------------

namespace {

std::mutex g_vm_mutex;
// Reservations by base address → length in bytes.
std::map<uintptr_t, size_t>& reservations() {
  static auto* m = new std::map<uintptr_t, size_t>();
  return *m;
}

// The sum can wrap for n near the top of size_t, which virtual_reserve detects by a result smaller
// than its input. With a unit of 4096, 5000 becomes 9095 / 4096 * 4096 = 8192.
size_t round_up(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// The page range [first, last) covering [address, address + size) when it lies in
// one reservation.
bool range_in_reservation(void* address, size_t size, uintptr_t* first, size_t* length) {
  if (address == nullptr || size == 0) return false;
  const size_t page = page_size();
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  if (a + size < a) return false;
  // Both ends move outwards to whole pages. With 4096-byte pages, 5000 bytes starting 100 bytes
  // into a reservation cover offsets 0 to 8192, so neighbouring data on those pages is affected
  // too.
  uintptr_t start = a / page * page;
  uintptr_t end = round_up(a + size, page);
  auto& r = reservations();
  // upper_bound finds the first reservation that begins after start, so the one before it is the
  // only one that can contain start. Adjacent reservations are not joined: a range crossing from
  // one into the next is refused.
  auto it = r.upper_bound(start);
  if (it == r.begin()) return false;
  --it;
  if (start < it->first || end > it->first + it->second) return false;
  *first = start;
  *length = end - start;
  return true;
}

// The pages of a reservation a range covers; false, with the error set,
// when the range leaves every reservation. Under the reservations' lock.
bool reserved_range(void* address, size_t size, uintptr_t* first, size_t* length) {
  if (range_in_reservation(address, size, first, length)) return true;
  set_last_error(kErrorInvalidParameter);
  return false;
}

}  // namespace

size_t page_size() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

void* virtual_reserve(size_t size) {
  if (size == 0) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  size_t length = round_up(size, page_size());
  if (length < size) {
    set_last_error(kErrorNotEnoughMemory);
    return nullptr;
  }
  void* p = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    set_last_error(kErrorNotEnoughMemory);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_vm_mutex);
  reservations()[reinterpret_cast<uintptr_t>(p)] = length;
  return p;
}

bool virtual_commit(void* address, size_t size) {
  std::lock_guard<std::mutex> lock(g_vm_mutex);
  uintptr_t first = 0;
  size_t length = 0;
  if (!reserved_range(address, size, &first, &length)) return false;
  if (mprotect(reinterpret_cast<void*>(first), length, PROT_READ | PROT_WRITE) != 0) {
    set_last_error(kErrorNotEnoughMemory);
    return false;
  }
  return true;
}

// The reservation entry stays, so the same range can be committed again and then reads as zeros.
// Every page the range touches is dropped whole, even when the range is a single byte.
bool virtual_decommit(void* address, size_t size) {
  std::lock_guard<std::mutex> lock(g_vm_mutex);
  uintptr_t first = 0;
  size_t length = 0;
  if (!reserved_range(address, size, &first, &length)) return false;
  // Fresh anonymous pages replace the old ones: contents gone, no access.
  void* p = mmap(reinterpret_cast<void*>(first), length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) {
    set_last_error(kErrorNotEnoughMemory);
    return false;
  }
  return true;
}

bool virtual_release(void* base) {
  if (base == nullptr) return true;
  std::lock_guard<std::mutex> lock(g_vm_mutex);
  auto& r = reservations();
  // Only the exact base returned by virtual_reserve or virtual_alloc matches; an address inside
  // the block is refused.
  auto it = r.find(reinterpret_cast<uintptr_t>(base));
  if (it == r.end()) {
    set_last_error(kErrorInvalidParameter);
    return false;
  }
  // Unmap and erase share one lock: the kernel may give the same address to another
  // virtual_reserve at once, and that entry must be added only after this one is erased.
  munmap(base, it->second);
  r.erase(it);
  return true;
}

void* virtual_alloc(size_t size) {
  void* p = virtual_reserve(size);
  if (p == nullptr) return nullptr;
  if (!virtual_commit(p, size)) {
    // virtual_release leaves last_error alone when it succeeds, so the error from the commit
    // reaches the caller.
    virtual_release(p);
    return nullptr;
  }
  return p;
}

// ---- shared mappings ------------------------------------------------------

namespace {

// Destroyed when the last handle or view lets go. A named segment has to go through
// close_named_segment, which also removes the name when nobody else holds it.
struct MappingObject : Object {
  MappingObject() : Object(ObjectKind::kMapping) {}
  ~MappingObject() override {
    if (named) close_named_segment(&segment);
    else if (segment.fd >= 0) close(segment.fd);
  }
  bool named = false;
  NamedSegment segment;  // for an anonymous mapping only fd and size are used
};

std::mutex g_view_mutex;
struct View {
  MappingObject* mapping;  // holds a reference while the view exists
  size_t size;
};
std::map<void*, View>& views() {
  static auto* m = new std::map<void*, View>();
  return *m;
}

}  // namespace

Handle create_shared_mapping(const char* name, size_t size, bool* already_existed) {
  if (already_existed != nullptr) *already_existed = false;
  if (size == 0) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  auto* m = new MappingObject();
  if (name == nullptr || *name == '\0') {
    int fd = memfd_create("navi-mapping", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      if (fd >= 0) close(fd);
      delete m;
      set_last_error(kErrorNotEnoughMemory);
      return nullptr;
    }
    m->segment.fd = fd;
    m->segment.size = size;
    set_last_error(kErrorSuccess);
    return register_object(m);
  }
  bool existed = false;
  // An existing segment larger than size keeps its size and a smaller one is grown, so the real
  // size comes back in m->segment. On failure the error is already set.
  if (!open_named_segment("map", name, size, SegmentOpen::kCreate, &existed, &m->segment, nullptr, nullptr)) {
    delete m;
    return nullptr;
  }
  // Set only after success, because the destructor picks its way of closing by this flag.
  m->named = true;
  if (already_existed != nullptr) *already_existed = existed;
  Handle h = register_object(m);
  // A valid handle can come with kErrorAlreadyExists, so callers must judge success by the handle
  // and not by the error.
  set_last_error(existed ? kErrorAlreadyExists : kErrorSuccess);
  return h;
}

Handle create_shared_mapping(const char16_t* name, size_t size, bool* already_existed) {
  std::string n = utf16_to_utf8(name);
  return create_shared_mapping(n.empty() ? nullptr : n.c_str(), size, already_existed);
}

Handle open_shared_mapping(const char* name) {
  if (name == nullptr || *name == '\0') {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  auto* m = new MappingObject();
  bool existed = false;
  if (!open_named_segment("map", name, 0, SegmentOpen::kOpenExisting, &existed, &m->segment, nullptr, nullptr)) {
    delete m;
    return nullptr;
  }
  m->named = true;
  Handle h = register_object(m);
  set_last_error(kErrorSuccess);
  return h;
}

size_t shared_mapping_size(Handle mapping) {
  Object* o = acquire_object(mapping, ObjectKind::kMapping);
  if (o == nullptr) return 0;
  size_t n = static_cast<MappingObject*>(o)->segment.size;
  release_object(o);
  return n;
}

void* map_view(Handle mapping) {
  Object* o = acquire_object(mapping, ObjectKind::kMapping);
  if (o == nullptr) return nullptr;
  auto* m = static_cast<MappingObject*>(o);
  void* p = mmap(nullptr, m->segment.size, PROT_READ | PROT_WRITE, MAP_SHARED, m->segment.fd, 0);
  if (p == MAP_FAILED) {
    release_object(o);
    set_last_error(kErrorNotEnoughMemory);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_view_mutex);
  // The reference from acquire_object passes to the view, so the mapping outlives close_handle
  // until unmap_view.
  views()[p] = View{m, m->segment.size};
  return p;
}

bool unmap_view(void* view) {
  MappingObject* m = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_view_mutex);
    auto it = views().find(view);
    if (it == views().end()) {
      set_last_error(kErrorInvalidParameter);
      return false;
    }
    // Unmapped and erased under one lock, since a concurrent map_view could be given the same
    // address.
    munmap(view, it->second.size);
    m = it->second.mapping;
    views().erase(it);
  }
  // Done outside g_view_mutex, because dropping the last reference runs the destructor, which may
  // wait for the lock file of the named objects.
  release_object(m);
  return true;
}

}  // namespace plat
