#pragma once
// Checks that a call raises exactly class E, that a handler for E's base
// class catches it, and that its message reads `message`.

#include <gtest/gtest.h>

#include <string>

template <typename E, typename Base, typename Call>
void ExpectException(Call&& call, const std::string& message) {
  static_assert(std::is_base_of_v<Base, E>);
  try {
    call();
    ADD_FAILURE() << "nothing was raised; expected \"" << message << "\"";
  } catch (const Base& e) {
    EXPECT_NE(dynamic_cast<const E*>(&e), nullptr) << "raised another class: " << e.what();
    EXPECT_EQ(e.Message(), message);
  }
}
