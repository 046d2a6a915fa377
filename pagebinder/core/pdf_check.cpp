/*
 * Checks that a PDF on disk is whole by reading only its tail, its cross-reference table and the
 * first bytes of each object. pdf_reads_back first compares the file's size with the count
 * written, then finds the last "startxref" in the final 40 bytes and parses the offset after it.
 * At that offset it expects an "xref" header with one subsection starting at object 0, fitting
 * entries and a "trailer" keyword right after them. Each entry is then read in batches and parsed
 * with cursor, and every in-use object must begin with its own "N G obj". seek_file and read_at
 * give 64-bit positioning to every step.
 */
#include "pdf_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Deleter for unique_ptr; unique_ptr calls it only for a non-null file, so a failed fopen needs no
// check here.
struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using unique_file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Leaves the file positioned at its end; callers must seek again before reading, as read_at does.
// A negative tell result is a failure, not a huge size.
bool end_of_file(std::FILE* file, std::uint64_t* size)
{
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return false;
    const long long end = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0)
        return false;
    const long long end = ftello(file);
#endif
    if (end < 0)
        return false;
    *size = static_cast<std::uint64_t>(end);
    return true;
}

// A short read counts as failure, so a file cut before `offset + count` never passes.
bool read_at(std::FILE* file, std::uint64_t offset, char* bytes, std::size_t count)
{
    return seek_file(file, offset) && std::fread(bytes, 1, count, file) == count;
}

// Text being parsed: a cursor over bytes read from the file.
struct cursor {
    // Bytes are parsed in place; `at` moves forward only as far as what was accepted, and never
    // past `end`.
    const char* at;
    const char* end;

    // On a mismatch, or too few bytes left, `at` stays where it was.
    bool literal(const char* text)
    {
        const std::size_t length = std::strlen(text);
        if (std::size_t(end - at) < length || std::memcmp(at, text, length) != 0)
            return false;
        at += length;
        return true;
    }
    // One to `most` decimal digits.
    bool number(std::uint64_t* value, int most)
    {
        // Reads at most `most` digits but fails if another digit follows. With most 10,
        // "12345678901" stops after ten digits, sees '1' and returns false. No digits also fails.
        int digits = 0;
        *value = 0;
        for (; at < end && *at >= '0' && *at <= '9' && digits < most; ++at, ++digits)
            *value = *value * 10 + std::uint64_t(*at - '0');
        return digits > 0 && (at == end || *at < '0' || *at > '9');
    }
    // Exactly `count` decimal digits.
    bool digits(std::uint64_t* value, int count)
    {
        const char* start = at;
        // Leading zeros count. With count 5, "00012 " passes with value 12, but "0012 " fails
        // because only four digits were read.
        return number(value, count) && at - start == count;
    }
};

// The width of every offset field, both in entries and as the limit for startxref.
constexpr int offset_digits = 10;
// Each entry is exactly 20 bytes, so entry k starts 20 * k bytes after the first.
constexpr std::size_t entry_size = 20;  // "oooooooooo ggggg n\r\n"

// The object an entry names begins where the entry says.
bool object_starts_at(std::FILE* file, std::uint64_t offset, std::uint64_t number, std::uint64_t generation)
{
    // The longest expectation is a 20-digit number, a space, a 5-digit generation and " obj": 30
    // bytes, within 40.
    char bytes[40];
    char expected[sizeof bytes];
    const int length = std::snprintf(expected, sizeof expected, "%llu %llu obj", (unsigned long long)number,
                                     (unsigned long long)generation);
    // Only the prefix is compared; whatever follows "obj" is not examined.
    return read_at(file, offset, bytes, std::size_t(length)) && std::memcmp(bytes, expected, std::size_t(length)) == 0;
}

}  // namespace

