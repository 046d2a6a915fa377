// The spreadsheet double itself: as strict as a type library, and with the
// geometry of a real sheet, since the library's tests rely on both.
#include "double_model.h"

#include "test_files.h"
#include "win/text.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Owns one reference; moves, never copies.
struct dispatch_ref {
    // The one owned reference, or null when empty; the destructor releases it once.
    IDispatch* p = nullptr;
    dispatch_ref() = default;
    // The source is left null so only one of the two ever calls Release.
    dispatch_ref(dispatch_ref&& other) noexcept : p(other.p) { other.p = nullptr; }
    dispatch_ref& operator=(dispatch_ref&& other) noexcept
    {
        // Swapping hands the old reference to `other`, which releases it when that temporary dies,
        // so assigning over a held object does not leak it.
        std::swap(p, other.p);
        return *this;
    }
    ~dispatch_ref()
    {
        if (p)
            p->Release();
    }
};

// One Invoke; arguments in their natural order.
HRESULT invoke(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> arguments, VARIANT* result,
               bool named_put = false)
{
    // Invoke expects arguments last first, so the natural order is reversed here; the VARIANTs are
    // shallow copies and invoke frees none of them, leaving each caller to clear them once.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPID put = DISPID_PROPERTYPUT;
    // A property put needs DISPID_PROPERTYPUT as its one named argument; without named_put the
    // call carries no named argument, which the double refuses with DISP_E_PARAMNOTFOUND.
    DISPPARAMS parameters = {reversed.empty() ? nullptr : reversed.data(), named_put ? &put : nullptr,
                             static_cast<UINT>(reversed.size()), named_put ? 1u : 0u};
    EXCEPINFO exception = {};
    // Index of a bad argument; no caller reads it.
    UINT bad = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &parameters, result, &exception, &bad);
    // The exception's strings are freed whether or not Invoke filled them, since freeing a null
    // BSTR does nothing.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

// VT_ERROR always carries DISP_E_PARAMNOTFOUND whatever the value, the usual mark of an optional
// argument left out; types not named here, such as VT_I4, VT_UI4 or VT_EMPTY, keep the value in
// lVal.
VARIANT typed(VARTYPE type, LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    // Zeroed first so the bytes beyond a narrower member such as iVal are not left undefined.
    v.lVal = 0;
    if (type == VT_I2)
        v.iVal = static_cast<SHORT>(value);
    else if (type == VT_BOOL)
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    else if (type == VT_ERROR)
        v.scode = DISP_E_PARAMNOTFOUND;
    else
        v.lVal = value;
    return v;
}

// The BSTR belongs to whoever holds the VARIANT and is freed by VariantClear.
VARIANT text(const wchar_t* value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    return v;
}

// Clears the argument VARIANTs after the call, so strings made by text() for it are freed here; a
// dispatch result is taken over without an extra AddRef, and any other result is cleared and an
// empty reference returned.
dispatch_ref get_object(IDispatch* object, DISPID id, std::vector<VARIANT> arguments = {})
{
    VARIANT result;
    VariantInit(&result);
    dispatch_ref out;
    EXPECT_EQ(S_OK, invoke(object, id, DISPATCH_PROPERTYGET, arguments, &result));
    for (VARIANT& a : arguments)
        VariantClear(&a);
    if (result.vt == VT_DISPATCH)
        out.p = result.pdispVal;
    else
        VariantClear(&result);
    return out;
}

// Fails the test unless the get returns VT_R8; a double result needs no clearing.
double number(IDispatch* object, DISPID id)
{
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(S_OK, invoke(object, id, DISPATCH_PROPERTYGET, {}, &result));
    EXPECT_EQ(VT_R8, result.vt);
    return result.dblVal;
}

// Writes the workbook's text to a new file, starts the application by ProgID and walks from the
// application through the workbooks and the opened workbook to its worksheets and the first
// worksheet. Members are destroyed in reverse order, so the worksheet is released first and the
// application last.
struct opened_sheet {
    dispatch_ref application, workbooks, workbook, worksheets, worksheet;

