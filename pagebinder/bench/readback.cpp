// The cost of pagebinder's read-back check alone, on a PDF already written
// (and so in the page cache, as pagebinder finds it):
//   pagebinder_readback PDF [RUNS]
// Prints the best time of RUNS checks in milliseconds.
#include "pdf_check.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::uint64_t size = 0;
    if (argc < 2 || !file_size(argv[1], &size))
        return 2;
    const long runs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 5;
    double best = 1e300;
    for (long run = 0; run < runs; ++run) {
        const auto started = std::chrono::steady_clock::now();
        if (!pdf_reads_back(argv[1], size))
            return 1;
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        if (took.count() < best)
            best = took.count();
    }
    std::printf("%.2f\n", best);
    return 0;
}
