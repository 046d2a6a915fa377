// Reads back the PDF just written, before anything that depends on it being
// whole (the images) is given up: cheap, from the file's tail and a few bytes
// at each object, never the whole file.
#pragma once

#include <cstdint>
#include <cstdio>

// Positions in a file of any size, on every platform.
bool seek_file(std::FILE* file, std::uint64_t offset);
// The size of the file a path names; false when it cannot be opened.
bool file_size(const char* path, std::uint64_t* size);

// True when the file at `path` is `written` bytes long, ends with a
// startxref that points at its cross-reference table, and every object that
// table lists begins at its offset ("N G obj").
bool pdf_reads_back(const char* path, std::uint64_t written);
