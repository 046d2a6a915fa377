#include "page_binder.h"

#include "job_file.h"
#include "messages.h"
#include "pdf_check.h"

#include <hpdf.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::size_t image_path_size = 256;
// Every GBK character becomes at most three bytes of UTF-8.
constexpr std::size_t utf8_title_size = image_name_field_size * 3 + 1;

// What the PDF's numbers hold: ten-digit offsets, and a stream's /Length as
// a 32-bit signed number.
constexpr std::uint64_t largest_pdf = 9'999'999'999;
constexpr std::uint64_t largest_image = 0x7FFF'FFFF;
// Bounds on what the PDF holds besides the images' bytes: per page (page,
// contents, image dictionary, bookmark with the longest Unicode title, their
// cross-reference entries) and once (catalog, font, outline root, trailer).
constexpr std::uint64_t page_overhead = 4096;
constexpr std::uint64_t document_overhead = 65536;

void print_error_line(std::FILE* out, unsigned error_no, unsigned detail_no)
{
    std::fprintf(out, message::library_error_format, error_no, detail_no);
    std::fflush(out);
}

void print_io_error(std::FILE* out, unsigned detail_no) { print_error_line(out, HPDF_FILE_IO_ERROR, detail_no); }

// The error line of the exception being handled.
void report_exception(std::FILE* out) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the library: reported as the library
        // reports its own allocation failures.
        print_error_line(out, HPDF_FAILD_TO_ALLOC_MEM, 0);
    } catch (...) {
        print_io_error(out, message::io_detail::unexpected);
    }
}

void print_and_wait(const binder_platform& platform, const char* message)
{
    std::fputs(message, platform.out);
    std::fflush(platform.out);
    std::fgetc(platform.in);
}

bool is_ascii(const char* text)
{
    for (; *text; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}

// Creates and opens the temporary file beside `target`: 0 with its path in
// `path`, or an errno value.
int create_temp_file(const binder_platform& platform, const char* target, char* path, std::size_t room,
                     std::FILE** file)
{
    int error = EEXIST;
    for (unsigned attempt = 0; attempt < temp_name_attempts && error == EEXIST; ++attempt) {
        if (!temp_path_candidate(target, attempt, platform.lead_byte, path, room))
            return EISDIR;
        *file = platform.create_new_file(path, &error);
        if (*file)
            return 0;
    }
    return error;
}

// Everything a run changes after its jump point lives here, in the caller's
// frame, so that it is intact when the error handler jumps back. libharu
// hands it to the handler as its user data.
struct run_state {
    const binder_platform* platform;
    std::vector<std::string>* built_images;
    std::jmp_buf jump_point;
    bool failed = false;                // the run failed and has said so on the console
    const char* job_failure = nullptr;  // the console message of a job file that cannot be read
    HPDF_Doc doc = nullptr;
    std::FILE* job = nullptr;
    bool utf_encodings_on = false;
    std::uint64_t pdf_bound = document_overhead;  // the PDF is no larger
    bool temp_created = false;
    std::FILE* pdf = nullptr;   // the temporary file while it is written
    std::uint64_t written = 0;  // bytes the library handed to it
    page_job_header header;
    page_record record;
    char image_path[image_path_size];
    char utf8_title[utf8_title_size];
    char temp_path[pdf_path_field_size + 16];
};

// libharu reports every error here and expects the handler not to return.
void HPDF_STDCALL pdf_error_handler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data)
{
    auto* state = static_cast<run_state*>(user_data);
    print_error_line(state->platform->out, static_cast<unsigned>(error_no), static_cast<unsigned>(detail_no));
    state->failed = true;
    // NOLINTNEXTLINE(cert-err52-cpp): libharu's one way out of a failed call; no destructor is skipped (see assemble()).
    std::longjmp(state->jump_point, 1);
}

// libharu's writer: the PDF's bytes, in order, into the temporary file.
HPDF_STATUS HPDF_STDCALL write_pdf(void* data, const HPDF_BYTE* bytes, HPDF_UINT size)
{
    auto* state = static_cast<run_state*>(data);
    if (std::fwrite(bytes, 1, size, state->pdf) != size)
        return message::io_detail::write_refused;
    state->written += size;
    return HPDF_OK;
}

// Fails the run with the error line of a failure of pagebinder's own.
const char* fail(run_state* state, unsigned io_detail_no)
{
    print_io_error(state->platform->out, io_detail_no);
    state->failed = true;
    return nullptr;
}

