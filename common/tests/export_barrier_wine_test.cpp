// Every export of every library behind its barrier: the test builds of the
// libraries (bin/throwing/, the shipped sources with a probe that throws what
// CAMTOOLS_THROW names) must give the export's neutral result and, where the
// export shows messages, one box saying what failed, and the process goes on.
#include "glyphtrace.h"
#include "homelocator.h"
#include "ledgerfill.h"
#include "spoolmacro.h"
#include "stampclock.h"

#include "loaded_library.h"
#include "message_box_catcher.h"
#include "test_files.h"
#include "win/text.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One kind of throw the probe can be asked for, with the line the message box adds under the
// export's failure text for it.
struct thrown_kind {
    const char* name;  // CAMTOOLS_THROW
    const char* line;  // the line the box adds, UTF-8
};

// The three kinds cover the barrier's three branches. bad_alloc gives the out-of-memory line.
// length_error is a std::exception, so its what() is appended. An int is no std::exception, so
// only the bare line is added.
const thrown_kind kinds[] = {
    {"bad_alloc", "内存不足"},
    {"length_error", "内部错误: basic_string::_M_create"},
    {"int", "内部错误"},
};

// The probe throws while this lives.
class throwing {
public:
    explicit throwing(const char* kind) { SetEnvironmentVariableA("CAMTOOLS_THROW", kind); }
    // Clearing the variable when the scope is left ends the throwing even after a failed
    // assertion, so later calls see the shipped behaviour.
    ~throwing() { SetEnvironmentVariableA("CAMTOOLS_THROW", nullptr); }
    // A copy's destructor would clear the variable while the original still meant it to be set.
    throwing(const throwing&) = delete;
    throwing& operator=(const throwing&) = delete;
};

// Loads the test build of a library from the throwing subfolder of the test program's directory.
loaded_library twin(const char* name) { return loaded_library(test_program_dir() + "\\throwing\\" + name + ".dll"); }

// One export called with arguments it would serve: its result, and a check
// of what it left in the caller's records.
struct export_call {
    const char* library;
    const char* name;
    // Makes the call on the loaded library and folds what it observed into one long, which is
    // compared with neutral.
    std::function<long(const loaded_library&)> call;
    long neutral;
    const char* failure;  // UTF-8 first line of the box; null: the export shows none
};

using com_get_class = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
using com_plain = HRESULT(__stdcall*)();

std::vector<export_call> every_export()
{
    std::vector<export_call> calls;
    calls.push_back({"ledgerfill", "excel_file_2010",
                     [](const loaded_library& l) {
                         // Both records are heap-allocated and zeroed, so the call sees nothing
                         // filled in apart from a workbook path that does not exist.
                         auto request = std::make_unique<sheet_request>();
                         auto program = std::make_unique<program_entry>();
                         std::memset(request.get(), 0, sizeof *request);
                         std::memset(program.get(), 0, sizeof *program);
                         std::strcpy(request->workbook_path, "D:\\no such workbook.xlsx");
                         l.entry<void(CAMTOOLS_CALL*)(const sheet_request*, const program_entry*)>("excel_file_2010")(
                             request.get(), program.get());
                         return 0L;
                     },
                     0, "程序单没有填写!"});
    calls.push_back({"glyphtrace", "get_true_font_data",
                     [](const loaded_library& l) {
                         std::vector<font_point> points(2000);
                         int count = -7;
                         int result = l.entry<decltype(&get_true_font_data)>("get_true_font_data")(
                             "A", "DejaVu Sans", 10, 1, points.data(), &count);
                         // Passes whenever result is nonzero. When result is zero, count must be
                         // 0, and since count starts at -7, a count the export never wrote fails.
                         EXPECT_EQ(result ? count : 0, count) << "the count of a neutral result is 0";
                         return static_cast<long>(result);
                     },
                     0, "取出字体数据错误"});
    calls.push_back({"stampclock", "set_file_time_tq",
                     [](const loaded_library& l) {
                         std::string path = fresh_dir_on_d("export_barrier") + "\\stamped.txt";
                         EXPECT_TRUE(write_file(path, "x"));
                         return static_cast<long>(l.entry<decltype(&set_file_time_tq)>("set_file_time_tq")(
                             path.c_str(), 2014, 7, 1, 12, 30, 0));
                     },
                     0, nullptr});
    // The value returned is result*10 plus 1 when any entry was counted. The neutral 10 is
    // therefore result 1 with count 0.
    calls.push_back({"spoolmacro", "get_print_list",
                     [](const loaded_library& l) {
                         std::vector<char> slots(256 * 100, 'x');
                         int count = -7;
                         int result = l.entry<decltype(&get_print_list)>("get_print_list")(slots.data(), &count);
                         EXPECT_LE(0, count);
                         // Neutral or not, the count is what was written.
                         return static_cast<long>(result * 10 + (count == 0 ? 0 : 1));
                     },
                     10, nullptr});
    calls.push_back({"spoolmacro", "call_macro",
                     [](const loaded_library& l) {
                         macro_request request;
                         // Filled with 'x', so a neutral result must have written the terminator
                         // at reply_text[0] itself.
                         std::memset(&request, 'x', sizeof request);
                         request.request_code = macro_request_host_directory;
                         long result = l.entry<decltype(&call_macro)>("call_macro")(&request);
                         if (result != 0) {
                             EXPECT_EQ('\0', request.reply_text[0]);
                         }
                         return result;
                     },
                     -1, "宏回放请求失败!"});
    calls.push_back({"homelocator", "get_ug_path",
                     [](const loaded_library& l) {
                         char directory[256];
                         std::memset(directory, 'x', sizeof directory);
                         // Same encoding as get_print_list: the neutral 0 means result 0 with an
                         // empty directory, and a served call gives 11.
                         int result = l.entry<decltype(&get_ug_path)>("get_ug_path")(directory);
                         // The neutral result gives an empty text; a served one, a directory.
                         return static_cast<long>(result * 10 + (directory[0] == '\0' ? 0 : 1));
                     },
                     0, nullptr});
    // Both libraries get the same three COM entries; DllUnregisterServer is called on ledgerfill
    // alone.
    for (const char* library : {"ledgerfill", "glyphtrace"}) {
        calls.push_back({library, "DllGetClassObject",
                         [](const loaded_library& l) {
                             // Starts pointing at itself, so the check below sees whether the
                             // export cleared it.
                             void* object = &object;
                             HRESULT result =
                                 l.entry<com_get_class>("DllGetClassObject")(CLSID_NULL, IID_IUnknown, &object);
                             EXPECT_EQ(nullptr, object);
                             return static_cast<long>(result);
                         },
                         CLASS_E_CLASSNOTAVAILABLE, nullptr});
        calls.push_back(
            {library, "DllCanUnloadNow",
             [](const loaded_library& l) { return static_cast<long>(l.entry<com_plain>("DllCanUnloadNow")()); }, S_OK,
             nullptr});
        // The body would return S_OK, so E_UNEXPECTED can only come from the barrier's catch.
        calls.push_back(
            {library, "DllRegisterServer",
             [](const loaded_library& l) { return static_cast<long>(l.entry<com_plain>("DllRegisterServer")()); },
             E_UNEXPECTED, nullptr});
    }
    calls.push_back(
        {"ledgerfill", "DllUnregisterServer",
         [](const loaded_library& l) { return static_cast<long>(l.entry<com_plain>("DllUnregisterServer")()); },
         E_UNEXPECTED, nullptr});
    return calls;
}

