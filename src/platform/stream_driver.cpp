// Stream drivers of the device manager, loaded from the registry's driver keys.
#include "platform/stream_driver.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat_internal.h"
#include "platform/config.h"
#include "platform/module.h"
#include "platform/registry.h"

namespace plat {

// Keeps a list of loaded stream drivers and routes open, control and close calls to the entry
// points of the matching module. Activation reads a registry key, loads the module, resolves its
// functions and stores the context its init returns. Opening finds a device by name and pairs it
// with a second context, which the driver hands out per open file. One mutex guards the list and
// is held while a driver's open, close or control function runs, so those functions must not call
// back into the device calls that take it.
struct StreamDevice {
  std::string name;  // "NDF2:"
  Module module = nullptr;
  uintptr_t context = 0;
  StreamDeinitFn deinit = nullptr;
  StreamOpenFn open = nullptr;
  StreamCloseFn close = nullptr;
  StreamIoControlFn io_control = nullptr;
};

// The device pointer can outlive its device, because deactivation does not visit open files. Look
// it up with IsDevice under the lock before following it.
struct DeviceFile {
  StreamDevice* device = nullptr;
  uintptr_t context = 0;
};

namespace {

std::mutex& DevicesMutex() {
  static std::mutex m;
  return m;
}
// The list owns its raw pointers: activate_device releases a device into it, and deactivate_device
// takes it out and deletes it.
std::vector<StreamDevice*>& Devices() {
  static std::vector<StreamDevice*> d;
  return d;
}

// Ignores case for ASCII letters without consulting the locale. "ndf2:" matches "NDF2:", but
// "NDF2" does not: the loop stops at i = 4 while a has 5 characters, so the colon is part of the
// name.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Call with DevicesMutex held. It compares addresses and does not dereference the argument, so
// null or a pointer to a deleted device may be passed.
bool IsDevice(StreamDevice* device) {
  for (StreamDevice* d : Devices()) {
    if (d == device) return true;
  }
  return false;
}

// Joins prefix and name with an underscore: "NDF" and "Open" look up "NDF_Open".
template <typename Fn>
Fn Entry(Module m, const std::string& prefix, const char* name) {
  return reinterpret_cast<Fn>(get_proc_address(m, (prefix + "_" + name).c_str()));
}

}  // namespace

StreamDevice* activate_device(const char* registry_key) {
  if (registry_key == nullptr) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  std::u16string dll16, prefix16;
  uint32_t index = 1;
  if (!reg_get_string(RegRoot::kLocalMachine, registry_key, "Dll", &dll16) ||
      !reg_get_string(RegRoot::kLocalMachine, registry_key, "Prefix", &prefix16)) {
    set_last_error(kErrorFileNotFound);
    return nullptr;
  }
  // The result is ignored on purpose of the default above: a key without Index is accepted and
  // uses 1.
  reg_get_dword(RegRoot::kLocalMachine, registry_key, "Index", &index);
  const std::string prefix = utf16_to_utf8(prefix16);
  bool letters = prefix.size() == 3;
  for (char c : prefix) letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  // Three letters and one digit keep names in a fixed five-character form: prefix "NDF" with index
  // 2 becomes "NDF2:".
  if (!letters || index > 9) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  auto device = std::make_unique<StreamDevice>();
  device->name = prefix + std::to_string(index) + ":";
  {
    // This lock ends before the module is loaded, so the driver's init runs without it.
    std::lock_guard<std::mutex> lock(DevicesMutex());
    for (StreamDevice* d : Devices()) {
      if (SameName(d->name, device->name.c_str())) {
        set_last_error(kErrorAlreadyExists);
        return nullptr;
      }
    }
  }
  Module m = load_module(utf16_to_utf8(dll16).c_str());
  if (m == nullptr) return nullptr;
  auto init = Entry<StreamInitFn>(m, prefix, "Init");
  device->deinit = Entry<StreamDeinitFn>(m, prefix, "Deinit");
  device->open = Entry<StreamOpenFn>(m, prefix, "Open");
  device->close = Entry<StreamCloseFn>(m, prefix, "Close");
  device->io_control = Entry<StreamIoControlFn>(m, prefix, "IOControl");
  if (init == nullptr || device->deinit == nullptr || device->open == nullptr || device->close == nullptr ||
      device->io_control == nullptr) {
    // Freeing comes before set_last_error, so the code the caller reads is the one set here.
    free_module(m);
    set_last_error(kErrorProcNotFound);
    return nullptr;
  }
  device->module = m;
  device->context = init(registry_key);
  // A zero context is the driver's refusal. Deinit is not called then, as there is no context to
  // give it.
  if (device->context == 0) {
    free_module(m);
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(DevicesMutex());
  // Stored before release(), so the unique_ptr still frees the device if push_back throws.
  Devices().push_back(device.get());
  return device.release();
}

bool deactivate_device(StreamDevice* device) {
  {
    std::lock_guard<std::mutex> lock(DevicesMutex());
    if (!IsDevice(device)) {
      set_last_error(kErrorInvalidHandle);
      return false;
    }
    auto& list = Devices();
    // Once erased, the device can't be found by new opens or control calls. Taking the lock also
    // waited for any driver call made under it to finish.
    list.erase(std::find(list.begin(), list.end(), device));
  }
  // Deinit must run before free_module, since its code lives in the module, and the device goes
  // last because both calls read it.
  device->deinit(device->context);
  free_module(device->module);
  delete device;
  return true;
}

DeviceFile* device_open(const char* name, uint32_t access, uint32_t share) {
  if (name == nullptr) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(DevicesMutex());
  for (StreamDevice* d : Devices()) {
    if (!SameName(d->name, name)) continue;
    // The driver decides whether access and share are acceptable; a zero context is reported as a
    // sharing violation.
    const uintptr_t context = d->open(d->context, access, share);
    if (context == 0) {
      set_last_error(kErrorSharingViolation);
      return nullptr;
    }
    return new DeviceFile{d, context};
  }
  set_last_error(kErrorFileNotFound);
  return nullptr;
}

bool device_io_control(DeviceFile* file, uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                       uint32_t* returned) {
  // The lock keeps the driver loaded for the length of the call.
  std::lock_guard<std::mutex> lock(DevicesMutex());
  if (file == nullptr || !IsDevice(file->device)) {
    set_last_error(kErrorInvalidHandle);
    return false;
  }
  return file->device->io_control(file->context, code, static_cast<const uint8_t*>(in), in_size,
                                  static_cast<uint8_t*>(out), out_size, returned) != 0;
}

bool device_close(DeviceFile* file) {
  if (file == nullptr) {
    set_last_error(kErrorInvalidHandle);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(DevicesMutex());
    // If the device was deactivated, its close function may be unloaded, so the driver call is
    // skipped. The file is still deleted and the result is true.
    if (IsDevice(file->device)) file->device->close(file->context);
  }
  delete file;
  return true;
}

}  // namespace plat
