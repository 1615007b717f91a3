// The page manager: construction, the page stack (push, pop, open, back, home),
// input dispatch with the press owner, the guarded redraw, packages and the
// screen layout, scaling, windows, hooks and options.
#include "ui/pages/page_manager.h"

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstring>

#include "core/port_api.h"
#include "ui/model/ui_model.h"
#include "ui/model/ui_services.h"
#include "ui/package/layout_blob.h"
#include "ui/pages/page_journal.h"
#include "ui/pages/page_support.h"
#include "util/byte_io.h"

namespace {

// Longest page name handled here, in bytes. A name may fill all 32 with no terminator, so compares
// are bounded by it and local copies are one byte longer.
constexpr size_t kNameSize = 32;
// The manager last initialised. The table's slots and the installed services work on it. Releasing
// that manager sets it back to null, while releasing another one leaves it alone.
TmqPageManager* g_manager = nullptr;

// Turns a null manager into a null state, so that callers need a single test before they touch any
// field.
TmqPageManagerState* S(TmqPageManager* m) { return m != nullptr ? &m->state : nullptr; }

// The arena behind the pages in use belongs to no page: under the address
// sanitizer it is poisoned, so that a handler still touching a page it closed
// is caught; a page built there first takes the free part back.
void arena_free_from(TmqPageManagerState* s, uint32_t used) {
  // Skipped when the arena is full or overrun, because the unsigned subtraction would otherwise
  // wrap to a huge length. In a build without the address sanitizer the macros do nothing.
  if (used < s->arenaSize) ASAN_POISON_MEMORY_REGION(s->arenaBase + used, s->arenaSize - used);
}
// Has to run before anything is built behind bytesInUse. The counterpart, arena_free_from, closes
// whatever the new page did not take.
void arena_claim_free(TmqPageManagerState* s) {
  if (s->bytesInUse < s->arenaSize) ASAN_UNPOISON_MEMORY_REGION(s->arenaBase + s->bytesInUse, s->arenaSize - s->bytesInUse);
}

TmqPageData* page_of(TmqUiHandle page) { return tmq_ui_Page(page); }

// Compares at most 32 bytes, so a name that fills its field is not read past the end. A handle
// without an item matches no name.
bool page_named(TmqUiHandle page, const char* name) {
  TmqUiItem* it = tmq_ui_Item(page);
  return it != nullptr && std::strncmp(it->name, name, kNameSize) == 0;
}

// Reads the manager's own copy of the package header, which is all zeros from initialisation until
// an index or a header has been loaded.
uint16_t header_u16(const TmqPageManagerState* s, int32_t at) { return ByteSpan(s->header, sizeof(s->header)).u16(at); }

// Answers 1 when the design is wider than high and 2 otherwise: 800 by 480 gives 1, 480 by 800
// gives 2. A square design, or a header still all zeros, also gives 2.
int16_t orientation_of(const TmqPageManagerState* s) {
  return header_u16(s, tmq_pkg::kHdrDesignHeight) < header_u16(s, tmq_pkg::kHdrDesignWidth) ? 1 : 2;
}

// Has to run after each change of the header, the target size or the scaling option, since the
// factors are stored and not computed on reading. A target of 1024 by 600 for a design of 800 by
// 480 gives 1.28 and 1.25.
void recompute_scale(TmqPageManagerState* s) {
  // Set first, so that each early return below leaves the screen unscaled instead of keeping
  // factors from an earlier layout.
  s->scaleX = s->scaleY = 1.0;
  if ((s->options & TMQ_PM_OPT_SCALING) == 0 || s->targetWidth <= 0 || s->targetHeight <= 0) return;
  const uint16_t w = header_u16(s, tmq_pkg::kHdrDesignWidth);
  const uint16_t h = header_u16(s, tmq_pkg::kHdrDesignHeight);
  // A design size of zero, as before any header is loaded, would divide by zero.
  if (w == 0 || h == 0) return;
  s->scaleX = static_cast<double>(s->targetWidth) / w;
  s->scaleY = static_cast<double>(s->targetHeight) / h;
  // A factor under one hundredth falls back to 1.0, each axis on its own: 7 over 800 is 0.00875,
  // times 100 and truncated is 0. Touch points are divided by these factors, so they must not come
  // near zero.
  if (static_cast<int32_t>(s->scaleX * 100) == 0) s->scaleX = 1.0;
  if (static_cast<int32_t>(s->scaleY * 100) == 0) s->scaleY = 1.0;
}

// Any nonzero value turns the option on. The other bits of the option word stay as they are.
int32_t set_bit(TmqPageManager* m, uint32_t bit, int32_t on) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  m->state.options = on != 0 ? m->state.options | bit : m->state.options & ~bit;
  return 0;
}

// The field and the value have separate template types, so the value may convert to the field's
// type on assignment instead of having to match it exactly.
template <typename Field, typename Value>
int32_t store(TmqPageManager* m, Field TmqPageManagerState::*field, Value value) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  m->state.*field = value;
  return 0;
}

// The same for a field the installed page-manager services read: the manager
// in use installs them again.
template <typename Field, typename Value>
int32_t store_installed(TmqPageManager* m, Field TmqPageManagerState::*field, Value value) {
  // A manager that is not the one in use only stores the value; installing its services here would
  // push out those of the manager the host works with.
  const int32_t r = store(m, field, value);
  if (r == 0 && g_manager == m) tmq_ui_InstallPageManagerServices(m);
  return r;
}

// The caller owns the answered blob and must give it back with tmq_ui_ReleaseBlob, together with
// the kind filled in here, on every path that got one.
uint8_t* load_blob(TmqPageManagerState* s, const char* name, int32_t* kind, uint32_t* size) {
  return tmq_ui_LoadLayoutBlob(&s->reader, name, kind, size);
}

// Takes null because going back from the last page leaves nothing to activate.
void activate(TmqUiHandle page) {
  if (page != nullptr) tmq_ui_ActivatePage(page);
}

// -1 marks a key as not set. Both must be set before either counts, so setting just one of them
// changes nothing.
bool focus_keys_set(const TmqPageManagerState* s) { return s->focusKeyA != -1 && s->focusKeyB != -1; }

