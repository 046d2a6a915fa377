// spoolmacro's part of the demo: a few sample printers registered with the
// spooler of the demo's own Wine prefix are listed, and a sample macro is
// played back through the stand-in for NX's libugui.dll that sits beside the
// demo (the host program here), which writes down what it was given.
#include "demo.h"

#include "../spoolmacro/include/spoolmacro.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char printers_key[] = "System\\CurrentControlSet\\Control\\Print\\Printers";

// Sample printers for the run; they are removed again at the end of it.
class sample_printers {
public:
    explicit sample_printers(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            add(name);
    }
    ~sample_printers()
    {
        for (const auto& name : added_)
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(printers_key) + "\\" + name).c_str());
    }
    sample_printers(const sample_printers&) = delete;
    sample_printers& operator=(const sample_printers&) = delete;

private:
    void add(const std::string& name)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(printers_key) + "\\" + name).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            std::printf("  cannot register the sample printer %s\n", shown(name).c_str());
            return;
        }
        added_.push_back(name);
        const char port[] = "FILE:";
        const char driver[] = "Generic Text Only";
        DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
        RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       static_cast<DWORD>(name.size() + 1));
        RegSetValueExA(key, "Port", 0, REG_SZ, reinterpret_cast<const BYTE*>(port), sizeof port);
        RegSetValueExA(key, "Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver), sizeof driver);
        RegSetValueExA(key, "Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes),
                       sizeof attributes);
        RegCloseKey(key);
    }
    std::vector<std::string> added_;
};

std::string file_text(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[1024];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, got);
        std::fclose(f);
    }
    return text;
}

void run(const std::string& bin_dir, const std::string& out_dir)
{
    HMODULE library = demo_load(bin_dir, "spoolmacro.dll");
    if (!library)
        return;
    auto get_print_list = reinterpret_cast<int (*)(char*, int*)>(GetProcAddress(library, "get_print_list"));
    auto call_macro = reinterpret_cast<int (*)(macro_request*)>(GetProcAddress(library, "call_macro"));

    {
        // 车间绘图仪 (workshop plotter) in code page 936, as the add-on's users name printers.
        sample_printers printers({"Office Laser A4", "\xb3\xb5\xbc\xe4\xbb\xe6\xcd\xbc\xd2\xc7", "Tool Room PDF"});
        std::vector<char> slots(printer_name_slot_count * printer_name_slot_size);
        int count = 0;
        int result = get_print_list(slots.data(), &count);
        std::printf("  get_print_list -> %d, %d printer(s) (sample printers of the demo's own prefix)\n", result,
                    count);
        for (int k = 0; k < count; ++k)
            std::printf("    %s\n", shown(&slots[printer_name_slot_size * k]).c_str());
    }

    macro_request request = {};
    request.request_code = macro_request_host_directory;
    int result = call_macro(&request);
    std::printf("  call_macro(2000) -> %d, host directory \"%s\"\n", result, request.reply_text);

    // The stand-in for libugui.dll writes which entry ran and the text it got.
    std::string macro = out_dir + "\\sample.macro";
    std::string record = out_dir + "\\libugui_record.txt";
    if (FILE* f = std::fopen(macro.c_str(), "wb")) {
        std::fputs("! a sample NX macro\n", f);
        std::fclose(f);
    }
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
    std::string played = file_text(record);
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
    FreeLibrary(library);
}

demo_part part("spoolmacro: printers and macro playback", run);

}  // namespace
