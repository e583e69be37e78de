// A lock with a stored password opens to that password alone. Every load
// starts on the set-password panel for a tenth of a second; whatever a
// person or a program does there in that time (a key held down as the lock
// comes up, text pasted or sent into the boxes, "取消" or "确认" clicked)
// neither closes the lock nor changes the password that opens it. Each way
// the lock window is loaded is tried: the program's start (also how the
// watchdog brings an ended lock back), a stand-in started while another
// instance runs, the idle lock and the panel's "开启锁屏".
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

class StoredPasswordTest : public testing::ProgramTest {
 protected:
  bool Unlocking() const { return !lock.Picture1.Visible() && lock.Picture2.Visible(); }
};

enum class LoadKind { StartUp, StandIn, Idle, PanelLock };

struct SetPanelCase {
  const char* description;
  std::function<void(testing::FakeHost&, Runtime&, Form2&)> act;
};

struct LoadAndAct {
  LoadKind load;
  SetPanelCase act;
};

class StoredPasswordTable : public StoredPasswordTest,
                            public ::testing::WithParamInterface<LoadAndAct> {
 protected:
  // Loads the lock window the given way; it has just loaded, its countdown untouched.
  void LoadLock(LoadKind kind) {
    switch (kind) {
      case LoadKind::StartUp:
        program.Start();
        break;
      case LoadKind::StandIn:
        host.prevInstance = true;
        program.Start();
        break;
      case LoadKind::Idle:
        program.Start();
        Unlock();
        while (!lock.Loaded()) host.Advance(1);
        break;
      case LoadKind::PanelLock:
        program.Start();
        Unlock();
        ShowPanel();
        ClickPanel("Command1");  // "开启锁屏"
        break;
    }
    ASSERT_TRUE(lock.Loaded());
    ASSERT_FALSE(Unlocking());
    ASSERT_EQ(lock.ConfirmCountdown, 1);
  }
};

TEST_P(StoredPasswordTable, NothingDoneOnTheSetPasswordPanelOpensTheLockOrChangesItsPassword) {
  const auto& [kind, c] = GetParam();
  LoadLock(kind);
  host.Advance(50);
  c.act(host, program.runtime, lock);
  host.Advance(50);
  ASSERT_TRUE(lock.Loaded()) << c.description;
  EXPECT_TRUE(Unlocking()) << c.description;
  EXPECT_EQ(lock.AcceptedPassword, u"abc") << c.description;
  EXPECT_EQ(host.files[Text(kPasswordFile)], "abc\r\n") << c.description;
  TryUnlock(u"new");
  EXPECT_TRUE(lock.Loaded()) << c.description;
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded()) << c.description;
}

const SetPanelCase kSetPanelCases[] = {
    {"a key held in the first box as the lock came up",
     [](auto& host, auto&, auto& lock) { host.Type(lock.Text1, u"abcaaaaaa"); }},
    {"typed into the second box",
     [](auto& host, auto&, auto& lock) { host.Type(lock.Text2, u"x"); }},
    {"a password of our own pasted into both boxes",
     [](auto& host, auto&, auto& lock) {
       host.Type(lock.Text1, u"new");
       host.Type(lock.Text2, u"new");
     }},
    {"both boxes emptied",
     [](auto& host, auto&, auto& lock) {
       host.Type(lock.Text1, u"");
       host.Type(lock.Text2, u"");
     }},
    {"\"取消\" clicked",
     [](auto& host, auto&, auto& lock) { host.Click(lock.ControlNamed("Command2")); }},
    {"\"取消\" sent by another program",
     [](auto&, auto& runtime, auto& lock) { runtime.Clicked(lock.ControlNamed("Command2")); }},
    {"a password of our own in both boxes and \"确认\" clicked",
     [](auto& host, auto&, auto& lock) {
       host.Type(lock.Text1, u"new");
       host.Type(lock.Text2, u"new");
       host.Click(lock.ControlNamed("Command1"));
     }},
    {"a password of our own in both boxes and \"确认\" sent",
     [](auto& host, auto& runtime, auto& lock) {
       host.Type(lock.Text1, u"new");
       host.Type(lock.Text2, u"new");
       runtime.Clicked(lock.ControlNamed("Command1"));
     }},
};

std::vector<LoadAndAct> AllRows() {
  std::vector<LoadAndAct> rows;
  for (const LoadKind kind :
       {LoadKind::StartUp, LoadKind::StandIn, LoadKind::Idle, LoadKind::PanelLock}) {
    for (const SetPanelCase& c : kSetPanelCases) rows.push_back({kind, c});
  }
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<LoadAndAct>& info) {
  static const char* const kinds[] = {"StartUp", "StandIn", "Idle", "PanelLock"};
  return std::string(kinds[static_cast<int>(info.param.load)]) + "_" +
         std::to_string(info.index % std::size(kSetPanelCases));
}

INSTANTIATE_TEST_SUITE_P(Loads, StoredPasswordTable, ::testing::ValuesIn(AllRows()), RowName);

// Without a stored password the panel is the way to set one for this lock,
// and "取消" closes it: nothing else would let the user out.
TEST_F(StoredPasswordTest, WithoutAStoredPasswordThePanelSetsOneAndCancelCloses) {
  host.files.clear();
  program.runtime.Show(lock);
  host.Advance(50);
  host.Type(lock.Text1, u"new");
  host.Type(lock.Text2, u"new");
  host.Click(lock.ControlNamed("Command1"));
  EXPECT_TRUE(Unlocking());
  EXPECT_EQ(lock.AcceptedPassword, u"new");
  TryUnlock(u"new");
  EXPECT_FALSE(lock.Loaded());

  program.runtime.Show(lock);
  host.Advance(150);
  host.Click(lock.ControlNamed("Command2"));
  EXPECT_FALSE(lock.Loaded());
}

}  // namespace
}  // namespace tavirel