// ---- the table's slots in the forms the host calls: they act on the manager
// last constructed ----
int32_t slot_Release() { return tmq_ui_ReleasePageManager(g_manager); }
// Before initialisation and after release the slots pass on a null manager. The functions behind
// them test for it and give a fixed answer, so the host may call a slot at any time.
int32_t slot_SetHome(const char* name) { return tmq_ui_SetHomePageName(g_manager, name); }
TmqUiHandle slot_Push(const char* name, const TmqPageDescriptor* d) { return tmq_ui_PushPage(g_manager, name, d); }
TmqUiHandle slot_Open(const TmqPageDescriptor* d) { return tmq_ui_OpenPage(g_manager, d); }
TmqUiHandle slot_BackTo(const char* name) { return tmq_ui_BackToPage(g_manager, name); }
TmqUiHandle slot_Back() { return tmq_ui_Back(g_manager); }
TmqUiHandle slot_Home() { return tmq_ui_Home(g_manager); }
TmqUiHandle slot_Top() { return tmq_ui_GetTopPage(g_manager); }
TmqPmHostCallbackFn slot_GetHostCallback() { return g_manager != nullptr ? g_manager->state.hostCallback : nullptr; }
int32_t slot_SetHostCallback(TmqPmHostCallbackFn fn) { return tmq_ui_SetHostCallback(g_manager, fn); }
// The host hands its window messages here: (window, message, wParam, lParam).
intptr_t slot_CallHostCallback(uintptr_t a, uint32_t b, uintptr_t c, intptr_t d) {
  return tmq_ui_CallHostCallback(g_manager, a, b, c, d);
}
int32_t slot_SetPageCreatedHook(TmqPmPageCreatedFn fn) { return tmq_ui_SetPageCreatedHook(g_manager, fn); }
int32_t slot_SetPageCreatedHookArg(uintptr_t a) { return tmq_ui_SetPageCreatedHookArg(g_manager, a); }
int32_t slot_RedrawAndPresent(int32_t full) { return tmq_ui_RedrawAndPresent(g_manager, full); }
int32_t slot_Redraw(int32_t full, int32_t present) { return tmq_ui_Redraw(g_manager, full, present); }
int32_t slot_GetDrawWindowId() { return tmq_ui_GetDrawWindowId(g_manager); }
// The host passes window ids as 32 bits and they are cut to 16 here: 70000 would arrive as 4464.
int32_t slot_SetMainWindowId(int32_t id) { return tmq_ui_SetMainWindowId(g_manager, static_cast<int16_t>(id)); }
int32_t slot_RefreshScreenLayout() { return tmq_ui_RefreshScreenLayout(g_manager); }
int32_t slot_GetOrientation() { return tmq_ui_GetOrientation(g_manager); }
int32_t slot_SetRepeatInterval(uint32_t ms) { return tmq_ui_SetRepeatInterval(g_manager, ms); }
int32_t slot_SetInputReader(TmqPmInputReaderFn fn) { return tmq_ui_SetInputReader(g_manager, fn); }
int32_t slot_IsPageOnStack(const char* name) { return tmq_ui_IsPageOnStack(g_manager, name); }
TmqUiHandle slot_FindPage(const char* name) { return tmq_ui_FindPage(g_manager, name); }
TmqUiHandle slot_FindPageBelow(const char* name) { return tmq_ui_FindPageBelow(g_manager, name); }
// Both sizes are cut to 16 bits before they are stored, so they have to fit in a signed 16-bit
// number.
int32_t slot_SetTargetSize(int32_t w, int32_t h) {
  return tmq_ui_SetTargetSize(g_manager, static_cast<int16_t>(w), static_cast<int16_t>(h));
}
int32_t slot_SetScaling(int32_t on) { return tmq_ui_SetScaling(g_manager, on); }
int32_t slot_LoadLayerLayout(const char* path) { return tmq_ui_LoadLayerLayout(g_manager, path); }
int32_t slot_LoadLayoutIndexes() { return tmq_ui_LoadLayoutIndexes(g_manager); }
int32_t slot_SelectLayoutPackage(int32_t index) { return tmq_ui_SelectLayoutPackage(g_manager, index); }
int32_t slot_HasLayout(int32_t package, const char* layout, const char* control) {
  return tmq_ui_PageManagerHasLayout(g_manager, package, layout, control);
}
int32_t slot_SetDrawHook(TmqPmDrawHookFn fn) { return tmq_ui_SetDrawHook(g_manager, fn); }
int32_t slot_SetDirtyAreaHook(TmqPmDirtyAreaFn fn) { return tmq_ui_SetDirtyAreaHook(g_manager, fn); }
int32_t slot_SetStickyPress(int32_t on) { return tmq_ui_SetStickyPress(g_manager, on); }
int32_t slot_SetFullLastPage(int32_t on) { return tmq_ui_SetFullLastPage(g_manager, on); }
int32_t slot_SetFocusHighlight(int32_t on) { return tmq_ui_SetFocusHighlight(g_manager, on); }
int32_t slot_SetLabelVariantStyle(int32_t style) { return tmq_ui_SetLabelVariantStyle(g_manager, style); }
int32_t slot_SetBeginModal(TmqPmModalFn fn) { return tmq_ui_SetBeginModalInputHook(g_manager, fn); }
int32_t slot_SetEndModal(TmqPmModalFn fn) { return tmq_ui_SetEndModalInputHook(g_manager, fn); }
int32_t slot_SetHostObject(uintptr_t object) { return tmq_ui_SetHostObject(g_manager, object); }
int32_t slot_SetCheckedHighlight(int32_t on) { return tmq_ui_SetCheckedHighlight(g_manager, on); }
int32_t slot_SetAfterClickHook(TmqPmAfterClickFn fn) { return tmq_ui_SetAfterClickHook(g_manager, fn); }
int32_t slot_SetBlankAreaDrawHook(TmqPmBlankAreaFn fn) { return tmq_ui_SetBlankAreaDrawHook(g_manager, fn); }
int32_t slot_SetAlternateWindowId(int32_t id) {
  return tmq_ui_SetAlternateWindowId(g_manager, static_cast<int16_t>(id));
}
int32_t slot_CopyWindow(int32_t source, int32_t target) {
  return tmq_ui_CopyWindow(g_manager, static_cast<int16_t>(source), static_cast<int16_t>(target));
}
int32_t slot_SetOption(int32_t kind, uintptr_t value) { return tmq_ui_SetOption(g_manager, kind, value); }

// The host hands its own 16-byte input record: kind, state, four reserved
// bytes, then the key index or the point (x, y) in the same place.
constexpr int32_t kHostEvKind = 0;
constexpr int32_t kHostEvState = 2;
constexpr int32_t kHostEvKey = 8;
constexpr int32_t kHostEvX = 8;
constexpr int32_t kHostEvY = 10;
// Bounds the view over the host's record. The last four bytes, from 12 on, are part of the record
// but are not read.
constexpr int32_t kHostEvSize = 16;

// Rebuilds the host's record as an event of this program. Every kind other than a key is read as a
// point, and the fields not filled stay zero. The event lives on the stack, so it holds only for
// the duration of the dispatch.
int32_t slot_DispatchInput(const uint8_t* hostEvent) {
  if (hostEvent == nullptr) return 0;
  const ByteSpan in(hostEvent, kHostEvSize);
  TmqUiEvent e{};
  e.kind = in.u16(kHostEvKind);
  e.state = in.u16(kHostEvState);
  if (e.kind == TMQ_UI_EV_KEY) {
    e.key = in.u32(kHostEvKey);
  } else {
    e.x = in.i16(kHostEvX);
    e.y = in.i16(kHostEvY);
  }
  return tmq_ui_DispatchInput(g_manager, &e);
}

