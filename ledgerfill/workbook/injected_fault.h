// The steps of the workbook-file route that a test build of the library can
// make fail, one at a time, to see that each failure is told and leaves the
// workbook as it was. The shipped library's answer is always no
// (injected_fault.cpp, an archive member of its own); the test build links
// tests/wine/file_route/fault_probe.cpp in its place.
//   "edit"   an operation of the package editor (runs out of memory)
//   "png"    the picture's PNG encoding
//   "write", "flush", "move"   the new package's temporary file
#pragma once

bool injected_fault(const char* step);
