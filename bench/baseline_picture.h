// The lock window's picture as the baselines that show it decode and scale
// it: once each, with WIC, from the program's RCDATA resource 1 (the same
// JPEG as Tavirel's); and the size of the window that shows it.
#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <wincodec.h>

namespace tavirel::bench {

// The whole picture, decoded to 32-bit BGR pixels; null when it cannot be.
IWICBitmapSource* DecodePicture(IWICImagingFactory* factory);

// Maximized, a borderless window covers its whole monitor, taskbar
// included, as Tavirel's lock window does: the answer to WM_GETMINMAXINFO.
void MaximizeOverMonitor(HWND window, MINMAXINFO& info);

// The picture scaled to `width` x `height` into a DIB section that a paint
// copies; null when it cannot be.
HBITMAP ScalePicture(IWICImagingFactory* factory, IWICBitmapSource* decoded, int width, int height);

}  // namespace tavirel::bench
