// The address book's table (registry id 7). Every slot runs under the
// user-data lock.
#include "core/api_tables.h"
#include "userdata/addressbook/address_book.h"

namespace {

// Fills the address book's function table. Each put names an operation at compile time and stores
// the matching TmqUdLocked wrapper, cast to the table's common procedure type, under a fixed slot
// number. Because the cast removes the signature, a caller must use the exact parameters of the
// function installed in that slot. Operations that call each other do so directly, inside the lock
// their slot already took.
template <auto Fn>
void put(TmqAddressBookApi* t, int slot) {
  t->slot[slot] = tmq_AsProc(&TmqUdLocked<Fn>::call);
}

int32_t get_count(int32_t flag) { return tmq_ud_addr_GetCount(flag); }
// Slot 48 answers the size of an export of the changes.
uint32_t export_size() { return tmq_ud_addr_GetExportSize(0); }

}  // namespace

void tmq_ud_InstallAddressBookApi(TmqAddressBookApi* t) {
  if (t == nullptr) return;
  // The one slot from 0 to 55 that holds no operation.
  t->slot[43] = nullptr;
  put<tmq_ud_addr_GetReminderTypeCount>(t, 0);
  put<tmq_ud_addr_GetReminderPhrase>(t, 1);
  // The find slots (2, 3, 52, 53) answer entry indexes, whereas slots 10, 12 and 13 take view
  // positions while a view exists; the two must not be mixed.
  put<tmq_ud_addr_FindByPosition>(t, 2);
  put<tmq_ud_addr_FindByName>(t, 3);
  put<tmq_ud_addr_AddEntry>(t, 4);
  put<tmq_ud_addr_Search>(t, 5);
  put<get_count>(t, 6);
  put<tmq_ud_addr_GetCapacity>(t, 7);
  put<tmq_ud_addr_SortEntries>(t, 8);
  put<tmq_ud_addr_GetSortMode>(t, 9);
  put<tmq_ud_addr_DeleteEntry>(t, 10);
  put<tmq_ud_addr_ViewToIndex>(t, 11);
  put<tmq_ud_addr_GetViewEntry>(t, 12);
  put<tmq_ud_addr_EditEntry>(t, 13);
  put<tmq_ud_addr_DeleteCategoryEntries>(t, 14);
  put<tmq_ud_addr_ResetCategories>(t, 15);
  put<tmq_ud_addr_FindCategory>(t, 16);
  put<tmq_ud_addr_AddCategory>(t, 17);
  put<tmq_ud_addr_GetCategoryCount>(t, 18);
  put<tmq_ud_addr_GetCategoryCapacity>(t, 19);
  put<tmq_ud_addr_FilterCategories>(t, 20);
  put<tmq_ud_addr_GetFilteredCategoryCount>(t, 21);
  put<tmq_ud_addr_GetCategory>(t, 22);
  put<tmq_ud_addr_GetCategorySeq>(t, 23);
  put<tmq_ud_addr_SetCategorySeq>(t, 24);
  put<tmq_ud_addr_FilteredToCategory>(t, 25);
  // Slots 26 and 29 take a category index, unlike 22 to 24, which take a position in the filter
  // when one is set.
  put<tmq_ud_addr_RenameCategory>(t, 26);
  put<tmq_ud_addr_MoveEntries>(t, 27);
  put<tmq_ud_addr_ReorderCategories>(t, 28);
  put<tmq_ud_addr_DeleteCategory>(t, 29);
  put<tmq_ud_addr_Save>(t, 30);
  put<tmq_ud_addr_ImportOldFile>(t, 31);
  put<tmq_ud_addr_GetImportCount>(t, 32);
  put<tmq_ud_addr_GetImportCategoryCount>(t, 33);
  put<tmq_ud_addr_ReadImportEntry>(t, 34);
  put<tmq_ud_addr_ReadImportCategory>(t, 35);
  put<tmq_ud_addr_SaveAs>(t, 36);
  put<tmq_ud_addr_LoadFromBuffer>(t, 37);
  put<tmq_ud_addr_GetFileSize>(t, 38);
  put<tmq_ud_addr_ExportToBuffer>(t, 39);
  put<tmq_ud_addr_SetSkippedCategories>(t, 40);
  put<tmq_ud_addr_GetMapItem>(t, 41);
  put<tmq_ud_addr_HitTestMapItem>(t, 42);
  put<tmq_ud_addr_Reset>(t, 44);
  put<tmq_ud_addr_Clear>(t, 45);
  put<tmq_ud_addr_RestoreBackup>(t, 46);
  put<tmq_ud_addr_GetSyncStamp>(t, 47);
  put<export_size>(t, 48);
  put<tmq_ud_addr_ExportPart>(t, 49);
  put<tmq_ud_addr_SetSyncState>(t, 50);
  put<tmq_ud_addr_ImportMerge>(t, 51);
  put<tmq_ud_addr_FindByNameAndPosition>(t, 52);
  put<tmq_ud_addr_FindByRecordId>(t, 53);
  put<tmq_ud_addr_FindCategoryByRecordId>(t, 54);
  put<tmq_ud_addr_HitTestMapItems>(t, 55);
}
