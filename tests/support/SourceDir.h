#pragma once
// The folder of the sources this build was configured from, for the tests and
// benchmarks that read committed files (scripts, samples, tables). It is
// defined in one generated unit, so that every other unit compiles to the same
// object in every checkout and a compiler cache warmed by one checkout serves
// the next.

extern const char* const VelmiraSourceDir;
