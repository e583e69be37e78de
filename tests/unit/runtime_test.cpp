// The forms runtime: loading, the collection of loaded windows, timers, and
// the window-set walk, on small windows made for the purpose.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "forms/runtime.h"
#include "tests/support/fake_host.h"

namespace tavirel {
namespace {

using testing::FakeHost;

// Each test window has a label whose design text the unload test expects back, and a 100 ms timer,
// which ticks at 100 and 200 in the timer test.
FormDesign MakeDesign(std::string_view name) {
  return FormDesign{
      .name = name,
      .caption = u"test",
      .controls = {{.name = "Label1", .kind = ControlKind::Label, .text = u"design text"},
                   {.name = "Timer1", .kind = ControlKind::Timer, .interval = 100}},
  };
}

// A window that writes down what happens to it.
class LoggingForm : public Form {
 public:
  // The log is held by reference, so it must outlive the window; the fixture declares it before
  // the windows. Timer1 is routed to Timer1_Timer here, before any load.
  LoggingForm(Runtime& runtime, const FormDesign& design, std::vector<std::string>& log)
      : Form(runtime, design), log_(log) {
    Handle(ControlNamed("Timer1"), &LoggingForm::Timer1_Timer);
  }
  // Logs which windows Forms() lists at this moment, so the log shows whether the loading window
  // already counts as loaded; onLoad runs after that line, letting a test show or unload the
  // window from inside its own load.
  void Form_Load() override {
    ++loads;
    std::string seen;
    for (Form* form : runtime().Forms()) seen += std::string(form->Name()) + " ";
    log_.push_back(std::string(Name()) + " loads, loaded: " + seen);
    if (onLoad) onLoad();
  }
  void Form_Resize() override { log_.push_back(std::string(Name()) + " resized"); }
  // Records every query and cancels when refuseUnload is set, which is how the close-request test
  // keeps its window loaded.
  void Form_QueryUnload(UnloadMode, bool& cancel) override {
    log_.push_back(std::string(Name()) + " query unload");
    cancel = refuseUnload;
  }
  // ticksAt must be set before the first tick; the fixture points it at the host's clock.
  void Timer1_Timer() {
    log_.push_back(std::string(Name()) + " tick at " + std::to_string(ticksAt()));
  }

  std::function<std::uint64_t()> ticksAt;
  std::function<void()> onLoad;
  int loads = 0;
  int member = 0;  // a member value that must survive unloading
  bool refuseUnload = false;

