/*
 * Lets minizip read a zip file from a string and write a new one into a string. The stream
 * callbacks work on a memory_stream handed over as the opaque pointer. package_reader lists the
 * entries once with their positions and later inflates one on request within a size limit.
 * package_writer deflates new entries or copies a reader's entries still compressed. Only a
 * successful close completes the output.
 */
#include "package_zip.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// The opaque pointer is the memory_stream itself, so every other callback receives it as `stream`.
// The file name and mode are ignored.
voidpf ZCALLBACK stream_open(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK stream_read(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* s = static_cast<memory_stream*>(stream);
    // Reading without a source or at the end yields 0 bytes, which minizip takes as the end of the
    // data.
    if (!s->source || s->position >= s->source->size())
        return 0;
    size_t count = std::min<size_t>(size, s->source->size() - s->position);
    std::memcpy(buffer, s->source->data() + s->position, count);
    s->position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK stream_write(voidpf, voidpf stream, const void* buffer, uLong size)
{
    auto* s = static_cast<memory_stream*>(stream);
    if (!s->sink)
        return 0;
    // A position past the end is first filled up to with zero bytes.
    if (s->position > s->sink->size())
        s->sink->resize(s->position);
    size_t overlap = std::min<size_t>(size, s->sink->size() - s->position);
    // The bytes under the position are overwritten and the rest is appended. For example, size 10
    // with position 8 and a write of 5 replaces 2 bytes and leaves size 13.
    s->sink->replace(s->position, overlap, static_cast<const char*>(buffer), size);
    s->position += size;
    return size;
}

ZPOS64_T ZCALLBACK stream_tell(voidpf, voidpf stream) { return static_cast<memory_stream*>(stream)->position; }

long ZCALLBACK stream_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<memory_stream*>(stream);
    size_t size = s->source ? s->source->size() : s->sink->size();
    ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->position : size;
    // Testing the offset against the size before `size - offset` keeps the sum from overflowing. A
    // target past the end fails, so from the end only an offset of 0 succeeds.
    if (offset > size || base > size - offset)
        return -1;
    s->position = static_cast<size_t>(base + offset);
    return 0;
}

// The memory belongs to the caller, so closing frees nothing and no error is ever reported.
int ZCALLBACK stream_close(voidpf, voidpf) { return 0; }

int ZCALLBACK stream_error(voidpf, voidpf) { return 0; }

zlib_filefunc64_def memory_functions(memory_stream* stream)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = stream_open;
    functions.zread_file = stream_read;
    functions.zwrite_file = stream_write;
    functions.ztell64_file = stream_tell;
    functions.zseek64_file = stream_seek;
    functions.zclose_file = stream_close;
    functions.zerror_file = stream_error;
    functions.opaque = stream;
    return functions;
}

}  // namespace

package_reader::~package_reader()
{
    if (file_)
        unzClose(file_);
}

