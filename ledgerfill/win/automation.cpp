/*
 * Builds readable operation names and failures, and reaches the application only through the
 * private invoke. invoke packs an argument_list into DISPPARAMS, calls IDispatch::Invoke, and
 * turns a failing HRESULT, together with the application's exception description, into a failure.
 * get_object, get_double, put, put_texts and call each shape the arguments and result for one kind
 * of member access, then pass through invoke. An empty failure means success, and callers hand any
 * other failure straight back up.
 */
#include "automation.h"

#include "win/text.h"

operation_name operation_name::cell(int32_t row, int32_t column, const wchar_t* member)
{
    // Example: cell(3, 2, L"Value2") keeps 3, 2 and the member, and text() later gives
    // "Cells.Item(3, 2).Value2".
    operation_name name(form::cell, member);
    name.row_ = row;
    name.column_ = column;
    return name;
}

operation_name operation_name::range(const char* first_cell, const char* last_cell, const wchar_t* member)
{
    operation_name name(form::range, member);
    name.first_cell_ = first_cell;
    name.last_cell_ = last_cell;
    return name;
}

std::wstring operation_name::text() const
{
    std::wstring text;
    switch (form_) {
    // A plain name is the whole text, so it skips the member suffix added below; a null name gives
    // an empty text.
    case form::as_named: return member_ ? member_ : L"";
    case form::cell: text = L"Cells.Item(" + std::to_wstring(row_) + L", " + std::to_wstring(column_) + L")"; break;
    // Cell references are kept as ANSI and are widened only here, when the text is actually built.
    case form::range: text = L"Range(" + ansi_to_wide(first_cell_) + L", " + ansi_to_wide(last_cell_) + L")"; break;
    }
    if (member_)
        text += std::wstring(L".") + member_;
    return text;
}

failure automation_failure(const operation_name& operation, HRESULT code, const std::wstring& description)
{
    // The HRESULT is kept bit for bit as an unsigned code, and both texts are stored as UTF-8.
    return {wide_to_utf8(operation.text()), wide_to_utf8(description), static_cast<uint32_t>(code)};
}

failure automation::invoke(IDispatch* object, DISPID id, WORD kind, const operation_name& operation,
                           argument_list& arguments, VARIANT* result)
{
    // DISPPARAMS takes the arguments last first; the owners keep them.
    std::vector<VARIANTARG> reversed;
    reversed.reserve(arguments.size());
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        reversed.push_back(it->get());
    // Invoke takes a property put's single value as the named argument DISPID_PROPERTYPUT, so
    // put_id is passed only for DISPATCH_PROPERTYPUT and must stay alive until Invoke returns.
    DISPID put_id = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {};
    // An empty list passes a null array with a zero count rather than a pointer into an empty
    // vector.
    parameters.rgvarg = reversed.empty() ? nullptr : reversed.data();
    parameters.cArgs = static_cast<UINT>(reversed.size());
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &put_id;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO exception = {};
    UINT bad_argument = 0;
    HRESULT hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, &exception, &bad_argument);
    // EXCEPINFO may be filled lazily, so the deferred callback must run before its strings are
    // read.
    if (hr == DISP_E_EXCEPTION && exception.pfnDeferredFillIn)
        exception.pfnDeferredFillIn(&exception);
    // These owners take the three BSTRs Invoke may have placed in EXCEPINFO and free them on every
    // return below, whether the call failed or not.
    unique_bstr source, description, help_file;
    *source.put() = exception.bstrSource;
    *description.put() = exception.bstrDescription;
    *help_file.put() = exception.bstrHelpFile;
    if (FAILED(hr)) {
        // For DISP_E_EXCEPTION the application's own scode is reported. When scode is not a
        // failure code, for instance zero, the HRESULT itself is reported instead.
        HRESULT code = hr == DISP_E_EXCEPTION && FAILED(exception.scode) ? exception.scode : hr;
        return automation_failure(operation, code, description.text());
    }
    return {};
}

