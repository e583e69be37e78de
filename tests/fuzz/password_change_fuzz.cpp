// Feeds arbitrary UTF-16 text to the password change: whatever it stores
// must read back exactly, and whatever it refuses must leave the file alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/password_file.h"
#include "tests/support/fake_host.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavirel;
  testing::FakeHost host;
  const Text path = PasswordFilePath(host);
  host.files[path] = "old\r\n";
  Text password(size / 2, u'\0');
  std::memcpy(password.data(), data, password.size() * 2);

  const Outcome outcome = WritePassword(host, password);
  if (outcome.ok) {
    Require(ReadPasswordField(host) == password);
    Require(ReadPasswordLines(host) == password + u"\r\n");
  } else {
    Require(!outcome.reason.empty());
    Require(host.files[path] == "old\r\n");
  }
  return 0;
}
