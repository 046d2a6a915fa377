// The zip container of a workbook package, read from and written to memory
// through minizip.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "unzip.h"
#include "zip.h"

struct zip_entry {
    std::string name;
    unz64_file_pos position{};
    unz_file_info64 info{};
};

// The bytes a zip file is read from or written to, with a position in them.
struct memory_stream {
    const std::string* source = nullptr;  // reading
    std::string* sink = nullptr;          // writing
    size_t position = 0;
};

class package_reader {
public:
    package_reader() = default;
    package_reader(const package_reader&) = delete;
    package_reader& operator=(const package_reader&) = delete;
    ~package_reader();

    // Reads the zip directory of bytes, which must outlive the reader. False
    // when the bytes are not a zip file, or one with entries it cannot read.
    bool open(const std::string& bytes);
    const std::vector<zip_entry>& entries() const { return entries_; }
    // The entry's uncompressed content; false when it is damaged, encrypted or
    // larger than limit bytes. Room for the stated size is taken at once.
    bool read(const zip_entry& entry, std::string* content, size_t limit);

private:
    friend class package_writer;
    memory_stream stream_;
    unzFile file_ = nullptr;
    std::vector<zip_entry> entries_;
};

class package_writer {
public:
    package_writer() = default;
    package_writer(const package_writer&) = delete;
    package_writer& operator=(const package_writer&) = delete;
    ~package_writer();

    // Starts a new zip file in *out.
    bool open(std::string* out);
    // A new entry, deflated.
    bool add(const std::string& name, const std::string& content);
    // An entry of a reader, copied as it is stored (compressed bytes,
    // checksum, date and attributes).
    bool copy_raw(package_reader& from, const zip_entry& entry);
    // Writes the zip directory. The output is complete only when this succeeds.
    bool close();

private:
    memory_stream stream_;
    zipFile file_ = nullptr;
};
