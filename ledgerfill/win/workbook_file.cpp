/*
 * Fills a workbook file directly when no spreadsheet application drives the sheet. The template is
 * read whole and checked for a package signature, then opened as a workbook_package. The file is
 * then held for writing, and fill_sheet runs against a package_sheet. The saved bytes go to a
 * temporary file in the same directory, which is flushed and then moved over the workbook.
 * Unreadable or damaged input gives a not_a_package outcome. Refusals and write errors give failed
 * and leave the workbook as it was. Only after a successful replace is the file opened for the
 * user.
 */
#include "workbook_file.h"

#include "com_owners.h"
#include "gdiplus_owners.h"
#include "injected_fault.h"
#include "messages.h"
#include "package_sheet.h"
#include "sheet_fill.h"
#include "workbook_package.h"

#include "win/app.h"
#include "win/text.h"
#include "win/unique_handle.h"

#include <shellapi.h>

#include <string>

namespace {

using unique_file = unique_handle<file_handle_traits>;

// Wraps a failure as a failed outcome so the early returns below each fit on one line.
workbook_file_outcome failed(failure why) { return {workbook_file_result::failed, std::move(why)}; }

bool read_exactly(HANDLE file, char* into, size_t count)
{
    DWORD got = 0;
    // ReadFile may return fewer bytes than asked for, so the loop advances by what arrived. Zero
    // bytes means the file ended early and counts as failure. Each request is capped at 1 << 24
    // bytes so the count fits a DWORD.
    for (size_t at = 0; at < count; at += got) {
        DWORD room = static_cast<DWORD>(std::min<size_t>(count - at, 1u << 24));
        if (!ReadFile(file, into + at, room, &got, nullptr) || got == 0)
            return false;
    }
    return true;
}

enum class template_read { read, unreadable, too_large, out_of_memory };

// The whole template, when it is one the fill takes on: a file over the
// limit that starts like a package is refused before it is read.
template_read read_template(HANDLE file, std::string* bytes)
{
    LARGE_INTEGER size;
    char start[4] = {};
    // Only the first four bytes are read before the size check. A large file with a package
    // signature is therefore refused as too_large without being loaded. A file shorter than four
    // bytes leaves the rest of start zero.
    if (!GetFileSizeEx(file, &size) || !read_exactly(file, start, std::min<LONGLONG>(size.QuadPart, 4)))
        return template_read::unreadable;
    // Content that does not start like a package is reported as unreadable, which the caller turns
    // into a not_a_package outcome rather than a failure.
    if (!looks_like_zip(std::string(start, sizeof start)))
        return template_read::unreadable;
    if (static_cast<uint64_t>(size.QuadPart) > template_file_limit)
        return template_read::too_large;
    try {
        bytes->assign(start, sizeof start);
        // resize keeps the four signature bytes at the front. The read below fills the rest from
        // offset 4, continuing from the file position already past them.
        bytes->resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return template_read::out_of_memory;
    }
    return read_exactly(file, &(*bytes)[sizeof start], bytes->size() - sizeof start) ? template_read::read
                                                                                     : template_read::unreadable;
}

// A temporary file beside the workbook, removed unless it was moved over it.
class temporary_file {
public:
    explicit temporary_file(const std::wstring& beside)
    {
        // The temporary file goes in the workbook's own directory, or in the current one when the
        // path has no slash. This keeps the later move on one volume, where MoveFileExW can
        // replace the workbook.
        size_t slash = beside.find_last_of(L"\\/");
        std::wstring directory = slash == std::wstring::npos ? L"." : beside.substr(0, slash + 1);
        wchar_t name[MAX_PATH];
        // With 0 as the unique value, GetTempFileNameW creates the empty file itself. On failure
        // the error is kept so that write can return it.
        if (GetTempFileNameW(directory.c_str(), L"lf", 0, name))
            path_ = name;
        else
            error_ = GetLastError();
    }
    ~temporary_file()
    {
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    // Writes the bytes and flushes them to the disk; 0 or the error.
    DWORD write(const std::string& bytes)
    {
        if (path_.empty())
            return error_;
        // TRUNCATE_EXISTING opens the file GetTempFileNameW already created, and a share mode of 0
        // keeps others out while it is written.
        unique_file file(
            CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return GetLastError();
        DWORD written = 0;
        for (size_t at = 0; at < bytes.size(); at += written) {
            DWORD count = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 24));
            if (!WriteFile(file.get(), bytes.data() + at, count, &written, nullptr) || written != count)
                return GetLastError() ? GetLastError() : ERROR_DISK_FULL;
            if (injected_fault("write"))  // with part of the package on the disk
                return ERROR_DISK_FULL;
        }
        if (injected_fault("flush"))
            return ERROR_WRITE_FAULT;
        // The flush puts the new package on disk before the move replaces the old workbook.
        if (!FlushFileBuffers(file.get()))
            return GetLastError();
        return file.close() ? 0 : GetLastError();
    }

