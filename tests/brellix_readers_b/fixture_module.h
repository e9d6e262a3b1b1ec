// A module with its own memory pools and settings, for reader tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brellix/model/module.h"
#include "brellix/player_settings.h"
#include "memory/pools.h"

namespace brellix::testing {

struct FixtureModule {
  explicit FixtureModule(std::uint32_t heapBytes = 8u << 20) : pools(heapBytes), module(pools, settings) {
    settings.halveLongSamples = false;
  }
  memory::Pools pools;
  PlayerSettings settings;
  Module module;
};

}  // namespace brellix::testing
