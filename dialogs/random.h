// The program's pseudo-random generator for random jokes: a 32-bit state,
// state := state * 22695477 + 1 (mod 2^32) on each draw, yielding bits 16 to
// 30 of the new state (0 ... 32767).  The main window seeds it at start-up.
// Pure, tested natively.
#pragma once

#include <cstdint>

// state := the low 16 bits of the time in seconds.
void SeedRandomGenerator(uint32_t seconds);
int NextRandom();
uint32_t RandomGeneratorState();
