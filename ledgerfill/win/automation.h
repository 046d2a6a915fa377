// Calls members of automation objects by DISPID; each call returns its
// failure in words the user can read, empty when it succeeded.
#pragma once

#include "com_owners.h"
#include "failure.h"

#include <cstdint>
#include <string>
#include <vector>

// The members the fill uses, by object.
namespace member {
constexpr DISPID workbooks = 0x23C;       // Application, get
constexpr DISPID visible = 0x22E;         // Application, put
constexpr DISPID display_alerts = 0x157;  // Application, put
constexpr DISPID open = 0x783;            // Workbooks, call
constexpr DISPID worksheets = 0x1EE;      // Workbook, get
constexpr DISPID save = 0x11B;            // Workbook, call
constexpr DISPID saved = 0x12A;           // Workbook, put
constexpr DISPID item = 0xAA;             // Worksheets and Range, get
constexpr DISPID cells = 0xEE;            // Worksheet, get
constexpr DISPID range = 0xC5;            // Worksheet, get
constexpr DISPID shapes = 0x561;          // Worksheet, get
constexpr DISPID value2 = 0x56C;          // Range, put
constexpr DISPID border_around = 0x42B;   // Range, call
constexpr DISPID height = 0x7B;           // Range, get
constexpr DISPID width = 0x7A;
constexpr DISPID left = 0x7F;
constexpr DISPID top = 0x7E;
constexpr DISPID add_picture = 0x6BB;  // Shapes, call
constexpr DISPID borders = 0x1B3;      // Range, get
constexpr DISPID line_style = 0x77;    // Border, put
constexpr DISPID weight = 0x78;        // Border, put
constexpr DISPID color_index = 0x61;   // Border, put
constexpr DISPID color = 0x63;         // Border, put
}  // namespace member

using argument_list = std::vector<unique_variant>;

// Names an operation for the failure message. Making one costs next to
// nothing: it keeps what the name is made of, and the text is put together
// only when a call fails, while the caller's cell references are still alive.
class operation_name {
public:
    // A name as it stands: "Workbooks", "Shapes.AddPicture".
    operation_name(const wchar_t* name) : member_(name) {}
    // "Cells.Item(row, column)", then ".member" when there is one.
    static operation_name cell(int32_t row, int32_t column, const wchar_t* member = nullptr);
    // "Range(first, last)", then ".member" when there is one.
    static operation_name range(const char* first_cell, const char* last_cell, const wchar_t* member = nullptr);

    std::wstring text() const;

private:
    enum class form { as_named, cell, range };
    operation_name(form how, const wchar_t* member) : form_(how), member_(member) {}

    form form_ = form::as_named;
    const wchar_t* member_ = nullptr;
    int32_t row_ = 0, column_ = 0;
    const char* first_cell_ = nullptr;
    const char* last_cell_ = nullptr;
};

// The failure of an automation call: the operation, the application's
// description (may be empty) and the HRESULT.
failure automation_failure(const operation_name& operation, HRESULT code, const std::wstring& description);

// Memory ran out while a call for `operation` was being made ready.
inline failure out_of_memory(const operation_name& operation)
{
    return automation_failure(operation, E_OUTOFMEMORY, std::wstring());
}

class automation {
public:
    // Property get or method call whose result is an object.
    failure get_object(IDispatch* object, DISPID id, WORD kind, const operation_name& operation,
                       argument_list arguments, com_ptr<IDispatch>* result);
    failure get_double(IDispatch* object, DISPID id, const operation_name& operation, double* result);
    failure put(IDispatch* object, DISPID id, const operation_name& operation, unique_variant value);
    // Puts a rows x columns table of texts as one value: a 2-D SAFEARRAY of
    // VARIANTs, lower bounds 1, each a VT_BSTR. `texts` holds the rows one
    // after the other.
    failure put_texts(IDispatch* object, DISPID id, const operation_name& operation, LONG rows, LONG columns,
                      const std::vector<std::wstring>& texts);
    // Method call whose result is not used.
    failure call(IDispatch* object, DISPID id, const operation_name& operation, argument_list arguments);

private:
    failure invoke(IDispatch* object, DISPID id, WORD kind, const operation_name& operation, argument_list& arguments,
                   VARIANT* result);
};
