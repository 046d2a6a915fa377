// The spreadsheet double: "Excel.Application" for the Wine tests, serving the
// members the library calls, strictly, over a model of the workbook. See
// double_model.h for what it keeps and how a test drives it.
#include "double_model.h"
#include "file_present.h"
#include "win/text.h"

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- the one application of the process and what it shows ---------------

struct double_state {
    // Holds the workbook text, call log, counters and flags that the test reads back. The sheet
    // size used to check references comes from the workbook loaded by Open.
    double_model model;
    int sheet_rows() const { return model.workbook.rows; }
    int sheet_columns() const { return model.workbook.columns; }
    bool workbook_open = false;
    // A call number to fail on. Invoke numbers calls from 1, so the default 0 never matches and no
    // fault is injected.
    int fail_at_call = 0;
    // When set, CreateInstance refuses to start the application, so a test can exercise the
    // library's start-failure path.
    bool refuse_start = false;
    bool quiet = false;  // benchmarks: no call log, no model file, Save writes nothing
    // Where write_model puts the model text. When empty, double_model_path() is used instead.
    std::string model_path;
};

// One instance per process, shared by every object the server hands out and by double_control.
double_state state;
// Changed only by IClassFactory::LockServer. DllCanUnloadNow reports S_OK only when this is zero
// and no objects are alive.
LONG server_locks = 0;

// Declared ahead because write_model must replay deferred border calls before the model text is
// taken.
void draw_pending_lines();

// Called when the last object is released and after each Save, so the test can read the workbook's
// end state from a file.
void write_model()
{
    if (state.quiet)
        return;
    draw_pending_lines();
    // Example: with no "model_file" command given, the model goes to double_model_path().
    std::string path = state.model_path.empty() ? double_model_path() : state.model_path;
    write_file(path, double_model_text(state.model));
}

// Takes the length from SysStringLen rather than stopping at a null, so the whole BSTR is
// converted. A null BSTR gives an empty string.
std::string bstr_ansi(BSTR text) { return text ? wide_to_ansi(std::wstring(text, SysStringLen(text))) : std::string(); }

// ---- geometry -------------------------------------------------------------

// Sum of the sizes from 1 to last (inclusive), with the few set ones apart.
double span(const std::map<int, double>& set, double standard, int first, int last)
{
    // An empty span is zero. Top and Left of row or column 1 rely on this, since they ask for the
    // span 1..0.
    if (last < first)
        return 0;
    // Example: a standard size of 15 over rows 1..3 with row 2 set to 20 gives 45, then +5 for the
    // set row, so 50.
    double total = standard * (last - first + 1);
    // lower_bound skips set sizes before first, and the it->first <= last test stops after the
    // span. Only sizes inside first..last are adjusted.
    for (auto it = set.lower_bound(first); it != set.end() && it->first <= last; ++it)
        total += it->second - standard;
    return total;
}

struct cell_box {
    int first_row, first_column, last_row, last_column;
};

// "$C$7", "c7", "AB12": column letters, then the row; each part may carry a $.
bool parse_reference(const std::string& text, int* row, int* column)
{
    // Example: "$C$7" skips the $, reads C as column 3, skips the second $, then reads row 7.
    // "AB12" gives column 1*26+2 = 28.
    size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    long long col = 0;
    size_t letters = 0;
    // At most 4 letters are read. A fifth letter is left in place, the digit loop then finds no
    // digit, and the reference is refused.
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && letters < 4) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        ++i;
        ++letters;
    }
    if (letters == 0)
        return false;
    if (i < text.size() && text[i] == '$')
        ++i;
    long long r = 0;
    size_t digits = 0;
    // At most 8 digits keep r within long long before the size check below.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 8) {
        r = r * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    // The whole text must be used, and both parts must lie inside the loaded sheet. "A0", "1A" or
    // "A1x" all fail here, and the outputs stay untouched.
    if (digits == 0 || i != text.size() || r < 1 || col < 1 || r > state.sheet_rows() || col > state.sheet_columns())
        return false;
    *row = static_cast<int>(r);
    *column = static_cast<int>(col);
    return true;
}

// ---- objects ---------------------------------------------------------------

enum class kind { application, workbooks, workbook, worksheets, worksheet, range, shapes, shape, borders, border };

