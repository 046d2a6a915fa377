#include "demo.h"

#include "../spoolmacro/include/spoolmacro.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void run(const std::string& bin_dir, const std::string&)
{
    loaded_library library = demo_load(bin_dir, "spoolmacro.dll");
    if (!library)
        return;
    auto get_print_list = library.entry<int (*)(char*, int*)>("get_print_list");
    auto call_macro = library.entry<int (*)(macro_request*)>("call_macro");

    std::vector<char> slots(printer_name_slot_count * printer_name_slot_size);
    int count = 0;
    int result = get_print_list(slots.data(), &count);
    std::printf("  get_print_list -> %d, %d printer(s)\n", result, count);
    for (int k = 0; k < count; ++k)
        std::printf("    %s\n", &slots[printer_name_slot_size * k]);

    macro_request request = {};
    request.request_code = macro_request_host_directory;
    result = call_macro(&request);
    std::printf("  call_macro(2000) -> %d, host directory \"%s\"\n", result, request.reply_text);
}

demo_part part("spoolmacro: printers and host directory", run);

}  // namespace
