// The shipped libraries' probe: nothing. An archive member of its own, so
// that a test build's probe takes its place at link time.
#include "win/export_barrier.h"

void export_barrier_detail::probe() {}
