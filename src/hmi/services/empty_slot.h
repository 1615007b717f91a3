// Joining a service into a table word only while the word is empty: the joins
// run one after another, and a word an earlier join filled keeps its service.
#pragma once

namespace hmi_slots {

template <typename Fn>
void FillEmpty(Fn*& word, Fn* fn) {
  if (word == nullptr) word = fn;
}

}  // namespace hmi_slots
