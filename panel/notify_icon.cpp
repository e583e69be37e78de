#include "panel/notify_icon.h"

#include <algorithm>

#include "forms/app_info.h"
#include "forms/notify_icon_layout.h"

namespace tavirel {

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
  NotifyIconFields fields;
  static_cast<NotifyIconHeader&>(fields) = data;
  // A character the code page lacks cannot occur in a tip made of the title
  // and digits; should it, the tip is left blank rather than garbled.
  const std::string tip = host.ToAnsi(data.szTip).value_or(std::string());
  std::copy_n(tip.begin(), std::min(tip.size(), fields.szTip.size()), fields.szTip.begin());
  const std::vector<std::uint8_t> bytes = Encode(fields, kNotifyIconLayout32);
  NotifyIconRecord record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  return record;
}

}  // namespace tavirel