TEST(ExportBarrier, EveryExportTurnsWhatIsThrownIntoItsNeutralResultAndItsMessage)
{
    for (const export_call& c : every_export()) {
        SCOPED_TRACE(std::string(c.library) + " " + c.name);
        loaded_library library = twin(c.library);
        ASSERT_TRUE(library) << library.load_error();
        // Checks that the export exists before any call goes through it.
        ASSERT_NE(nullptr, library.entry<void*>(c.name));
        for (const thrown_kind& kind : kinds) {
            SCOPED_TRACE(kind.name);
            // Made per kind, so its boxes hold only what this one call showed.
            message_box_catcher boxes;
            {
                // The probe's scope closes before the boxes are checked, so the variable is
                // cleared even when an assertion below returns early.
                throwing probe(kind.name);
                EXPECT_EQ(c.neutral, c.call(library));
            }
            if (!c.failure) {
                EXPECT_TRUE(boxes.boxes().empty());
                continue;
            }
            // Exactly one box: the barrier tells the failure once, and the body shows nothing more
            // after throwing.
            ASSERT_EQ(1u, boxes.boxes().size());
            // The caption is the module's file name without extension, which matches the library's
            // name here.
            EXPECT_EQ(c.library, boxes.boxes()[0].caption);
            // The expected text is the failure line and the kind's line joined by a newline, as
            // tell formats them, compared in the ANSI code page.
            EXPECT_EQ(utf8_to_ansi(std::string(c.failure) + "\n" + kind.line), boxes.boxes()[0].text);
        }
    }
}

// Without CAMTOOLS_THROW the test builds serve as the shipped ones: the
// neutral results above are not what they give anyway.
TEST(ExportBarrier, TheProbeIsQuietUnlessAsked)
{
    // Runs each remaining export once with the variable unset, expecting a result other than the
    // neutral one and no box.
    for (const export_call& c : every_export()) {
        if (std::strcmp(c.name, "excel_file_2010") == 0 || std::strcmp(c.name, "DllGetClassObject") == 0 ||
            std::strcmp(c.name, "DllCanUnloadNow") == 0 || std::strcmp(c.name, "get_print_list") == 0)
            continue;  // their neutral result is also their usual one (no printers here)
        SCOPED_TRACE(std::string(c.library) + " " + c.name);
        loaded_library library = twin(c.library);
        ASSERT_TRUE(library);
        message_box_catcher boxes;
        // A differing result shows that the body ran to its end rather than being caught.
        EXPECT_NE(c.neutral, c.call(library));
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

}  // namespace