// Reads the job and builds the document into the temporary file. Returns
// null when the file is complete or a failure has been reported (`failed`),
// or the console message of a job file that cannot be read. A library error
// jumps back to assemble() from any call.
const char* build_document(run_state* state)
{
    const binder_platform& platform = *state->platform;
    HPDF_SetPageMode(state->doc, HPDF_PAGE_MODE_USE_OUTLINE);
    HPDF_Font font = HPDF_GetFont(state->doc, "Helvetica", nullptr);

    std::snprintf(state->image_path, sizeof state->image_path, "%s%s", platform.work_dir, page_job_file_name);
    state->job = std::fopen(state->image_path, "rb");
    if (!state->job)
        return message::open_job_failed;
    if (!read_page_job_header(state->job, &state->header))
        return message::header_short;
    const page_job_header& header = state->header;

    for (std::int32_t index = 0; index < header.page_count; ++index) {
        if (!read_page_record(state->job, &state->record))
            return message::record_short;
        const char* name = state->record.image_name;
        std::snprintf(state->image_path, sizeof state->image_path, "%s%s.jpg", platform.work_dir, name);

        // The image's bytes are read from its file only while the PDF is
        // written; a file that cannot be measured is the library's to report.
        std::uint64_t image_size = 0;
        if (file_size(state->image_path, &image_size) && image_size > largest_image)
            return fail(state, message::io_detail::image_too_large);
        state->pdf_bound += image_size + page_overhead;
        HPDF_Image image = HPDF_LoadJpegImageFromFileOnSave(state->doc, state->image_path);
        HPDF_Page page = HPDF_AddPage(state->doc);
        HPDF_UINT pixel_width = HPDF_Image_GetWidth(image);
        HPDF_UINT pixel_height = HPDF_Image_GetHeight(image);
        HPDF_REAL width, height;
        if (!header.use_fixed_size) {
            width = static_cast<HPDF_REAL>(pixel_width);
            height = static_cast<HPDF_REAL>(pixel_height);
        } else if (pixel_width < pixel_height) {
            width = static_cast<HPDF_REAL>(header.fixed_height);
            height = static_cast<HPDF_REAL>(header.fixed_width);
        } else {
            width = static_cast<HPDF_REAL>(header.fixed_width);
            height = static_cast<HPDF_REAL>(header.fixed_height);
        }
        HPDF_Page_SetWidth(page, width);
        HPDF_Page_SetHeight(page, height);
        HPDF_Page_DrawImage(page, image, 0.0f, 0.0f, width, height);
        HPDF_Page_SetFontAndSize(page, font, 12.0f);

        // Raw bytes of a non-ASCII title would be read as PDFDocEncoding;
        // such a title goes in as Unicode (UTF-16BE with its byte-order mark).
        const char* title = name;
        HPDF_Encoder encoder = nullptr;
        if (!is_ascii(name) && platform.ansi_to_utf8(name, state->utf8_title, sizeof state->utf8_title)) {
            if (!state->utf_encodings_on) {
                HPDF_UseUTFEncodings(state->doc);
                state->utf_encodings_on = true;
            }
            encoder = HPDF_GetEncoder(state->doc, "UTF-8");
            title = state->utf8_title;
        }
        HPDF_Outline outline = HPDF_CreateOutline(state->doc, nullptr, title, encoder);
        HPDF_Outline_SetOpened(outline, HPDF_TRUE);
        HPDF_Destination destination = HPDF_Page_CreateDestination(page);
        HPDF_Destination_SetXYZ(destination, 0.0f, HPDF_Page_GetMediaBox(page).top, 1.0f);
        HPDF_Outline_SetDestination(outline, destination);

        // The image goes only once the PDF is safely in place.
        state->built_images->push_back(state->image_path);
    }

    if (state->pdf_bound > largest_pdf)
        return fail(state, message::io_detail::job_too_large);
    if (int error =
            create_temp_file(platform, header.pdf_path, state->temp_path, sizeof state->temp_path, &state->pdf)) {
        // Reported as the library reports a PDF file it cannot open for writing.
        print_error_line(platform.out, HPDF_FILE_OPEN_ERROR, static_cast<unsigned>(error));
        state->failed = true;
        return nullptr;
    }
    state->temp_created = true;
    HPDF_SaveToWriteFunc(state->doc, write_pdf, state, 0);
    // The file is complete only if its last buffer reaches the disk too.
    const int closed = std::fclose(state->pdf);
    state->pdf = nullptr;
    if (closed != 0)
        return fail(state, message::io_detail::lost_when_closed);
    return nullptr;
}