template <typename F>
TmqPmFn fn(F f) {
  // Function pointers of different signatures share one table type. A caller has to cast an entry
  // back to the exact signature of its function before calling it; calling it through another type
  // is undefined.
  return reinterpret_cast<TmqPmFn>(f);
}

// The index is the contract with the host: an entry that moves makes the host call a different
// function with the wrong arguments. New entries therefore belong behind the last one, within the
// size of the table.
void fill_table(TmqPageManager* m) {
  TmqPmFn* t = m->ops;
  // This entry takes the manager as an argument, since none is in use before it has run. The
  // others find theirs through g_manager.
  t[0] = fn(&tmq_ui_InitPageManager);
  t[1] = fn(&slot_Release);
  t[2] = fn(&slot_SetHome);
  t[3] = fn(&slot_Push);
  t[4] = fn(&slot_Open);
  t[5] = fn(&slot_BackTo);
  t[6] = fn(&slot_Back);
  t[7] = fn(&slot_Home);
  t[8] = fn(&slot_Top);
  t[9] = fn(&slot_GetHostCallback);
  t[10] = fn(&slot_SetHostCallback);
  t[11] = fn(&slot_CallHostCallback);
  t[12] = fn(&slot_DispatchInput);
  t[13] = fn(&slot_SetPageCreatedHook);
  t[14] = fn(&slot_SetPageCreatedHookArg);
  t[15] = fn(&slot_RedrawAndPresent);
  t[16] = fn(&slot_Redraw);
  t[17] = fn(&slot_GetDrawWindowId);
  t[18] = fn(&slot_SetMainWindowId);
  t[19] = fn(&slot_RefreshScreenLayout);
  t[20] = fn(&slot_GetOrientation);
  t[21] = fn(&slot_SetRepeatInterval);
  t[22] = fn(&slot_SetInputReader);
  t[23] = fn(&slot_IsPageOnStack);
  t[24] = fn(&slot_FindPage);
  t[25] = fn(&slot_FindPageBelow);
  t[26] = fn(&slot_SetTargetSize);
  t[27] = fn(&slot_SetScaling);
  t[28] = fn(&slot_LoadLayerLayout);
  t[29] = fn(&slot_LoadLayoutIndexes);
  t[30] = fn(&slot_SelectLayoutPackage);
  t[31] = fn(&slot_HasLayout);
  t[32] = fn(&slot_SetDrawHook);
  t[33] = fn(&slot_SetDirtyAreaHook);
  t[34] = fn(&slot_SetStickyPress);
  t[35] = fn(&slot_SetFullLastPage);
  t[36] = fn(&slot_SetFocusHighlight);
  t[37] = fn(&slot_SetLabelVariantStyle);
  t[38] = fn(&slot_SetBeginModal);
  t[39] = fn(&slot_SetEndModal);
  t[40] = fn(&slot_SetHostObject);
  t[41] = fn(&slot_SetCheckedHighlight);
  t[42] = fn(&slot_SetAfterClickHook);
  t[43] = fn(&slot_SetBlankAreaDrawHook);
  t[44] = fn(&slot_SetAlternateWindowId);
  t[45] = fn(&slot_CopyWindow);
  // Two slot numbers lead to the same copy, and both have to stay filled.
  t[46] = fn(&slot_CopyWindow);
  t[47] = fn(&slot_SetOption);
}

}  // namespace

// Lets the owner reserve the memory itself. The page arena lies inside the object, so this size
// covers the pages too.
size_t tmq_ui_PageManagerSize() { return sizeof(TmqPageManager); }

TmqPageManager* tmq_ui_GetPageManager() { return g_manager; }

// Makes a manager out of raw memory of the size tmq_ui_PageManagerSize answers, and makes it the
// one in use. Pages still on a manager initialised again are forgotten without their exit
// handlers, so release comes first.
int32_t tmq_ui_InitPageManager(TmqPageManager* m) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // The memory may have held a manager before, with its free arena still poisoned; the memset
  // below would then be reported.
  ASAN_UNPOISON_MEMORY_REGION(m, sizeof(*m));
  std::memset(static_cast<void*>(m), 0, sizeof(*m));
  fill_table(m);
  TmqPageManagerState* s = &m->state;
  tmq_ui_CreatePackageReader(&s->reader);
  s->arenaBase = m->arena;
  s->arenaSize = TMQ_PM_ARENA_SIZE;
  s->options = TMQ_PM_OPT_DEFAULTS;
  s->mainWindow = TMQ_UI_MAIN_WINDOW;
  // Without an alternate window overlay pages are built for the main window, until the host names
  // another one.
  s->alternateWindow = TMQ_UI_NO_WINDOW;
  s->repeatInterval = 200;
  s->scaleX = s->scaleY = 1.0;
  // -1 means no key, both for the key being handled and for the two focus keys.
  s->lastKey = s->focusKeyA = s->focusKeyB = -1;
  g_manager = m;
  tmq_ui_InstallPageManagerServices(m);
  return 0;
}

// Pages are popped one by one so that each gets its exit handler. The manager in use and its
// services stay in place until the last one is gone, because those handlers may still call through
// them.
int32_t tmq_ui_ReleasePageManager(TmqPageManager* m) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  tmq_ui_ClosePackages(&m->state.reader);
  while (m->state.pageCount > 0) tmq_ui_PopPage(m);
  // The object goes back to its owner whole.
  ASAN_UNPOISON_MEMORY_REGION(m, sizeof(*m));
  // Releasing a manager that is no longer in use must not take away the services of the one that
  // replaced it.
  if (g_manager == m) {
    g_manager = nullptr;
    tmq_ui_SetServices(nullptr);
  }
  return 0;
}

// Stores the name without looking for such a page; tmq_ui_Home looks when it is called. A null or
// empty name is refused and the former one stays. Longer names are cut to 31 bytes.
int32_t tmq_ui_SetHomePageName(TmqPageManager* m, const char* name) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (name == nullptr || name[0] == 0) return TMQ_UI_NULL_RECORD;
  // Cleared whole first, so that a shorter name leaves no tail of a longer one and always ends in
  // a zero.
  std::memset(m->state.homeName, 0, sizeof(m->state.homeName));
  std::memcpy(m->state.homeName, name, strnlen(name, kNameSize - 1));
  return 0;
}

