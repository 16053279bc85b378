// What the fuzz targets share: the invariant check that stops the run with a readable
// reason, a private scratch folder, and field-set comparison.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fields/FieldSet.h"
#include "fields/FieldTable.h"

// An invariant of the code under test that the input broke. Aborting makes libFuzzer keep
// the input as a finding and makes the corpus replay fail.
#define FUZZ_CHECK(condition, what)                                                                   \
    do {                                                                                              \
        if (!(condition)) {                                                                           \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                         std::string(what).c_str());                                                  \
            std::abort();                                                                             \
        }                                                                                             \
    } while (false)

namespace nimbo::fuzz {

// A folder of this process's own, made once and removed at exit.
const std::filesystem::path& ScratchFolder();

// Writes `size` bytes to `path`, replacing what was there.
void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

// The first field whose value differs, as "Name: 'a' != 'b'"; empty when all 81 agree.
std::string FirstDifference(const FieldSet& a, const FieldSet& b);

}  // namespace nimbo::fuzz
