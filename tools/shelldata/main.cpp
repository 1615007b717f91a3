// shelldata: writes the start-up shell's files of the device tree.
//   shelldata SOURCE_DIR PROGRAM_DIR DATA_DIR [--key HEX16]
// SOURCE_DIR holds config.txt, startup.txt, strings.txt, help.cfg and
// versions.txt; --key replaces the cipher key setting (default: the built-in key).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shelldata.h"
#include "util/des.h"

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--key") == 0)) {
    std::fprintf(stderr, "usage: shelldata SOURCE_DIR PROGRAM_DIR DATA_DIR [--key HEX16]\n");
    return 2;
  }
  if (argc == 6) {
    const char* hex = argv[5];
    uint8_t key[8];
    if (std::strlen(hex) != 16) {
      std::fprintf(stderr, "shelldata: the key is 16 hexadecimal digits\n");
      return 2;
    }
    for (int i = 0; i < 8; ++i) {
      char byte[3] = {hex[2 * i], hex[2 * i + 1], 0};
      char* end = nullptr;
      key[i] = static_cast<uint8_t>(std::strtoul(byte, &end, 16));
      if (*end) {
        std::fprintf(stderr, "shelldata: the key is 16 hexadecimal digits\n");
        return 2;
      }
    }
    tmq_des_SetBuiltinKey(key);
  }
  std::string error;
  if (!shelldata::write_all(argv[1], argv[2], argv[3], &error)) {
    std::fprintf(stderr, "shelldata: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
