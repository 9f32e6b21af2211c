// A test fixture with the kit started in headless mode and shut down after.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/kit.h"

class HeadlessKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
  }
  void TearDown() override {
    KitEnd();
    headless::Disable();
  }
};