    explicit opened_sheet(const double_workbook& book)
    {
        std::string path = fresh_dir_on_d("double_test") + "\\book.xlsx";
        EXPECT_TRUE(write_file(path, book.text()));
        CLSID clsid;
        EXPECT_EQ(S_OK, CLSIDFromProgID(L"Excel.Application", &clsid));
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                         reinterpret_cast<void**>(&application.p)));
        workbooks = get_object(application.p, 0x23C);
        // Fifteen arguments, all marked left out except the path first and a VT_I2 zero third;
        // copies of the left-out marker own nothing, so only open[0] needs clearing.
        std::vector<VARIANT> open(15, typed(VT_ERROR, 0));
        open[0] = text(ansi_to_wide(path).c_str());
        open[2] = typed(VT_I2, 0);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, invoke(workbooks.p, 0x783, DISPATCH_METHOD, open, &result));
        VariantClear(&open[0]);
        workbook.p = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
        worksheets = get_object(workbook.p, 0x1EE);
        worksheet = get_object(worksheets.p, 0xAA, {typed(VT_I2, 1)});
    }
    // A copy would release each reference twice.
    opened_sheet(const opened_sheet&) = delete;
    opened_sheet& operator=(const opened_sheet&) = delete;
};

TEST(SpreadsheetDouble, RefusesCallsATypeLibraryWouldRefuse)
{
    // Resetting before the sheet opens makes the final live_objects count only this test's
    // objects.
    double_control("reset");
    {
        // Every reference lives inside this block, so all are released before live_objects is
        // read.
        opened_sheet sheet{double_workbook()};
        ASSERT_NE(nullptr, sheet.worksheet.p);
        dispatch_ref cells = get_object(sheet.worksheet.p, 0xEE);
        // Row 2, column 3, both as VT_I4; the "Item with VT_I2 row" case shows a VT_I2 row is
        // refused.
        dispatch_ref cell = get_object(cells.p, 0xAA, {typed(VT_I4, 2), typed(VT_I4, 3)});
        IDispatch* app = sheet.application.p;
        VARIANT ignored;
        VariantInit(&ignored);
        // clang-format off
        const struct {
            // Each row pairs a call with the HRESULT the double must give: wrong member or
            // direction gives DISP_E_MEMBERNOTFOUND, a put without its named argument
            // DISP_E_PARAMNOTFOUND, a wrong VARIANT type DISP_E_TYPEMISMATCH, a wrong count
            // DISP_E_BADPARAMCOUNT, and row 0, row 1048577, a second worksheet or a reference
            // naming no cell fail as in the application.
            const char* name;
            IDispatch* object;
            DISPID id;
            WORD flags;
            std::vector<VARIANT> arguments;
            bool named_put;
            HRESULT expected;
        } cases[] = {
            {"unknown member", app, 0x999, DISPATCH_PROPERTYGET, {}, false, DISP_E_MEMBERNOTFOUND},
            {"member of another object", app, 0x56C, DISPATCH_PROPERTYPUT, {text(L"x")}, true, DISP_E_MEMBERNOTFOUND},
            {"put of a get", app, 0x23C, DISPATCH_PROPERTYPUT, {typed(VT_I4, 1)}, true, DISP_E_MEMBERNOTFOUND},
            {"get of a put", app, 0x22E, DISPATCH_PROPERTYGET, {}, false, DISP_E_MEMBERNOTFOUND},
            {"put without its named argument", app, 0x22E, DISPATCH_PROPERTYPUT, {typed(VT_BOOL, 1)}, false,
             DISP_E_PARAMNOTFOUND},
            {"put of the wrong type", app, 0x22E, DISPATCH_PROPERTYPUT, {typed(VT_I4, 1)}, true, DISP_E_TYPEMISMATCH},
            {"too many arguments", app, 0x23C, DISPATCH_PROPERTYGET, {typed(VT_I4, 1)}, false, DISP_E_BADPARAMCOUNT},
            {"Item with VT_I2 row", cells.p, 0xAA, DISPATCH_PROPERTYGET, {typed(VT_I2, 1), typed(VT_I4, 1)}, false,
             DISP_E_TYPEMISMATCH},
            {"Value2 as a number", cell.p, 0x56C, DISPATCH_PROPERTYPUT, {typed(VT_I4, 5)}, true, DISP_E_TYPEMISMATCH},
            {"BorderAround with VT_I4 line style", cell.p, 0x42B, DISPATCH_METHOD,
             {typed(VT_I4, 1), typed(VT_I4, 2), typed(VT_I4, 1), typed(VT_UI4, 0)}, false, DISP_E_TYPEMISMATCH},
            {"BorderAround with an argument left out", cell.p, 0x42B, DISPATCH_METHOD,
             {typed(VT_I2, 1), typed(VT_I4, 2), typed(VT_I4, 1)}, false, DISP_E_BADPARAMCOUNT},
            {"cell at row 0", cells.p, 0xAA, DISPATCH_PROPERTYGET, {typed(VT_I4, 0), typed(VT_I4, 1)}, false,
             DISP_E_EXCEPTION},
            {"cell beyond the last row", cells.p, 0xAA, DISPATCH_PROPERTYGET,
             {typed(VT_I4, 1048577), typed(VT_I4, 1)}, false, DISP_E_EXCEPTION},
            {"second worksheet", sheet.worksheets.p, 0xAA, DISPATCH_PROPERTYGET, {typed(VT_I2, 2)}, false,
             DISP_E_BADINDEX},
            {"reference that names no cell", sheet.worksheet.p, 0xC5, DISPATCH_PROPERTYGET,
             {text(L"B"), text(L"C3")}, false, DISP_E_EXCEPTION},
        };
        // clang-format on
        for (auto c : cases) {
            // Each case is a copy of its row whose VARIANTs share strings with the table, so they
            // are cleared once, right after the call; ignored is cleared so the next call starts
            // from an empty result.
            EXPECT_EQ(c.expected, invoke(c.object, c.id, c.flags, c.arguments, &ignored, c.named_put)) << c.name;
            VariantClear(&ignored);
            for (VARIANT& a : c.arguments)
                VariantClear(&a);
        }
    }
    // Zero means every object the double handed out was released by the dispatch_refs above.
    EXPECT_EQ(0, double_control("live_objects"));
}