// Only used to build the call log entries "Kind.Member".
const char* kind_name(kind k)
{
    switch (k) {
    case kind::application: return "Application";
    case kind::workbooks: return "Workbooks";
    case kind::workbook: return "Workbook";
    case kind::worksheets: return "Worksheets";
    case kind::worksheet: return "Worksheet";
    case kind::range: return "Range";
    case kind::shapes: return "Shapes";
    case kind::shape: return "Shape";
    case kind::borders: return "Borders";
    case kind::border: return "Border";
    }
    return "?";
}

// get needs a property-get flag, call needs a method flag, and put must be exactly
// DISPATCH_PROPERTYPUT. Invoke checks these against the caller's flags.
enum class access { get, put, call };

// Argument kinds: a variant type, an optional argument left out, or a value
// the member checks itself.
constexpr VARTYPE omitted = 0xFFFF;
// These two markers are compared only against entries of a signature. omitted requires VT_ERROR
// carrying DISP_E_PARAMNOTFOUND; any_value accepts a BSTR or a VARIANT array.
constexpr VARTYPE any_value = 0xFFFE;

// Invoke finds a member by its object kind plus DISPID, so the same DISPID (such as 0xAA for Item)
// can mean different members on different kinds.
struct member_signature {
    kind object;
    DISPID id;
    const char* name;
    access how;
    // First argument first. Their count must match the caller's exactly, omitted optional
    // arguments included.
    std::vector<VARTYPE> arguments;
};

// The complete set of members the double answers. Any kind/DISPID pair not listed returns
// DISP_E_MEMBERNOTFOUND, and so does any listed member with the wrong access, argument count or
// argument types.
const std::vector<member_signature>& members()
{
    // clang-format off
    static const std::vector<member_signature> all = {
        {kind::application, 0x23C, "Workbooks", access::get, {}},
        {kind::application, 0x22E, "Visible", access::put, {VT_BOOL}},
        {kind::application, 0x157, "DisplayAlerts", access::put, {VT_BOOL}},
        {kind::application, 0x12E, "Quit", access::call, {}},
        {kind::workbooks, 0x783, "Open", access::call,
         {VT_BSTR, omitted, VT_I2, omitted, omitted, omitted, omitted, omitted, omitted, omitted, omitted, omitted,
          omitted, omitted, omitted}},
        {kind::workbook, 0x1EE, "Worksheets", access::get, {}},
        {kind::workbook, 0x11B, "Save", access::call, {}},
        {kind::workbook, 0x12A, "Saved", access::put, {VT_BOOL}},
        {kind::worksheets, 0xAA, "Item", access::get, {VT_I2}},
        {kind::worksheet, 0xEE, "Cells", access::get, {}},
        {kind::worksheet, 0xC5, "Range", access::get, {VT_BSTR, VT_BSTR}},
        {kind::worksheet, 0x561, "Shapes", access::get, {}},
        {kind::range, 0xAA, "Item", access::get, {VT_I4, VT_I4}},
        {kind::range, 0x56C, "Value2", access::put, {any_value}},
        {kind::range, 0x1B3, "Borders", access::get, {}},
        {kind::borders, 0xAA, "Item", access::get, {VT_I4}},
        {kind::border, 0x77, "LineStyle", access::put, {VT_I4}},
        {kind::border, 0x78, "Weight", access::put, {VT_I4}},
        {kind::border, 0x61, "ColorIndex", access::put, {VT_I4}},
        {kind::border, 0x63, "Color", access::put, {VT_UI4}},
        {kind::range, 0x42B, "BorderAround", access::call, {VT_I2, VT_I4, VT_I4, VT_UI4}},
        {kind::range, 0x7B, "Height", access::get, {}},
        {kind::range, 0x7A, "Width", access::get, {}},
        {kind::range, 0x7F, "Left", access::get, {}},
        {kind::range, 0x7E, "Top", access::get, {}},
        {kind::shapes, 0x6BB, "AddPicture", access::call,
         {VT_BSTR, VT_I4, VT_I4, VT_R4, VT_R4, VT_R4, VT_R4}},
    };
    // clang-format on
    return all;
}

// Fills EXCEPINFO the way the application reports a failed member, and returns DISP_E_EXCEPTION
// even when the caller passed no EXCEPINFO.
HRESULT raise(EXCEPINFO* exception, const std::wstring& description)
{
    if (exception) {
        std::memset(exception, 0, sizeof *exception);
        exception->wCode = 1004;
        exception->bstrSource = SysAllocString(L"Microsoft Excel");
        exception->bstrDescription = SysAllocString(description.c_str());
        exception->scode = DISP_E_EXCEPTION;
    }
    return DISP_E_EXCEPTION;
}

