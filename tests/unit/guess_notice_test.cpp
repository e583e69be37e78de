// The owner is told that someone tried: the message after the right
// password, and when the program shows it.
#include <gtest/gtest.h>

#include "lock/guess_notice.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kUnlock = 1765670400000;

TEST(GuessNotice, AgesInWholeUnitsOfTheLargestReachedOnce) {
  const struct {
    std::int64_t age;
    const char16_t* text;
  } rows[] = {
      {20 * kSecond + 1, u"不到 1 分钟"},
      {59 * kSecond + 999, u"不到 1 分钟"},
      {kMinute, u"1 分钟"},
      {kMinute + 59 * kSecond, u"1 分钟"},
      {59 * kMinute + 59 * kSecond, u"59 分钟"},
      {kHour, u"1 小时"},
      {2 * kHour + 59 * kMinute, u"2 小时"},
      {kDay - 1, u"23 小时"},
      {kDay, u"1 天"},
      {400 * kDay + 23 * kHour, u"400 天"},
  };
  for (const auto& row : rows) EXPECT_EQ(AgeText(row.age), row.text) << row.age;
}

TEST(GuessNotice, TellsHowManyAndHowLongAgoTheFirstUnlessTheyWereTheOwnersTypos) {
  const struct {
    const char* description;
    WrongGuesses guesses;
    std::optional<Text> notice;
  } rows[] = {
      {"none", {}, std::nullopt},
      {"one, 21 s before",
       {1, kUnlock - 21 * kSecond, kUnlock - 21 * kSecond},
       u"上次解锁后，密码输错了 1 次，最早一次距今 不到 1 分钟。"},
      {"three, the first 25 s before",
       {3, kUnlock - 2 * kSecond, kUnlock - 25 * kSecond},
       u"上次解锁后，密码输错了 3 次，最早一次距今 不到 1 分钟。"},
      {"the first exactly 20 s before: the owner's typos",
       {2, kUnlock - kSecond, kUnlock - 20 * kSecond},
       std::nullopt},
      {"one just before", {1, kUnlock - 3 * kSecond, kUnlock - 3 * kSecond}, std::nullopt},
      {"forty, the first an hour and a half before",
       {40, kUnlock - kMinute, kUnlock - 90 * kMinute},
       u"上次解锁后，密码输错了 40 次，最早一次距今 1 小时。"},
      {"the first eight minutes before",
       {12, kUnlock - kMinute, kUnlock - 8 * kMinute - 30 * kSecond},
       u"上次解锁后，密码输错了 12 次，最早一次距今 8 分钟。"},
      {"the first three days before, across restarts",
       {4294967295u, kUnlock - kDay, kUnlock - 3 * kDay - kHour},
       u"上次解锁后，密码输错了 4294967295 次，最早一次距今 3 天。"},
      {"an older build's count: the first unknown",
       {7, kUnlock - 3 * kSecond},
       u"上次解锁后，密码输错了 7 次。"},
      {"the clock set back since the first: how long ago unknown",
       {2, kUnlock + kHour, kUnlock + kHour},
       u"上次解锁后，密码输错了 2 次。"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WrongGuessesNotice(row.guesses, kUnlock), row.notice) << row.description;
  }
}

class GuessNoticeTest : public testing::ProgramTest {
 protected:
  static constexpr TextView kGuessFile = u"C:\\Tavirel\\Tavirel.guesses";

  void Wrong(int times) {
    for (int i = 0; i < times; ++i) TryUnlock(u"wrong");
  }
  std::vector<Text> Notices() const {
    std::vector<Text> notices;
    for (const auto& message : host.messages) {
      if (message.owner == testing::FakeHost::kNoOwner) notices.push_back(message.text);
    }
    return notices;
  }
};

TEST_F(GuessNoticeTest, AfterTheUnlockOfAFirstInstanceItsWindowsGoOnWhileTheNoticeShows) {
  program.Start();
  host.Advance(100);
  Wrong(3);
  host.Advance(25000);
  TryUnlock(u"abc");
  ASSERT_FALSE(lock.Loaded());
  EXPECT_EQ(Notices(),
            std::vector<Text>{u"上次解锁后，密码输错了 3 次，最早一次距今 不到 1 分钟。"});
  EXPECT_FALSE(host.QuitRequested());
  // It waits for nobody: the idle monitor locks the screen again.
  host.Advance(3 * 60 * 1000 + 1000);
  EXPECT_TRUE(lock.Loaded()) << "the idle lock did not come";
  EXPECT_EQ(lock.TSY.Caption(), u"请输入密码解锁") << "the count went with the unlock";
  TryUnlock(u"abc");
  EXPECT_EQ(Notices().size(), 1u) << "told twice";
}

TEST_F(GuessNoticeTest, TheOwnersTyposJustBeforeTheUnlockAreNotTold) {
  program.Start();
  host.Advance(25000);
  Wrong(1);
  host.Advance(3000);
  TryUnlock(u"abc");
  ASSERT_FALSE(lock.Loaded());
  EXPECT_TRUE(Notices().empty());
}

// A second instance ends when its lock window goes: the notice is asked
// for all the same (the Windows host shows it until it is closed, and the
// process ends then).
TEST_F(GuessNoticeTest, ASecondInstanceTellsAsWellAsItEnds) {
  host.prevInstance = true;
  program.Start();
  host.Advance(100);
  Wrong(2);
  host.Advance(kMinute * 5);
  TryUnlock(u"abc");
  EXPECT_TRUE(host.QuitRequested());
  EXPECT_EQ(Notices(), std::vector<Text>{u"上次解锁后，密码输错了 2 次，最早一次距今 5 分钟。"});
}

// The wrong passwords were judged by a lock that was ended, or before a
// restart: the file carries them, and the moment of the first, to the lock
// that is unlocked; an older build's file carries the count alone.
TEST_F(GuessNoticeTest, WrongPasswordsOfAnEarlierLockAreTold) {
  const struct {
    const char* description;
    std::string file;
    Text notice;
  } rows[] = {
      {"this build's",
       FormatWrongGuesses({4, host.SystemClock() - kHour, host.SystemClock() - 2 * kHour}),
       u"上次解锁后，密码输错了 4 次，最早一次距今 2 小时。"},
      {"an older build's", "4\r\n1765666800000\r\n", u"上次解锁后，密码输错了 4 次。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    host.messages.clear();
    host.files[Text(kGuessFile)] = row.file;
    program.runtime.Show(lock);
    ASSERT_NO_FATAL_FAILURE(Unlock());
    EXPECT_EQ(Notices(), std::vector<Text>{row.notice});
    EXPECT_FALSE(host.files.contains(kGuessFile));
  }
}

}  // namespace
}  // namespace tavirel
