// Positioning input: record queues and the host's push.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "loc/module/loc_fifo.h"
#include "loc/module/loc_input.h"

namespace {

// Stands in for both the lock and the unlock callback. It does no locking, so in the two-thread
// test below the callbacks themselves give no exclusion.
int no_lock(uintptr_t, TmqLocFifo*) { return 0; }

// Keeps the creation result in created instead of asserting it, so a test can check a refused
// creation. The destructor also runs after a refusal, as with the zero-capacity queue below.
struct Queue {
  explicit Queue(uint16_t capacity, uint16_t size = 4) {
    q.capacity = capacity;
    q.recordSize = size;
    q.owner = 1;
    q.lock = no_lock;
    q.unlock = no_lock;
    created = tmq_loc_FifoCreate(&q);
  }
  ~Queue() { tmq_loc_FifoDestroy(&q); }
  // Passes a 4-byte value, so it suits only queues with the default record size.
  void push(int32_t v) { ASSERT_EQ(tmq_loc_FifoPush(&q, &v), 0); }
  TmqLocFifo q;
  int created;
};

TEST(LocFifo, CreationNeedsSizesCallbacksAndOwner) {
  Queue zero(0);
  EXPECT_EQ(zero.created, -1);
  // Differs from a Queue in that the owner is left unset, so the refusal is down to the owner
  // alone.
  TmqLocFifo no_owner;
  no_owner.capacity = 4;
  no_owner.recordSize = 4;
  no_owner.lock = no_lock;
  no_owner.unlock = no_lock;
  EXPECT_EQ(tmq_loc_FifoCreate(&no_owner), -1);
  // Counts are compared with this baseline, and the id follows it too: with no queue alive the
  // next id is 100.
  const int32_t before = tmq_loc_FifoCount();
  {
    Queue ok(4);
    EXPECT_EQ(ok.created, 0);
    EXPECT_EQ(ok.q.id, 100 + before);
    EXPECT_EQ(tmq_loc_FifoCount(), before + 1);
  }
  EXPECT_EQ(tmq_loc_FifoCount(), before);
}

TEST(LocFifo, PopAndPopAll) {
  Queue a(10);
  for (int32_t v = 1; v <= 8; ++v) a.push(v);
  int32_t out[8] = {};
  // Goes in as the number asked for and comes back as the number copied. With a last argument of 0
  // the records stay queued, so the count is still 8 afterwards.
  int wanted = 5;
  EXPECT_EQ(tmq_loc_FifoPopAll(&a.q, out, &wanted, 0), 0);
  EXPECT_EQ(wanted, 5);
  EXPECT_EQ(out[0], 4);  // the 5 newest, oldest first
  EXPECT_EQ(out[4], 8);
  EXPECT_EQ(a.q.count, 8);
  wanted = 0;
  EXPECT_EQ(tmq_loc_FifoPopAll(&a.q, out, &wanted, 0), -1);
  // Pop takes the newest record. With 0 only that record goes, leaving 1 and 2; with 1 the older
  // ones go too, so taking 2 also discards 1 and the third call finds nothing.
  Queue b(10);
  for (int32_t v = 1; v <= 3; ++v) b.push(v);
  int32_t one = 0;
  EXPECT_EQ(tmq_loc_FifoPop(&b.q, &one, 0), 0);
  EXPECT_EQ(one, 3);
  EXPECT_EQ(b.q.count, 2);
  EXPECT_EQ(tmq_loc_FifoPop(&b.q, &one, 1), 0);
  EXPECT_EQ(one, 2);
  EXPECT_EQ(tmq_loc_FifoPop(&b.q, &one, 1), -1);
}

// Take copies the chosen record and removes it and the older ones; the newer stay
// queued, oldest first. An answer out of range takes the newest.
TEST(LocFifo, TakeKeepsTheRecordsNewerThanTheChosenOne) {
  struct Case {
    int chosen;
    int32_t taken;
    std::vector<int32_t> left;
  };
  // Index 0 is the oldest record. Choosing 1 among 1, 2, 3, 4 takes 2, drops 1 and leaves 3 and 4.
  const Case cases[] = {{1, 2, {3, 4}}, {3, 4, {}}, {0, 1, {2, 3, 4}}, {-1, 4, {}}, {9, 4, {}}};
  for (const Case& c : cases) {
    // Static so that the lambda can read it without a capture; it is assigned on each pass because
    // a static is initialised only once.
    static int chosen;
    chosen = c.chosen;
    Queue a(8);
    for (int32_t v = 1; v <= 4; ++v) ASSERT_EQ(tmq_loc_FifoPush(&a.q, &v), 0);
    int32_t got = 0;
    ASSERT_EQ(tmq_loc_FifoTake(&a.q, &got, [](const uint8_t*, int, size_t) { return chosen; }), 0);
    EXPECT_EQ(got, c.taken) << "chosen " << c.chosen;
    // Answering 0 takes the oldest record each time, so the rest drains in queue order until the
    // empty queue fails the call.
    std::vector<int32_t> left;
    while (tmq_loc_FifoTake(&a.q, &got, [](const uint8_t*, int, size_t) { return 0; }) == 0) left.push_back(got);
    EXPECT_EQ(left, c.left) << "chosen " << c.chosen;
  }
}

// A full queue keeps the newest records: the oldest one makes room.
TEST(LocFifo, FullQueueDropsTheOldest) {
  Queue a(3);
  for (int32_t v = 1; v <= 5; ++v) a.push(v);
  int32_t out[3] = {};
  int wanted = 3;
  EXPECT_EQ(tmq_loc_FifoPopAll(&a.q, out, &wanted, 1), 0);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(out[2], 5);
}

// A pushing thread and a popping thread share the queue: every record arrives whole
// and in order (records are 52 bytes, all holding the same counter byte pattern).
TEST(LocFifo, ProducerAndConsumerNeverSeeTornRecords) {
  Queue a(50, 52);
  constexpr int kRecords = 20000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    uint8_t rec[52];
    for (int i = 1; i <= kRecords; ++i) {
      // The low byte of the counter fills the record, then the counter itself overwrites the first
      // 4 bytes. For 300, bytes 4 to 51 hold 44.
      std::memset(rec, i & 0xFF, sizeof rec);
      std::memcpy(rec, &i, sizeof i);
      tmq_loc_FifoPush(&a.q, rec);
    }
    done = true;
  });
  int last = 0, torn = 0, backwards = 0;
  uint8_t buf[50 * 52];
  for (;;) {
    // Read before the pop: if it were read after an empty pop, the producer could push its last
    // records and finish in between, and the loop would end without them.
    const bool finished = done.load();
    int wanted = 50;
    if (tmq_loc_FifoPopAll(&a.q, buf, &wanted, 1) == 0) {
      for (int r = 0; r < wanted; ++r) {
        int v;
        std::memcpy(&v, buf + r * 52, sizeof v);
        for (int k = 4; k < 52; ++k) torn += buf[r * 52 + k] != (v & 0xFF);
        // Counts repeats as well as steps back. Gaps pass, since a full queue drops its oldest
        // records when the producer runs ahead.
        backwards += v <= last;
        last = v;
      }
    } else if (finished) {
      break;
    }
  }
  producer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
  // Holds despite dropped records, because the newest one is kept.
  EXPECT_EQ(last, kRecords);
}

