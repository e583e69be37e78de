#include "store/password_file.h"

#include <algorithm>

namespace tavirel {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// A password file holds one short line. Anything much larger is no password
// file: it reads as an unreadable one, and the panel does not read megabytes
// every second.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The file's text. A NUL character ends it: no text box can show or take one,
// so nothing after it could be seen or typed.
Text ReadFileText(Host& host) {
  const std::optional<std::string> bytes = host.ReadFile(PasswordFilePath(host), kMaxFileBytes);
  if (!bytes) return Text();
  Text text = host.FromAnsi(*bytes);
  text.resize(std::min(text.size(), text.find(u'\0')));
  return text;
}

}  // namespace

Text PasswordFilePath(Host& host) {
  return host.AppPath() + u"\\Zazived.ini";
}

Text JoinLines(TextView content) {
  Text lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t end = content.find(kCr, pos);
    if (end == TextView::npos) {
      lines.append(content.substr(pos));
      pos = content.size();
    } else {
      lines.append(content.substr(pos, end - pos));
      pos = end + 1;
      if (pos < content.size() && content[pos] == kLf) ++pos;
    }
    lines.append(u"\r\n");
  }
  return lines;
}

Text FirstField(TextView content) {
  const TextView line = content.substr(0, content.find_first_of(u"\r\n"));
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  if (start < line.size() && line[start] == u'"') {
    const TextView quoted = line.substr(start + 1);
    return Text(quoted.substr(0, quoted.find(u'"')));
  }
  const TextView field = line.substr(start);
  return Text(field.substr(0, field.find(u',')));
}

Text ReadPasswordLines(Host& host) {
  return JoinLines(ReadFileText(host));
}

Text ReadPasswordField(Host& host) {
  return FirstField(ReadFileText(host));
}

std::optional<Text> PasswordRefusal(Host& host, TextView password) {
  if (password.empty()) return u"密码不能为空";
  if (IsBlank(password.front())) return u"密码不能以空格或制表符开头";
  if (password.find_first_of(u"\r\n") != TextView::npos) return u"密码不能包含换行符";
  if (password.find(u'\0') != TextView::npos) return u"密码不能包含空字符";
  if (password.find(u',') != TextView::npos) return u"密码不能包含逗号";
  if (password.find(u'"') != TextView::npos) return u"密码不能包含双引号";
  if (!host.ToAnsi(password)) return u"密码含有本机文字编码无法保存的字符";
  return std::nullopt;
}

Outcome WritePassword(Host& host, TextView password) {
  if (std::optional<Text> refusal = PasswordRefusal(host, password)) {
    return Outcome::Failure(*std::move(refusal));
  }
  std::string bytes = *host.ToAnsi(password);
  bytes.append("\r\n");
  return host.ReplaceFile(PasswordFilePath(host), bytes);
}

}  // namespace tavirel