// ---- values and lines ------------------------------------------------------

constexpr int largest_drawn_range = 4000000;  // cells; the double refuses more

// One value into one cell, as the application stores it: a text, nothing for
// VT_EMPTY or an empty text, anything else converted to its text.
HRESULT store_value(double_workbook& book, int row, int column, const VARIANT& value)
{
    // The stored type is the caller's variant type, not VT_BSTR, so the model records what kind of
    // value was written.
    const double_workbook::cell where{row, column};
    std::string text;
    if (value.vt == VT_BSTR) {
        text = bstr_ansi(value.bstrVal);
    } else if (value.vt != VT_EMPTY) {
        VARIANT converted;
        VariantInit(&converted);
        // The invariant locale keeps numbers and dates in the same form whatever the process
        // locale is. A value that cannot become text stops the write with a type mismatch.
        if (FAILED(VariantChangeTypeEx(&converted, const_cast<VARIANT*>(&value), LOCALE_INVARIANT, 0, VT_BSTR)))
            return DISP_E_TYPEMISMATCH;
        text = bstr_ansi(converted.bstrVal);
        VariantClear(&converted);
    }
    // An empty result clears both the text and the recorded type, so the cell becomes absent from
    // the model rather than being stored as "".
    if (text.empty()) {
        book.cells.erase(where);
        book.value_types.erase(where);
    } else {
        book.cells[where] = text;
        book.value_types[where] = value.vt;
    }
    return S_OK;
}

// Error cells are kept as the text "#N/A" with type VT_ERROR.
void store_not_available(double_workbook& book, int row, int column)
{
    book.cells[{row, column}] = "#N/A";
    book.value_types[{row, column}] = VT_ERROR;
}

// Value2 of a range set from an array of VARIANTs. A 1-D array is one row.
// A single row or column of values is repeated over the range; beyond a
// larger array's rows or columns the cells get #N/A.
HRESULT store_array(double_workbook& book, const cell_box& box, SAFEARRAY* array)
{
    // A null array counts as zero dimensions and is refused along with 3-D or larger arrays.
    const UINT dimensions = array ? SafeArrayGetDim(array) : 0;
    if (dimensions != 1 && dimensions != 2)
        return DISP_E_TYPEMISMATCH;
    LONG lower[2] = {0, 0}, upper[2] = {0, 0};
    for (UINT d = 0; d < dimensions; ++d) {
        SafeArrayGetLBound(array, d + 1, &lower[d]);
        SafeArrayGetUBound(array, d + 1, &upper[d]);
    }
    // A 1-D array is treated as one row, so its single bound gives the column count.
    const long long rows = dimensions == 1 ? 1 : upper[0] - lower[0] + 1;
    const long long columns = dimensions == 1 ? upper[0] - lower[0] + 1 : upper[1] - lower[1] + 1;
    const long long range_rows = static_cast<long long>(box.last_row) - box.first_row + 1;
    const long long range_columns = static_cast<long long>(box.last_column) - box.first_column + 1;
    // The check uses the range's size, not the array's, because every cell of the range is
    // written, whether from the array, by repetition or as #N/A.
    if (range_rows * range_columns > largest_drawn_range)
        return E_OUTOFMEMORY;
    // The lock must be held while SafeArrayPtrOfIndex pointers are used. It is released after the
    // loop on every path, failures included.
    if (FAILED(SafeArrayLock(array)))
        return DISP_E_TYPEMISMATCH;
    HRESULT hr = S_OK;
    for (long long r = 0; r < range_rows && SUCCEEDED(hr); ++r) {
        for (long long c = 0; c < range_columns && SUCCEEDED(hr); ++c) {
            const int row = static_cast<int>(box.first_row + r), column = static_cast<int>(box.first_column + c);
            // A one-row or one-column array keeps index 0 on that axis and repeats. Example: range
            // A1:C2 with a 1-D array of 3 values gives the same three values in both rows.
            const long long ar = rows == 1 ? 0 : r, ac = columns == 1 ? 0 : c;
            // Only reached on an axis the array does not repeat. Example: a 2x2 array over a 3x3
            // range leaves row 3 and column 3 as #N/A.
            if (ar >= rows || ac >= columns) {
                store_not_available(book, row, column);
                continue;
            }
            // A 1-D array reads only index[0]. The column position is used there because the array
            // is one row.
            LONG index[2];
            if (dimensions == 1) {
                index[0] = static_cast<LONG>(lower[0] + ac);
            } else {
                index[0] = static_cast<LONG>(lower[0] + ar);
                index[1] = static_cast<LONG>(lower[1] + ac);
            }
            void* element = nullptr;
            // A conversion or index failure ends both loops. Cells written before it keep their
            // new values.
            hr = SafeArrayPtrOfIndex(array, index, &element);
            if (SUCCEEDED(hr))
                hr = store_value(book, row, column, *static_cast<VARIANT*>(element));
        }
    }
    SafeArrayUnlock(array);
    return hr;
}

