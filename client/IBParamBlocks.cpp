#include "IBParamBlocks.h"

#include <ibase.h>

#include <climits>
#include <cstdint>
#include <string_view>

#include "IBErrors.h"
#include "IBParamNames.h"
#include "zibtext.h"

namespace {

// An item's length is one byte. A longer value is refused: cut short, a
// password or a path would name something else.
constexpr size_t MaxItemLength = 255;

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return Text;
}

void RemovePrefix(std::string& Key, std::string_view Prefix) {
  if (Key.compare(0, Prefix.size(), Prefix) == 0) Key.erase(0, Prefix.size());
}

template <typename TName, size_t N>
const TName* FindName(const TName (&Table)[N], const std::string& Key) {
  for (const auto& entry : Table)
    if (entry.Name == Key) return &entry;
  return nullptr;
}

void AppendCounted(std::vector<char>& Block, int Code, std::string_view Name, std::string_view Value) {
  if (Value.size() > MaxItemLength)
    throw EDatabaseError("Parameter block value of " + std::string(Name) + " is longer than 255 bytes");
  Block.push_back(static_cast<char>(Code));
  Block.push_back(static_cast<char>(Value.size()));
  Block.insert(Block.end(), Value.begin(), Value.end());
}

// The lengths passed with a block are signed 16-bit counts.
void CheckBlockLength(const std::vector<char>& Block) {
  if (Block.size() > SHRT_MAX) throw EDatabaseError("Parameter block exceeds 32767 bytes");
}

}  // namespace

std::vector<char> BuildDPB(const std::vector<std::string>& Lines) {
  std::vector<char> block{static_cast<char>(isc_dpb_version1)};
  for (const std::string& line : Lines) {
    size_t eq = line.find('=');
    std::string_view name = eq == std::string::npos ? std::string_view() : std::string_view(line).substr(0, eq);
    if (Trim(name).empty()) continue;
    std::string key = zib::AsciiLowerCase(name);
    std::string value = line.substr(eq + 1);
    RemovePrefix(key, "isc_dpb_");
    const TDPBName* item = FindName(DPBNames, key);
    if (!item) RaiseClientError(ceDPBConstantUnknown, {0});
    switch (item->Kind) {
      case TDPBItemKind::Text:
        AppendCounted(block, item->Code, item->Name, value);
        break;
      case TDPBItemKind::Byte:
        block.insert(block.end(), {static_cast<char>(item->Code), 1, static_cast<char>(StrToInt(value) & 0xFF)});
        break;
      case TDPBItemKind::Sweep:
        block.insert(block.end(), {static_cast<char>(item->Code), 1, 2});
        break;
      case TDPBItemKind::Int32: {
        uint32_t n = static_cast<uint32_t>(StrToInt(value));
        block.insert(block.end(), {static_cast<char>(item->Code), 4, static_cast<char>(n & 0xFF),
                                   static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
                                   static_cast<char>((n >> 24) & 0xFF)});
        break;
      }
      case TDPBItemKind::Zero:
        block.insert(block.end(), {static_cast<char>(item->Code), 1, 0});
        break;
      case TDPBItemKind::Unsupported:
        RaiseClientError(ceDPBConstantNotSupported, {item->Name});
    }
  }
  CheckBlockLength(block);
  return block;
}

std::vector<char> BuildTPB(const std::vector<std::string>& Lines) {
  std::vector<char> block;
  if (Lines.empty()) return block;
  block.push_back(static_cast<char>(isc_tpb_version3));
  for (const std::string& line : Lines) {
    if (Trim(line).empty()) continue;
    size_t eq = line.find('=');
    std::string key = zib::AsciiLowerCase(std::string_view(line).substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    RemovePrefix(key, "isc_tpb_");
    const TTPBName* item = FindName(TPBNames, key);
    if (!item) RaiseClientError(ceTPBConstantUnknown, {0});
    switch (item->Kind) {
      case TTPBItemKind::Flag:
        block.push_back(static_cast<char>(item->Code));
        break;
      case TTPBItemKind::Table:
        AppendCounted(block, item->Code, item->Name, value);
        break;
      case TTPBItemKind::Unsupported:
        RaiseClientError(ceTPBConstantNotSupported, {item->Name});
    }
  }
  CheckBlockLength(block);
  return block;
}
