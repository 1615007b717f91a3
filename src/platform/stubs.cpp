// Temporary placeholders of services not written yet; each moves to its own
// source file when done.
#include "platform/platform.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace plat {
bool close_handle(Handle h) { return false; }
Handle duplicate_handle(Handle h) { return {}; }
uint32_t wait(Handle h, uint32_t timeout_ms) { return {}; }
uint32_t wait_any(const Handle* handles, uint32_t count, uint32_t timeout_ms) { return {}; }
uint32_t last_error() { return {}; }
void set_last_error(uint32_t code) {  }
Handle create_thread(ThreadProc proc, void* parameter, uint32_t* thread_id) { return {}; }
bool set_thread_priority(Handle thread, int level) { return false; }
int get_thread_priority(Handle thread) { return {}; }
bool get_thread_exit_code(Handle thread, uint32_t* exit_code) { return false; }
uint32_t current_thread_id() { return {}; }
uint32_t get_thread_id(Handle thread) { return {}; }
uint32_t current_process_id() { return {}; }
void sleep_ms(uint32_t milliseconds) {  }
void init_critical_section(CriticalSection* section) {  }
void delete_critical_section(CriticalSection* section) {  }
void enter_critical_section(CriticalSection* section) {  }
bool try_enter_critical_section(CriticalSection* section) { return false; }
void leave_critical_section(CriticalSection* section) {  }
Handle create_event(bool manual_reset, bool initially_signalled, const char* name, bool* already_existed) { return {}; }
Handle create_event(bool manual_reset, bool initially_signalled, const char16_t* name, bool* already_existed) { return {}; }
Handle open_event(const char* name) { return {}; }
Handle open_event(const char16_t* name) { return {}; }
bool set_event(Handle event) { return false; }
bool reset_event(Handle event) { return false; }
bool pulse_event(Handle event) { return false; }
bool event_is_signalled(Handle event) { return false; }
int32_t interlocked_increment(volatile int32_t* target) { return {}; }
int32_t interlocked_decrement(volatile int32_t* target) { return {}; }
int32_t interlocked_exchange(volatile int32_t* target, int32_t value) { return {}; }
int32_t interlocked_compare_exchange(volatile int32_t* target, int32_t exchange, int32_t comparand) { return {}; }
int32_t interlocked_exchange_add(volatile int32_t* target, int32_t value) { return {}; }
uint32_t tick_count() { return {}; }
uint32_t mm_time() { return {}; }
void get_system_time(SystemTime* out) {  }
void get_local_time(SystemTime* out) {  }
bool set_system_time(const SystemTime* t) { return false; }
bool set_local_time(const SystemTime* t) { return false; }
int64_t time_offset_ms() { return {}; }
void reset_time_offset() {  }
int32_t time_zone_bias_minutes() { return {}; }
void set_time_zone_bias_minutes(int32_t minutes) {  }
void clear_time_zone_bias() {  }
bool system_time_to_unix_ms(const SystemTime* t, int64_t* unix_ms) { return false; }
void unix_ms_to_system_time(int64_t unix_ms, SystemTime* out) {  }
int64_t now_unix_ms() { return {}; }
void install_fake_clock(uint32_t start_ticks, int64_t start_unix_ms, bool sleep_advances) {  }
void uninstall_fake_clock() {  }
bool fake_clock_installed() { return false; }
void fake_clock_advance(uint32_t milliseconds) {  }
void fake_clock_set_unix_ms(int64_t unix_ms) {  }
void* heap_alloc(size_t size, bool zero) { return {}; }
void* heap_realloc(void* block, size_t size) { return {}; }
void heap_free(void* block) {  }
void* virtual_reserve(size_t size) { return {}; }
bool virtual_commit(void* address, size_t size) { return false; }
bool virtual_decommit(void* address, size_t size) { return false; }
bool virtual_release(void* base) { return false; }
void* virtual_alloc(size_t size) { return {}; }
size_t page_size() { return {}; }
Handle create_shared_mapping(const char* name, size_t size, bool* already_existed) { return {}; }
Handle create_shared_mapping(const char16_t* name, size_t size, bool* already_existed) { return {}; }
Handle open_shared_mapping(const char* name) { return {}; }
size_t shared_mapping_size(Handle mapping) { return {}; }
void* map_view(Handle mapping) { return {}; }
bool unmap_view(void* view) { return false; }
std::string to_host_path(const char* path) { return {}; }
std::string to_host_path(const char16_t* path) { return {}; }
std::string to_unit_path(const std::string& host_path) { return {}; }
void add_mount(const char* unit_root, const char* host_folder) {  }
void clear_mounts() {  }
FILE* file_open(const char* path, const char* mode) { return {}; }
FILE* file_open(const char16_t* path, const char16_t* mode) { return {}; }
int64_t file_size(FILE* file) { return {}; }
int64_t file_size(const char* path) { return {}; }
uint32_t file_attributes(const char* path) { return {}; }
bool file_exists(const char* path) { return false; }
bool directory_exists(const char* path) { return false; }
bool delete_file(const char* path) { return false; }
bool rename_file(const char* from, const char* to) { return false; }
bool rename_file_replace(const char* from, const char* to) { return false; }
bool copy_file(const char* from, const char* to, bool fail_if_exists) { return false; }
bool create_directory(const char* path) { return false; }
bool create_directories(const char* path) { return false; }
bool remove_directory(const char* path) { return false; }
FindState* find_first(const char* pattern, FindData* out) { return {}; }
FindState* find_first(const char16_t* pattern, FindData* out) { return {}; }
bool find_next(FindState* find, FindData* out) { return false; }
void find_close(FindState* find) {  }
std::vector<FindData> list_directory(const char* pattern) { return {}; }
bool wildcard_match(const char* pattern, const char* name) { return false; }
bool write_file_safely(const char* path, const void* data, size_t size) { return false; }
bool set_aside_corrupt_file(const char* path) { return false; }
bool read_file(const char* path, std::vector<uint8_t>* out) { return false; }
Module load_module(const char* name) { return {}; }
Module load_module(const char16_t* name) { return {}; }
bool free_module(Module module) { return false; }
Module get_module(const char* name) { return {}; }
void* get_proc_address(Module module, const char* symbol) { return {}; }
std::string module_file_name(Module module) { return {}; }
std::u16string module_file_name16(Module module) { return {}; }
std::string module_host_path(Module module) { return {}; }
InstanceLock* acquire_instance_lock(const char* name) { return {}; }
void release_instance_lock(InstanceLock* lock) {  }
bool instance_lock_held(const char* name) { return false; }
void init(const InitOptions* options) {  }
std::string device_root() { return {}; }
std::string program_dir() { return {}; }
std::string runtime_dir() { return {}; }
void set_config_value(const char* key, const char* value) {  }
std::string config_value(const char* key, const char* fallback) { return {}; }
std::string utf16_to_utf8(const char16_t* text) { return {}; }
std::string utf16_to_utf8(const std::u16string& text) { return {}; }
std::u16string utf8_to_utf16(const std::string& text) { return {}; }
uint32_t wave_out_open(WaveOut* out, uint32_t device_id, const WaveFormat* format, WaveOutCallback callback, uintptr_t user, Handle done_event) { return {}; }
uint32_t wave_out_prepare_header(WaveOut device, WaveHeader* header) { return {}; }
uint32_t wave_out_unprepare_header(WaveOut device, WaveHeader* header) { return {}; }
uint32_t wave_out_write(WaveOut device, WaveHeader* header) { return {}; }
uint32_t wave_out_reset(WaveOut device) { return {}; }
uint32_t wave_out_pause(WaveOut device) { return {}; }
uint32_t wave_out_restart(WaveOut device) { return {}; }
uint32_t wave_out_close(WaveOut device) { return {}; }
uint32_t wave_out_get_num_devs() { return {}; }
uint32_t wave_out_get_volume(WaveOut device, uint32_t* volume) { return {}; }
uint32_t wave_out_set_volume(WaveOut device, uint32_t volume) { return {}; }
bool play_sound(const void* wav, size_t size, uint32_t flags) { return false; }
bool sound_playing() { return false; }
bool audio_wait_idle(uint32_t timeout_ms) { return false; }
SafeFile::~SafeFile() {}
bool SafeFile::open(const char* path) { return false; }
bool SafeFile::commit() { return false; }
void SafeFile::abort() {}
}  // namespace plat
