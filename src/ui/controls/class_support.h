// Shared steps of the control classes' create functions and slots.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "ui/controls/control_classes.h"
#include "ui/controls/draw_helpers.h"
#include "ui/model/layout_record.h"
#include "ui/model/ui_model.h"
#include "util/byte_io.h"

int32_t tmq_ui_InitTextElementOps(TmqTextElementOps* table);
int32_t tmq_ui_CreateTextElementAs(const TmqUiCreateRecord* record, uint32_t tableSize);
int32_t tmq_ui_CreateButtonAs(const TmqUiCreateRecord* record, uint32_t tableSize);
int32_t tmq_ui_CreateLabelAs(const TmqUiCreateRecord* record, uint32_t tableSize);
int32_t tmq_ui_CreateToggleAs(const TmqUiCreateRecord* record, uint32_t tableSize);
// A text buffer of *count characters (0: the page's default) from the page's
// text space; *count becomes the count granted. Null when there is no room.
char16_t* tmq_ui_AllocElementText(TmqUiHandle handle, int32_t* count);
int32_t tmq_ui_GetTextElementData(TmqUiHandle handle, TmqTextElement** out);
// Characters of the element's text (within its capacity); 0 without a buffer.
int32_t tmq_ui_ElementTextLength(const TmqTextElement* element);
// The text area inside the bounds (left, top, right, bottom); -1 for null out.
int32_t tmq_ui_GetTextRect(const TmqTextElement* element, TmqUiArea* out);