// Border indexes of Borders.Item.
constexpr int edge_left = 7, edge_top = 8, edge_bottom = 9, edge_right = 10, inside_vertical = 11,
              inside_horizontal = 12;

// The edges of the grid a border of a range stands for.
std::vector<double_edge> border_edges(const cell_box& box, int index)
{
    // Example: rows 2..3 and columns 2..4 with inside_vertical give ('v',r,3) and ('v',r,4) for
    // each row, so 4 edges.
    std::vector<double_edge> edges;
    for (int r = box.first_row; r <= box.last_row; ++r) {
        // A 'v' edge at column c lies on the left side of that column, which is why the right edge
        // uses last_column + 1.
        if (index == edge_left)
            edges.emplace_back('v', r, box.first_column);
        if (index == edge_right)
            edges.emplace_back('v', r, box.last_column + 1);
        if (index == inside_vertical)
            for (int c = box.first_column + 1; c <= box.last_column; ++c)
                edges.emplace_back('v', r, c);
    }
    // An 'h' edge at row r lies on the top side of that row, so the bottom edge uses last_row + 1.
    // Indexes outside 7..12 give no edges.
    for (int c = box.first_column; c <= box.last_column; ++c) {
        if (index == edge_top)
            edges.emplace_back('h', box.first_row, c);
        if (index == edge_bottom)
            edges.emplace_back('h', box.last_row + 1, c);
        if (index == inside_horizontal)
            for (int r = box.first_row + 1; r <= box.last_row; ++r)
                edges.emplace_back('h', r, c);
    }
    return edges;
}

// One property of a line set on each edge: an edge without a line gets a
// continuous thin automatic one first; line style xlNone (-4142) removes it.
void set_line_property(double_workbook& book, const std::vector<double_edge>& edges, const std::string& property,
                       const VARIANT& value)
{
    // Any property other than the three named ones is taken to be Color and is read from ulVal.
    constexpr int line_none = -4142, thin = 2, automatic = -4105;
    for (const double_edge& edge : edges) {
        // lVal is read only when the property is LineStyle. That argument arrives as VT_I4, so
        // lVal holds it.
        if (property == "LineStyle" && value.lVal == line_none) {
            book.lines.erase(edge);
            continue;
        }
        // A line created here by a Weight or colour call still gets the default style before the
        // one property is set.
        auto found = book.lines.find(edge);
        if (found == book.lines.end())
            found = book.lines.emplace(edge, double_line{1, thin, automatic, 0}).first;
        double_line& line = found->second;
        if (property == "LineStyle")
            line.line_style = value.lVal;
        else if (property == "Weight")
            line.weight = value.lVal;
        else if (property == "ColorIndex")
            line.color_index = value.lVal;
        else
            line.color = value.ulVal;
    }
}

// Lines are drawn into the model when it is read (model file, Save), in the
// order they were asked for: a call costs the same whatever its range.
struct line_call {
    // A copy of the range, so the call can be replayed after the Border or Range object has been
    // released.
    cell_box box;
    int index;  // Borders.Item index; 0 for BorderAround
    std::string property;
    VARIANT value;  // VT_I4 or VT_UI4: nothing to free
    double_line around;
};
// Emptied by each replay, by Open (the calls belong to the previous workbook) and by reset.
std::vector<line_call> pending_lines;

// Replays in call order, so a later call on a shared edge overrides an earlier one, just as
// applying them at once would.
void draw_pending_lines()
{
    double_workbook& book = state.model.workbook;
    for (const line_call& call : pending_lines) {
        if (call.index == 0)
            book.draw_around(call.box.first_row, call.box.first_column, call.box.last_row, call.box.last_column,
                             call.around);
        else
            set_line_property(book, border_edges(call.box, call.index), call.property, call.value);
    }
    pending_lines.clear();
}

