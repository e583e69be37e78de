// The headers and import table of a PE file, read from its bytes, so that
// what the linker produced can be checked on any system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavirel::e2e {

struct PeImage {
  std::uint16_t machine = 0;          // IMAGE_FILE_HEADER.Machine
  std::uint16_t characteristics = 0;  // IMAGE_FILE_HEADER.Characteristics
  std::uint16_t optionalMagic = 0;    // 0x10B for PE32, 0x20B for PE32+
  std::uint16_t subsystem = 0;        // IMAGE_OPTIONAL_HEADER.Subsystem
  // The DLLs named by the import table and the delay-load import table, as stored.
  std::vector<std::string> importedDlls;
  // The load configuration's DependentLoadFlags, the search flags of the
  // libraries the image and its libraries import; nothing when the image
  // has no load configuration or one too short to hold them.
  std::optional<std::uint16_t> dependentLoadFlags;
};

// Parses the bytes of a PE file; nothing, with the reason in `error`, when
// they are not a well-formed PE image.
std::optional<PeImage> ParsePeImage(std::string_view bytes, std::string* error = nullptr);

}  // namespace tavirel::e2e
