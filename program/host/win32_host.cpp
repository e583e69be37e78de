#include "program/host/win32_host.h"

#include <cstdint>

#include "program/windows/cover_window.h"

namespace tavirel::win32 {

Win32Host::Win32Host(HINSTANCE module, bool nameTaken, PictureCodec& pictures,
                     BackgroundThread& background, const StartArguments& start)
    : module_(module), nameTaken_(nameTaken), background_(background), iconCalls_(background) {
  heldFiles_.Inherit(start.heldFiles);
  // A process handle that this process holds, of another process: the one
  // it stands in for; anything else is somebody else's command line.
  const HANDLE standsInFor =
      reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(start.lockProcess));
  if (start.lockProcess != 0 &&
      WatchesAnotherProcess(::GetProcessId(standsInFor), ::GetCurrentProcessId())) {
    standsInFor_.reset(standsInFor);
    ::SetHandleInformation(standsInFor, HANDLE_FLAG_INHERIT, 0);
    const HANDLE settled = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(start.settled));
    if (start.settled != 0 && ::SetHandleInformation(settled, HANDLE_FLAG_INHERIT, 0)) {
      settled_.reset(settled);
    }
  }
  ready_ = NativeForm::RegisterClasses(module) && CoverWindow::RegisterClass(module);

  if (const WindowDc screen(nullptr); screen.get()) {
    context_.scale = PixelScale(::GetDeviceCaps(screen.get(), LOGPIXELSX),
                                ::GetDeviceCaps(screen.get(), LOGPIXELSY));
  }

  // Controls without a font of their own use the font of message boxes, as
  // dialogs do; the stock SYSTEM_FONT is a bitmap font of another era.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    messageFont_ = metrics.lfMessageFont;
    guiFont_.reset(::CreateFontIndirectW(&messageFont_));
  } else {
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof messageFont_, &messageFont_);
  }
  context_.module = module;
  context_.guiFont =
      guiFont_ ? guiFont_.get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  context_.pictures = &pictures;
  context_.taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
  context_.windowMayBeLost = &Win32Host::WindowMayBeLost;
  context_.heldWindowChanged = &Win32Host::HeldWindowChanged;
  context_.holdBeatsMessage = ::RegisterWindowMessageW(L"Tavirel.HoldBeats");
  context_.holdBeats = &Win32Host::HoldBeats;
  context_.standsInFor = standsInFor_.get();
  context_.buttonlessOwner = &Win32Host::ButtonlessOwner;
  current_ = this;
  messageFilter_.reset(::SetWindowsHookExW(WH_MSGFILTER, &Win32Host::MessageFilter, nullptr,
                                           ::GetCurrentThreadId()));
  quitFilter_.reset(
      ::SetWindowsHookExW(WH_GETMESSAGE, &Win32Host::QuitFilter, nullptr, ::GetCurrentThreadId()));
  if (!quitFilter_) {
    ReportFailure(u"keeping other programs' WM_QUIT from the boxes' loops",
                  SystemMessage(::GetLastError()));
  }
}

Win32Host::~Win32Host() {
  messageFilter_.reset();
  quitFilter_.reset();
  current_ = nullptr;
  DestroyAllWindows();
}

void Win32Host::DestroyAllWindows() {
  // Destroying one window activates another: all are muted before any goes.
  for (auto& [form, window] : windows_) window->Mute();
  for (auto& [form, window] : windows_) window->Destroy();
  windows_.clear();
}

}  // namespace tavirel::win32
