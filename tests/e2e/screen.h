// What is on the screen, read back through GDI: pictures of the screen or a
// part of it, saved as BMP files where a picture tells more than a number,
// and single pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavirel::e2e {

// A picture of a screen rectangle, 24-bit colour, top row first.
class ScreenImage {
 public:
  // The pixels inside `area` (screen coordinates) as they are now.
  static ScreenImage Capture(const RECT& area);
  // The whole virtual screen.
  static ScreenImage CaptureScreen();
  // A picture resource (RCDATA, any format WIC reads) of a program file,
  // decoded at its own size: what the program should be showing. Empty when
  // it cannot be read.
  static ScreenImage FromProgramResource(const std::wstring& program, int id);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  // The colour at (x, y) relative to the captured area, as a COLORREF.
  COLORREF At(int x, int y) const;
  // The mean colour of the pixels in `area`, relative to the captured area;
  // CLR_INVALID when the area is not wholly inside.
  COLORREF MeanColour(const RECT& area) const;
  bool operator==(const ScreenImage& other) const = default;

  // Writes the picture as a bottom-up 24-bit BMP file.
  bool SaveBmp(const std::wstring& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;  // B, G, R per pixel, rows padded to 4 bytes
  std::size_t Stride() const { return (static_cast<std::size_t>(width_) * 3 + 3) & ~3u; }
};

// Where `shot`, a picture of the screen rectangle `area`, does not show
// `picture` stretched over the whole area: each cell of an 8 x 5 grid over
// the area has the mean colour of the same share of the picture, within 6 of
// 255 a channel, whatever filter scaled it. Cells that touch `leaveOut`
// (screen coordinates) are not compared. The cells that differ, described;
// none when the picture is there.
std::vector<std::string> CellsUnlikePicture(const ScreenImage& shot, const RECT& area,
                                            const ScreenImage& picture, const RECT& leaveOut = {});

// The colour of one screen pixel.
COLORREF PixelAt(POINT point);
std::string DescribeColour(COLORREF colour);

}  // namespace tavirel::e2e
