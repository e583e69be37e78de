#include "panel/notify_icon.h"

#include <algorithm>

#include "app/app_info.h"

namespace tavirel {

namespace {

void PutUint32(NotifyIconRecord& record, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Text TipText() {
  return Text(kAppTitle) + u"(版本 " + DecimalText(kVersionMajor) + u"." +
         DecimalText(kVersionMinor) + u"." + DecimalText(kVersionRevision) + u")" + u'\0';
}

Text FixedTip(TextView text) {
  Text tip(text.substr(0, kTipChars));
  tip.resize(kTipChars, u' ');
  return tip;
}

NotifyIconRecord AnsiLayout(const NotifyIconData& data, Host& host) {
  constexpr std::size_t kTipOffset = 24;
  NotifyIconRecord record{};
  PutUint32(record, 0, data.cbSize);
  PutUint32(record, 4, data.hWnd);
  PutUint32(record, 8, data.uID);
  PutUint32(record, 12, data.uFlags);
  PutUint32(record, 16, data.uCallbackMessage);
  PutUint32(record, 20, data.hIcon);
  // A character the code page lacks cannot occur in a tip made of the title
  // and digits; should it, the tip is left blank rather than garbled.
  const std::string tip = host.ToAnsi(data.szTip).value_or(std::string());
  const std::size_t length = std::min(tip.size(), record.size() - kTipOffset);
  std::copy_n(tip.begin(), length, record.begin() + kTipOffset);
  return record;
}

}  // namespace tavirel
