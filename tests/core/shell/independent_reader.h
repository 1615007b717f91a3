// A reader of the start-up shell's files written apart from the engine's: its
// own MD5 (RFC 1321) and DES (FIPS 46-3 tables, in textbook bit order or in
// this system's order) and its own field reading, so that what the tool
// writes and what the engine reads are checked against a third party.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace indep {

std::array<uint8_t, 16> Md5(const uint8_t* data, size_t size);
// One DES block. own_order: this system's bit numbering (bit k of a byte
// counted from the least significant bit, S-box values least significant bit
// first); else the textbook order of FIPS 46-3.
void DesBlock(const uint8_t in[8], const uint8_t key[8], bool decipher, bool own_order, uint8_t out[8]);
// Deciphers whole blocks with the system's order.
std::vector<uint8_t> Decipher(const uint8_t* data, size_t size, const uint8_t key[8]);

// Configuration container: the record, or an error text.
bool ReadConfig(const std::vector<uint8_t>& file, const uint8_t key[8], std::vector<uint8_t>* record,
                std::string* error);

struct StartupFile {
  int32_t descriptors[12][8];
  std::u16string texts[4][2];
  int32_t tables = 0;
};
bool ReadStartup(const std::vector<uint8_t>& file, int set, const uint8_t key[8], StartupFile* out,
                 std::string* error);

// String resource number k (from 1) as GBK, or false.
bool ReadString(const std::vector<uint8_t>& file, int k, const uint8_t key[8], std::string* gbk);

// A picture of a picture package or of the coded-picture file: its key (id
// or code), size and pixel bytes as stored.
struct StoredPicture {
  uint32_t key = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
};
// Every picture of a package, after checking the index digest.
bool ReadPackage(const std::vector<uint8_t>& file, std::vector<StoredPicture>* out, std::string* error);
// The pictures of one table (descriptor 1..13) of a coded-picture file.
bool ReadCodedTable(const std::vector<uint8_t>& file, int descriptor, std::vector<StoredPicture>* out,
                    std::string* error);

}  // namespace indep