namespace tmq_ui_class {

// The instance of a class (null on a bad handle).
template <typename Inst>
Inst* inst(TmqUiHandle h) {
  return h != nullptr ? static_cast<Inst*>(h->instance) : nullptr;
}

template <typename Member>
struct field_owner;
template <typename Inst, typename T>
struct field_owner<T Inst::*> {
  using type = Inst;
};

// Field of an instance, or its element K when the field is an array (K >= 0).
template <auto Field, int K>
auto& field_at(typename field_owner<decltype(Field)>::type& i) {
  if constexpr (K < 0)
    return i.*Field;
  else
    return (i.*Field)[K];
}
template <auto Field, int K>
using field_value = std::remove_reference_t<decltype(field_at<Field, K>(
    std::declval<typename field_owner<decltype(Field)>::type&>()))>;

// An ops-table getter of an instance field (`&TmqLabel::wrap`): the field as
// R, R{} on a bad handle.
template <typename R, auto Field>
R field_of(TmqUiHandle h) {
  const auto* i = inst<typename field_owner<decltype(Field)>::type>(h);
  return i != nullptr ? static_cast<R>(i->*Field) : R{};
}

template <typename Ops>
Ops* ops(TmqUiHandle h) {
  return reinterpret_cast<Ops*>(h);
}

template <typename Ops, typename Inst>
constexpr uint32_t block_size() {
  return static_cast<uint32_t>(sizeof(Ops) + sizeof(Inst));
}

template <typename Ops, typename Inst>
uint32_t size_fn(TmqUiHandle, const void*) {
  return block_size<Ops, Inst>();
}

// The creation record with the instance placed right behind the class's table
// when the caller gave none.
template <typename Ops>
TmqUiCreateRecord placed(const TmqUiCreateRecord* rec) {
  TmqUiCreateRecord r = *rec;
  if (r.instance == nullptr && r.table != nullptr) r.instance = static_cast<uint8_t*>(r.table) + sizeof(Ops);
  return r;
}

// Creates the base widget with the instance behind the class's table.
template <typename Ops, typename Inst>
int32_t create_widget(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (rec->table == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const TmqUiCreateRecord r = placed<Ops>(rec);
  if (tmq_ui_CreateWidgetBase(&r) != 0) return TMQ_UI_BASE_FAILED;
  tmq_ui_Item(static_cast<TmqUiHandle>(rec->table))->size = size_fn<Ops, Inst>;
  return 0;
}

// Creates an embedded element of a composite control in its block.
using CreateFn = int32_t (*)(const TmqUiCreateRecord*);
inline TmqUiHandle create_element(CreateFn create, uint8_t* block, const TmqUiCreateRecord* parent, TmqUiHandle owner,
                                  int32_t offset, int32_t type) {
  TmqUiCreateRecord r{parent->owner, owner,
                      block,         parent->record != nullptr ? parent->record + offset : nullptr,
                      nullptr,       parent->windowId};
  if (create(&r) != 0) return nullptr;
  auto* h = reinterpret_cast<TmqUiHandle>(block);
  tmq_ui_SetItemType(h, type);
  return h;
}

// x, y, width and height as four int16 in a row (braced lists read left to right).
inline TmqUiRect read_rect(const uint8_t* p) {
  ByteReader r(p, 8);
  return TmqUiRect{r.i16(), r.i16(), r.i16(), r.i16()};
}

inline TmqUiArea read_area(const uint8_t* p) {
  ByteReader r(p, 8);
  return TmqUiArea{r.i16(), r.i16(), r.i16(), r.i16()};
}

inline TmqImageRef read_image(const uint8_t* p) {
  TmqImageRef ref{};
  tmq_ui_LoadImageRef(p, &ref);
  return ref;
}

// Copies a value into a field and marks the widget dirty when it differs.
template <typename T>
int32_t set_marking(TmqUiHandle h, T& field, const T& value) {
  if (std::memcmp(&field, &value, sizeof(T)) != 0) {
    field = value;
    tmq_ui_Ops(h)->SetDirty(h, 1);
  }
  return 0;
}

// An ops-table getter that copies a field (or its element K) of the instance
// that Of finds out: TMQ_UI_NULL_ARGUMENT for a null out, TMQ_UI_BAD_STATE
// when Of finds none.
template <auto Of, auto Field, int K = -1>
int32_t copy_out(TmqUiHandle h, field_value<Field, K>* out) {
  auto* i = Of(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (i == nullptr) return TMQ_UI_BAD_STATE;
  *out = field_at<Field, K>(*i);
  return 0;
}

// An ops-table setter of a field of the instance that Of finds:
// TMQ_UI_BAD_STATE when it finds none.
template <auto Of, auto Field>
int32_t set_field(TmqUiHandle h, field_value<Field, -1> value) {
  auto* i = Of(h);
  if (i == nullptr) return TMQ_UI_BAD_STATE;
  i->*Field = value;
  return 0;
}

// The matching setter: the value copied in, the widget marked dirty when it
// differs.
template <auto Of, auto Field, int K = -1>
int32_t copy_in(TmqUiHandle h, const field_value<Field, K>* value) {
  auto* i = Of(h);
  if (value == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (i == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, field_at<Field, K>(*i), *value);
}

// A setter of a field passed by value: the widget marked dirty when it changes.
template <auto Of, auto Field>
int32_t set_marked(TmqUiHandle h, field_value<Field, -1> value) {
  auto* i = Of(h);
  if (i == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, i->*Field, value);
}

// The border slots of a control with `borderColour` and `borderWidth`: the
// colour (through the theme when Themed) and the width out; both set, the
// widget marked dirty when either changes and, when Themed, its themed
// colours taken anew.
template <auto Of, bool Themed>
int32_t get_border(TmqUiHandle h, uint32_t* out) {
  auto* i = Of(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (i == nullptr) return TMQ_UI_BAD_STATE;
  out[0] = Themed ? tmq_ui_ThemedColour(h, i->borderColour) : i->borderColour;
  out[1] = static_cast<uint32_t>(i->borderWidth);
  return 0;
}
template <auto Of, bool Themed>
int32_t set_border(TmqUiHandle h, uint32_t colour, int32_t width) {
  auto* i = Of(h);
  if (i == nullptr) return TMQ_UI_BAD_STATE;
  if (i->borderColour == colour && i->borderWidth == width) return 0;
  i->borderColour = colour;
  i->borderWidth = width;
  tmq_ui_Ops(h)->SetDirty(h, 1);
  if (Themed) tmq_ui_SetThemedColours(h, 0);
  return 0;
}

}  // namespace tmq_ui_class