bool package_reader::open(const std::string& bytes)
{
    stream_.source = &bytes;
    stream_.position = 0;
    zlib_filefunc64_def functions = memory_functions(&stream_);
    file_ = unzOpen2_64("package", &functions);
    if (!file_)
        return false;
    // Each entry's directory position is kept, so read and copy_raw can go back to it without
    // scanning the directory again.
    for (int at = unzGoToFirstFile(file_); at == UNZ_OK; at = unzGoToNextFile(file_)) {
        zip_entry entry;
        char name[1024];
        // A name that does not fit the buffer fails the whole open rather than being cut short.
        if (unzGetCurrentFileInfo64(file_, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            entry.info.size_filename >= sizeof name || unzGetFilePos64(file_, &entry.position) != UNZ_OK)
            return false;
        entry.name.assign(name, entry.info.size_filename);
        entries_.push_back(std::move(entry));
    }
    return true;
}

bool package_reader::read(const zip_entry& entry, std::string* content, size_t limit)
{
    content->clear();
    // Bit 0 of the flags marks an encrypted entry. Both an encrypted entry and one stated over the
    // limit are refused before anything is inflated.
    if (entry.info.uncompressed_size > limit || (entry.info.flag & 1) != 0)
        return false;
    unz64_file_pos position = entry.position;
    if (unzGoToFilePos64(file_, &position) != UNZ_OK || unzOpenCurrentFile(file_) != UNZ_OK)
        return false;
    // The stated size, within the limit, is reserved at once (no copies while
    // it grows), and only believed as far as the data bears it out.
    size_t stated = static_cast<size_t>(entry.info.uncompressed_size);
    content->reserve(stated);
    bool ok = true;
    char buffer[1 << 15];
    for (;;) {
        int count = unzReadCurrentFile(file_, buffer, sizeof buffer);
        if (count <= 0) {
            // A negative count is an inflate error, and 0 is the end of the data.
            ok = count == 0;
            break;
        }
        // Data running past the stated size fails here, before it is appended, so the string never
        // grows beyond what was reserved.
        if (static_cast<size_t>(count) > stated - content->size()) {
            ok = false;
            break;
        }
        content->append(buffer, static_cast<size_t>(count));
    }
    // unzCloseCurrentFile checks the CRC once the whole entry was read.
    if (unzCloseCurrentFile(file_) != UNZ_OK || content->size() != stated)
        ok = false;
    // When false, `content` may still hold part of the entry.
    return ok;
}

package_writer::~package_writer()
{
    if (file_)
        zipClose(file_, nullptr);
}

bool package_writer::open(std::string* out)
{
    // Any earlier content of `out` is discarded.
    out->clear();
    stream_.sink = out;
    stream_.position = 0;
    zlib_filefunc64_def functions = memory_functions(&stream_);
    file_ = zipOpen2_64("package", APPEND_STATUS_CREATE, nullptr, &functions);
    return file_ != nullptr;
}

namespace {

zip_fileinfo now_info()
{
    zip_fileinfo info{};
    std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    info.tmz_date.tm_sec = parts.tm_sec;
    info.tmz_date.tm_min = parts.tm_min;
    info.tmz_date.tm_hour = parts.tm_hour;
    info.tmz_date.tm_mday = parts.tm_mday;
    info.tmz_date.tm_mon = parts.tm_mon;
    // minizip's date takes the month from 0 like std::tm, but the full year.
    info.tmz_date.tm_year = parts.tm_year + 1900;
    return info;
}

}  // namespace

bool package_writer::add(const std::string& name, const std::string& content)
{
    zip_fileinfo info = now_info();
    if (zipOpenNewFileInZip(file_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK)
        return false;
    bool written = true;
    for (size_t at = 0; written && at < content.size();) {
        // Writes go in pieces of at most 1 MiB, since minizip takes the length as unsigned.
        unsigned count = static_cast<unsigned>(std::min<size_t>(content.size() - at, 1u << 20));
        written = zipWriteInFileInZip(file_, content.data() + at, count) == ZIP_OK;
        at += count;
    }
    // The entry is closed even after a failed write, and either failure makes the result false.
    return zipCloseFileInZip(file_) == ZIP_OK && written;
}

bool package_writer::copy_raw(package_reader& from, const zip_entry& entry)
{
    unz64_file_pos position = entry.position;
    int method = 0, level = 0;
    // Sizes over 32 bits are refused, since the raw close below takes the uncompressed size as
    // uLong. Raw mode opens the stored bytes without inflating them and reports their method and
    // level.
    if (entry.info.compressed_size > 0xFFFFFFFFu || entry.info.uncompressed_size > 0xFFFFFFFFu ||
        unzGoToFilePos64(from.file_, &position) != UNZ_OK ||
        unzOpenCurrentFile2(from.file_, &method, &level, 1) != UNZ_OK)
        return false;
    zip_fileinfo info{};
    info.dosDate = entry.info.dosDate;
    info.internal_fa = entry.info.internal_fa;
    info.external_fa = entry.info.external_fa;
    // Opening the new entry raw with the same method and level writes the bytes as they are.
    bool ok = zipOpenNewFileInZip2(file_, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                                   1) == ZIP_OK;
    ZPOS64_T copied = 0;
    char buffer[1 << 15];
    while (ok) {
        int count = unzReadCurrentFile(from.file_, buffer, sizeof buffer);
        if (count == 0)
            break;
        ok = count > 0 && zipWriteInFileInZip(file_, buffer, static_cast<unsigned>(count)) == ZIP_OK;
        copied += count > 0 ? static_cast<ZPOS64_T>(count) : 0;
    }
    // Every compressed byte must have been copied, or the copy fails.
    ok = ok && copied == entry.info.compressed_size;
    // The entry is closed raw with the source's size and checksum, which cannot be computed from
    // compressed bytes. This happens even when the copy failed, so the new zip stays in order.
    ok = zipCloseFileInZipRaw(file_, static_cast<uLong>(entry.info.uncompressed_size), entry.info.crc) == ZIP_OK && ok;
    unzCloseCurrentFile(from.file_);
    return ok;
}

bool package_writer::close()
{
    zipFile file = file_;
    // The handle is cleared first, so the destructor never closes it a second time, even when this
    // close fails.
    file_ = nullptr;
    return zipClose(file, nullptr) == ZIP_OK;
}