TmqLocInput gps_input(int32_t x, int16_t satellites) {
  TmqLocInput in = {};
  in.kind = kLocInputGps;
  in.valid = 1;
  in.satellites = satellites;
  in.time.year = 2026;
  TmqGpsFix fix = {};
  fix.x = x;
  std::memcpy(in.payload, &fix, sizeof fix);
  return in;
}

TEST(LocInput, TheUpdateTakesTheNewestFix) {
  TmqLocInputState s;
  ASSERT_EQ(tmq_hc_loc_InputInit(&s, false), 0);
  TmqLocInput a = gps_input(111, 7), b = gps_input(222, 8);
  EXPECT_EQ(tmq_hc_loc_PushInput(&s, &a, nullptr), 0);
  EXPECT_EQ(tmq_hc_loc_PushInput(&s, &b, nullptr), 0);
  uint8_t rec[kLocQueueRecordSize];
  ASSERT_EQ(tmq_loc_FifoPop(&s.gpsQueue, rec, 1), 0);
  TmqGpsFix fix;
  // The fix starts 4 bytes into the queued record.
  std::memcpy(&fix, rec + 4, sizeof fix);
  EXPECT_EQ(fix.x, 222);
  EXPECT_EQ(tmq_loc_FifoPop(&s.gpsQueue, rec, 1), -1);  // the first is gone
  // The raw input is kept apart from the queue: the queue is empty by now, yet the second fix is
  // still reported.
  int16_t sats = 0, valid = 0;
  TmqGpsFix last;
  EXPECT_EQ(tmq_hc_loc_GetRawInput(&s, &sats, &valid, nullptr, nullptr, &last, nullptr), 0);
  EXPECT_EQ(sats, 8);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(last.x, 222);
  TmqLocInput many = gps_input(333, 40);
  tmq_hc_loc_PushInput(&s, &many, nullptr);
  tmq_hc_loc_GetRawInput(&s, &sats, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(sats, 0);  // outside 0..32
  EXPECT_EQ(tmq_hc_loc_PushInput(&s, nullptr, nullptr), kLocErrNoInput);
  tmq_hc_loc_InputRelease(&s);
}

TEST(LocInput, SensorWithoutSensorQueueChangesOnlyTheTime) {
  TmqLocInputState s;
  ASSERT_EQ(tmq_hc_loc_InputInit(&s, false), 0);
  TmqLocInput in = {};
  in.kind = kLocInputSensor;
  in.time.year = 2031;
  TmqSensorSample sample = {};
  sample.gyro = 77;
  std::memcpy(in.payload, &sample, sizeof sample);
  // The queue is absent, so the sample is dropped and the gyro reads 0, while the time stamp is
  // still taken over.
  tmq_hc_loc_PushInput(&s, &in, nullptr);
  plat::SystemTime t;
  TmqSensorSample got;
  tmq_hc_loc_GetRawInput(&s, nullptr, nullptr, &t, nullptr, nullptr, &got);
  EXPECT_EQ(t.year, 2031);
  EXPECT_EQ(got.gyro, 0);
  tmq_hc_loc_InputRelease(&s);
  // The same input, pushed to a state created with a sensor queue, is both queued and kept as the
  // last sample.
  TmqLocInputState with;
  ASSERT_EQ(tmq_hc_loc_InputInit(&with, true), 0);
  tmq_hc_loc_PushInput(&with, &in, nullptr);
  EXPECT_EQ(with.sensorQueue.count, 1);
  EXPECT_EQ(with.lastSensor.gyro, 77);
  tmq_hc_loc_InputRelease(&with);
}

}  // namespace
