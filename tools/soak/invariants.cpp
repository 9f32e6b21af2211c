#include "tools/soak/invariants.h"

namespace soak {

std::span<const AreaRules> AllAreas() {
  static const AreaRules areas[] = {
      FlowRules(),
      PadsRules(),
      MatchRules(),
      MusicRules(),
      // The battle field (pool counts, bullet counters never below 0), the
      // DJ console (its values in range) and the HUD add theirs here.
  };
  return areas;
}

}  // namespace soak
