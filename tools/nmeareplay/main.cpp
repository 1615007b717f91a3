// nmeareplay: plays an NMEA log into a pseudo-terminal at the log's recorded pace
// (the time fields of its sentences) or faster.
//
//   nmeareplay LOG [--speed N] [--linger S]
//       prints the pseudo-terminal's path ("PTY /dev/pts/7"), plays the log and
//       keeps the terminal open S seconds more (default 2). Point the receiver port
//       at it, e.g. NAVI_SERIAL_COM2=/dev/pts/7 for the launcher.
//   nmeareplay LOG --module [--speed N] [--sensors FILE]
//       runs the location module's GPS reader on the terminal and prints, per fix
//       it received, the fix and the matched position the per-fix update made of it;
//       --sensors plays a sensor replay file into the module's sensor queue.
//
// --speed: 1 recorded pace (default), 10 ten times faster, 0 as fast as possible.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/engine_creation.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_module.h"
#include "platform/serial.h"

namespace {

struct Options {
  std::string log;
  std::string sensors;
  double speed = 1.0;
  double linger = 2.0;
  bool module = false;
};

void usage() {
  std::fprintf(stderr,
               "usage: nmeareplay LOG [--speed N] [--linger S]\n"
               "       nmeareplay LOG --module [--speed N] [--sensors FILE]\n");
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--speed" && has_value) {
      o->speed = std::strtod(argv[++i], nullptr);
    } else if (a == "--linger" && has_value) {
      o->linger = std::strtod(argv[++i], nullptr);
    } else if (a == "--sensors" && has_value) {
      o->sensors = argv[++i];
    } else if (a == "--module") {
      o->module = true;
    } else if (!a.empty() && a[0] != '-' && o->log.empty()) {
      o->log = a;
    } else {
      return false;
    }
  }
  return !o->log.empty() && o->speed >= 0;
}

void print_fix(void*, const TmqGpsFix* f, const TmqLocOutput* m, int result) {
  std::printf("fix %06d x=%d y=%d sats=%d valid=%d -> update %d matched x=%d y=%d heading=%d\n", f->utcTime, f->x, f->y,
              f->satellites, (f->flags & kFixNoValid) ? 0 : 1, result, m->x, m->y, m->heading);
  std::fflush(stdout);
}

void wait_until_played(const plat::SerialReplay* replay) {
  while (!plat::serial_replay_done(replay)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int run_module(const Options& o, plat::SerialReplay* replay) {
  auto positioning = std::make_unique<TmqLocState>();
  auto L = std::make_unique<TmqHcLocState>();
  const uint32_t flags = TMQ_CF_NO_WORKER | (o.sensors.empty() ? 0u : static_cast<uint32_t>(TMQ_CF_SENSOR_QUEUE));
  if (tmq_hc_loc_Init(L.get(), positioning.get(), flags, "") != 0) {
    std::fprintf(stderr, "nmeareplay: the location module did not start\n");
    return 1;
  }
  tmq_hc_loc_SetState(L.get());
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  L->fixObserver = print_fix;
  int status = 0;
  if (!o.sensors.empty() && tmq_hc_loc_StartSensorReplay(L.get(), o.sensors, o.speed) != 0) {
    std::fprintf(stderr, "nmeareplay: %s is not a sensor replay file\n", o.sensors.c_str());
    status = 1;
  }
  if (status == 0 && tmq_hc_loc_StartGpsReader(L.get(), plat::serial_replay_path(replay).c_str(), 4800) != 0) {
    std::fprintf(stderr, "nmeareplay: the pseudo-terminal cannot be opened\n");
    status = 1;
  }
  if (status == 0) {
    wait_until_played(replay);
    // Let the reader take what is still in the terminal.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  tmq_hc_loc_Uninit(L.get());
  tmq_hc_loc_SetState(nullptr);
  std::printf("fixes %d, outside the positioning region %d\n", L->readerUpdates.load(), L->fixesOutsideRegion);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    usage();
    return 2;
  }
  plat::SerialReplay* replay = plat::serial_replay_start(o.log.c_str(), o.speed);
  if (replay == nullptr) {
    std::fprintf(stderr, "nmeareplay: cannot play %s\n", o.log.c_str());
    return 1;
  }
  int status = 0;
  if (o.module) {
    status = run_module(o, replay);
  } else {
    std::printf("PTY %s\n", plat::serial_replay_path(replay).c_str());
    std::fflush(stdout);
    wait_until_played(replay);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(o.linger * 1000)));
  }
  plat::serial_replay_stop(replay);
  return status;
}
