#include "program/system/script_shell.h"

#include <cstdio>
#include <string>

#include "program/system/handles.h"

namespace tavirel::win32 {

using Microsoft::WRL::ComPtr;

namespace {

// A VARIANT that is cleared when it goes.
class Variant {
 public:
  Variant() { ::VariantInit(&value_); }
  explicit Variant(TextView text) : Variant() {
    value_.vt = VT_BSTR;
    value_.bstrVal = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                         static_cast<UINT>(text.size()));
  }
  ~Variant() { ::VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  VARIANT* get() { return &value_; }
  bool Allocated() const { return value_.vt != VT_BSTR || value_.bstrVal != nullptr; }

 private:
  VARIANT value_;
};

Text HresultText(HRESULT hr) {
  return SystemMessage(static_cast<DWORD>(hr));
}

Text Describe(const wchar_t* member, Text reason) {
  std::wstring name(member);
  return FromWide(name) + u": " + reason;
}

// Calls `member` of `object` by name. `flags` is DISPATCH_METHOD or
// DISPATCH_PROPERTYPUT; arguments are in reverse order, as IDispatch takes them.
Outcome Call(IDispatch* object, const wchar_t* member, WORD flags, VARIANT* args, UINT count,
             VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return Outcome::Failure(Describe(member, HresultText(hr)));

  DISPID propertyPut = DISPID_PROPERTYPUT;
  DISPPARAMS params{args, nullptr, count, 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &propertyPut;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  UINT badArgument = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception,
                      &badArgument);
  if (hr == DISP_E_EXCEPTION) {
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    UniqueBstr description(exception.bstrDescription);
    UniqueBstr source(exception.bstrSource);
    UniqueBstr help(exception.bstrHelpFile);
    if (description && ::SysStringLen(description.get()) > 0) {
      return Outcome::Failure(
          Describe(member, FromWide(description.get(), ::SysStringLen(description.get()))));
    }
    const HRESULT code = exception.scode != 0 ? exception.scode : hr;
    return Outcome::Failure(Describe(member, HresultText(code)));
  }
  if (FAILED(hr)) return Outcome::Failure(Describe(member, HresultText(hr)));
  return Outcome::Success();
}

}  // namespace

std::unique_ptr<Host::ScriptShell> WScriptShell::Create() {
  CLSID clsid;
  if (FAILED(::CLSIDFromProgID(L"wscript.shell", &clsid))) return nullptr;
  ComPtr<IDispatch> shell;
  if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_PPV_ARGS(shell.GetAddressOf())))) {
    return nullptr;
  }
  return std::unique_ptr<Host::ScriptShell>(new WScriptShell(std::move(shell)));
}

Outcome WScriptShell::SaveShortcut(TextView linkPath, TextView targetPath) {
  Variant link(linkPath);
  Variant created;
  if (!link.Allocated()) return Outcome::Failure(HresultText(E_OUTOFMEMORY));
  Outcome outcome =
      Call(shell_.Get(), L"CreateShortcut", DISPATCH_METHOD, link.get(), 1, created.get());
  if (!outcome.ok) return outcome;
  if (created.get()->vt != VT_DISPATCH || created.get()->pdispVal == nullptr) {
    return Outcome::Failure(Describe(L"CreateShortcut", HresultText(DISP_E_TYPEMISMATCH)));
  }
  IDispatch* shortcut = created.get()->pdispVal;  // held by `created`

  Variant target(targetPath);
  if (!target.Allocated()) return Outcome::Failure(HresultText(E_OUTOFMEMORY));
  outcome = Call(shortcut, L"TargetPath", DISPATCH_PROPERTYPUT, target.get(), 1, nullptr);
  if (!outcome.ok) return outcome;
  return Call(shortcut, L"Save", DISPATCH_METHOD, nullptr, 0, nullptr);
}

}  // namespace tavirel::win32
