/*
 * Reads the page job file's fixed-size blocks into structs: one header, then one record per page.
 * The four header integers are little-endian at offsets 0, 4, 8 and 12, and the PDF path follows
 * at 16. A record is only its image name.
 */
#include "job_file.h"

#include "ansi_text.h"

#include <cstring>

namespace {

std::int32_t little_endian_int32(const unsigned char* bytes)
{
    // Bytes are assembled low first whatever the host order; memcpy turns the bits into a signed
    // value, so FF FF FF FF gives -1.
    std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                          std::uint32_t(bytes[3]) << 24;
    std::int32_t signed_value;
    std::memcpy(&signed_value, &value, sizeof value);
    return signed_value;
}

}  // namespace

bool read_page_job_header(std::FILE* file, page_job_header* header)
{
    unsigned char block[page_job_header_size];
    // A short read returns false before any field is assigned.
    if (std::fread(block, 1, sizeof block, file) != sizeof block)
        return false;
    header->fixed_width = little_endian_int32(block + 0);
    header->fixed_height = little_endian_int32(block + 4);
    header->page_count = little_endian_int32(block + 8);
    header->use_fixed_size = little_endian_int32(block + 12);
    copy_field_text(reinterpret_cast<const char*>(block + 16), pdf_path_field_size, header->pdf_path,
                    sizeof header->pdf_path);
    return true;
}

bool read_page_record(std::FILE* file, page_record* record)
{
    unsigned char block[page_record_size];
    if (std::fread(block, 1, sizeof block, file) != sizeof block)
        return false;
    copy_field_text(reinterpret_cast<const char*>(block), image_name_field_size, record->image_name,
                    sizeof record->image_name);
    return true;
}
