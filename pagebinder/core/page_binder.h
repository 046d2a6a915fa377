// Binds the JPEG pages named by the page job file into one PDF with libharu.
#pragma once

#include "ansi_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Which file a path names, however it is spelt: the volume and the file's
// number on it.
struct file_identity {
    std::uint64_t volume;
    std::uint64_t index;
};

// What the run needs of its platform.
struct binder_platform {
    // Directory of the job file and the images, ending in its separator
    // ("D:\\tq_conf\\temp\\" on the add-on's machines); at most
    // max_work_dir_length bytes.
    const char* work_dir;
    std::FILE* out;  // the console's messages
    std::FILE* in;   // the console's one-character waits
    // Moves a completely written file over the target in one step, replacing
    // what stood there; 0, or an errno value when the target is left as it was.
    int (*replace_file)(const char* from, const char* to);
    // Text in the ANSI code page to UTF-8, NUL-terminated, into a buffer of
    // the given size; false when it cannot be converted.
    bool (*ansi_to_utf8)(const char* text, char* utf8, std::size_t size);
    // Creates a new, empty file and opens it for binary writing; null with
    // EEXIST in `error` when the name is taken, or another errno value.
    std::FILE* (*create_new_file)(const char* path, int* error);
    // The identity of the file a path names; false when it names none.
    bool (*identify_file)(const char* path, file_identity* identity);
    // Whether a byte starts a double-byte character of the paths' code page.
    lead_byte_test lead_byte;
};

constexpr std::size_t max_work_dir_length = 148;

// One run of the program; returns its exit status. Nothing escapes it: every
// failure, an exception included, ends as an error line and status 1.
int bind_pages(const binder_platform& platform) noexcept;

// Name of the job file inside the work directory.
constexpr const char* page_job_file_name = "pagebinder_temp.dat";

// The PDF is written to a new file beside its target first, and moved over it
// when complete. Candidate `attempt` for that file's path: the target's
// directory, spelt as in `target`, and a name of "~" and hex digits that is
// never longer in characters than the target's own file name, so that it
// fits wherever the target fits. False when `target` ends in a separator and
// names no file; `out` needs room for `target` and its terminator.
bool temp_path_candidate(const char* target, unsigned attempt, lead_byte_test lead_byte, char* out, std::size_t room);

// Names tried before the temporary file is given up on.
constexpr unsigned temp_name_attempts = 4096;