// Default sizes are 48 wide and 15 high, as A1 shows. With row 2 at 30 and column C at 100, B2:C3
// starts after column A and row 1 at (48, 15), and is 48 + 100 = 148 wide and 30 + 15 = 45 high.
// AA10 starts after 26 columns, 25 × 48 + 100 = 1300 = 26 × 48 + 52, and after nine rows, 8 × 15 +
// 30 = 150.
TEST(SpreadsheetDouble, RangeGeometryFollowsRowHeightsAndColumnWidths)
{
    double_control("reset");
    double_workbook book;
    // Only row 2 and column C, the third, get their own sizes; all others keep the defaults.
    book.row_heights[2] = 30;
    book.column_widths[3] = 100;
    opened_sheet sheet(book);
    ASSERT_NE(nullptr, sheet.worksheet.p);
    const struct {
        const wchar_t *first, *last;
        double left, top, width, height;
    } cases[] = {
        {L"A1", L"A1", 0, 0, 48, 15},
        {L"B2", L"C3", 48, 15, 148, 45},
        {L"$D$3", L"$b$2", 48, 15, 196, 45},  // corners in any order, $ and case ignored
        {L"AA10", L"AB10", 26 * 48 + 52, 150, 96, 15},
    };
    for (const auto& c : cases) {
        // Member 0xC5 of the worksheet takes the two corner texts; the four number reads below
        // give left, top, width and height.
        dispatch_ref range = get_object(sheet.worksheet.p, 0xC5, {text(c.first), text(c.last)});
        ASSERT_NE(nullptr, range.p);
        EXPECT_DOUBLE_EQ(c.left, number(range.p, 0x7F));
        EXPECT_DOUBLE_EQ(c.top, number(range.p, 0x7E));
        EXPECT_DOUBLE_EQ(c.width, number(range.p, 0x7A));
        EXPECT_DOUBLE_EQ(c.height, number(range.p, 0x7B));
    }
}

// A SAFEARRAY of VARIANTs with lower bounds 1: `rows` 0 for a 1-D array.
// Texts are read row after row; "" stands for VT_EMPTY.
VARIANT value_array(LONG rows, LONG columns, const std::vector<const wchar_t*>& texts)
{
    // For a 1-D array the first bound is the column count and only one dimension is created, so
    // the second bound goes unused.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows ? rows : columns), 1}, {static_cast<ULONG>(columns), 1}};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreate(VT_VARIANT, rows ? 2 : 1, bounds);
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        // Element i goes to row i / columns + 1 and column i % columns + 1, so in a 2 x 2 array i
        // = 2 lands at row 2, column 1; a 1-D array uses i + 1.
        LONG index[2] = {rows ? i / columns + 1 : i + 1, i % columns + 1};
        VARIANT element = texts[i][0] ? text(texts[i]) : typed(VT_EMPTY, 0);
        // SafeArrayPutElement stores its own copy of the VARIANT, so the element is cleared right
        // after.
        EXPECT_EQ(S_OK, SafeArrayPutElement(v.parray, index, &element));
        VariantClear(&element);
    }
    // The caller owns the array and frees it with VariantClear.
    return v;
}

