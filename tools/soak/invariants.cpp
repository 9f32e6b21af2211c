/*
 * Gathers every area's rule tables into one static array, built once on the first call.
 */
#include "tools/soak/invariants.h"

namespace soak {

std::span<const AreaRules> AllAreas() {
  static const AreaRules areas[] = {
      FlowRules(),
      PadsRules(),
      MatchRules(),
      MusicRules(),
      FieldRules(),
      ConsoleRules(),
      HudRules(),
  };
  return areas;
}

}  // namespace soak