// Builds the document and writes it to the temporary file. Every way out of
// the build, the library's jump back included, ends in the one clean-up
// below. No object with a destructor lives in this frame or in
// build_document()'s: the jump back would skip it. Returns 0 when the
// temporary file is complete, or the exit status after a failure that has
// been reported. The temporary file, if made, is the caller's to remove.
int assemble(run_state* state)
{
    state->doc = HPDF_New(pdf_error_handler, state);
    if (!state->doc) {
        std::fputs(message::document_not_created, state->platform->out);
        return 1;
    }
    if (setjmp(state->jump_point) == 0) {  // NOLINT(cert-err52-cpp): the handler's landing place, see above
        try {
            state->job_failure = build_document(state);
        } catch (...) {
            // Thrown outside the library (the list of built images, a
            // title's conversion, the platform's functions).
            report_exception(state->platform->out);
            state->failed = true;
        }
    }

    HPDF_Free(state->doc);
    state->doc = nullptr;
    if (state->job)
        std::fclose(state->job);
    state->job = nullptr;
    if (state->pdf)
        std::fclose(state->pdf);
    state->pdf = nullptr;
    if (state->job_failure)
        print_and_wait(*state->platform, state->job_failure);
    return state->failed || state->job_failure ? 1 : 0;
}

// Removes the temporary file on every way out, unless it has become the PDF.
struct temp_file_remover {
    const run_state& state;
    bool became_pdf = false;
    temp_file_remover(const temp_file_remover&) = delete;
    temp_file_remover& operator=(const temp_file_remover&) = delete;
    ~temp_file_remover()
    {
        if (state.temp_created && !became_pdf)
            std::remove(state.temp_path);
    }
};

int bind_job(const binder_platform& platform)
{
    if (std::strlen(platform.work_dir) > max_work_dir_length)
        return 1;

    std::vector<std::string> built_images;
    run_state state;
    state.platform = &platform;
    state.built_images = &built_images;
    temp_file_remover temp_file{state};
    int status = assemble(&state);
    if (status != 0)
        return status;

    // Nothing is given up for a PDF that does not read back as written.
    if (!pdf_reads_back(state.temp_path, state.written)) {
        print_io_error(platform.out, message::io_detail::does_not_read_back);
        return 1;
    }
    const char* pdf_path = state.header.pdf_path;
    if (int error = platform.replace_file(state.temp_path, pdf_path)) {
        // Reported as the library reports a PDF file it cannot open for writing.
        print_error_line(platform.out, HPDF_FILE_OPEN_ERROR, static_cast<unsigned>(error));
        return 1;
    }
    temp_file.became_pdf = true;
    // An image path may name the PDF itself, or an image already deleted, in
    // another spelling: only a file known to be another one is deleted.
    file_identity pdf;
    if (!platform.identify_file(pdf_path, &pdf))
        return 0;
    for (const std::string& image : built_images) {
        file_identity identity;
        if (platform.identify_file(image.c_str(), &identity) &&
            (identity.volume != pdf.volume || identity.index != pdf.index))
            std::remove(image.c_str());
    }
    return 0;
}

}  // namespace

int bind_pages(const binder_platform& platform) noexcept
{
    try {
        return bind_job(platform);
    } catch (...) {
        report_exception(platform.out);
        return 1;
    }
}

bool temp_path_candidate(const char* target, unsigned attempt, lead_byte_test lead_byte, char* out, std::size_t room)
{
    std::size_t name_start = 0;
    std::size_t name_characters = 0;
    std::size_t length = 0;
    for (; target[length]; ++length) {
        const char byte = target[length];
        if (byte == '\\' || byte == '/' || byte == ':') {
            name_start = length + 1;
            name_characters = 0;
            continue;
        }
        ++name_characters;
        // The trail byte of a double-byte character is never a separator.
        if (lead_byte(static_cast<unsigned char>(byte)) && target[length + 1])
            ++length;
    }
    if (name_characters == 0 || room <= length)
        return false;
    constexpr std::size_t longest_name = 9;  // "~" and eight hex digits
    const std::size_t name_length = std::min(name_characters, longest_name);
    std::memcpy(out, target, name_start);
    char* name = out + name_start;
    if (name_length > 1)
        *name++ = '~';
    const std::size_t digits = name_length > 1 ? name_length - 1 : 1;
    for (std::size_t i = digits; i-- > 0; attempt >>= 4)
        name[i] = "0123456789abcdef"[attempt & 15];
    name[digits] = '\0';
    return true;
}