// Computed in long long because the whole sheet's rows times columns can overflow int.
long long box_cells(const cell_box& box)
{
    return (static_cast<long long>(box.last_row) - box.first_row + 1) *
           (static_cast<long long>(box.last_column) - box.first_column + 1);
}

// Every object the double hands out is this one class. kind_ picks which members are accepted, and
// box_ carries the cell range for ranges, Borders and Border objects.
class double_object : public IDispatch {
public:
    // References start at 1, which the caller of the constructor owns. Every live object is
    // counted in the shared model.
    explicit double_object(kind k, cell_box box = {1, 1, 1, 1}) : kind_(k), box_(box) { ++state.model.live_objects; }
    virtual ~double_object()
    {
        // live_objects is shared across all objects, so the model is written once all of them have
        // been released.
        if (--state.model.live_objects == 0)
            write_model();  // everything released: the test reads the end state
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Not atomic: the double assumes calls on one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return DISP_E_BADINDEX;
    }
    // With no names resolved, a caller must invoke by the DISPIDs listed in members().
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;  // callers use fixed DISPIDs
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT* bad_argument) override;

private:
    HRESULT perform(const member_signature& signature, const std::vector<VARIANT*>& arguments, VARIANT* result,
                    EXCEPINFO* exception);
    // Passes on the constructor's single reference. With no result slot, the new object is
    // released at once, which may delete it and write the model.
    static void hand_out(VARIANT* result, double_object* object)
    {
        if (!result) {
            object->Release();
            return;
        }
        result->vt = VT_DISPATCH;
        result->pdispVal = object;
    }

    kind kind_;
    cell_box box_;
    // Set by Borders.Item right after construction. The Border case in perform reads it to decide
    // which edges are meant.
    int border_index_ = 0;  // of a Border: xlEdgeLeft 7 ... xlInsideHorizontal 12
    ULONG references_ = 1;
};