// The application's answers to arrays that the library must never rely on:
// a 1-D array is one row repeated down, a single row or column is repeated,
// a larger array's missing cells get #N/A.
TEST(SpreadsheetDouble, ArraysFillARangeAsTheApplicationReadsThem)
{
    const struct {
        const char* name;
        const wchar_t* last;  // the range is B2 to here
        LONG rows, columns;   // rows 0: a 1-D array
        std::vector<const wchar_t*> values;
        std::vector<std::string> cells;  // B2 to D4, row after row; "." when empty
        int na_cells;
    } cases[] = {
        {"2-D array of the range's size",
         L"C3",
         2,
         2,
         {L"a", L"b", L"c", L""},
         {"a", "b", ".", "c", ".", ".", ".", ".", "."},
         0},
        {"1-D array: one row, repeated down",
         L"C4",
         0,
         2,
         {L"a", L"b"},
         {"a", "b", ".", "a", "b", ".", "a", "b", "."},
         0},
        {"2-D array smaller than its range",
         L"D4",
         2,
         2,
         {L"a", L"b", L"c", L"d"},
         {"a", "b", "#N/A", "c", "d", "#N/A", "#N/A", "#N/A", "#N/A"},
         5},
        {"single row, repeated down",
         L"D3",
         1,
         2,
         {L"a", L"b"},
         {"a", "b", "#N/A", "a", "b", "#N/A", ".", ".", "."},
         2},
        {"single column, repeated across", L"D3", 2, 1, {L"a", L"b"}, {"a", "a", "a", "b", "b", "b", ".", ".", "."}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset double and a fresh template, so one case's cells cannot
        // carry into the next.
        double_control("reset");
        double_workbook book;
        // C3 lies inside every case's range, so its template text shows whether the array reached
        // it.
        book.cells[{3, 3}] = "template";  // emptied by VT_EMPTY where the array reaches it
        {
            // The sheet's references are released at the end of this block, before the written
            // model is read back.
            opened_sheet sheet(book);
            dispatch_ref range = get_object(sheet.worksheet.p, 0xC5, {text(L"B2"), text(c.last)});
            ASSERT_NE(nullptr, range.p);
            // The array goes in as the single argument of a named put on member 0x56C.
            std::vector<VARIANT> value = {value_array(c.rows, c.columns, c.values)};
            EXPECT_EQ(S_OK, invoke(range.p, 0x56C, DISPATCH_PROPERTYPUT, value, nullptr, true));
            VariantClear(&value[0]);
        }
        const double_workbook filled = read_double_model().workbook;
        std::vector<std::string> cells;
        int na_cells = 0;
        // Reads B2 to D4 into nine entries, row after row, with "." for an absent cell, and counts
        // cells whose recorded type is VT_ERROR as the #N/A ones.
        for (int row = 2; row <= 4; ++row)
            for (int column = 2; column <= 4; ++column) {
                cells.push_back(filled.has(row, column) ? filled.at(row, column) : ".");
                auto type = filled.value_types.find({row, column});
                if (type != filled.value_types.end())
                    na_cells += type->second == VT_ERROR;
            }
        // cells[4] is C3, the middle of the 3 x 3 read; where C3 should be empty, no value type
        // may stay recorded for it either, as in the first case, whose "" lands on C3.
        if (c.cells[4] == ".") {
            EXPECT_EQ(0u, filled.value_types.count({3, 3}));
        }
        EXPECT_EQ(c.cells, cells);
        EXPECT_EQ(c.na_cells, na_cells);
    }
}

// An inside border the range does not have fails as in the application;
// where it has them, BorderAround and both inside borders frame every cell.
TEST(SpreadsheetDouble, InsideBordersOnlyWhereTheRangeHasThem)
{
    // Reset so the model read at the end holds only this test's frames.
    double_control("reset");
    {
        opened_sheet sheet{double_workbook()};
        const struct {
            const wchar_t* last;  // from B2
            LONG direction;
            DISPID property;
            const wchar_t* description;  // null: it succeeds
        } cases[] = {
            {L"D2", 12, 0x77, L"Unable to set the LineStyle property of the Border class"},
            {L"B4", 11, 0x78, L"Unable to set the Weight property of the Border class"},
            {L"D2", 11, 0x77, nullptr},
            {L"B4", 12, 0x63, nullptr},
        };
        // Going by the cases, direction 11 fails on B2:B4, a single column, and 12 on B2:D2, a
        // single row, while each succeeds on the other shape.
        for (const auto& c : cases) {
            dispatch_ref range = get_object(sheet.worksheet.p, 0xC5, {text(L"B2"), text(c.last)});
            dispatch_ref borders = get_object(range.p, 0x1B3);
            dispatch_ref border = get_object(borders.p, 0xAA, {typed(VT_I4, c.direction)});
            ASSERT_NE(nullptr, border.p);
            // Member 0x63 is put as VT_UI4 and the other two as VT_I4, the same types the later
            // puts use.
            VARIANT value = typed(c.property == 0x63 ? VT_UI4 : VT_I4, 1);
            DISPID put = DISPID_PROPERTYPUT;
            // Invoke is called directly, not through invoke(), so the exception's code and
            // description can be read before they are freed.
            DISPPARAMS parameters = {&value, &put, 1, 1};
            EXCEPINFO exception = {};
            HRESULT hr = border.p->Invoke(c.property, IID_NULL, 0, DISPATCH_PROPERTYPUT, &parameters, nullptr,
                                          &exception, nullptr);
            if (c.description) {
                EXPECT_EQ(DISP_E_EXCEPTION, hr);
                EXPECT_EQ(1004, exception.wCode);
                EXPECT_EQ(std::wstring(c.description), exception.bstrDescription ? exception.bstrDescription : L"");
            } else {
                EXPECT_EQ(S_OK, hr);
            }
            // Freed after either outcome; a null string is ignored.
            SysFreeString(exception.bstrSource);
            SysFreeString(exception.bstrDescription);
            SysFreeString(exception.bstrHelpFile);
        }
        // A 2 x 2 block: the frame around, then each inside direction set whole.
        dispatch_ref block = get_object(sheet.worksheet.p, 0xC5, {text(L"F2"), text(L"G3")});
        VARIANT ignored;
        VariantInit(&ignored);
        // VT_I2 first, then two VT_I4 and a VT_UI4: the shape the strict cases accept, where a
        // VT_I4 first or only three arguments is refused.
        EXPECT_EQ(S_OK, invoke(block.p, 0x42B, DISPATCH_METHOD,
                               {typed(VT_I2, 1), typed(VT_I4, -4138), typed(VT_I4, 1), typed(VT_UI4, 0)}, &ignored));
        VariantClear(&ignored);
        dispatch_ref borders = get_object(block.p, 0x1B3);
        // Each inside direction then gets all four properties, 0x77, 0x78, 0x61 and 0x63, with the
        // same values as the frame.
        for (LONG direction : {11, 12}) {
            dispatch_ref border = get_object(borders.p, 0xAA, {typed(VT_I4, direction)});
            EXPECT_EQ(S_OK, invoke(border.p, 0x77, DISPATCH_PROPERTYPUT, {typed(VT_I4, 1)}, nullptr, true));
            EXPECT_EQ(S_OK, invoke(border.p, 0x78, DISPATCH_PROPERTYPUT, {typed(VT_I4, -4138)}, nullptr, true));
            EXPECT_EQ(S_OK, invoke(border.p, 0x61, DISPATCH_PROPERTYPUT, {typed(VT_I4, 1)}, nullptr, true));
            EXPECT_EQ(S_OK, invoke(border.p, 0x63, DISPATCH_PROPERTYPUT, {typed(VT_UI4, 0)}, nullptr, true));
        }
    }
    // Read after the block, once every reference the sheet held is released.
    const double_workbook framed = read_double_model().workbook;
    // medium holds the four values the frame and the inside puts used.
    const double_line medium{1, -4138, 1, 0}, thin_auto{1, 2, -4105, 1};
    // All four sides of each cell from F2 to G3 come out medium: the outside from the frame, the
    // inside from directions 11 and 12.
    for (int row = 2; row <= 3; ++row)
        for (int column = 6; column <= 7; ++column)
            EXPECT_EQ(std::vector<double_line>(4, medium), framed.cell_frame(row, column)) << row << "," << column;
    // The inside lines set on their own: a new line is thin and automatic
    // until its properties are set.
    EXPECT_EQ(std::vector<double_line>({double_line(), double_line(), thin_auto, double_line{1, 2, -4105, 0}}),
              framed.cell_frame(2, 2));
    EXPECT_EQ(thin_auto, framed.cell_frame(3, 2)[0]);  // one edge, shared by the cells on either side
    // E2 lies just left of the block and shows the block's medium line on one side only, since
    // that edge is shared with F2.
    EXPECT_EQ(std::vector<double_line>({double_line(), double_line(), double_line(), medium}), framed.cell_frame(2, 5));
}

}  // namespace
