#include "tests/e2e/pe_image.h"

namespace tavirel::e2e {

namespace {

// Little-endian reads that fail instead of reading past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool Has(std::uint64_t offset, std::uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  std::optional<std::uint64_t> Read(std::uint64_t offset, int size) const {
    if (!Has(offset, static_cast<std::uint64_t>(size))) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
      value = (value << 8) | static_cast<std::uint8_t>(bytes_[offset + static_cast<unsigned>(i)]);
    }
    return value;
  }
  std::optional<std::string> ReadString(std::uint64_t offset) const {
    if (!Has(offset, 1)) return std::nullopt;
    const std::size_t end = bytes_.find('\0', offset);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(bytes_.substr(offset, end - offset));
  }

 private:
  std::string_view bytes_;
};

struct Section {
  std::uint64_t virtualAddress = 0;
  std::uint64_t virtualSize = 0;
  std::uint64_t rawOffset = 0;
  std::uint64_t rawSize = 0;
};

// The file offset of a relative virtual address, through the section holding it.
std::optional<std::uint64_t> FileOffset(const std::vector<Section>& sections, std::uint64_t rva) {
  for (const Section& s : sections) {
    const std::uint64_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva < s.virtualAddress + extent) {
      const std::uint64_t within = rva - s.virtualAddress;
      if (within >= s.rawSize) return std::nullopt;  // in the zero-filled tail
      return s.rawOffset + within;
    }
  }
  return std::nullopt;
}

std::optional<PeImage> Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return std::nullopt;
}

constexpr int kImportDirectory = 1;
constexpr int kLoadConfigDirectory = 10;
constexpr int kDelayImportDirectory = 13;

}  // namespace

std::optional<PeImage> ParsePeImage(std::string_view bytes, std::string* error) {
  const Reader in(bytes);
  if (in.Read(0, 2) != 0x5A4Du) return Fail(error, "no MZ signature");
  const auto peOffset = in.Read(0x3C, 4);
  if (!peOffset) return Fail(error, "truncated DOS header");
  if (in.Read(*peOffset, 4) != 0x00004550u) return Fail(error, "no PE signature");

  const std::uint64_t fileHeader = *peOffset + 4;
  PeImage image;
  const auto machine = in.Read(fileHeader, 2);
  const auto sectionCount = in.Read(fileHeader + 2, 2);
  const auto optionalSize = in.Read(fileHeader + 16, 2);
  const auto characteristics = in.Read(fileHeader + 18, 2);
  if (!machine || !sectionCount || !optionalSize || !characteristics) {
    return Fail(error, "truncated file header");
  }
  image.machine = static_cast<std::uint16_t>(*machine);
  image.characteristics = static_cast<std::uint16_t>(*characteristics);

  const std::uint64_t optional = fileHeader + 20;
  const auto magic = in.Read(optional, 2);
  if (!magic || (*magic != 0x10B && *magic != 0x20B)) return Fail(error, "unknown optional header");
  image.optionalMagic = static_cast<std::uint16_t>(*magic);
  const bool pe32 = *magic == 0x10B;
  const auto subsystem = in.Read(optional + 68, 2);
  const auto imageBase = pe32 ? in.Read(optional + 28, 4) : in.Read(optional + 24, 8);
  const std::uint64_t directories = optional + (pe32 ? 96 : 112);
  const auto directoryCount = in.Read(directories - 4, 4);
  if (!subsystem || !imageBase || !directoryCount) return Fail(error, "truncated optional header");
  image.subsystem = static_cast<std::uint16_t>(*subsystem);

  std::vector<Section> sections;
  const std::uint64_t sectionTable = optional + *optionalSize;
  for (std::uint64_t i = 0; i < *sectionCount; ++i) {
    const std::uint64_t at = sectionTable + i * 40;
    const auto virtualSize = in.Read(at + 8, 4);
    const auto virtualAddress = in.Read(at + 12, 4);
    const auto rawSize = in.Read(at + 16, 4);
    const auto rawOffset = in.Read(at + 20, 4);
    if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) {
      return Fail(error, "truncated section table");
    }
    sections.push_back({*virtualAddress, *virtualSize, *rawOffset, *rawSize});
  }

  const auto directory = [&](int index) -> std::optional<std::uint64_t> {
    if (static_cast<std::uint64_t>(index) >= *directoryCount) return std::uint64_t{0};
    return in.Read(directories + static_cast<std::uint64_t>(index) * 8, 4);
  };

  // The import descriptors: 20 bytes each, the DLL name's address at +12,
  // the table ending with a descriptor of zeros.
  const auto imports = directory(kImportDirectory);
  if (!imports) return Fail(error, "truncated data directories");
  if (*imports != 0) {
    const auto table = FileOffset(sections, *imports);
    if (!table) return Fail(error, "import table outside every section");
    for (std::uint64_t at = *table;; at += 20) {
      if (!in.Has(at, 20)) return Fail(error, "truncated import table");
      const auto nameRva = in.Read(at + 12, 4);
      const auto thunks = in.Read(at + 16, 4);
      if (*nameRva == 0 && *thunks == 0) break;
      const auto nameOffset = FileOffset(sections, *nameRva);
      const auto name = nameOffset ? in.ReadString(*nameOffset) : std::nullopt;
      if (!name) return Fail(error, "import name outside the file");
      image.importedDlls.push_back(*name);
    }
  }

  // The delay-load descriptors: 32 bytes each, attributes at +0 (bit 0: the
  // addresses are relative), the DLL name's address at +4.
  const auto delayed = directory(kDelayImportDirectory);
  if (!delayed) return Fail(error, "truncated data directories");
  if (*delayed != 0) {
    const auto table = FileOffset(sections, *delayed);
    if (!table) return Fail(error, "delay-load table outside every section");
    for (std::uint64_t at = *table;; at += 32) {
      if (!in.Has(at, 32)) return Fail(error, "truncated delay-load table");
      const auto attributes = in.Read(at, 4);
      auto nameAddress = in.Read(at + 4, 4);
      if (*nameAddress == 0) break;
      if ((*attributes & 1) == 0) *nameAddress -= *imageBase;
      const auto nameOffset = FileOffset(sections, *nameAddress);
      const auto name = nameOffset ? in.ReadString(*nameOffset) : std::nullopt;
      if (!name) return Fail(error, "delay-load name outside the file");
      image.importedDlls.push_back(*name);
    }
  }
  // The load configuration: its own size first; DependentLoadFlags after
  // CSDVersion, at 54 in the 32-bit structure, at 78 in the 64-bit one.
  const auto loadConfig = directory(kLoadConfigDirectory);
  if (!loadConfig) return Fail(error, "truncated data directories");
  if (*loadConfig != 0) {
    const auto at = FileOffset(sections, *loadConfig);
    const auto size = at ? in.Read(*at, 4) : std::nullopt;
    if (!size) return Fail(error, "load configuration outside the file");
    const std::uint64_t flagsAt = pe32 ? 54 : 78;
    if (*size >= flagsAt + 2) {
      const auto flags = in.Read(*at + flagsAt, 2);
      if (!flags) return Fail(error, "truncated load configuration");
      image.dependentLoadFlags = static_cast<std::uint16_t>(*flags);
    }
  }
  return image;
}

}  // namespace tavirel::e2e
