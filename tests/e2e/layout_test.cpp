// The lock window as it looks: the picture stretched over the whole screen,
// the teal unlock panel at its design size in the middle, the texts of the
// design, and a password box that shows one star per character. CTest runs
// these at more than one screen size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "forms/version.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

constexpr COLORREF kTeal = RGB(0, 192, 192);
constexpr double kPanelWidthTwips = 4815;
constexpr double kPanelHeightTwips = 3135;

struct Dpi {
  int x = 96;
  int y = 96;
};

// The screen's pixels per logical inch.
Dpi ScreenDpi() {
  Dpi dpi;
  if (const UniqueScreenDc screen(::GetDC(nullptr)); screen) {
    dpi.x = ::GetDeviceCaps(screen.get(), LOGPIXELSX);
    dpi.y = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
  }
  return dpi;
}

// The windows directly inside `parent`.
std::vector<HWND> DirectChildren(HWND parent) {
  std::vector<HWND> children;
  for (HWND child : Descendants(parent)) {
    if (::GetParent(child) == parent) children.push_back(child);
  }
  return children;
}

// "class:text" of each control on a panel, sorted. Text boxes count without
// their text (another process may not read a password box), and the
// set-password panel's countdown caption counts as "<countdown>".
std::vector<std::string> ControlTexts(HWND panel) {
  std::vector<std::string> texts;
  for (HWND child : DirectChildren(panel)) {
    std::string kind = Utf8(ClassOf(child));
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string text = kind == "edit" ? std::string() : TextOf(child);
    if (text == Utf8(kSetPasswordCaption) || IsCountdown(text)) text = "<countdown>";
    texts.push_back(kind + ":" + text);
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The number of runs of columns that hold some pixel of another colour than
// the background: one per glyph when glyphs do not touch.
int GlyphCount(const ScreenImage& image, COLORREF background) {
  int runs = 0;
  bool inGlyph = false;
  for (int x = 0; x < image.Width(); ++x) {
    bool ink = false;
    for (int y = 0; y < image.Height() && !ink; ++y) ink = image.At(x, y) != background;
    if (ink && !inGlyph) ++runs;
    inGlyph = ink;
  }
  return runs;
}

class LockLayout : public TavirelTest {
 protected:
  // The inside of the unlock box, without its border, while it has no focus
  // (so that no caret blinks in the picture).
  void CaptureBoxText(const LockWindow& lock, ScreenImage& out) {
    Press(VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(lock.Window()) == lock.Button(); }))
        << "Tab did not move the focus to \"确定\"; it is at "
        << Describe(FocusOfThreadOf(lock.Window()));
    RECT inside = ClientRectOnScreen(lock.Box());
    ::InflateRect(&inside, -1, -1);
    // Repainting after the focus change may take a moment: wait for two
    // pictures in a row to agree.
    ScreenImage previous = ScreenImage::Capture(inside);
    ASSERT_TRUE(WaitUntil([&] {
      Pause(100ms);
      out = ScreenImage::Capture(inside);
      const bool steady = out == previous;
      previous = out;
      return steady;
    }));
  }
};

TEST_F(LockLayout, ScreenIsTheSizeThisRunAskedFor) {
  const std::optional<SIZE> wanted = CurrentSettings().screen;
  if (!wanted) GTEST_SKIP() << "this run names no screen size (--screen=WxH)";
  EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN), wanted->cx);
  EXPECT_EQ(::GetSystemMetrics(SM_CYSCREEN), wanted->cy);
}

TEST_F(LockLayout, UnlockPanelIsCentredAtItsDesignSizeWithTheDesignTexts) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const LockWindow& lock = app.lock;

  EXPECT_EQ(::GetParent(lock.UnlockPanel()), lock.Window())
      << "the panel lies directly on the lock window";
  EXPECT_TRUE(HasStyle(lock.UnlockPanel(), WS_CHILD));
  EXPECT_EQ(ClassOf(lock.UnlockPanel()), L"TavirelPanel");

  const Dpi dpi = ScreenDpi();
  const RECT area = ClientRectOnScreen(lock.Window());
  const RECT panel = ClientRectOnScreen(lock.UnlockPanel());
  SCOPED_TRACE("lock window client area " + Describe(area) + ", panel " + Describe(panel) + ", " +
               std::to_string(dpi.x) + " x " + std::to_string(dpi.y) + " dpi");
  EXPECT_EQ(Describe(WindowRectOf(lock.UnlockPanel())), Describe(panel))
      << "the panel has no border";
  EXPECT_NEAR(Width(panel), kPanelWidthTwips * dpi.x / 1440, 1.0);
  EXPECT_NEAR(Height(panel), kPanelHeightTwips * dpi.y / 1440, 1.0);
  EXPECT_NEAR(panel.left - area.left, (Width(area) - Width(panel)) / 2.0, 1.0);
  EXPECT_NEAR(panel.top - area.top, (Height(area) - Height(panel)) / 2.0, 1.0);

  EXPECT_EQ(ControlTexts(lock.UnlockPanel()),
            (std::vector<std::string>{"button:" + Utf8(kUnlockButton),
                                      "edit:", "static:" + Utf8(kUnlockLabel),
                                      "static:" + Utf8(kUnlockPrompt)}));
  EXPECT_EQ(::SendMessageW(lock.Box(), EM_GETPASSWORDCHAR, 0, 0), L'*');

  // The set-password panel, which confirmed the stored password by itself,
  // is hidden at the same place.
  std::vector<HWND> panels;
  for (HWND child : DirectChildren(lock.Window())) {
    if (ClassOf(child) == ClassOf(lock.UnlockPanel()) && child != lock.UnlockPanel()) {
      panels.push_back(child);
    }
  }
  ASSERT_EQ(panels.size(), 1u) << "the lock window has two panels";
  const HWND setPanel = panels.front();
  EXPECT_FALSE(::IsWindowVisible(setPanel));
  EXPECT_EQ(Describe(ClientRectOnScreen(setPanel)), Describe(panel));
  EXPECT_EQ(ControlTexts(setPanel),
            (std::vector<std::string>{
                "button:" + Utf8(kCancelButton), "button:" + Utf8(kConfirmButton),
                "edit:", "edit:", "static:<countdown>", "static:" + Utf8(kRepeatPasswordLabel),
                "static:" + Utf8(kNewPasswordLabel)}));
}