// Builds the page directly behind those in use and puts it on top. Up to the successful build
// nothing on the stack changes, so a failure answers null and the former top carries on. The
// creation hook and then OnInit run last, when the page is already on the stack and has its
// manager, orientation and package.
TmqUiHandle tmq_ui_PushPage(TmqPageManager* m, const char* layoutName, const TmqPageDescriptor* descriptor) {
  TmqPageManagerState* s = S(m);
  // A full stack refuses the new page; no older page is dropped to make room.
  if (s == nullptr || layoutName == nullptr || s->pageCount >= TMQ_PM_MAX_PAGES) return nullptr;
  int32_t kind = -1;
  uint32_t size = 0;
  uint8_t* blob = load_blob(s, layoutName, &kind, &size);
  if (blob == nullptr) return nullptr;
  // Read now, because the blob is released before the page is marked with it.
  const bool overlay = tmq_ui_IsOverlayLayout(blob, size) != 0;
  const int16_t window = overlay && tmq_ui_HasAlternateWindow(m) != 0 ? s->alternateWindow : s->mainWindow;
  TmqUiHandle page = nullptr;
  // Opens the free part of the arena for building. From here on each way out has to close the
  // unused rest again.
  arena_claim_free(s);
  if (s->bytesInUse <= s->arenaSize)
    page = tmq_ui_BuildPageFromLayout(m, blob, size, descriptor, window, s->arenaBase + s->bytesInUse,
                                      s->arenaSize - s->bytesInUse);
  // Released before the result is tested, so that the failed and the successful path both give it
  // back.
  tmq_ui_ReleaseBlob(blob, kind);
  if (page == nullptr) {
    arena_free_from(s, s->bytesInUse);
    return nullptr;
  }
  // Closes only what lies behind the new page. bytesInUse has not moved yet, hence the page's size
  // is added.
  arena_free_from(s, s->bytesInUse + tmq_ui_GetPageArenaSize(page));
  tmq_ui_SetOverlayMark(page, overlay ? 1 : 0);
  // Done while the former top is still the last entry; after the next line that index belongs to
  // the new page.
  if (s->pageCount > 0) tmq_ui_SetPageState(s->pages[s->pageCount - 1], 0);
  s->pages[s->pageCount++] = page;
  // Grows by exactly what tmq_ui_PopPage takes off again. With 3000 bytes in use, a page of 2000
  // lies at 3000 and leaves 5000.
  s->bytesInUse += tmq_ui_GetPageArenaSize(page);
  // The touch that opened this page is still down, and its release must not act on the new page.
  // Without an owner tmq_ui_DispatchInput drops releases until the next press.
  s->pressOwner = nullptr;
  // Journaled before its handlers run: a page they open follows it.
  tmq_ui_JournalPage("page_open", page);
  tmq_ui_SetPageOrientation(page, s->orientation);
  tmq_ui_SetPagePackage(page, s->selectedPackage);
  tmq_ui_SetPageManager(page, m);
  if (descriptor != nullptr) tmq_ui_PageOps(page)->SetDescriptor(page, descriptor);
  // Saved before the creation hook and OnInit can change the widgets. tmq_ui_PopPage forgets what
  // was saved in the page's part of the arena.
  tmq_ui_SaveLayoutWidgets(page);
  if (s->pageCreated != nullptr) s->pageCreated(s->hookArgument, m);
  // The page's own descriptor: the creation hook may have wrapped its handlers.
  if (TmqPageData* d = tmq_ui_Page(page); d != nullptr && d->descriptor.OnInit != nullptr) d->descriptor.OnInit(page);
  // OnInit may itself have opened a page, so the page answered here need not be the top one.
  return page;
}

// Closes the top page and answers the one below without activating it, which is left to the
// caller; null means the stack is empty. The exit handler runs while the page is still on the
// stack and its widgets still exist.
TmqUiHandle tmq_ui_PopPage(TmqPageManager* m) {
  TmqPageManagerState* s = S(m);
  if (s == nullptr || s->pageCount == 0) return nullptr;
  TmqUiHandle top = s->pages[s->pageCount - 1];
  // Journaled first, while the page and its name are still whole.
  tmq_ui_JournalPage("page_close", top);
  tmq_ui_SetPageState(top, 2);
  tmq_ui_CallPageOnExit(top);
  tmq_ui_ReleasePageWidgets(top);
  // Asked for before the page's memory is handed back and poisoned below.
  const uint32_t size = tmq_ui_GetPageArenaSize(top);
  // Pages leave in the reverse order of their arrival, so taking off the size lands on the start
  // of this page: 5000 less 2000 is 3000. The forget call below then covers 3000 up to 5000. The
  // test keeps the unsigned value from wrapping.
  s->bytesInUse = size <= s->bytesInUse ? s->bytesInUse - size : 0;
  tmq_ui_ForgetSavedWidgetsIn(s->arenaBase + s->bytesInUse, s->arenaBase + s->bytesInUse + size);
  s->pages[--s->pageCount] = nullptr;
  // The next page may be built at the same address. A pointer left here would make it the owner of
  // a press it never saw.
  if (s->pressOwner == top) s->pressOwner = nullptr;
  // For the same reason: tmq_ui_Redraw would take a new page at this address for the one being
  // drawn and skip it.
  if (s->pageBeingDrawn == top) s->pageBeingDrawn = nullptr;
  arena_free_from(s, s->bytesInUse);
  tmq_ui_NotePageClosed();
  return s->pageCount > 0 ? s->pages[s->pageCount - 1] : nullptr;
}

// Opens a page by its descriptor and keeps one page per name: with A, B and C on the stack,
// opening B pops C and B and then pushes a new B on A. The pops come before the build, so if the
// layout can't be loaded the old pages are gone all the same.
TmqUiHandle tmq_ui_OpenPage(TmqPageManager* m, const TmqPageDescriptor* descriptor) {
  if (m == nullptr || descriptor == nullptr || descriptor->GetLayoutName == nullptr) return nullptr;
  const char* layout = descriptor->GetLayoutName();
  if (layout == nullptr) return nullptr;
  char name[kNameSize + 1] = {};
  const char* given = descriptor->GetPageName != nullptr ? descriptor->GetPageName() : nullptr;
  if (given != nullptr) {
    std::memcpy(name, given, strnlen(given, kNameSize));
  } else {
    // Without a page name of its own the page is looked up by its layout name up to the first dot:
    // "D04.lay" is looked up as "D04". At most 32 bytes are kept.
    const char* dot = std::strchr(layout, '.');
    const size_t n = dot != nullptr ? static_cast<size_t>(dot - layout) : std::strlen(layout);
    std::memcpy(name, layout, n < kNameSize ? n : kNameSize);
  }
  // An empty name, as from a layout that starts with a dot, replaces nothing.
  if (name[0] != 0 && tmq_ui_FindPageIndex(m, name) >= 0) {
    // The topmost page of that name and everything above it are replaced.
    for (;;) {
      TmqUiHandle top = tmq_ui_GetTopPage(m);
      // Decided before the pop, since the page's name lies in memory the pop takes away. A missing
      // top also ends the loop.
      const bool last = top == nullptr || page_named(top, name);
      tmq_ui_PopPage(m);
      if (last) break;
    }
  }
  // The layout name passed on is cut to 255 bytes.
  char entry[256];
  std::snprintf(entry, sizeof(entry), "%s", layout);
  return tmq_ui_PushPage(m, entry, descriptor);
}

