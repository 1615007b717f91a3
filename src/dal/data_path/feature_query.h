// The feature query: blocks named by a TmqFeatureKey from the block cache, the
// local files, the received-block table "NaviDBuf" and, last, the online data
// service, which answers later through tmq_dal_put_received_block.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"
#include "dal/base/records.h"

inline constexpr int32_t kTmqOnlineRequestCode = 2001;
inline constexpr int32_t kTmqOnlineRecordSize = 420;
inline constexpr int kTmqOnlineRecordEntries = 32;
inline constexpr int kTmqServiceRefused = 41004;

using TmqDalQueryCallback = void (*)(void* value);

int tmq_dal_compare_feature_keys(const TmqFeatureKey* a, const TmqFeatureKey* b);
int tmq_dal_query(const TmqFeatureKey* key, TmqDalCell* cell, TmqDalQueryCallback callback, int32_t value);
int tmq_dal_request_online_keys(const TmqFeatureKey* keys, int count, TmqDalQueryCallback callback, int32_t value);
int tmq_dal_prefetch_keys(int32_t value, const TmqFeatureKey* keys, int count);
// The key is no longer waited for (its request failed); 1 when it was.
int tmq_dal_forget_request(const TmqFeatureKey* key);
// The service has no block of the key: a 4-byte row in "NaviDBuf" says so, and
// the key is no longer waited for; 0 or the table's status.
int tmq_dal_put_absent_block(const TmqFeatureKey* key);
int tmq_dal_put_received_block(TmqDalWork* work, const TmqFeatureKey* key, const uint8_t* data, int32_t size);
int tmq_dal_is_request_pending(const TmqDalWork* work, const TmqFeatureKey* key, int* position);
int tmq_dal_online_closed(const TmqDalWork* work);
int tmq_dal_key_available(TmqDalWork* work, const TmqFeatureKey* key);
void tmq_dal_request_mark_clear();
void tmq_dal_request_mark_set();
// NaviDBuf row of (id, packed code): stored size (0 for a broken row, now
// deleted; -1 none), the data when the buffer is large enough.
int32_t tmq_dal_read_stored_block(TmqDalWork* work, int32_t id, uint32_t code, uint8_t* buffer, int32_t size,
                                  int32_t* inflated);
int tmq_dal_stored_key_exists(TmqDalWork* work, int32_t id, uint32_t code);
// The service's view of a cached block: 1 current, 0 dropped, -1 not cached.
int tmq_dal_check_cached_block(TmqDalWork* work, const TmqFeatureKey* key, TmqDalBlock** entry);
// Installs the online data-service object (null removes it).
void tmq_dal_set_data_service(TmqDalDataService* service);