    // Moves the file over target; 0 or the error.
    DWORD replace(const std::wstring& target)
    {
        if (injected_fault("move"))
            return ERROR_SHARING_VIOLATION;
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return GetLastError();
        // Once moved, the temporary name no longer exists, and clearing it keeps the destructor
        // from deleting anything.
        path_.clear();
        return 0;
    }

private:
    std::wstring path_;
    DWORD error_ = 0;
};

// The picture file as PNG bytes, through GDI+.
bool read_png(const char* path, std::string* png)
{
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    // The GDI+ session lives only for this call and ends after the bitmap below is disposed,
    // because locals are destroyed in reverse order.
    gdiplus_session gdiplus;
    if (!gdiplus.started() || injected_fault("png"))
        return false;
    GpBitmap* loaded = nullptr;
    if (GdipCreateBitmapFromFile(ansi_to_wide(path).c_str(), &loaded) != Ok)
        return false;
    unique_gdiplus_bitmap picture(loaded);
    // The PNG encoder of GDI+.
    UINT count = 0, size = 0;
    // GDI+ first reports how many encoders exist and how many bytes their descriptions take. The
    // descriptions are then copied into a buffer of that size.
    if (GdipGetImageEncodersSize(&count, &size) != Ok || size == 0)
        return false;
    std::string room(size, '\0');
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(&room[0]);
    if (GdipGetImageEncoders(count, size, encoders) != Ok)
        return false;
    const CLSID* png_encoder = nullptr;
    // The loop keeps the last encoder whose MIME type is image/png.
    for (UINT i = 0; i < count; ++i)
        if (encoders[i].MimeType && lstrcmpiW(encoders[i].MimeType, L"image/png") == 0)
            png_encoder = &encoders[i].Clsid;
    com_ptr<IStream> stream;
    // Passing TRUE to CreateStreamOnHGlobal hands the memory to the stream, so the memory is freed
    // when the stream is released.
    if (!png_encoder || CreateStreamOnHGlobal(nullptr, TRUE, stream.put()) != S_OK ||
        GdipSaveImageToStream(picture.get(), stream.get(), png_encoder, nullptr) != Ok)
        return false;
    HGLOBAL memory = nullptr;
    STATSTG about = {};
    if (GetHGlobalFromStream(stream.get(), &memory) != S_OK || stream->Stat(&about, STATFLAG_NONAME) != S_OK ||
        about.cbSize.QuadPart == 0)
        return false;
    // The bytes are copied while the memory is locked, because the memory goes away with the
    // stream when the function returns.
    const char* bytes = static_cast<const char*>(GlobalLock(memory));
    if (!bytes)
        return false;
    png->assign(bytes, static_cast<size_t>(about.cbSize.QuadPart));
    GlobalUnlock(memory);
    return true;
}

void show_to_user(const std::wstring& path)
{
    SHELLEXECUTEINFOW open = {sizeof open};
    // SEE_MASK_FLAG_NO_UI stops the shell from showing its own error dialog. The result is ignored
    // because the workbook is already saved.
    open.fMask = SEE_MASK_FLAG_NO_UI;
    open.lpVerb = L"open";
    open.lpFile = path.c_str();
    open.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&open);  // nothing to open it with: the sheet stays saved
}

}  // namespace

workbook_file_outcome fill_workbook_file(const std::string& path, const sheet_request& request,
                                         const program_entry* first_program)
{
    // Failures before the fill, including the later read-only and locking checks, are reported
    // under this operation name.
    const char* open_operation = "Workbooks.Open";
    std::wstring wide_path = ansi_to_wide(path);
    workbook_package package;
    {
        // Content decides, not the name: read it as it is, sharing with whoever has it open.
        unique_file look(CreateFileW(wide_path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string bytes;
        // A file that cannot be opened is treated like an unreadable one and yields an empty
        // not_a_package outcome.
        switch (look ? read_template(look.get(), &bytes) : template_read::unreadable) {
        case template_read::read: break;
        case template_read::unreadable: return {};
        case template_read::too_large:
            return failed({open_operation, message::template_too_large(template_file_limit)});
        case template_read::out_of_memory: return failed({open_operation, message::out_of_memory});
        }
        // A package the reader considers damaged is also left as not_a_package. Any other refusal
        // is reported as a failure.
        if (failure refused = package.open(std::move(bytes)))
            return package.damaged() ? workbook_file_outcome() : failed(std::move(refused));
    }

    // The workbook is held, readable by others only, until the new one replaces it.
    DWORD attributes = GetFileAttributesW(wide_path.c_str());
    // A read-only workbook is reported as ERROR_ACCESS_DENIED before any attempt to open it for
    // writing.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return failed({open_operation, "", ERROR_ACCESS_DENIED});
    // With FILE_SHARE_READ only, other processes can still read the workbook but cannot write or
    // delete it while the fill runs.
    unique_file held(CreateFileW(wide_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held)
        return failed({open_operation, "", GetLastError()});

    // The package sheet gets the ANSI-to-UTF-8 converter for cell text and read_png for turning
    // the picture file into PNG bytes.
    package_sheet target(
        package, [](const char* text) { return ansi_to_utf8(text); }, read_png);
    std::string saved;
    if (failure filling = fill_sheet(target, request, first_program))
        return failed(std::move(filling));
    if (failure saving = package.save(&saved))
        return failed(std::move(saving));
    package = workbook_package();  // the tree is not needed to write the file

    temporary_file next(wide_path);
    DWORD error = next.write(saved);
    // The held handle is closed after the new bytes are on disk and before the move. Its share
    // mode would otherwise stop MoveFileExW from replacing the workbook.
    held.reset();
    if (!error)
        error = next.replace(wide_path);
    // On a write or move error the temporary file's destructor removes it, and the workbook keeps
    // its old contents.
    if (error)
        return failed({"Workbook.Save", "", error});
    show_to_user(wide_path);
    return {workbook_file_result::filled, {}};
}