// Pops even the only page; the answer is then null and nothing is activated.
TmqUiHandle tmq_ui_Back(TmqPageManager* m) {
  TmqUiHandle top = tmq_ui_PopPage(m);
  activate(top);
  return top;
}

// Looks the name up first, so that an unknown one answers null instead of emptying the stack. If
// the page is already on top nothing is popped, but it is still activated again.
TmqUiHandle tmq_ui_BackToPage(TmqPageManager* m, const char* name) {
  if (tmq_ui_FindPageIndex(m, name) < 0) return nullptr;
  TmqUiHandle top = tmq_ui_GetTopPage(m);
  while (top != nullptr && !page_named(top, name)) top = tmq_ui_PopPage(m);
  activate(top);
  return top;
}

// Goes to the page set as home if it is on the stack, else to the name of the bottom page. As the
// way back stops at the topmost page of that name, a duplicate higher up is where it ends. The
// home handler runs after the activation.
TmqUiHandle tmq_ui_Home(TmqPageManager* m) {
  TmqPageManagerState* s = S(m);
  if (s == nullptr || s->pageCount == 0) return nullptr;
  // One byte longer than the name field: a page name may fill all 32 bytes, and the extra zero
  // ends it.
  char target[kNameSize + 1] = {};
  if (s->homeName[0] != 0 && tmq_ui_FindPageIndex(m, s->homeName) >= 0)
    std::memcpy(target, s->homeName, kNameSize);
  else
    std::memcpy(target, tmq_ui_Item(s->pages[0])->name, kNameSize);
  TmqUiHandle page = tmq_ui_BackToPage(m, target);
  if (page != nullptr) tmq_ui_CallPageOnHome(page, 1);
  return page;
}

TmqUiHandle tmq_ui_GetTopPage(TmqPageManager* m) {
  return m != nullptr && m->state.pageCount > 0 ? m->state.pages[m->state.pageCount - 1] : nullptr;
}

int32_t tmq_ui_SetHostCallback(TmqPageManager* m, TmqPmHostCallbackFn f) {
  return store(m, &TmqPageManagerState::hostCallback, f);
}

intptr_t tmq_ui_CallHostCallback(TmqPageManager* m, uintptr_t a, uintptr_t b, uintptr_t c, intptr_t d) {
  if (m == nullptr || m->state.hostCallback == nullptr) return 0;
  return m->state.hostCallback(m, a, b, c, d);
}

// Hands one event to the top page and then redraws what it changed. The page's own answer is not
// passed on: the result is that of the redraw, or 0 when there is no page or the release was
// dropped.
int32_t tmq_ui_DispatchInput(TmqPageManager* m, const TmqUiEvent* event) {
  TmqPageManagerState* s = S(m);
  TmqUiHandle top = tmq_ui_GetTopPage(m);
  if (top == nullptr || event == nullptr) return 0;
  if (event->kind == TMQ_UI_EV_TOUCH) {
    // Only a press makes a page the owner. Moves go to the top page whoever owns the press; the
    // release below is the one that is checked.
    if (event->state == TMQ_UI_TOUCH_PRESS) s->pressOwner = top;
    // A release never reaches a page that did not see its press.
    if (event->state == TMQ_UI_TOUCH_RELEASE && s->pressOwner != top) return 0;
    tmq_ui_JournalTouch(m, top, event);
  }
  // Held only while the page handles the key, so that tmq_ui_WasFocusKey can answer inside
  // handlers.
  if (event->kind == TMQ_UI_EV_KEY) s->lastKey = static_cast<int32_t>(event->key);
  tmq_ui_PageHandleInput(top, event);
  // Reset before the redraw, so a focus key counts while it is handled but no longer when the page
  // is drawn.
  s->lastKey = -1;
  // Looks up the top page anew, because the handler may have closed the page or opened another.
  return tmq_ui_Redraw(m, 0, 1);
}

int32_t tmq_ui_SetPageCreatedHook(TmqPageManager* m, TmqPmPageCreatedFn f) {
  return store(m, &TmqPageManagerState::pageCreated, f);
}
int32_t tmq_ui_SetPageCreatedHookArg(TmqPageManager* m, uintptr_t a) {
  return store(m, &TmqPageManagerState::hookArgument, a);
}

int32_t tmq_ui_RedrawAndPresent(TmqPageManager* m, int32_t full) { return tmq_ui_Redraw(m, full, 1); }

// Draws the top page. A call made from inside its own drawing answers 0 instead of recursing. If
// drawing brings another page to the top, that one may be drawn inside the outer call, which is
// why the guard holds the page and not just a flag.
int32_t tmq_ui_Redraw(TmqPageManager* m, int32_t full, int32_t present) {
  TmqPageManagerState* s = S(m);
  if (s == nullptr) return 0;
  TmqUiHandle top = tmq_ui_GetTopPage(m);
  if (s->redrawing != 0 && s->pageBeingDrawn == top) return 0;
  if (top == nullptr) return 0;
  // Kept so that a nested drawing can put back the guard of the outer one when it ends.
  const uint8_t outerRedrawing = s->redrawing;
  TmqUiHandle outerPage = s->pageBeingDrawn;
  s->redrawing = 1;
  s->pageBeingDrawn = top;
  // Only ever sets the request: a call with full at 0 does not cancel a full redraw asked for
  // earlier.
  if (full != 0) tmq_ui_PageOps(top)->SetFullRedraw(top, 1);
  int32_t result = 0;
  // A nonzero answer means the hook has drawn the page itself; underlay and page drawing are
  // skipped and the result stays 0. The underlay runs before the page so that the page lies over
  // it.
  if (tmq_ui_CallDrawHook(m, top) == 0) {
    if (s->underlay != nullptr) s->underlay(m, top);
    result = tmq_ui_DrawPage(top, present);
  }
  s->redrawing = outerRedrawing;
  s->pageBeingDrawn = outerRedrawing != 0 ? outerPage : nullptr;
  return result;
}

// The alternate window counts only while the top page uses it, so the answer can change with each
// push and pop.
int16_t tmq_ui_GetDrawWindowId(TmqPageManager* m) {
  if (m == nullptr) return TMQ_UI_MAIN_WINDOW;
  return tmq_ui_TopPageUsesAlternateWindow(m) != 0 ? m->state.alternateWindow : m->state.mainWindow;
}

int32_t tmq_ui_SetMainWindowId(TmqPageManager* m, int16_t id) { return store(m, &TmqPageManagerState::mainWindow, id); }