 private:
  std::vector<std::string>& log_;
};

class RuntimeTest : public ::testing::Test {
 protected:
  // Every window's tick log reads the fake host's clock through a lambda that captures this.
  RuntimeTest() {
    host.Attach(runtime);
    for (LoggingForm* form : {&form1, &form2, &form3})
      form->ticksAt = [this] { return host.Now(); };
  }
  // Declaration order matters: host and runtime come first so the windows are built against a
  // runtime that already exists, and log and the designs come before the windows built from them.
  FakeHost host;
  Runtime runtime{host, host};
  std::vector<std::string> log;
  FormDesign design1 = MakeDesign("Form1"), design2 = MakeDesign("Form2"),
             design3 = MakeDesign("Form3");
  LoggingForm form1{runtime, design1, log}, form2{runtime, design2, log},
      form3{runtime, design3, log};
};

TEST_F(RuntimeTest, ShowLoadsInsideTheCallAndTheWindowStandsInFormsDuringItsOwnLoad) {
  runtime.Start(form1);
  EXPECT_FALSE(host.Window(form1).visible) << "the start-up window is loaded, not shown";
  // Start only loaded form1; the first Show of form2 loads it and logs one resize, while the
  // second Show only makes it visible, so form2 is loaded once.
  runtime.Show(form2);
  runtime.Show(form2);
  EXPECT_EQ(log, (std::vector<std::string>{"Form1 loads, loaded: Form1 ",
                                           "Form2 loads, loaded: Form1 Form2 ", "Form2 resized"}));
  EXPECT_EQ(form2.loads, 1) << "a second Show only makes the window visible";
  EXPECT_TRUE(host.Window(form2).visible);
  EXPECT_EQ(host.ActiveForm(), &form2);

  // A window shown by its own Form_Load hears of no size before its load is
  // through: its Form_Resize never sees it half loaded.
  log.clear();
  // form3 shows itself from inside its own Form_Load; the expected log has no resize for it at all
  // and ends with its load ending.
  form3.onLoad = [this] {
    runtime.Show(form3);
    log.push_back("Form3 load ends");
  };
  runtime.Show(form3);
  EXPECT_EQ(log, (std::vector<std::string>{"Form3 loads, loaded: Form1 Form2 Form3 ",
                                           "Form3 load ends"}));
  EXPECT_TRUE(host.Window(form3).visible);
}

TEST_F(RuntimeTest, UnloadKeepsMembersResetsControlsAndEndsTheProcessWithTheLastWindow) {
  runtime.Start(form1);
  runtime.Show(form2);
  form2.member = 42;
  Control& label = form2.ControlNamed("Label1");
  label.SetCaption(u"changed");
  label.SetVisible(false);

  // Unloading removes the host window and drops form2 from Forms(), but the C++ object remains, so
  // member survives while its controls return to design values at the next Show.
  runtime.Unload(form2);
  EXPECT_FALSE(form2.Loaded());
  EXPECT_FALSE(host.Window(form2).exists);
  EXPECT_EQ(runtime.Forms(), (std::vector<Form*>{&form1}));
  runtime.Unload(form2);  // not loaded: nothing happens
  // One query for two Unload calls proves the second call did nothing.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Form2 query unload"), 1);

  runtime.Show(form2);
  EXPECT_EQ(form2.member, 42);
  EXPECT_EQ(label.Caption(), u"design text");
  EXPECT_TRUE(label.Visible());
  EXPECT_EQ(runtime.Forms(), (std::vector<Form*>{&form1, &form2}));

  // The process ends only when the last loaded window goes, even though form1 was the start-up
  // window.
  runtime.Unload(form1);
  EXPECT_FALSE(host.QuitRequested()) << "a window is still loaded";
  runtime.Unload(form2);
  EXPECT_TRUE(host.QuitRequested());
}

TEST_F(RuntimeTest, QueryUnloadCanRefuseAndALoadCanUnloadItsOwnWindow) {
  runtime.Start(form1);
  form1.refuseUnload = true;
  // A close request from the window system goes through Form_QueryUnload; with cancel set, the
  // window stays loaded.
  host.RequestClose(form1);
  EXPECT_TRUE(form1.Loaded());

  // Unloading from inside Form_Load leaves the window neither loaded nor visible once Show
  // returns.
  form2.onLoad = [this] { runtime.Unload(form2); };
  runtime.Show(form2);
  EXPECT_FALSE(form2.Loaded());
  EXPECT_FALSE(host.Window(form2).visible);

  // A separate host and runtime make the start-up window the only one, untouched by form1, which
  // is still loaded in this fixture.
  FakeHost otherHost;
  Runtime alone(otherHost, otherHost);
  LoggingForm only(alone, design3, log);
  only.onLoad = [&] { alone.Unload(only); };
  alone.Start(only);
  EXPECT_TRUE(otherHost.QuitRequested())
      << "a start-up window that unloads itself ends the process";
}

TEST_F(RuntimeTest, TimersTickOnlyWhileLoadedAndANewIntervalRestartsThem) {
  runtime.Start(form1);
  Control& timer = form1.ControlNamed("Timer1");
  // Trace: ticks at 100 and 200; SetInterval(1000) at 250 restarts the count, so the next tick is
  // at 1250, and no tick comes at 2250 because interval 0 at 1500 stops the timer.
  host.Advance(250);
  timer.SetInterval(1000);  // restarts: next tick 1000 ms from now
  host.Advance(1250);
  timer.SetInterval(0);
  host.Advance(5000);
  // form2 is unloaded before any time passes, so its timer never ticks, and nothing ticks in the
  // final 5000 ms.
  runtime.Show(form2);
  runtime.Unload(form2);
  host.Advance(5000);
  EXPECT_EQ(log, (std::vector<std::string>{"Form1 loads, loaded: Form1 ", "Form1 tick at 100",
                                           "Form1 tick at 200", "Form1 tick at 1250",
                                           "Form2 loads, loaded: Form1 Form2 ", "Form2 resized",
                                           "Form2 query unload"}));
}

// The window-set walk, for every arrangement of loaded windows that matters.
// A window with buttons on the form and on a picture box, counting clicks.
class ButtonsForm : public Form {
 public:
  ButtonsForm(Runtime& runtime, const FormDesign& design) : Form(runtime, design) {
    Handle(ControlNamed("OnForm"), &ButtonsForm::OnForm_Click);
    Handle(ControlNamed("OnBox"), &ButtonsForm::OnBox_Click);
  }
  void OnForm_Click() { ++clicks["OnForm"]; }
  void OnBox_Click() { ++clicks["OnBox"]; }
  // Counts clicks per button name; reading a name that was never clicked inserts it as 0.
  std::map<std::string, int> clicks;
};

// One arrangement of button, picture box and window visibility, and whether a click must run the
// handler.
struct ClickCase {
  const char* description;
  const char* button;
  bool buttonVisible;
  bool boxVisible;
  bool windowVisible;
  bool handled;
};

class ClickTest : public ::testing::TestWithParam<ClickCase> {
 protected:
  ClickTest() { host.Attach(runtime); }
  FakeHost host;
  Runtime runtime{host, host};
  // OnBox sits inside Box through container, so hiding Box hides it from the user while OnBox's
  // own visible flag stays true.
  FormDesign design{
      .name = "Buttons",
      .caption = u"test",
      .controls = {{.name = "OnForm", .kind = ControlKind::CommandButton},
                   {.name = "Box", .kind = ControlKind::PictureBox},
                   {.name = "OnBox", .kind = ControlKind::CommandButton, .container = "Box"}},
  };
  ButtonsForm form{runtime, design};
};

// Clicks as the window system reports them, straight to the runtime: a
// forged click on a hidden button reaches the runtime as a real one would.
TEST_P(ClickTest, OnlyAButtonAUserCanSeeRunsItsHandler) {
  const ClickCase& c = GetParam();
  // Start only loads the window; Show makes it visible, so only the case's own settings hide
  // anything.
  runtime.Start(form);
  runtime.Show(form);
  Control& button = form.ControlNamed(c.button);
  button.SetVisible(c.buttonVisible);
  form.ControlNamed("Box").SetVisible(c.boxVisible);
  if (!c.windowVisible) runtime.Hide(form);
  // Clicked is called on the runtime directly, not through a user-facing click, so the runtime
  // itself must check the button, its container and the window.
  runtime.Clicked(button);
  EXPECT_EQ(form.clicks[c.button], c.handled ? 1 : 0) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClickTest,
    ::testing::Values(
        ClickCase{"a shown button on the form", "OnForm", true, true, true, true},
        ClickCase{"a hidden button on the form", "OnForm", false, true, true, false},
        ClickCase{"a shown button on a shown box", "OnBox", true, true, true, true},
        ClickCase{"a shown button on a hidden box", "OnBox", true, false, true, false},
        ClickCase{"a hidden button on a shown box", "OnBox", false, true, true, false},
        ClickCase{"a shown button of a hidden window", "OnForm", true, true, false, false},
        ClickCase{"a shown button on a shown box of a hidden window", "OnBox", true, true, false,
                  false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores: letters and digits are kept,
      // spaces become underscores and everything else is dropped, so "a shown button on the form"
      // gives a_shown_button_on_the_form; the descriptions must stay distinct after this.
      std::string name;
      for (const char c : std::string_view(info.param.description)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
        if (c == ' ') name.push_back('_');
      }
      return name;
    });

// The first index in loaded is started and the rest are shown in order; showsBeforeEachMatch
// records, for each callback call, how many shows of the target came before it.
struct WalkCase {
  const char* description;
  std::vector<int> loaded;  // indexes into {Form1, Form2, Form3}, in load order
  int target;
  int expectedShows;
  int expectedLoadsOfTarget;
  std::vector<int> showsBeforeEachMatch;
};

class WindowSetWalkTest : public RuntimeTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WindowSetWalkTest, ShowsTheTargetOncePerOtherLoadedWindow) {
  const WalkCase& c = GetParam();
  LoggingForm* forms[] = {&form1, &form2, &form3};
  runtime.Start(*forms[c.loaded.front()]);
  for (std::size_t i = 1; i < c.loaded.size(); ++i) runtime.Show(*forms[c.loaded[i]]);
  LoggingForm& target = *forms[c.target];
  // Shows and loads are counted from after the setup, so that only the walk's own are compared.
  const int showsBefore = host.Window(target).showCalls;
  const int loadsBefore = target.loads;

