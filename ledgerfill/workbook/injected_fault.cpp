/*
 * Answers false for every step name, so no step ever fails.
 */
#include "injected_fault.h"

bool injected_fault(const char*) { return false; }