TEST_F(LockLayout, UnlockBoxShowsOneStarPerCharacter) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const LockWindow& lock = app.lock;
  EXPECT_EQ(::SendMessageW(lock.Box(), EM_GETPASSWORDCHAR, 0, 0), L'*');

  ScreenImage empty;
  ASSERT_NO_FATAL_FAILURE(CaptureBoxText(lock, empty));
  // The empty box's colour, taken from its middle.
  const COLORREF background = empty.At(empty.Width() / 2, empty.Height() / 2);
  EXPECT_EQ(GlyphCount(empty, background), 0);

  struct Typing {
    std::wstring_view text;
    ScreenImage shown;
  };
  Typing typings[] = {{L"abd", {}}, {L"xyz", {}}, {L"mnop", {}}, {L"中文", {}}};
  for (Typing& typing : typings) {
    SCOPED_TRACE(Utf8(typing.text));
    ASSERT_NO_FATAL_FAILURE(lock.ClearBox());
    ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(typing.text));
    ASSERT_NO_FATAL_FAILURE(CaptureBoxText(lock, typing.shown));
    EXPECT_EQ(GlyphCount(typing.shown, background), static_cast<int>(typing.text.size()));
    const std::wstring shot =
        SaveScreenshot("box-" + std::to_string(typing.text.size()) + "-characters");
    EXPECT_FALSE(shot.empty());
  }
  EXPECT_TRUE(typings[0].shown == typings[1].shown)
      << "texts of the same length must look the same in a password box";
  EXPECT_FALSE(typings[0].shown == typings[2].shown);
  EXPECT_FALSE(typings[0].shown == empty);
}

TEST_F(LockLayout, PictureFillsTheScreenAroundTheTealPanel) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const LockWindow& lock = app.lock;
  lock.ExpectLockedScreen();

  // Points of the panel that no visible control covers: its corners.
  const RECT panel = ClientRectOnScreen(lock.UnlockPanel());
  const POINT panelPoints[] = {{panel.left + 3, panel.top + 3},
                               {panel.right - 4, panel.top + 3},
                               {panel.left + 3, panel.bottom - 4},
                               {panel.right - 4, panel.bottom - 4}};
  for (const POINT point : panelPoints) {
    POINT inside = point;
    ::ScreenToClient(lock.UnlockPanel(), &inside);
    ASSERT_EQ(::ChildWindowFromPointEx(lock.UnlockPanel(), inside, CWP_SKIPINVISIBLE),
              lock.UnlockPanel())
        << "a control covers (" << point.x << "," << point.y << ")";
  }
  const RECT screen = MonitorRectOf(lock.Window());
  const POINT corners[] = {{screen.left, screen.top},
                           {screen.right - 1, screen.top},
                           {screen.left, screen.bottom - 1},
                           {screen.right - 1, screen.bottom - 1}};

  // Polled until painted; the last picture is the one reported.
  ScreenImage shot;
  std::string problem;
  const auto painted = [&] {
    shot = ScreenImage::Capture(screen);
    const auto at = [&](POINT p) { return shot.At(p.x - screen.left, p.y - screen.top); };
    for (const POINT point : panelPoints) {
      if (at(point) != kTeal) {
        problem = "inside the panel at (" + std::to_string(point.x) + "," +
                  std::to_string(point.y) + "): " + DescribeColour(at(point));
        return false;
      }
    }
    std::vector<COLORREF> seen;
    for (const POINT corner : corners) {
      const COLORREF colour = at(corner);
      const std::string where =
          "at the corner (" + std::to_string(corner.x) + "," + std::to_string(corner.y) + "): ";
      if (colour == kTeal) {
        problem = where + "the panel's teal";
        return false;
      }
      for (int index = COLOR_SCROLLBAR; index <= COLOR_MENUBAR; ++index) {
        if (colour == ::GetSysColor(index)) {
          problem = where + DescribeColour(colour) + ", system colour " + std::to_string(index);
          return false;
        }
      }
      seen.push_back(colour);
    }
    if (std::all_of(seen.begin(), seen.end(), [&](COLORREF c) { return c == seen.front(); })) {
      problem = "all four corners have one colour, " + DescribeColour(seen.front());
      return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitUntil(painted)) << problem;

  // It is the program's own picture stretched over the screen (but for the panel).
  const ScreenImage picture =
      ScreenImage::FromProgramResource(CurrentSettings().tavirelExe, TAVIREL_PICTURE_BACKGROUND);
  ASSERT_FALSE(picture.Empty()) << "the program's picture cannot be read";
  for (const std::string& cell : CellsUnlikePicture(shot, screen, picture, panel)) {
    ADD_FAILURE() << cell;
  }

  const std::wstring path =
      SaveScreenshot(std::to_string(Width(screen)) + "x" + std::to_string(Height(screen)));
  ASSERT_FALSE(path.empty()) << "no screenshot written";
  EXPECT_TRUE(FileExists(path));
  std::printf("The lock screen: %s\n", Utf8(path).c_str());
}

}  // namespace
}  // namespace tavirel::e2e
