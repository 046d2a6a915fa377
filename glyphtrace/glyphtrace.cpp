// glyphtrace.dll: get_true_font_data, one character of an outline font as
// point records, read through GDI's glyph outline at a cell height of 500.
#include "glyphtrace.h"

#include "messages.h"
#include "outline.h"
#include "win/app.h"
#include "win/export_barrier.h"
#include "win/text.h"
#include "win/unique_handle.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD outline_buffer_size = 16000;
// The caller's array is promised to be enough at 2000 records.
static_assert(most_points_of(outline_buffer_size) <= 2000, "an outline that fits the buffer fits the caller's array");

// LOGFONTW's face name holds 31 units and the terminator; a longer name is cut.
void copy_face_name(const std::wstring& name, wchar_t (&field)[LF_FACESIZE])
{
    size_t length = std::min<size_t>(name.size(), LF_FACESIZE - 1);
    std::wmemcpy(field, name.data(), length);
    field[length] = L'\0';
}

FIXED whole(short value)
{
    FIXED f = {};
    f.value = value;
    return f;
}

// Reads the first character of `char_text` in the font `face_name` at cell
// height 500 through a screen context and walks its outline into `points`.
// Returns the records written, or -1 when the system gives no outline. Font
// and screen context are released before it returns, on every path.
int trace_outline(const char* char_text, const char* face_name, double height, double width_ratio, font_point* points)
{
    unique_window_dc screen(nullptr);
    if (!screen)
        return -1;
    LOGFONTW description = {};
    description.lfHeight = static_cast<LONG>(outline_cell_height);
    copy_face_name(ansi_to_wide(face_name), description.lfFaceName);
    unique_gdi_object font(CreateFontIndirectW(&description));
    if (!font)
        return -1;
    selected_object selection(screen.get(), font.get());  // declared last: put back first
    if (!selection.ok())
        return -1;

    std::wstring text = ansi_to_wide(char_text);
    UINT character = text.empty() ? 0 : text[0];
    GLYPHMETRICS metrics = {};
    MAT2 identity = {whole(1), whole(0), whole(0), whole(1)};
    unsigned char outline[outline_buffer_size];
    DWORD size =
        GetGlyphOutlineW(screen.get(), character, GGO_BEZIER, &metrics, outline_buffer_size, outline, &identity);
    if (size == GDI_ERROR)
        return -1;
    // A count above the buffer would be the system's fault; never read past it.
    return walk_outline(outline, std::min(size, outline_buffer_size), height, width_ratio, points);
}

int true_font_data(const char* char_text, const char* face_name, double height, double width_ratio, font_point* points,
                   int* point_count)
{
    // A missing text, face or array is the caller's fault, not the user's: no message.
    if (!char_text || !face_name || !points)
        return 0;
    // Written so that NaN is refused as well: it would make every point NaN.
    if (!(height > 0)) {
        app::message_box(message::height_refused, MB_OKCANCEL | MB_ICONEXCLAMATION);
        return 0;
    }
    if (!(width_ratio > 0)) {
        app::message_box(message::width_ratio_refused, MB_OKCANCEL | MB_ICONEXCLAMATION);
        return 0;
    }
    int count = trace_outline(char_text, face_name, height, width_ratio, points);
    if (count < 0) {
        app::message_box(message::outline_unreadable, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    *point_count = count;
    unsigned char first_byte = static_cast<unsigned char>(char_text[0]);
    scale_points(points, count, fitting_factor(first_byte, points, count, height, width_ratio));
    return 1;
}

}  // namespace

extern "C" int get_true_font_data(const char* char_text, const char* face_name, double height, double width_ratio,
                                  font_point* points, int* point_count)
{
    if (!point_count)
        return 0;
    *point_count = 0;
    return export_barrier(message::outline_unreadable, MB_OK | MB_ICONEXCLAMATION, 0, [&] {
        return true_font_data(char_text, face_name, height, width_ratio, points, point_count);
    });
}
