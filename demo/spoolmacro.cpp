// spoolmacro's part of the demo: a few sample printers registered with the
// spooler of the demo's own Wine prefix are listed, and a sample macro is
// played back through the stand-in for NX's libugui.dll that sits beside the
// demo (the host program here), which writes down what it was given.
#include "demo.h"

#include "../spoolmacro/include/spoolmacro.h"
#include "../spoolmacro/tests/registered_printers.h"
#include "../testsupport/test_files.h"
#include "win/text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void run(const std::string& bin_dir, const std::string& out_dir)
{
    loaded_library library = demo_load(bin_dir, "spoolmacro.dll");
    if (!library)
        return;
    auto get_print_list = library.entry<int (*)(char*, int*)>("get_print_list");
    auto call_macro = library.entry<int (*)(macro_request*)>("call_macro");

    {
        // 车间绘图仪 (workshop plotter) in code page 936, as the add-on's users name printers.
        registered_printers printers({"Office Laser A4", "\xb3\xb5\xbc\xe4\xbb\xe6\xcd\xbc\xd2\xc7", "Tool Room PDF"});
        if (!printers.refused().empty())
            std::printf("  cannot register the sample printer %s\n", ansi_to_utf8(printers.refused()).c_str());
        std::vector<char> slots(printer_name_slot_count * printer_name_slot_size);
        int count = 0;
        int result = get_print_list(slots.data(), &count);
        std::printf("  get_print_list -> %d, %d printer(s) (sample printers of the demo's own prefix)\n", result,
                    count);
        for (int k = 0; k < count; ++k)
            std::printf("    %s\n", ansi_to_utf8(&slots[printer_name_slot_size * k]).c_str());
    }

    macro_request request = {};
    request.request_code = macro_request_host_directory;
    int result = call_macro(&request);
    std::printf("  call_macro(2000) -> %d, host directory \"%s\"\n", result, request.reply_text);

    // The stand-in for libugui.dll writes which entry ran and the text it got.
    std::string macro = out_dir + "\\sample.macro";
    std::string record = out_dir + "\\libugui_record.txt";
    write_file(macro, "! a sample NX macro\n");
    DeleteFileA(record.c_str());
    SetEnvironmentVariableA("LIBUGUI_RECORD", record.c_str());
    bool stand_in = GetFileAttributesA((bin_dir + "\\libugui.dll").c_str()) != INVALID_FILE_ATTRIBUTES;
    request = {};
    request.request_code = macro_request_playback;
    request.nx_version = 4;
    std::snprintf(request.macro_file, sizeof request.macro_file, "%s", macro.c_str());
    {
        boxes_printed boxes;
        result = call_macro(&request);
    }
    std::printf("  call_macro(2001, NX 4, \"%s\") -> %d\n", request.macro_file, result);
    std::string played = read_file(record);
    if (!played.empty()) {
        // <entry>|<text>|<pointer>|<library path>
        std::string entry = played.substr(0, played.find('|'));
        std::string rest = played.substr(entry.size() + 1);
        std::printf("    %s played back \"%s\" through its entry ?MACRO_playback_from_usertool@@%s@Z\n",
                    stand_in ? "the libugui.dll stand-in" : "libugui.dll", rest.substr(0, rest.find('|')).c_str(),
                    entry.c_str());
    } else {
        std::printf("    no playback recorded%s\n", stand_in ? "" : " (no libugui.dll beside the demo)");
    }
    SetEnvironmentVariableA("LIBUGUI_RECORD", nullptr);

    request.nx_version = 6;
    deliberate_failure("call_macro(2001) for NX 6, a version the bridge does not serve");
    {
        boxes_printed boxes;
        result = call_macro(&request);
    }
    std::printf("  call_macro(2001, NX 6) -> %d\n", result);
}

demo_part part("spoolmacro: printers and macro playback", run);

}  // namespace