// Takes over the header of the selected package. It is read into a local copy first, so a failed
// read leaves the old header, orientation and scale as they were. Only the top page is laid out
// again here, and the outcome of that does not change the answer.
int32_t tmq_ui_RefreshScreenLayout(TmqPageManager* m) {
  TmqPageManagerState* s = S(m);
  if (s == nullptr) return TMQ_UI_NULL_ARGUMENT;
  uint8_t header[tmq_pkg::kHeaderSize];
  const int32_t r = tmq_ui_ReadPackageHeader(&s->reader, header);
  if (r != 0) return r;
  // Compared before the copy below overwrites the old size. The port is told of a screen size only
  // when it changed.
  const bool resized = std::memcmp(header + tmq_pkg::kHdrDesignWidth, s->header + tmq_pkg::kHdrDesignWidth, 4) != 0;
  std::memcpy(s->header, header, sizeof(header));
  // Reads the stored header, like the screen size and scale after it, so all three have to follow
  // the copy.
  s->orientation = orientation_of(s);
  if (resized)
    tmq_port_SetScreenSize(header_u16(s, tmq_pkg::kHdrDesignWidth), header_u16(s, tmq_pkg::kHdrDesignHeight));
  recompute_scale(s);
  if (TmqUiHandle top = tmq_ui_GetTopPage(m)) tmq_ui_ReapplyPageIfNeeded(m, top);
  return 0;
}

int32_t tmq_ui_GetOrientation(TmqPageManager* m) { return m != nullptr ? m->state.orientation : 0; }

int32_t tmq_ui_SetRepeatInterval(TmqPageManager* m, uint32_t ms) {
  return store_installed(m, &TmqPageManagerState::repeatInterval, ms);
}

int32_t tmq_ui_SetInputReader(TmqPageManager* m, TmqPmInputReaderFn f) {
  return store_installed(m, &TmqPageManagerState::inputReader, f);
}

// Searches from the top down, so of several pages with one name the topmost is found. A null or
// empty name answers -1, as does a name not on the stack.
int32_t tmq_ui_FindPageIndex(TmqPageManager* m, const char* name) {
  if (m == nullptr || name == nullptr || name[0] == 0) return -1;
  for (uint32_t i = m->state.pageCount; i-- > 0;)
    if (page_named(m->state.pages[i], name)) return static_cast<int32_t>(i);
  return -1;
}

int32_t tmq_ui_IsPageOnStack(TmqPageManager* m, const char* name) { return tmq_ui_FindPageIndex(m, name) >= 0 ? 1 : 0; }

TmqUiHandle tmq_ui_FindPage(TmqPageManager* m, const char* name) {
  const int32_t i = tmq_ui_FindPageIndex(m, name);
  return i >= 0 ? m->state.pages[i] : nullptr;
}

// The page under the topmost one of that name: with A, B and C on the stack, "B" gives A. The
// bottom page, index 0, has none below it and gives null, just like an unknown name.
TmqUiHandle tmq_ui_FindPageBelow(TmqPageManager* m, const char* name) {
  const int32_t i = tmq_ui_FindPageIndex(m, name);
  return i > 0 ? m->state.pages[i - 1] : nullptr;
}

// A width or height of zero or less is stored as it is and leaves the factors at 1.0.
int32_t tmq_ui_SetTargetSize(TmqPageManager* m, int16_t width, int16_t height) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  m->state.targetWidth = width;
  m->state.targetHeight = height;
  recompute_scale(&m->state);
  return 0;
}

// The target size is kept while scaling is off, so turning it on again brings back the same
// factors.
int32_t tmq_ui_SetScaling(TmqPageManager* m, int32_t on) {
  const int32_t r = set_bit(m, TMQ_PM_OPT_SCALING, on);
  if (r == 0) recompute_scale(&m->state);
  return r;
}

int32_t tmq_ui_LoadLayerLayout(TmqPageManager* m, const char* path) {
  return m != nullptr ? tmq_ui_AddPackage(&m->state.reader, path) : -1;
}

