// The "wscript.shell" automation object, reached by late binding (IDispatch
// calls by name), as a script would.
#pragma once

#include <memory>

#include <wrl/client.h>

#include "forms/host.h"
#include "program/system/windows_api.h"

namespace tavirel::win32 {

class WScriptShell : public Host::ScriptShell {
 public:
  // The object, or nothing when it is not registered or cannot be created.
  static std::unique_ptr<Host::ScriptShell> Create();

  Outcome SaveShortcut(TextView linkPath, TextView targetPath) override;

 private:
  explicit WScriptShell(Microsoft::WRL::ComPtr<IDispatch> shell) : shell_(std::move(shell)) {}

  Microsoft::WRL::ComPtr<IDispatch> shell_;
};

}  // namespace tavirel::win32
