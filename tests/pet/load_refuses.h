#pragma once

#include <gtest/gtest.h>

#include "tests/hostile_inputs.h"

// The load's refusals, a table for each system's own inputs
// (pet_image_test.cpp holds the test and the inputs every system shares).
class LoadRefuses : public testing::TestWithParam<testing_support::HostileInput> {};