// Puts the package index into the page arena and counts it as in use for good. It has to run
// before the first page is pushed: popping takes off only page sizes, so an index lying above a
// page would be overwritten by later pages.
int32_t tmq_ui_LoadLayoutIndexes(TmqPageManager* m) {
  TmqPageManagerState* s = S(m);
  if (s == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // Keeps the free size below from wrapping.
  if (s->bytesInUse > s->arenaSize) return TMQ_UI_BAD_STATE;
  // Goes in as the free room and comes back as the bytes the index took. These are rounded up to a
  // multiple of 16: 1001 becomes 1008.
  int32_t size = static_cast<int32_t>(s->arenaSize - s->bytesInUse);
  const int32_t r = tmq_ui_LoadPackageIndex(&s->reader, s->arenaBase + s->bytesInUse, &size, s->header);
  if (r != 0) return r;
  // Pages that follow start on an aligned byte.
  s->bytesInUse += (static_cast<uint32_t>(size) + 15u) & ~15u;
  s->orientation = orientation_of(s);
  recompute_scale(s);
  return 0;
}

// If the package can't be selected, nothing changes. Otherwise the new header is read and the top
// page laid out for it, and the answer is that of the refresh.
int32_t tmq_ui_SelectLayoutPackage(TmqPageManager* m, int32_t index) {
  TmqPageManagerState* s = S(m);
  if (s == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const int32_t before = tmq_ui_GetSelectedPackage(&s->reader);
  int32_t r = tmq_ui_SelectPackage(&s->reader, index);
  if (r != 0) return r;
  // Set before the refresh, because tmq_ui_ReapplyPageIfNeeded compares the top page with it.
  s->selectedPackage = index;
  r = tmq_ui_RefreshScreenLayout(m);
  // On a real change every page on the stack is marked with -1, also when the refresh failed. The
  // mark differs from the selected index, so each page counts as out of date the next time it is
  // checked.
  if (index != before)
    for (uint32_t i = 0; i < s->pageCount; ++i) tmq_ui_SetPagePackage(s->pages[i], -1);
  return r;
}

int32_t tmq_ui_PageManagerHasLayout(TmqPageManager* m, int32_t package, const char* layout, const char* control) {
  return m != nullptr ? tmq_ui_HasLayout(&m->state.reader, package, layout, control) : 0;
}

int32_t tmq_ui_SetDrawHook(TmqPageManager* m, TmqPmDrawHookFn f) { return store(m, &TmqPageManagerState::drawHook, f); }
int32_t tmq_ui_SetUnderlay(TmqPageManager* m, TmqPmDrawHookFn f) { return store(m, &TmqPageManagerState::underlay, f); }
int32_t tmq_ui_SetDirtyAreaHook(TmqPageManager* m, TmqPmDirtyAreaFn f) {
  return store(m, &TmqPageManagerState::dirtyAreaHook, f);
}
int32_t tmq_ui_SetStickyPress(TmqPageManager* m, int32_t on) { return set_bit(m, TMQ_PM_OPT_STICKY_PRESS, on); }
int32_t tmq_ui_SetFullLastPage(TmqPageManager* m, int32_t on) { return set_bit(m, TMQ_PM_OPT_FULL_LAST_PAGE, on); }
// A null manager answers 1 here and in the checked highlight setter, not the code that set_bit
// would give.
int32_t tmq_ui_SetFocusHighlight(TmqPageManager* m, int32_t on) {
  return m != nullptr ? set_bit(m, TMQ_PM_OPT_FOCUS_HIGHLIGHT, on) : 1;
}
int32_t tmq_ui_SetCheckedHighlight(TmqPageManager* m, int32_t on) {
  return m != nullptr ? set_bit(m, TMQ_PM_OPT_CHECKED_HIGHLIGHT, on) : 1;
}
int32_t tmq_ui_SetLabelVariantStyle(TmqPageManager* m, int32_t style) {
  if (m == nullptr) return 1;
  // The old style is cleared before the new one is put in; otherwise a 1 stored over a 2 would
  // read back as 3. Bits of the style outside the mask are dropped.
  m->state.options = (m->state.options & ~TMQ_PM_OPT_LABEL_STYLE_MASK) |
                     ((static_cast<uint32_t>(style) << TMQ_PM_OPT_LABEL_STYLE_SHIFT) & TMQ_PM_OPT_LABEL_STYLE_MASK);
  return 0;
}
int32_t tmq_ui_SetBeginModalInputHook(TmqPageManager* m, TmqPmModalFn f) {
  return store_installed(m, &TmqPageManagerState::beginModal, f);
}
int32_t tmq_ui_SetEndModalInputHook(TmqPageManager* m, TmqPmModalFn f) {
  return store_installed(m, &TmqPageManagerState::endModal, f);
}
int32_t tmq_ui_SetHostObject(TmqPageManager* m, uintptr_t o) { return store(m, &TmqPageManagerState::hostObject, o); }
int32_t tmq_ui_SetAfterClickHook(TmqPageManager* m, TmqPmAfterClickFn f) {
  return store(m, &TmqPageManagerState::afterClick, f);
}
int32_t tmq_ui_SetBlankAreaDrawHook(TmqPageManager* m, TmqPmBlankAreaFn f) {
  return store(m, &TmqPageManagerState::blankAreaHook, f);
}
int32_t tmq_ui_SetAlternateWindowId(TmqPageManager* m, int16_t id) {
  return store(m, &TmqPageManagerState::alternateWindow, id);
}

// Without a presenter nothing is copied, and the answer is still 0.
int32_t tmq_ui_CopyWindow(TmqPageManager* m, int16_t source, int16_t target) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (m->state.present != nullptr) m->state.present(source, target);
  return 0;
}

// One entry for settings of different types: depending on the kind, the value is a switch, a key
// number, a function pointer or a byte. An unknown kind is ignored and answers 0.
int32_t tmq_ui_SetOption(TmqPageManager* m, int32_t kind, uintptr_t value) {
  if (m == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqPageManagerState* s = &m->state;
  switch (kind) {
    case 1:
      return set_bit(m, TMQ_PM_OPT_LIST_RELEASE, static_cast<int32_t>(value));
    case 2:
      return set_bit(m, TMQ_PM_OPT_KEY_FOCUS, static_cast<int32_t>(value));
    case 3:
      // Key focus by key starts only once kind 4 is set too; storing -1 in either turns it off.
      s->focusKeyA = static_cast<int32_t>(value);
      break;
    case 4:
      s->focusKeyB = static_cast<int32_t>(value);
      break;
    case 5:
      s->themeMode = reinterpret_cast<TmqPmThemeModeFn>(value);
      break;
    case 6:
      // Only the low byte is kept, so 0x105 is stored as 5.
      s->charSpacing = static_cast<uint8_t>(value & 0xFF);
      break;
    default:
      break;
  }
  return 0;
}

// An unknown kind answers 0 and leaves the output untouched, so the caller should set it
// beforehand. An unset focus key comes back as -1 widened with its sign.
int32_t tmq_ui_GetOption(TmqPageManager* m, int32_t kind, uintptr_t* out) {
  if (m == nullptr || out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const TmqPageManagerState* s = &m->state;
  switch (kind) {
    case 1:
      *out = (s->options & TMQ_PM_OPT_LIST_RELEASE) != 0;
      break;
    case 2:
      *out = (s->options & TMQ_PM_OPT_KEY_FOCUS) != 0;
      break;
    case 3:
      *out = static_cast<uintptr_t>(static_cast<intptr_t>(s->focusKeyA));
      break;
    case 4:
      *out = static_cast<uintptr_t>(static_cast<intptr_t>(s->focusKeyB));
      break;
    case 5:
      *out = reinterpret_cast<uintptr_t>(s->themeMode);
      break;
    case 6:
      *out = s->charSpacing;
      break;
    default:
      break;
  }
  return 0;
}

// Tells whether the key being handled is one of the two focus keys. It can answer 1 only while
// tmq_ui_DispatchInput is handing out a key event.
int32_t tmq_ui_WasFocusKey(TmqPageManager* m) {
  // Without this test the idle lastKey of -1 would equal an unset focus key of -1, and key focus
  // mode would be on all the time.
  if (m == nullptr || !focus_keys_set(&m->state)) return 0;
  return m->state.lastKey == m->state.focusKeyA || m->state.lastKey == m->state.focusKeyB ? 1 : 0;
}

// On for good through the option, or just for the length of one event when a focus key caused it.
int32_t tmq_ui_IsKeyFocusMode(TmqPageManager* m) {
  if (m == nullptr) return 0;
  return (m->state.options & TMQ_PM_OPT_KEY_FOCUS) != 0 || tmq_ui_WasFocusKey(m) != 0 ? 1 : 0;
}

// Turns the first focus key into key 4 and the second into key 5. Other keys pass unchanged, as do
// all of them until both focus keys are set.
int32_t tmq_ui_MapFocusKey(TmqPageManager* m, int32_t key) {
  if (m == nullptr || !focus_keys_set(&m->state)) return key;
  if (key == m->state.focusKeyA) return 4;
  if (key == m->state.focusKeyB) return 5;
  return key;
}

int32_t tmq_ui_GetCharSpacing(TmqPageManager* m) { return m != nullptr ? m->state.charSpacing : 0; }

int32_t tmq_ui_GetThemeMode(TmqPageManager* m) {
  return m != nullptr && m->state.themeMode != nullptr ? m->state.themeMode() : 0;
}

int32_t tmq_ui_MapThemedIdCurrent(TmqPageManager* m, uint32_t* id) {
  if (m == nullptr) return 0;
  return tmq_ui_MapThemedId(&m->state.reader, id, tmq_ui_GetThemeMode(m)) != 0 ? 1 : 0;
}

int16_t tmq_ui_GetMainWindowId(TmqPageManager* m) { return m != nullptr ? m->state.mainWindow : TMQ_UI_MAIN_WINDOW; }
int16_t tmq_ui_GetAlternateWindowId(TmqPageManager* m) {
  return m != nullptr ? m->state.alternateWindow : TMQ_UI_NO_WINDOW;
}

// An alternate window with the same id as the main one counts as none, since drawing there would
// be no different.
int32_t tmq_ui_HasAlternateWindow(TmqPageManager* m) {
  if (m == nullptr) return 0;
  return m->state.alternateWindow != TMQ_UI_NO_WINDOW && m->state.alternateWindow != m->state.mainWindow ? 1 : 0;
}

// The page on top uses the alternate window when it has a blank area or is flagged as moved there.
// Without a distinct alternate window the page is not looked at.
int32_t tmq_ui_TopPageUsesAlternateWindow(TmqPageManager* m) {
  if (tmq_ui_HasAlternateWindow(m) == 0) return 0;
  TmqPageData* d = page_of(tmq_ui_GetTopPage(m));
  if (d == nullptr) return 0;
  return tmq_ui_HasBlankArea(&d->host) != 0 || (d->flags & TMQ_PAGE_MOVED_TO_ALTERNATE) != 0 ? 1 : 0;
}

// On 0 the outputs are left untouched, so callers start them at 1.0. An answer of 1 means that
// scaling is switched on; the factors may still be 1.0 when no target size is set.
int32_t tmq_ui_GetScale(TmqPageManager* m, double* x, double* y) {
  if (m == nullptr || (m->state.options & TMQ_PM_OPT_SCALING) == 0) return 0;
  if (x != nullptr) *x = m->state.scaleX;
  if (y != nullptr) *y = m->state.scaleY;
  return 1;
}

// The right and bottom edges are the last pixels inside: a design of 800 by 480 gives 0, 0, 799,
// 479. Before a header is loaded both come out as -1.
int32_t tmq_ui_GetScreenArea(TmqPageManager* m, TmqUiArea* out) {
  if (m == nullptr || out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  *out = TmqUiArea{0, 0, static_cast<int16_t>(header_u16(&m->state, tmq_pkg::kHdrDesignWidth) - 1),
                   static_cast<int16_t>(header_u16(&m->state, tmq_pkg::kHdrDesignHeight) - 1)};
  return 0;
}

// Without a manager the answer is the interval that initialisation sets.
uint32_t tmq_ui_GetRepeatInterval(TmqPageManager* m) { return m != nullptr ? m->state.repeatInterval : 200; }
TmqPmInputReaderFn tmq_ui_GetInputReader(TmqPageManager* m) { return m != nullptr ? m->state.inputReader : nullptr; }
uintptr_t tmq_ui_GetHostObject(TmqPageManager* m) { return m != nullptr ? m->state.hostObject : 0; }

int32_t tmq_ui_GetStickyPress(TmqPageManager* m) {
  return m != nullptr ? (m->state.options & TMQ_PM_OPT_STICKY_PRESS) != 0 : 0;
}
// Without a manager this option counts as on, unlike sticky press, which counts as off.
int32_t tmq_ui_GetFullLastPage(TmqPageManager* m) {
  return m != nullptr ? (m->state.options & TMQ_PM_OPT_FULL_LAST_PAGE) != 0 : 1;
}
int32_t tmq_ui_GetFocusHighlight(TmqPageManager* m) {
  return m != nullptr ? (m->state.options & TMQ_PM_OPT_FOCUS_HIGHLIGHT) != 0 : 1;
}
int32_t tmq_ui_GetCheckedHighlight(TmqPageManager* m) {
  return m != nullptr ? (m->state.options & TMQ_PM_OPT_CHECKED_HIGHLIGHT) != 0 : 1;
}
int32_t tmq_ui_GetLabelVariantStyle(TmqPageManager* m) {
  return m != nullptr
             ? static_cast<int32_t>((m->state.options & TMQ_PM_OPT_LABEL_STYLE_MASK) >> TMQ_PM_OPT_LABEL_STYLE_SHIFT)
             : 3;
}
// Reads the switch that tmq_ui_SetOption stores as kind 1. When it is on, a pressed list gets the
// release even if the finger has left it.
int32_t tmq_ui_GetOption1(TmqPageManager* m) {
  return m != nullptr ? (m->state.options & TMQ_PM_OPT_LIST_RELEASE) != 0 : 1;
}

// 0 without a hook tells tmq_ui_Redraw to draw the page itself.
int32_t tmq_ui_CallDrawHook(TmqPageManager* m, TmqUiHandle page) {
  return m != nullptr && m->state.drawHook != nullptr ? m->state.drawHook(m, page) : 0;
}
int32_t tmq_ui_CallDirtyAreaHook(TmqPageManager* m, TmqUiHandle page, TmqUiRect* out) {
  return m != nullptr && m->state.dirtyAreaHook != nullptr ? m->state.dirtyAreaHook(m, page, out) : 0;
}
int32_t tmq_ui_CallBlankAreaDrawHook(TmqPageManager* m, void* view) {
  return m != nullptr && m->state.blankAreaHook != nullptr ? m->state.blankAreaHook(view) : 0;
}

// Lays the page out again when its orientation or package differs from the manager's. The layout
// is loaded again by the descriptor's layout name, so a page without one answers -1 and stays as
// it is.
int32_t tmq_ui_ReapplyPageIfNeeded(TmqPageManager* m, TmqUiHandle page) {
  TmqPageManagerState* s = S(m);
  TmqPageData* d = page_of(page);
  if (s == nullptr || d == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (tmq_ui_GetPageOrientation(page) == s->orientation && d->packageIndex == s->selectedPackage) return 0;
  const char* name = d->descriptor.GetLayoutName != nullptr ? d->descriptor.GetLayoutName() : nullptr;
  if (name == nullptr) return -1;
  int32_t kind = -1;
  uint32_t size = 0;
  uint8_t* blob = load_blob(s, name, &kind, &size);
  if (blob == nullptr) return -1;
  const int32_t r = tmq_ui_ReapplyPageLayout(page, s->orientation, s->selectedPackage, blob, size);
  // Released whatever the outcome, since the blob is needed only while the layout is applied.
  tmq_ui_ReleaseBlob(blob, kind);
  return r;
}

TmqUiPackageReader* tmq_ui_GetPackageReader(TmqPageManager* m) { return m != nullptr ? &m->state.reader : nullptr; }

int32_t tmq_ui_SetPresenter(TmqPageManager* m, TmqPmPresentFn f) { return store(m, &TmqPageManagerState::present, f); }

// Copies the fixed main window to the screen, whatever id tmq_ui_SetMainWindowId has stored.
// Without a presenter nothing happens and the answer is 0.
int32_t tmq_ui_PresentMainWindow(TmqPageManager* m) {
  if (m == nullptr || m->state.present == nullptr) return 0;
  return m->state.present(TMQ_UI_MAIN_WINDOW, TMQ_UI_SCREEN_WINDOW);
}
