// Printers registered with Wine's spooler for a while: it lists the printers
// found under this registry key. The tests and the demo register their own
// and remove them again, so nothing else of the run sees them for long.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

class registered_printers {
public:
    explicit registered_printers(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            add(name);
    }
    ~registered_printers()
    {
        for (const auto& name : names_)
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(key_path) + "\\" + name).c_str());
    }
    registered_printers(const registered_printers&) = delete;
    registered_printers& operator=(const registered_printers&) = delete;

    // The first name that could not be registered; empty when all were.
    const std::string& refused() const { return refused_; }

private:
    static constexpr const char* key_path = "System\\CurrentControlSet\\Control\\Print\\Printers";

    void add(const std::string& name)
    {
        HKEY printers = nullptr;
        HKEY key = nullptr;
        LONG status =
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &printers, nullptr);
        if (status == ERROR_SUCCESS) {
            status = RegCreateKeyExA(printers, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            RegCloseKey(printers);
        }
        if (status != ERROR_SUCCESS) {
            if (refused_.empty())
                refused_ = name;
            return;
        }
        names_.push_back(name);
        const char port[] = "FILE:";
        const char driver[] = "Generic Text Only";
        DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
        // The spooler names a printer by this value, filled in when it loads.
        RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       static_cast<DWORD>(name.size() + 1));
        RegSetValueExA(key, "Port", 0, REG_SZ, reinterpret_cast<const BYTE*>(port), sizeof port);
        RegSetValueExA(key, "Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver), sizeof driver);
        RegSetValueExA(key, "Attributes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&attributes), sizeof attributes);
        RegCloseKey(key);
    }

    std::vector<std::string> names_;
    std::string refused_;
};
