// A variable reference from its text in the PLC's numbering, for the host layer's tests.
#ifndef RK27HOST_TESTS_REF_TEXT_H
#define RK27HOST_TESTS_REF_TEXT_H

#include <gtest/gtest.h>

#include <string>

#include "host/variable_ref.h"

namespace rk27host {

inline VariableRef Ref(const std::string& text, bool allowBroadcast = false) {
  VariableRef ref;
  std::string error;
  EXPECT_TRUE(ParseVariableRef(text, allowBroadcast, &ref, &error)) << error;
  return ref;
}

}  // namespace rk27host

#endif
