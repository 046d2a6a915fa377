// Owners for the automation resources: an interface pointer, a VARIANT, a
// BSTR. Each releases what it holds on every path out; movable, never copied.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

// Owns one reference. Adopting a pointer takes over the caller's reference without AddRef, and
// reset or destruction calls Release once.
template <typename Interface>
class com_ptr {
public:
    com_ptr() = default;
    explicit com_ptr(Interface* adopted) : pointer_(adopted) {}
    ~com_ptr() { reset(); }
    com_ptr(com_ptr&& other) noexcept : pointer_(other.release()) {}
    com_ptr& operator=(com_ptr&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    com_ptr(const com_ptr&) = delete;
    com_ptr& operator=(const com_ptr&) = delete;

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    Interface* release() { return std::exchange(pointer_, nullptr); }
    void reset(Interface* adopted = nullptr)
    {
        // The new pointer is stored before the old one is released, so the owner never holds a
        // released pointer.
        Interface* old = std::exchange(pointer_, adopted);
        if (old)
            old->Release();
    }
    // For functions that hand out a new reference through an out parameter.
    Interface** put()
    {
        // Releasing first keeps an earlier reference from leaking when the out parameter is
        // written over.
        reset();
        return &pointer_;
    }
    // For functions such as CoCreateInstance, which take a void** out parameter.
    void** put_void() { return reinterpret_cast<void**>(put()); }

private:
    Interface* pointer_ = nullptr;
};

class unique_bstr {
public:
    unique_bstr() = default;
    // If SysAllocStringLen fails, the owner holds null and text() gives an empty string.
    explicit unique_bstr(const std::wstring& text)
        : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    // SysFreeString accepts null, so an empty owner needs no check.
    ~unique_bstr() { SysFreeString(value_); }
    unique_bstr(unique_bstr&& other) noexcept : value_(other.release()) {}
    unique_bstr& operator=(unique_bstr&& other) noexcept
    {
        if (this != &other) {
            SysFreeString(value_);
            value_ = other.release();
        }
        return *this;
    }
    unique_bstr(const unique_bstr&) = delete;
    unique_bstr& operator=(const unique_bstr&) = delete;

    BSTR get() const { return value_; }
    BSTR release() { return std::exchange(value_, nullptr); }
    BSTR* put()
    {
        SysFreeString(std::exchange(value_, nullptr));
        return &value_;
    }
    // The length comes from SysStringLen, so embedded null characters survive; a null BSTR reads
    // as empty.
    std::wstring text() const { return value_ ? std::wstring(value_, SysStringLen(value_)) : std::wstring(); }

private:
    BSTR value_ = nullptr;
};

class unique_variant {
public:
    // VariantInit makes the destructor's VariantClear valid even when nothing was ever stored.
    unique_variant() { VariantInit(&value_); }
    ~unique_variant() { VariantClear(&value_); }
    // The VARIANT is copied member for member and the source reset to VT_EMPTY, so exactly one
    // owner clears what it refers to.
    unique_variant(unique_variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
    unique_variant& operator=(unique_variant&& other) noexcept
    {
        if (this != &other) {
            VariantClear(&value_);
            value_ = other.value_;
            VariantInit(&other.value_);
        }
        return *this;
    }
    unique_variant(const unique_variant&) = delete;
    unique_variant& operator=(const unique_variant&) = delete;

    const VARIANT& get() const { return value_; }
    VARIANT* put()
    {
        // The old value is cleared first, so the out parameter can be written over without leaking
        // what it held.
        VariantClear(&value_);
        return &value_;
    }
    // Hands the interface of a VT_DISPATCH value over to its new owner.
    com_ptr<IDispatch> take_dispatch()
    {
        com_ptr<IDispatch> taken;
        if (value_.vt == VT_DISPATCH) {
            // The reference moves from the VARIANT to the com_ptr without AddRef, and VariantInit
            // keeps VariantClear from releasing it again. Any other type stays here, and the
            // result is an empty pointer.
            taken.reset(value_.pdispVal);
            VariantInit(&value_);
        }
        return taken;
    }

    static unique_variant text(const std::wstring& text)
    {
        // If allocation fails, the value is VT_BSTR with a null string.
        return typed(VT_BSTR, [&](VARIANT& v) { v.bstrVal = unique_bstr(text).release(); });
    }
    static unique_variant i2(SHORT number)
    {
        return typed(VT_I2, [=](VARIANT& v) { v.iVal = number; });
    }
    static unique_variant i4(LONG number)
    {
        return typed(VT_I4, [=](VARIANT& v) { v.lVal = number; });
    }
    static unique_variant ui4(ULONG number)
    {
        return typed(VT_UI4, [=](VARIANT& v) { v.ulVal = number; });
    }
    static unique_variant r4(float number)
    {
        return typed(VT_R4, [=](VARIANT& v) { v.fltVal = number; });
    }
    static unique_variant boolean(bool value)
    {
        return typed(VT_BOOL, [=](VARIANT& v) { v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; });
    }
    // An optional argument left out.
    static unique_variant omitted()
    {
        // VT_ERROR holding DISP_E_PARAMNOTFOUND is the automation convention for an optional
        // parameter left out.
        return typed(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; });
    }

private:
    // A value of `type`, its member set by `set`.
    template <typename Setter>
    static unique_variant typed(VARTYPE type, Setter set)
    {
        // v starts as VT_EMPTY and is returned by move, so the caller alone owns any string or
        // interface that set stored.
        unique_variant v;
        v.value_.vt = type;
        set(v.value_);
        return v;
    }

    VARIANT value_;
};