HRESULT double_object::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                              EXCEPINFO* exception, UINT* bad_argument)
{
    // Every Invoke is counted and logged before any check, unknown members and injected failures
    // included, so call numbers for fail_call match the log order.
    int call = ++state.model.calls;
    const member_signature* signature = nullptr;
    for (const member_signature& m : members())
        if (m.object == kind_ && m.id == id)
            signature = &m;
    // Unknown members are logged as "#" followed by the decimal DISPID.
    if (!state.quiet)
        state.model.call_log.push_back(std::string(kind_name(kind_)) + "." +
                                       (signature ? signature->name : ("#" + std::to_string(id)).c_str()));
    // Fails exactly one call, the one with this number, before its signature or arguments are
    // looked at.
    if (call == state.fail_at_call) {
        state.model.failed_call = call;
        return raise(exception, L"injected fault at call " + std::to_wstring(call));
    }
    // A null DISPPARAMS is refused here, before any argument access.
    if (!signature || !parameters)
        return DISP_E_MEMBERNOTFOUND;
    bool kind_right = false;
    switch (signature->how) {
    case access::get:
        // A caller may combine DISPATCH_PROPERTYGET with DISPATCH_METHOD, as is common, but any
        // put flag makes the access wrong.
        kind_right = (flags & DISPATCH_PROPERTYGET) && !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF));
        break;
    case access::call:
        kind_right = (flags & DISPATCH_METHOD) && !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF));
        break;
    case access::put: kind_right = flags == DISPATCH_PROPERTYPUT; break;
    }
    if (!kind_right)
        return DISP_E_MEMBERNOTFOUND;
    // A property put must name its single value DISPID_PROPERTYPUT. Gets and calls take positional
    // arguments only.
    if (signature->how == access::put) {
        if (parameters->cNamedArgs != 1 || !parameters->rgdispidNamedArgs ||
            parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
    } else if (parameters->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    // The count is exact, so a caller must pass every optional argument as omitted rather than
    // leaving it off.
    if (parameters->cArgs != signature->arguments.size() || (parameters->cArgs && !parameters->rgvarg))
        return DISP_E_BADPARAMCOUNT;
    // DISPPARAMS holds the arguments last first.
    std::vector<VARIANT*> in_order;
    // Example: for Range("A1","C3"), rgvarg[1] holds "A1" and rgvarg[0] holds "C3". i counts from
    // the first argument while slot counts down.
    for (UINT i = 0; i < parameters->cArgs; ++i) {
        UINT slot = parameters->cArgs - 1 - i;
        VARIANT* argument = &parameters->rgvarg[slot];
        VARTYPE wanted = signature->arguments[i];
        // On a mismatch, bad_argument reports the slot in rgvarg, which counts from the last
        // argument.
        bool right = wanted == omitted     ? argument->vt == VT_ERROR && argument->scode == DISP_E_PARAMNOTFOUND
                     : wanted == any_value ? argument->vt == VT_BSTR || argument->vt == (VT_ARRAY | VT_VARIANT)
                                           : argument->vt == wanted;
        if (!right) {
            if (bad_argument)
                *bad_argument = slot;
            return DISP_E_TYPEMISMATCH;
        }
        in_order.push_back(argument);
    }
    // Cleared only after all checks pass, so a refused call leaves the caller's result untouched.
    if (result)
        VariantInit(result);
    return perform(*signature, in_order, result, exception);
}

// Every argument here already has the type the signature demands, so each case reads its union
// member directly.
HRESULT double_object::perform(const member_signature& signature, const std::vector<VARIANT*>& a, VARIANT* result,
                               EXCEPINFO* exception)
{
    double_model& m = state.model;
    double_workbook& book = m.workbook;
    const std::string name = signature.name;
    switch (kind_) {
    case kind::application:
        if (name == "Workbooks")
            hand_out(result, new double_object(kind::workbooks));
        else if (name == "Visible")
            m.visible = a[0]->boolVal != VARIANT_FALSE;
        else if (name == "DisplayAlerts")
            m.display_alerts = a[0]->boolVal != VARIANT_FALSE;
        else if (name == "Quit")
            m.quit = true;
        return S_OK;
    // The third argument is the only non-omitted one besides the path. It is stored as read_only
    // before the file is checked, so the model records it even when Open fails.
    case kind::workbooks: {  // Open
        std::string path = bstr_ansi(a[0]->bstrVal);
        m.opened_path = path;
        m.read_only = a[2]->iVal;
        // The existence check comes first so a missing file and an unreadable format give
        // different errors. Each error leaves the previous workbook untouched.
        if (!file_opens_for_reading(path.c_str()))
            return raise(exception, L"'" + ansi_to_wide(path) +
                                        L"' could not be found. Check the spelling of the file "
                                        L"name, and verify that the file location is correct.");
        double_workbook loaded;
        if (!parse_double_workbook(read_file(path), &loaded))
            return raise(exception, L"Excel cannot open the file '" + ansi_to_wide(path) +
                                        L"' because the file format or file extension is not valid.");
        // The whole workbook is replaced only after a successful parse.
        book = loaded;
        // Deferred border calls belong to the workbook that was just replaced, so they are dropped
        // rather than drawn onto the new one.
        pending_lines.clear();
        state.workbook_open = true;
        m.saved = true;
        hand_out(result, new double_object(kind::workbook));
        return S_OK;
    }
    case kind::workbook:
        if (name == "Worksheets") {
            hand_out(result, new double_object(kind::worksheets));
        } else if (name == "Save" && state.quiet) {
            ++m.saves;
            m.saved = true;
        } else if (name == "Save") {
            draw_pending_lines();
            std::string text = book.text();
            FILE* f = std::fopen(m.opened_path.c_str(), "wb");
            if (!f)
                return raise(exception, L"Cannot access '" + ansi_to_wide(m.opened_path) + L"'.");
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            ++m.saves;
            m.saved = true;
            write_model();
        } else if (name == "Saved") {
            m.saved = a[0]->boolVal != VARIANT_FALSE;
        }
        return S_OK;
    case kind::worksheets:  // Item
        // Every valid index returns the same kind of worksheet object. No sheet number is kept, so
        // all sheets share the one workbook model.
        if (a[0]->iVal < 1 || a[0]->iVal > book.sheets)
            return DISP_E_BADINDEX;
        hand_out(result, new double_object(kind::worksheet));
        return S_OK;
    case kind::worksheet:
        if (name == "Cells") {
            // Cells spans the whole sheet, so Cells.Item(r, c) addresses absolute rows and
            // columns.
            hand_out(result, new double_object(kind::range, {1, 1, book.rows, book.columns}));
        } else if (name == "Shapes") {
            hand_out(result, new double_object(kind::shapes));
        } else {  // Range
            // Both corners must parse. If either fails, the box is never used.
            cell_box box;
            if (!parse_reference(bstr_ansi(a[0]->bstrVal), &box.first_row, &box.first_column) ||
                !parse_reference(bstr_ansi(a[1]->bstrVal), &box.last_row, &box.last_column))
                return raise(exception, L"Method 'Range' of object '_Worksheet' failed");
            // Corners may come in any order. "C3","A1" gives the same box as "A1","C3".
            if (box.first_row > box.last_row)
                std::swap(box.first_row, box.last_row);
            if (box.first_column > box.last_column)
                std::swap(box.first_column, box.last_column);
            hand_out(result, new double_object(kind::range, box));
        }
        return S_OK;
    case kind::range:
        if (name == "Item") {
            // Item is relative to the range's top-left cell and may reach past the range, bounded
            // only by the sheet. Example: on a range starting at B5, Item(1,1) is B5 and Item(2,3)
            // is D6.
            long long row = static_cast<long long>(box_.first_row) + a[0]->lVal - 1;
            long long column = static_cast<long long>(box_.first_column) + a[1]->lVal - 1;
            if (a[0]->lVal < 1 || a[1]->lVal < 1 || row > book.rows || column > book.columns)
                return raise(exception, L"Application-defined or object-defined error");
            int r = static_cast<int>(row), c = static_cast<int>(column);
            hand_out(result, new double_object(kind::range, {r, c, r, c}));
        } else if (name == "Value2") {
            // Marked unsaved before the value is checked, so even a refused write leaves saved
            // false.
            m.saved = false;
            // The signature allows only a BSTR or a VARIANT array here, so anything else is an
            // array.
            if (a[0]->vt != VT_BSTR)
                return store_array(book, box_, a[0]->parray);
            // A single text fills the range, but only up to its first 1000 rows and 100 columns.
            for (int r = box_.first_row; r <= box_.last_row && r - box_.first_row < 1000; ++r)
                for (int c = box_.first_column; c <= box_.last_column && c - box_.first_column < 100; ++c)
                    store_value(book, r, c, *a[0]);
        } else if (name == "Borders") {
            hand_out(result, new double_object(kind::borders, box_));
        } else if (name == "BorderAround") {
            // The frame is recorded in the model at once. Its lines are drawn later, with the
            // other deferred calls.
            double_frame f;
            f.first_row = box_.first_row;
            f.first_column = box_.first_column;
            f.last_row = box_.last_row;
            f.last_column = box_.last_column;
            f.line_style = a[0]->iVal;
            f.weight = a[1]->lVal;
            f.color_index = a[2]->lVal;
            f.color = a[3]->ulVal;
            // The size is checked before anything is recorded, so a refused frame leaves no frame
            // and no pending line.
            if (box_cells(box_) > largest_drawn_range)
                return raise(exception, L"The double draws no frames on ranges this large");
            book.frames.push_back(f);
            // Index 0 marks a BorderAround call for draw_pending_lines, which draws it with
            // draw_around instead of per-edge properties.
            pending_lines.push_back({box_, 0, {}, {}, {f.line_style, f.weight, f.color_index, f.color}});
            m.saved = false;
            if (result) {
                result->vt = VT_BOOL;
                result->boolVal = VARIANT_TRUE;
            }
        } else {
            // Height, Width, Top and Left are all sums of row heights or column widths. Top and
            // Left sum everything before the range's first row or column.
            double value = 0;
            if (name == "Height")
                value = span(book.row_heights, book.default_row_height, box_.first_row, box_.last_row);
            else if (name == "Width")
                value = span(book.column_widths, book.default_column_width, box_.first_column, box_.last_column);
            else if (name == "Top")
                value = span(book.row_heights, book.default_row_height, 1, box_.first_row - 1);
            else
                value = span(book.column_widths, book.default_column_width, 1, box_.first_column - 1);
            if (result) {
                result->vt = VT_R8;
                result->dblVal = value;
            }
        }
        return S_OK;
    // The picture file must exist when it is added. The shape returned answers no members.
    case kind::shapes: {  // AddPicture
        double_picture p;
        p.path = bstr_ansi(a[0]->bstrVal);
        if (!file_opens_for_reading(p.path.c_str()))
            return raise(exception, L"The specified file wasn't found.");
        // The link and save flags arrive as VT_I4 and are stored as given.
        p.link_to_file = a[1]->lVal;
        p.save_with_document = a[2]->lVal;
        p.left = a[3]->fltVal;
        p.top = a[4]->fltVal;
        p.width = a[5]->fltVal;
        p.height = a[6]->fltVal;
        book.pictures.push_back(p);
        m.saved = false;
        hand_out(result, new double_object(kind::shape));
        return S_OK;
    }
    case kind::borders: {  // Item
        // Only the six indexes from edge_left (7) to inside_horizontal (12) are accepted.
        const LONG index = a[0]->lVal;
        if (index < edge_left || index > inside_horizontal)
            return raise(exception, L"Unable to get the Item property of the Borders class");
        double_object* border = new double_object(kind::border, box_);
        border->border_index_ = index;
        hand_out(result, border);
        return S_OK;
    }
    case kind::border: {  // LineStyle, Weight, ColorIndex, Color
        // An inside border needs at least two columns or rows. On a single column or row, setting
        // it fails as the application would.
        const bool missing = (border_index_ == inside_vertical && box_.first_column == box_.last_column) ||
                             (border_index_ == inside_horizontal && box_.first_row == box_.last_row);
        if (missing)
            return raise(exception, L"Unable to set the " + ansi_to_wide(name) + L" property of the Border class");
        if (box_cells(box_) > largest_drawn_range)
            return raise(exception, L"The double draws no lines on ranges this large");
        // The value is copied shallowly. The signature allows only VT_I4 or VT_UI4 here, so the
        // copy owns nothing.
        pending_lines.push_back({box_, border_index_, name, *a[0], {}});
        m.saved = false;
        return S_OK;
    }
    case kind::shape: break;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// One static factory serves every activation through DllGetClassObject. Each CreateInstance starts
// a new Application object over the same shared state.
class double_factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static, never freed
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Aggregation is refused and refuse_start is checked before starts is counted, so a refused
    // start does not add to "starts".
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (state.refuse_start)
            return CO_E_SERVER_EXEC_FAILURE;
        ++state.model.starts;
        double_object* application = new double_object(kind::application);
        // QueryInterface adds the caller's reference, and Release then drops the constructor's. If
        // the interface is not supported, Release deletes the object and live_objects drops back.
        HRESULT hr = application->QueryInterface(iid, out);
        application->Release();
        return hr;
    }
    // Unbalanced unlock calls can drive the count below zero. DllCanUnloadNow then reports S_FALSE
    // until it returns to zero.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        server_locks += lock ? 1 : -1;
        return S_OK;
    }
};

