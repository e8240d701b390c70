// A deterministic generator of realistic joke tables for benchmarks: titles
// and texts put together from word lists by a seeded generator, so every run
// and every machine gets the same data.
#pragma once

#include <cstdint>
#include <string>

#include "db/joke_layout.h"

// The joke with index i (0-based) of a generated table.
void GenerateJoke(uint32_t i, JokeRecord *out);

// Writes DIR/jokes.dbf and DIR/jokes.dbt with count jokes through the engine,
// and DIR/jokes.tsv with the same records (numb, type, subj, titl, text, memo
// separated by tabs, one joke per line; line breaks written as \r and \n)
// for other databases.  Returns an empty string on success, else a message.
std::string WriteJokeTable(const std::string &dir, uint32_t count);
