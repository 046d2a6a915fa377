// runtime_probe.dll: a library that makes the C++ run-time create what it
// creates on first use (the lock of function-local statics, the unwinder's
// search of its tables, the exception's memory), linked like the shipped
// libraries, so that the soak test sees the libraries' entry point give it
// back whatever the libraries' own code happens to use today.
#include <stdexcept>
#include <string>

extern "C" int use_runtime(const char* text)
{
    static const std::string prefix = std::string("probe:") + text;  // a guarded initialisation
    try {
        throw std::runtime_error(prefix);
    } catch (const std::exception& caught) {
        return static_cast<int>(std::string(caught.what()).size());
    }
}
