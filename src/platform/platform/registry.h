// The registry: a file-backed store of named values under keys, one store per
// root, kept under the device tree (setting "registry.dir", default
// <device root>/Registry; the device root is the user's own, so each user has
// a store of their own).
//
// Key paths use backslashes ("Software\\DRAVOUNE\\NAVI"); key and value names
// are matched without regard to ASCII case and keep the spelling they were
// created with. Every change is written to a temporary file beside the store,
// flushed to the disk and renamed over it under a lock shared by every
// process, so a reader sees either the old or the new store, never a torn one,
// and a program killed during a write loses at most the change it was making.
// A store found damaged is kept aside with the suffix ".bad" and the registry
// starts empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace plat {

enum class RegRoot : uint32_t { kLocalMachine = 0, kCurrentUser = 1 };

// Value types (head-unit numbering).
enum : uint32_t {
  kRegNone = 0,
  kRegString = 1,   // UTF-16 text with its terminating 0
  kRegBinary = 3,
  kRegDword = 4,    // 4 bytes, little-endian
  kRegMultiString = 7,
};

// Limits of the store: longer names or data are refused (kErrorInvalidParameter).
inline constexpr size_t kRegMaxKeyPath = 512;
inline constexpr size_t kRegMaxValueName = 255;
inline constexpr size_t kRegMaxData = 64 * 1024;

// Creates the key (and its parents); true when it exists afterwards.
PLAT_API bool reg_create_key(RegRoot root, const char* key);
PLAT_API bool reg_key_exists(RegRoot root, const char* key);
// Deletes the key, its values and its sub-keys; kErrorFileNotFound when absent.
PLAT_API bool reg_delete_key(RegRoot root, const char* key);

// Sets a value, creating the key when missing.
PLAT_API bool reg_set_value(RegRoot root, const char* key, const char* name, uint32_t type, const void* data,
                            size_t size);
// Reads a value: kErrorSuccess with *type and *size set and the data copied
// when buffer holds it; kErrorMoreData (*size the size needed) when it does
// not; kErrorFileNotFound when the key or value is absent. A null buffer asks
// only for type and size.
PLAT_API uint32_t reg_query_value(RegRoot root, const char* key, const char* name, uint32_t* type, void* buffer,
                                  size_t* size);
PLAT_API bool reg_delete_value(RegRoot root, const char* key, const char* name);
// Names of the key's values and of its direct sub-keys, in creation order.
PLAT_API std::vector<std::string> reg_value_names(RegRoot root, const char* key);
PLAT_API std::vector<std::string> reg_subkey_names(RegRoot root, const char* key);

// Typed helpers.
PLAT_API bool reg_set_dword(RegRoot root, const char* key, const char* name, uint32_t value);
PLAT_API bool reg_get_dword(RegRoot root, const char* key, const char* name, uint32_t* value);
PLAT_API bool reg_set_string(RegRoot root, const char* key, const char* name, const std::u16string& value);
PLAT_API bool reg_get_string(RegRoot root, const char* key, const char* name, std::u16string* value);

// Host path of a root's store file.
PLAT_API std::string reg_store_path(RegRoot root);

// The store's file form, for the tests and the fuzz target: decodes a store
// image; false for a damaged one (nothing is kept of it).
struct RegEntry {
  std::string key;   // full key path, backslashes, no leading or trailing one
  std::string name;  // empty for a key without values (a key marker)
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
  bool marker = false;
};
PLAT_API bool reg_decode_store(const uint8_t* data, size_t size, std::vector<RegEntry>* entries);
PLAT_API std::vector<uint8_t> reg_encode_store(const std::vector<RegEntry>& entries);

}  // namespace plat
