// Loadable modules (shared libraries) by the unit's names.
#pragma once

#include <string>

#include "platform/export.h"

namespace plat {

struct ModuleObject;
using Module = ModuleObject*;

// Loads a library of the program folder (config.h) by name: "X.DLL" resolves to
// "X.so", matched without regard to case; "X" and "X.so" work too. A name with
// folders is allowed only when it stays inside the program folder (after
// resolving "..", unit roots and symbolic links); anything else fails with
// kErrorAccessDenied. Loading the same library twice returns the same module with
// a second reference. Null on failure (kErrorModNotFound when there is no such
// library or it does not load).
PLAT_API Module load_module(const char* name);
PLAT_API Module load_module(const char16_t* name);
// The library file a unit name stands for, as load_module looks for it
// ("VarnothSCH.DLL" -> "VarnothSCH.so"); for messages that name the file.
PLAT_API std::string library_file_name(const std::string& name);
// Drops one reference; the library is unloaded with the last one.
PLAT_API bool free_module(Module module);

// An already loaded module by name (no new reference), or the program itself for
// null; null when not loaded.
PLAT_API Module get_module(const char* name);

// Address of an exported symbol; null with kErrorProcNotFound when absent.
PLAT_API void* get_proc_address(Module module, const char* symbol);
// The same, matching the export's name without regard to ASCII case (the first
// match in the library's symbol table when several differ only in case).
PLAT_API void* get_proc_address_nocase(Module module, const char* symbol);

// File name of a module (null: the running program) as a unit path when it lies
// under the device root ("\\Varnoth", see to_unit_path) else as the host path;
// empty for a bad module.
PLAT_API std::string module_file_name(Module module);
PLAT_API std::u16string module_file_name16(Module module);
// The absolute host path of a module (null: the running program).
PLAT_API std::string module_host_path(Module module);
// The absolute host path of the program or library whose code or data holds
// the address; empty when none does.
PLAT_API std::string module_path_of_address(const void* address);

}  // namespace plat