// Uses the 64-bit seek of each platform, so offsets past 2 GB work.
bool seek_file(std::FILE* file, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool file_size(const char* path, std::uint64_t* size)
{
    unique_file_ptr file(std::fopen(path, "rb"));
    return file && end_of_file(file.get(), size);
}

bool pdf_reads_back(const char* path, std::uint64_t written)
{
    unique_file_ptr file(std::fopen(path, "rb"));
    std::uint64_t size;
    // An equal size catches a file that is cut short or has extra bytes, even by one byte.
    if (!file || !end_of_file(file.get(), &size) || size != written)
        return false;
    // Reads jump about: a small buffer, refilled at each object.
    std::setvbuf(file.get(), nullptr, _IOFBF, 256);

    // "startxref\n" OFFSET "\n%%EOF\n" closes the file.
    char tail[40];
    // A file shorter than 40 bytes is read whole.
    const std::size_t tail_size = size < sizeof tail ? std::size_t(size) : sizeof tail;
    if (!read_at(file.get(), size - tail_size, tail, tail_size))
        return false;
    const char* mark = nullptr;
    // Keeps the last match, so only the final "startxref" in the tail is used.
    for (const char* at = tail; at + 10 <= tail + tail_size; ++at) {
        if (std::memcmp(at, "startxref\n", 10) == 0)
            mark = at;
    }
    if (!mark)
        return false;
    cursor end_part{mark + 10, tail + tail_size};
    std::uint64_t xref_at;
    // The offset may have at most ten digits, and the file must end exactly at "\n%%EOF\n".
    if (!end_part.number(&xref_at, offset_digits) || !end_part.literal("\n%%EOF\n") || end_part.at != end_part.end)
        return false;
    // Absolute position of "startxref". The table it points to must lie before it.
    const std::uint64_t startxref_at = size - tail_size + std::uint64_t(mark - tail);
    if (xref_at >= startxref_at)
        return false;

    // "xref\n0 COUNT\n", COUNT entries, then the trailer.
    char head[32];
    // Reads no further than startxref, even when the table is shorter than 32 bytes.
    const std::size_t head_size = std::size_t(std::min<std::uint64_t>(sizeof head, startxref_at - xref_at));
    if (!read_at(file.get(), xref_at, head, head_size))
        return false;
    cursor header{head, head + head_size};
    std::uint64_t first, count;
    // The subsection must start at object 0 and list at least one entry.
    if (!header.literal("xref\n") || !header.number(&first, 10) || first != 0 || !header.literal(" ") ||
        !header.number(&count, 10) || !header.literal("\n") || count == 0)
        return false;
    const std::uint64_t entries_at = xref_at + std::uint64_t(header.at - head);
    // Division avoids overflow in count * entry_size. For example, 100 bytes before startxref
    // allow at most 5 entries.
    if (count > (startxref_at - entries_at) / entry_size)
        return false;
    char trailer[8];
    // "trailer\n" must follow the last entry directly, which ties count to the real number of
    // entries.
    if (!read_at(file.get(), entries_at + count * entry_size, trailer, sizeof trailer) ||
        std::memcmp(trailer, "trailer\n", sizeof trailer) != 0)
        return false;

    // 256 entries per read: a 5120-byte buffer on the stack.
    constexpr std::size_t batch = 256;
    char entries[batch * entry_size];
    // `number` advances in the inner loop, one step per entry, and is also the object number of
    // that entry.
    for (std::uint64_t number = 0; number < count;) {
        const std::size_t in_batch = std::size_t(std::min<std::uint64_t>(batch, count - number));
        if (!read_at(file.get(), entries_at + number * entry_size, entries, in_batch * entry_size))
            return false;
        for (std::size_t i = 0; i < in_batch; ++i, ++number) {
            // Each cursor is limited to its own 20 bytes, so parsing never runs into the next
            // entry.
            cursor entry{entries + i * entry_size, entries + (i + 1) * entry_size};
            std::uint64_t offset, generation;
            if (!entry.digits(&offset, offset_digits) || !entry.literal(" ") || !entry.digits(&generation, 5) ||
                !entry.literal(" "))
                return false;
            // Only entry 0 may be free.
            if (entry.literal("f\r\n")) {
                if (number != 0)
                    return false;  // the writer frees no object but the list's head
                continue;
            }
            // Entry 0 must be free. Every other entry must be in use, point before the table, and
            // land on its own object header.
            if (number == 0 || !entry.literal("n\r\n") || offset >= xref_at ||
                !object_starts_at(file.get(), offset, number, generation))
                return false;
        }
    }
    return true;
}
