// A deterministic generator of realistic joke tables for benchmarks: titles
// and texts put together from word lists by a seeded generator, so every run
// and every machine gets the same data.
#pragma once

#include <cstdint>
#include <string>

#include "db/joke_layout.h"

// How the generated jokes look: the length of their texts (drawn evenly
// from textMin to textMax - 1 bytes, then finished to a whole sentence) and
// the share of them that have notes.  The defaults are the benchmarks'
// 100,000-joke table; the large-database measurements use 100 to 600 bytes
// and 40% with notes.
struct JokeShape {
  uint32_t textMin = 200, textMax = 600;
  uint32_t notesPercent = 20;
};

// The joke with index i (0-based) of a generated table.
void GenerateJoke(uint32_t i, JokeRecord *out, const JokeShape &shape = JokeShape());

// Writes DIR/jokes.dbf and DIR/jokes.dbt with count jokes through the engine,
// and DIR/jokes.tsv with the same records (numb, type, subj, titl, text, memo
// separated by tabs, one joke per line; line breaks written as \r and \n)
// for other databases.  Returns an empty string on success, else a message.
// The records are appended in bulk (a megabyte written at a time).
std::string WriteJokeTable(const std::string &dir, uint32_t count, const JokeShape &shape = JokeShape());
