// Sanitizer options of the test programs that run GL on Mesa (compiled into
// each of them). Mesa's libraries keep dynamic
// thread-local blocks; the leak checker's __tls_get_addr interception can take
// such a block, by the chance of its address, for one with an old glibc header
// and crash while scanning it at exit. Those blocks are left unscanned here.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "intercept_tls_get_addr=0";
}
