/*
 * Draws advance one shared state, so equal seeds repeat a sequence: seed 0 gives 0, then 346.
 */
#include "dialogs/random.h"

namespace {
uint32_t state = 0;
}

void SeedRandomGenerator(uint32_t seconds) {
  state = seconds & 0xFFFFu;
}

int NextRandom() {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

uint32_t RandomGeneratorState() {
  return state;
}