  std::vector<int> showsBeforeEachMatch;
  // The callback runs where the walk reaches the target itself, and records the show count at that
  // moment.
  ShowOncePerLoadedWindow(runtime, target, [&] {
    showsBeforeEachMatch.push_back(host.Window(target).showCalls - showsBefore);
  });

  EXPECT_EQ(host.Window(target).showCalls - showsBefore, c.expectedShows) << c.description;
  EXPECT_EQ(target.loads - loadsBefore, c.expectedLoadsOfTarget) << c.description;
  EXPECT_EQ(showsBeforeEachMatch, c.showsBeforeEachMatch) << c.description;
}

// Read with the cases: in {0, 1, 2} with target 1, the walk shows the target at Form1, reaches the
// target after one show, then shows it again at Form3, for 2 shows. An unloaded target is loaded
// by its first show, but the walk covers only the windows loaded when it began: {0, 2} gives 2
// shows, 1 load and no callback.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSetWalkTest,
    ::testing::Values(
        WalkCase{"one window, target not loaded: loaded and shown once", {0}, 1, 1, 1, {}},
        WalkCase{"target not loaded: the window it loads is not visited", {0, 2}, 1, 2, 1, {}},
        WalkCase{"target loaded second: the match comes after one show", {0, 1}, 1, 1, 0, {1}},
        WalkCase{"target loaded in the middle of three", {0, 1, 2}, 1, 2, 0, {1}},
        WalkCase{"target loaded first of three", {1, 0, 2}, 1, 2, 0, {0}},
        WalkCase{"the target is the only window: only the match", {1}, 1, 0, 0, {0}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace tavirel
