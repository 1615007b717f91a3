// The address book's file: current, earlier and older forms, loaded from the
// user-data folder. A book that loads is saved and loaded again, and must
// come back with the same entries and categories. The same bytes are then
// opened as an import file (entries and categories read, entries added),
// loaded as a compact image and merged as an image from the service; the
// book saved after that must load back with the same counts.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "fuzz_util.h"
#include "ud_fuzz.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/userdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string dir = udfuzz::UserFolder("addrbook");
  if (!fuzz::WriteFile(dir + "/" + kAddrFileName, data, size)) return 0;
  const TmqAddressBookParams params{12, 6, 5};
  static std::vector<uint8_t> buffer;
  buffer.assign(static_cast<size_t>(tmq_ud_addr_SetupList(nullptr, nullptr, &params)), 0);
  TmqAddressBookState* book = tmq_ud_addr_GetState();
  tmq_ud_addr_SetupList(book, buffer.data(), &params);
  tmq_ud_addr_Load();
  if (book->entryCount > params.entryCapacity || book->categoryCount > params.categoryCapacity) std::abort();
  const std::vector<TmqAddressEntry> entries(book->entries, book->entries + book->entryCount);
  const int16_t categories = book->categoryCount;
  for (const TmqAddressEntry& e : entries)
    if (addr_flags::category_count(e) > kAddrMaxEntryCategories) std::abort();
  // What was loaded is in the file now; a second engine reads the same.
  tmq_ud_addr_SetupList(book, buffer.data(), &params);
  tmq_ud_addr_Load();
  if (book->entryCount != static_cast<int16_t>(entries.size()) || book->categoryCount != categories) std::abort();
  for (size_t i = 0; i < entries.size(); ++i)
    if (std::memcmp(&book->entries[i], &entries[i], sizeof(TmqAddressEntry)) != 0) std::abort();

  const std::string importPath = dir + "/import.qvd";
  if (fuzz::WriteFile(importPath, data, size) && tmq_ud_addr_ImportOldFile(importPath.c_str()) == 0) {
    TmqAddressEntry e{};
    char16_t name[kAddrNameUnits];
    for (int16_t i = 0; i < tmq_ud_addr_GetImportCount() && i < 4; ++i)
      if (tmq_ud_addr_ReadImportEntry(1, i, &e) == 0) {
        if (addr_flags::category_count(e) > kAddrMaxEntryCategories) std::abort();
        tmq_ud_addr_AddEntry(&e);
      }
    for (int16_t i = 0; i < tmq_ud_addr_GetImportCategoryCount() && i < 4; ++i)
      tmq_ud_addr_ReadImportCategory(i, name, kAddrNameUnits);
  }
  tmq_ud_addr_ImportOldFile(nullptr);
  tmq_ud_addr_LoadFromBuffer(data, static_cast<uint32_t>(size));
  tmq_ud_addr_ImportMerge(data, static_cast<int32_t>(size));
  if (book->entryCount > params.entryCapacity || book->categoryCount > params.categoryCapacity) std::abort();
  tmq_ud_addr_Save();
  const int16_t keptEntries = book->entryCount, keptCategories = book->categoryCount;
  tmq_ud_addr_SetupList(book, buffer.data(), &params);
  tmq_ud_addr_Load();
  if (book->entryCount != keptEntries || book->categoryCount != keptCategories) std::abort();
  tmq_ud_addr_Release();
  return 0;
}
