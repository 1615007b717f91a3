// Lays out the engine's address book over a test-owned work buffer and loads
// it from the fixture's user-data folder.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "userdata/addressbook/address_book.h"

namespace udtest {

inline void LayAddressBook(std::vector<uint8_t>& buffer, const TmqAddressBookParams& params, bool load = true) {
  tmq_ud_addr_Release();
  buffer.assign(static_cast<size_t>(tmq_ud_addr_SetupList(nullptr, nullptr, &params)), 0);
  ASSERT_EQ(tmq_ud_addr_SetupList(tmq_ud_addr_GetState(), buffer.data(), &params), 0);
  if (load) tmq_ud_addr_Load();
}

}  // namespace udtest