double_factory factory;

}  // namespace

// Serves only the CLSID parsed from excel_double_clsid. Any other class, or a string that does not
// parse, gives CLASS_E_CLASSNOTAVAILABLE.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    CLSID ours;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (FAILED(CLSIDFromString(excel_double_clsid, &ours)) || !IsEqualCLSID(clsid, ours))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, out);
}

// The object count and the lock count must both be zero before unloading is allowed.
extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return state.model.live_objects == 0 && server_locks == 0 ? S_OK : S_FALSE;
}

// Commands of the test (see double_model.h). Returns the value asked for, 0
// after a setting, -1 for a command it does not know.
extern "C" int double_control(const char* command)
{
    // A null command is treated as empty, which matches no word and returns -1.
    std::string line = command ? command : "";
    std::string word = line.substr(0, line.find(' '));
    std::string rest = double_rest(line, 1);
    // Clears the model, counters, fault and start settings, but keeps the model path, quiet mode
    // and the count of live objects.
    if (word == "reset") {
        std::string path = state.model_path;
        int live = state.model.live_objects;
        const bool quiet = state.quiet;
        state = double_state();
        pending_lines.clear();
        state.model_path = path;
        state.quiet = quiet;
        // Keeping the count lets objects released after reset still reach zero and write the
        // model.
        state.model.live_objects = live;  // objects still held stay counted
        // The old model file is deleted so the test cannot read a stale end state.
        std::remove((path.empty() ? double_model_path() : path).c_str());
        return 0;
    }
    if (word == "model_file") {
        state.model_path = rest;
        return 0;
    }
    if (word == "fail_call") {
        state.fail_at_call = std::atoi(rest.c_str());
        return 0;
    }
    if (word == "quiet") {
        state.quiet = true;
        return 0;
    }
    if (word == "refuse_start") {
        // With no argument the setting turns on, "refuse_start 0" turns it off, and any other
        // number turns it on.
        state.refuse_start = rest.empty() || std::atoi(rest.c_str()) != 0;
        return 0;
    }
    if (word == "starts")
        return state.model.starts;
    if (word == "live_objects")
        return state.model.live_objects;
    if (word == "calls")
        return state.model.calls;
    if (word == "saves")
        return state.model.saves;
    if (word == "visible")
        return state.model.visible ? 1 : 0;
    return -1;
}
