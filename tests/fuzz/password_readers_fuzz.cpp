// Feeds arbitrary bytes as the password file to both readers and checks
// what each promises of its result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  host.files[PasswordFilePath(host)] = bytes;
  // What the readers promise to see: the decoded file up to its first NUL,
  // or nothing for a file over 64 KiB.
  Text content = bytes.size() > 64 * 1024 ? Text() : host.FromAnsi(bytes);
  content.resize(std::min(content.size(), content.find(u'\0')));

  // The display: every line followed by CR LF, and no CR without its LF.
  const Text lines = ReadPasswordLines(host);
  Require(lines.empty() == content.empty());
  Require(lines.empty() || lines.ends_with(u"\r\n"));
  for (std::size_t i = lines.find(u'\r'); i != Text::npos; i = lines.find(u'\r', i + 1)) {
    Require(i + 1 < lines.size() && lines[i + 1] == u'\n');
  }

  // The field: part of the first line, without line ends; a comma only
  // inside quotation marks.
  const Text field = ReadPasswordField(host);
  const TextView firstLine = TextView(content).substr(0, content.find_first_of(u"\r\n"));
  Require(field.find_first_of(u"\r\n") == Text::npos);
  Require(firstLine.find(field) != TextView::npos);
  const std::size_t start = firstLine.find_first_not_of(u" \t");
  const bool quoted = start != TextView::npos && firstLine[start] == u'"';
  Require(quoted || field.find(u',') == Text::npos);
  return 0;
}
