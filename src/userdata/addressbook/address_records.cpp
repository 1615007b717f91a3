// Field-by-field decoding and encoding of the address book's records.
#include "userdata/addressbook/address_records.h"

#include <cstring>

#include "util/byte_io.h"

void tmq_ud_addr_CopyName(char16_t* dst, const char16_t* src, int units) {
  int i = 0;
  if (src != nullptr)
    for (; i < units - 1 && src[i] != 0; ++i) dst[i] = src[i];
  for (; i < units; ++i) dst[i] = 0;
}

bool tmq_ud_addr_SameName(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kAddrNameUnits; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void tmq_ud_addr_ReadText(const uint8_t* bytes, char16_t* out) {
  for (int i = 0; i < kAddrNameUnits; ++i) out[i] = static_cast<char16_t>(rd_u16(bytes + 2 * i));
  out[kAddrNameUnits - 1] = 0;  // a stored text that fills its field is cut at its last unit
}

void tmq_ud_addr_WriteText(const char16_t* text, uint8_t* out) {
  for (int i = 0; i < kAddrNameUnits; ++i) wr_u16(out + 2 * i, static_cast<uint16_t>(text[i]));
}

void tmq_ud_addr_DecodeEntry(const uint8_t* b, size_t size, TmqAddressEntry* e) {
  namespace f = addr_entry_field;
  std::memset(e, 0, sizeof *e);
  e->x = rd_i32(b + f::kX);
  e->y = rd_i32(b + f::kY);
  tmq_ud_addr_ReadText(b + f::kName, e->name);
  e->ref = rd_i32(b + f::kRef);
  for (int i = 0; i < kAddrMaxEntryCategories; ++i) e->categories[i] = rd_i16(b + f::kCategories + 2 * i);
  e->flags = rd_u32(b + f::kFlags);
  tmq_ud_addr_ReadText(b + f::kReminderText, e->reminderText);
  tmq_ud_addr_ReadText(b + f::kExtra1, e->extra1);
  tmq_ud_addr_ReadText(b + f::kExtra2, e->extra2);
  tmq_ud_addr_ReadText(b + f::kExtra3, e->extra3);
  e->recordId = rd_u32(b + f::kRecordId);
  std::memcpy(e->modified, b + f::kModified, sizeof e->modified);
  e->changeStamp = size >= kAddrEntrySize ? rd_u32(b + f::kChangeStamp) : 1;
  // A stored count above what the list holds would index past it.
  if (addr_flags::category_count(*e) > kAddrMaxEntryCategories) addr_flags::set_category_count(*e, 0);
}

void tmq_ud_addr_EncodeEntry(const TmqAddressEntry& e, uint8_t out[kAddrEntrySize]) {
  namespace f = addr_entry_field;
  std::memset(out, 0, kAddrEntrySize);
  wr_i32(out + f::kX, e.x);
  wr_i32(out + f::kY, e.y);
  tmq_ud_addr_WriteText(e.name, out + f::kName);
  wr_i32(out + f::kRef, e.ref);
  for (int i = 0; i < kAddrMaxEntryCategories; ++i) wr_i16(out + f::kCategories + 2 * i, e.categories[i]);
  wr_u32(out + f::kFlags, e.flags);
  tmq_ud_addr_WriteText(e.reminderText, out + f::kReminderText);
  tmq_ud_addr_WriteText(e.extra1, out + f::kExtra1);
  tmq_ud_addr_WriteText(e.extra2, out + f::kExtra2);
  tmq_ud_addr_WriteText(e.extra3, out + f::kExtra3);
  wr_u32(out + f::kRecordId, e.recordId);
  std::memcpy(out + f::kModified, e.modified, sizeof e.modified);
  wr_u32(out + f::kChangeStamp, e.changeStamp);
}

void tmq_ud_addr_DecodeCategory(const uint8_t* b, size_t size, TmqAddressCategory* c) {
  namespace f = addr_category_field;
  std::memset(c, 0, sizeof *c);
  tmq_ud_addr_ReadText(b + f::kName, c->name);
  if (size >= kAddrCategorySize) {
    c->seq = rd_i32(b + f::kSeq);
    c->recordId = rd_u32(b + f::kRecordId);
    std::memcpy(c->modified, b + f::kModified, sizeof c->modified);
  } else {
    c->recordId = rd_u32(b + f::kRecordIdV10);
    std::memcpy(c->modified, b + f::kModifiedV10, sizeof c->modified);
  }
}

void tmq_ud_addr_EncodeCategory(const TmqAddressCategory& c, uint8_t out[kAddrCategorySize]) {
  namespace f = addr_category_field;
  std::memset(out, 0, kAddrCategorySize);
  tmq_ud_addr_WriteText(c.name, out + f::kName);
  wr_i32(out + f::kSeq, c.seq);
  wr_u32(out + f::kRecordId, c.recordId);
  std::memcpy(out + f::kModified, c.modified, sizeof c.modified);
}
