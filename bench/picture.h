// The picture that the lock windows show, and where on the screen to look
// for it: a few points well away from the middle, where Tavirel's panel is,
// each with the colour the picture has there.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tavirel::bench {

struct Probe {
  POINT at;
  COLORREF colour;
};

// Decodes the JPEG with WIC and scales it to the screen as the programs do,
// and returns the expected colour at a few points well away from the middle,
// where Tavirel's panel is.
std::vector<Probe> PictureProbes(const std::wstring& jpeg);

// Whether the screen shows the picture at every probe.
bool ScreenShowsPicture(const std::vector<Probe>& probes);
// Whether the screen shows the picture at none of the probes.
bool ScreenShowsNoPicture(const std::vector<Probe>& probes);

}  // namespace tavirel::bench
