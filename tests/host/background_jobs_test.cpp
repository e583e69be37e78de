// The program's background thread and the picture it prepares at start-up,
// when the system has no thread to spare and when a job waits on another
// program at the end: nothing may hang or be freed under a running job.
#include <gtest/gtest.h>

#include <memory>

#include "forms/design.h"
#include "program/system/background_thread.h"
#include "program/windows/picture.h"

namespace tavirel::win32 {
namespace {

using Event = std::shared_ptr<void>;

Event MakeEvent() {
  return Event(::CreateEventW(nullptr, TRUE, FALSE, nullptr), &::CloseHandle);
}

bool Signalled(const Event& event, DWORD within) {
  return ::WaitForSingleObject(event.get(), within) == WAIT_OBJECT_0;
}

// A runner with no thread to spare, as when the system cannot make one.
class RefusingRunner : public JobRunner {
 public:
  bool Run(std::function<void()>) override { return false; }
};

// A maximized window with one picture, as the lock window is.
FormDesign WindowWithAPicture(int picture) {
  return FormDesign{
      .name = "Picture",
      .windowState = WindowState::Maximized,
      .controls = {{.name = "Image1", .kind = ControlKind::Image, .picture = picture}},
  };
}

constexpr int kPicture = 101;  // no such resource here: decoding it fails

TEST(PicturePreparation, WithNoThreadToSpareNothingIsPreparedAndNothingWaits) {
  RefusingRunner runner;
  PictureCodec codec;
  codec.PrepareFor(::GetModuleHandleW(nullptr), WindowWithAPicture(kPicture), runner);
  EXPECT_FALSE(codec.TakePrepared(kPicture).has_value())
      << "the window thread is to decode the picture itself";
}

TEST(PicturePreparation, APictureThatCannotBeDecodedIsPreparedAsNothing) {
  BackgroundThread thread;
  PictureCodec codec;
  codec.PrepareFor(::GetModuleHandleW(nullptr), WindowWithAPicture(kPicture), thread);
  const std::optional<PreparedPicture> prepared = codec.TakePrepared(kPicture);
  ASSERT_TRUE(prepared.has_value());
  EXPECT_FALSE(prepared->decoded);
  EXPECT_FALSE(codec.TakePrepared(kPicture).has_value()) << "taken once";
}

// The last notification-icon call of a program is given to the thread just
// before the end: the jobs given before it runs out are done.
TEST(BackgroundThread, TheJobsGivenBeforeTheEndAreDone) {
  const Event done = MakeEvent();
  {
    BackgroundThread thread;
    ASSERT_TRUE(thread.Run([] { ::Sleep(200); }));
    ASSERT_TRUE(thread.Run([done] { ::SetEvent(done.get()); }));
  }
  EXPECT_TRUE(Signalled(done, 0));
}

// A job that waits on another program that does not answer (a notification
// area that hangs) does not hold up the end for good, and when it is let go
// afterwards it finishes with nothing of the thread's owner under it.
TEST(BackgroundThread, GoesWhileAJobStillWaitsAndTheJobFinishesSafelyAfterwards) {
  const Event release = MakeEvent();
  const Event finished = MakeEvent();
  const Event after = MakeEvent();
  {
    BackgroundThread thread;
    ASSERT_TRUE(thread.Run([release, finished] {
      ::WaitForSingleObject(release.get(), INFINITE);
      ::SetEvent(finished.get());
    }));
    ASSERT_TRUE(thread.Run([after] { ::SetEvent(after.get()); }));
  }
  EXPECT_FALSE(Signalled(finished, 0)) << "the job was cut short";
  ::SetEvent(release.get());
  EXPECT_TRUE(Signalled(finished, 5000));
  EXPECT_TRUE(Signalled(after, 5000)) << "the job given after it was dropped";
}

// The ends it is asked to report (the watchdog's) are reported once each,
// in any order, between the jobs; the handle given may be closed at once.
TEST(BackgroundThread, ReportsEachObjectSignalledOnceBetweenTheJobs) {
  BackgroundThread thread;
  const Event first = MakeEvent();
  const Event second = MakeEvent();
  const Event reported(::CreateEventW(nullptr, FALSE, FALSE, nullptr),
                       &::CloseHandle);  // auto-reset
  volatile LONG reports = 0;
  const auto report = [&] {
    ::InterlockedIncrement(&reports);
    ::SetEvent(reported.get());
  };
  {
    const Event given = MakeEvent();
    ASSERT_TRUE(thread.WhenSignalled(given.get(), report));
    ::SetEvent(given.get());  // and closed here, before the thread looks
  }
  ASSERT_TRUE(Signalled(reported, 5000));
  ASSERT_TRUE(thread.WhenSignalled(first.get(), report));
  ASSERT_TRUE(thread.WhenSignalled(second.get(), report));
  const Event jobDone = MakeEvent();
  ASSERT_TRUE(thread.Run([jobDone] { ::SetEvent(jobDone.get()); }));
  EXPECT_TRUE(Signalled(jobDone, 5000)) << "the watches hold up no job";
  ::SetEvent(second.get());
  ASSERT_TRUE(Signalled(reported, 5000));
  EXPECT_EQ(reports, 2);
  ::SetEvent(first.get());
  ASSERT_TRUE(Signalled(reported, 5000));
  ::Sleep(100);
  EXPECT_EQ(reports, 3) << "an object that stays signalled is reported once";
}

}  // namespace
}  // namespace tavirel::win32
