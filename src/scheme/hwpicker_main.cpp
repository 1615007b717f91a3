// Hwpicker: the machine-variant selector program.
#include <string>

#include "scheme/hwpicker.h"

int main(int argc, char** argv) {
  // The whole command line, as the unit hands it over.
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  return Hwpicker_WinMain(nullptr, command_line.c_str());
}
