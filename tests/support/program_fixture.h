// The whole program on a fake host, with "abc" as the stored password.
#pragma once

#include <gtest/gtest.h>

#include "program/program.h"
#include "tests/support/fake_host.h"

namespace tavirel::testing {

class ProgramTest : public ::testing::Test {
 protected:
  static constexpr TextView kPasswordFile = u"C:\\Tavirel\\Zazived.ini";

  ProgramTest() {
    host.Attach(program.runtime);
    host.files[Text(kPasswordFile)] = "abc\r\n";
  }

  // Types `password` into the unlock box and presses "确定".
  void TryUnlock(TextView password) {
    host.UserInput();
    host.Type(lock.Text3, password);
    host.Click(lock.ControlNamed("Command3"));
  }
  // Lets the lock window confirm the stored password, then unlocks it.
  void Unlock() {
    host.Advance(100);
    TryUnlock(u"abc");
    ASSERT_FALSE(lock.Loaded());
  }
  // Brings the panel up as a double-click on its notification icon does.
  void ShowPanel() { program.runtime.MouseMoved(panel, 0x203); }
  void ClickPanel(std::string_view button) { host.Click(panel.ControlNamed(button)); }

  FakeHost host;
  Program program{host, host};
  Form1& panel = program.form1;
  Form2& lock = program.form2;
  Form3& monitor = program.form3;
};

}  // namespace tavirel::testing
