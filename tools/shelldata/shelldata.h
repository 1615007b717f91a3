// shelldata: writes the start-up shell's files from readable sources - the
// configuration container, the start-up resources (pictures and texts), the
// string resources, the data set's version files and the help layout.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace shelldata {

inline constexpr int kConfigSize = 1648;
inline constexpr int32_t kConfigVersion = 201512;

// Configuration source: "name value" lines (names of the field table below),
// "@offset type value" for any other field, '#' comments. Texts in double
// quotes; "wide" fields take UTF-16.
bool parse_config(const std::string& text, std::vector<uint8_t>* record, std::string* error);
// The enciphered container of a 1648-byte record.
std::vector<uint8_t> write_config_container(const std::vector<uint8_t>& record, int32_t version = kConfigVersion);

// Start-up resources source:
//   sets N                               picture tables (display resource sets)
//   picture INDEX WIDTH HEIGHT RRGGBB [frame RRGGBB]   a solid 16-bit picture
//   text RECORD FIRST|SECOND "text"      version-page texts (4 records)
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> pixels;
};
struct StartupSource {
  int sets = 1;
  Picture pictures[12];
  std::u16string texts[4][2];
};
bool parse_startup(const std::string& text, StartupSource* out, std::string* error);
std::vector<uint8_t> write_startup_resources(const StartupSource& source);

// String resources source: "NUMBER text" lines (UTF-8; written as GBK).
bool parse_strings(const std::string& text, std::map<int, std::string>* gbk, std::string* error);
std::vector<uint8_t> write_string_resources(const std::map<int, std::string>& gbk);

// Version file line: "version,count,size,".
std::string version_line(const std::string& version, int32_t count, int32_t size);
// Help layout: checked (nine integers per entry line) and written with line feeds.
bool check_help(const std::string& text, std::string* out, std::string* error);

// Writes everything from the source folder: NaviResFile/ (NaviConfig.dll,
// StartUpRes.dll, NaviString.dll, NaviHelp.cfg and the resource libraries)
// and the symbol pictures below program_dir, the GL configuration and the
// version files into data_dir.
bool write_all(const std::string& source_dir, const std::string& program_dir, const std::string& data_dir,
               std::string* error);

}  // namespace shelldata