failure automation::get_object(IDispatch* object, DISPID id, WORD kind, const operation_name& operation,
                               argument_list arguments, com_ptr<IDispatch>* result)
{
    unique_variant value;
    if (failure failed = invoke(object, id, kind, operation, arguments, value.put()))
        return failed;
    *result = value.take_dispatch();
    // A call that succeeds but yields anything other than VT_DISPATCH, such as VT_EMPTY, still
    // fails for a caller that needs an object.
    if (!*result)
        return automation_failure(operation, E_NOINTERFACE, std::wstring());
    return {};
}

failure automation::get_double(IDispatch* object, DISPID id, const operation_name& operation, double* result)
{
    argument_list none;
    unique_variant value;
    if (failure failed = invoke(object, id, DISPATCH_PROPERTYGET, operation, none, value.put()))
        return failed;
    unique_variant converted;
    // The property may come back as any type and is converted to VT_R8. A value that cannot be
    // converted, such as text that is no number, fails with the conversion's HRESULT.
    HRESULT hr = VariantChangeType(converted.put(), const_cast<VARIANT*>(&value.get()), 0, VT_R8);
    if (FAILED(hr))
        return automation_failure(operation, hr, std::wstring());
    *result = converted.get().dblVal;
    return {};
}

failure automation::put(IDispatch* object, DISPID id, const operation_name& operation, unique_variant value)
{
    argument_list arguments;
    arguments.push_back(std::move(value));
    return invoke(object, id, DISPATCH_PROPERTYPUT, operation, arguments, nullptr);
}

failure automation::put_texts(IDispatch* object, DISPID id, const operation_name& operation, LONG rows, LONG columns,
                           const std::vector<std::wstring>& texts)
{
    // Rows are the first dimension and columns the second, and both start at 1 to match the index
    // used below.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {static_cast<ULONG>(columns), 1}};
    unique_variant table;
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    // A count of texts that does not equal rows times columns is reported the same way as a failed
    // allocation.
    if (!array || static_cast<size_t>(rows) * static_cast<size_t>(columns) != texts.size())
        return out_of_memory(operation);
    VARIANT* owned = table.put();
    owned->vt = VT_ARRAY | VT_VARIANT;
    owned->parray = array;  // cleared with the variant, every element with it
    // The lock keeps the element pointers from SafeArrayPtrOfIndex valid while filling; each path
    // through the loop reaches the unlock below.
    if (FAILED(SafeArrayLock(array)))
        return out_of_memory(operation);
    bool filled = true;
    for (LONG row = 0; row < rows && filled; ++row) {
        for (LONG column = 0; column < columns && filled; ++column) {
            LONG index[2] = {row + 1, column + 1};
            void* element = nullptr;
            BSTR text = nullptr;
            // texts is row-major. For rows 2 and columns 3, zero-based row 1 and column 2 is
            // texts[1*3+2] = texts[5], stored at SAFEARRAY index (2, 3).
            const std::wstring& source = texts[static_cast<size_t>(row) * columns + column];
            // filled turns false at the first element that cannot be reached or allocated, which
            // stops both loops. Elements not yet set stay as SafeArrayCreate left them and are
            // freed with the table.
            filled = SUCCEEDED(SafeArrayPtrOfIndex(array, index, &element)) &&
                     (text = SysAllocStringLen(source.data(), static_cast<UINT>(source.size()))) != nullptr;
            if (filled) {
                VARIANT* value = static_cast<VARIANT*>(element);
                value->vt = VT_BSTR;
                value->bstrVal = text;
            }
        }
    }
    SafeArrayUnlock(array);
    if (!filled)
        return out_of_memory(operation);
    argument_list arguments;
    arguments.push_back(std::move(table));
    return invoke(object, id, DISPATCH_PROPERTYPUT, operation, arguments, nullptr);
}

failure automation::call(IDispatch* object, DISPID id, const operation_name& operation, argument_list arguments)
{
    unique_variant ignored;
    // Invoke still gets a result variant, and whatever comes back is cleared when ignored goes out
    // of scope.
    return invoke(object, id, DISPATCH_METHOD, operation, arguments, ignored.put());
}
