#include "registry/registry_format.h"

#include <charconv>
#include <set>
#include <stdexcept>

#include "winreg.h"
#include "zibexceptions.h"
#include "zibtext.h"

namespace zib::registry {

namespace {

constexpr std::string_view kVersionLine = "ZIB registry 1";
constexpr std::string_view kVersionPrefix = "ZIB registry ";
constexpr std::string_view kEndLine = "end";

struct ValueTypeName {
  DWORD type;
  std::string_view name;
  bool textForm;  // data may be written as quoted text
};

constexpr ValueTypeName kValueTypes[] = {
    {REG_NONE, "none", false},         {REG_SZ, "sz", true},
    {REG_EXPAND_SZ, "expand_sz", true}, {REG_BINARY, "binary", false},
    {REG_DWORD, "dword", false},       {REG_DWORD_BIG_ENDIAN, "dword_be", false},
    {REG_LINK, "link", false},         {REG_MULTI_SZ, "multi_sz", true},
    {REG_QWORD, "qword", false},
};

const ValueTypeName* TypeByNumber(DWORD type) {
  for (const auto& row : kValueTypes)
    if (row.type == type) return &row;
  return nullptr;
}

const ValueTypeName* TypeByName(std::string_view name) {
  for (const auto& row : kValueTypes)
    if (row.name == name) return &row;
  return nullptr;
}

// ---- writing

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscapedUnit(std::string& out, char16_t c) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xF];
}

void AppendQuoted(std::string& out, std::u16string_view text) {
  out += '"';
  size_t runStart = 0;
  auto flush = [&](size_t end) {
    if (end > runStart) out += zib::Utf16ToUtf8(text.substr(runStart, end - runStart));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a valid pair is plain text
      continue;
    }
    const char* simple = nullptr;
    switch (c) {
      case u'\\': simple = "\\\\"; break;
      case u'"': simple = "\\\""; break;
      case u'\n': simple = "\\n"; break;
      case u'\r': simple = "\\r"; break;
      case u'\t': simple = "\\t"; break;
      default: break;
    }
    if (simple == nullptr && !(c < 0x20 || c == 0x7F || high || low)) continue;
    flush(i);
    if (simple != nullptr)
      out += simple;
    else
      AppendEscapedUnit(out, c);
    runStart = i + 1;
  }
  flush(text.size());
  out += '"';
}

bool HasTextForm(const RegValue& value) {
  const ValueTypeName* type = TypeByNumber(value.type);
  if (type == nullptr || !type->textForm) return false;
  const auto& d = value.data;
  return d.size() >= 2 && d.size() % 2 == 0 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0;
}

uint64_t LittleEndian(const std::vector<BYTE>& data) {
  uint64_t v = 0;
  for (size_t i = data.size(); i-- > 0;) v = (v << 8) | data[i];
  return v;
}

void AppendValue(std::string& out, const RegValue& value) {
  out += "value ";
  AppendQuoted(out, value.name);
  out += ' ';
  const ValueTypeName* type = TypeByNumber(value.type);
  if (type != nullptr)
    out += type->name;
  else
    out += std::to_string(value.type);
  out += ' ';
  if (HasTextForm(value)) {
    std::u16string text((value.data.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
    AppendQuoted(out, text);
  } else if ((value.type == REG_DWORD && value.data.size() == 4) ||
             (value.type == REG_QWORD && value.data.size() == 8)) {
    out += std::to_string(LittleEndian(value.data));
  } else {
    out += "hex:";
    for (BYTE b : value.data) {
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0xF];
    }
  }
  out += '\n';
}

void AppendKey(std::string& out, const RegKey& key, KeyPath& path, bool writeLine) {
  path.push_back(key.name);
  if (writeLine) {
    out += "key";
    for (const auto& part : path) {
      out += ' ';
      AppendQuoted(out, part);
    }
    out += '\n';
    for (const auto& [folded, value] : key.values) AppendValue(out, value);
  }
  for (const auto& [folded, sub] : key.subkeys) AppendKey(out, *sub, path, true);
  path.pop_back();
}

// ---- reading

struct ParseError : Exception {
  using Exception::Exception;
};

class LineReader {
 public:
  explicit LineReader(std::string_view line) : FLine(line) {}

  bool AtEnd() const { return FPos == FLine.size(); }

  void Space() {
    if (FPos >= FLine.size() || FLine[FPos] != ' ') throw ParseError("expected one space between items");
    ++FPos;
  }

  std::string_view Word() {
    size_t start = FPos;
    while (FPos < FLine.size() && FLine[FPos] != ' ') ++FPos;
    if (start == FPos) throw ParseError("missing item");
    return FLine.substr(start, FPos - start);
  }

  bool AtQuote() const { return FPos < FLine.size() && FLine[FPos] == '"'; }

  std::u16string Quoted() {
    if (!AtQuote()) throw ParseError("expected quoted text");
    ++FPos;
    std::u16string out;
    size_t runStart = FPos;
    auto flush = [&] {
      auto part = zib::Utf8ToUtf16Exact(FLine.substr(runStart, FPos - runStart));
      if (!part) throw ParseError("text is not valid UTF-8");
      out += *part;
    };
    while (true) {
      if (FPos >= FLine.size()) throw ParseError("unterminated quoted text");
      char c = FLine[FPos];
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) throw ParseError("unescaped control character");
      if (c == '"') {
        flush();
        ++FPos;
        return out;
      }
      if (c != '\\') {
        ++FPos;
        continue;
      }
      flush();
      if (++FPos >= FLine.size()) throw ParseError("unterminated escape");
      switch (FLine[FPos]) {
        case '\\': out += u'\\'; break;
        case '"': out += u'"'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (FLine.size() - FPos < 5) throw ParseError("short \\u escape");
          auto [end, ec] = std::from_chars(FLine.data() + FPos + 1, FLine.data() + FPos + 5, unit, 16);
          if (ec != std::errc() || end != FLine.data() + FPos + 5) throw ParseError("bad \\u escape");
          out += static_cast<char16_t>(unit);
          FPos += 4;
          break;
        }
        default: throw ParseError("unknown escape");
      }
      ++FPos;
      runStart = FPos;
    }
  }

 private:
  std::string_view FLine;
  size_t FPos = 0;
};

void CheckKeyName(const std::u16string& name) {
  if (name.empty() || name.size() > ZIB_REG_MAX_KEY_NAME || name.find(u'\\') != std::u16string::npos)
    throw ParseError("bad key name");
}

DWORD ParseType(std::string_view word) {
  if (const ValueTypeName* type = TypeByName(word)) return type->type;
  DWORD number = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number, 10);
  if (ec != std::errc() || end != word.data() + word.size()) throw ParseError("unknown value type");
  return number;
}

std::vector<BYTE> ParseData(LineReader& reader, DWORD type) {
  std::vector<BYTE> data;
  if (reader.AtQuote()) {
    const ValueTypeName* name = TypeByNumber(type);
    if (name == nullptr || !name->textForm) throw ParseError("quoted data for a type that is not text");
    std::u16string text = reader.Quoted();
    for (char16_t c : text) {
      data.push_back(static_cast<BYTE>(c & 0xFF));
      data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
  }
  std::string_view word = reader.Word();
  if (word.substr(0, 4) == "hex:") {
    word.remove_prefix(4);
    if (word.size() % 2 != 0) throw ParseError("odd number of hexadecimal digits");
    for (size_t i = 0; i < word.size(); i += 2) {
      unsigned byte = 0;
      auto [end, ec] = std::from_chars(word.data() + i, word.data() + i + 2, byte, 16);
      if (ec != std::errc() || end != word.data() + i + 2) throw ParseError("bad hexadecimal data");
      data.push_back(static_cast<BYTE>(byte));
    }
    return data;
  }
  size_t width = type == REG_DWORD ? 4 : type == REG_QWORD ? 8 : 0;
  if (width == 0) throw ParseError("a number is data only for dword and qword");
  uint64_t number = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number, 10);
  if (ec != std::errc() || end != word.data() + word.size() || (width == 4 && number > 0xFFFFFFFFu))
    throw ParseError("bad number");
  for (size_t i = 0; i < width; ++i) data.push_back(static_cast<BYTE>(number >> (8 * i)));
  return data;
}

class RegistryParser {
 public:
  explicit RegistryParser(RegKey& top) : FTop(top) {}

  // Returns true for the end line.
  bool Line(std::string_view line) {
    LineReader reader(line);
    std::string_view word = reader.Word();
    if (word == kEndLine) {
      if (!reader.AtEnd()) throw ParseError("text after end");
      return true;
    }
    if (word == "key")
      KeyLine(reader);
    else if (word == "value")
      ValueLine(reader);
    else
      throw ParseError("unknown line");
    if (!reader.AtEnd()) throw ParseError("text after the last item");
    return false;
  }

 private:
  void KeyLine(LineReader& reader) {
    KeyPath path;
    while (!reader.AtEnd()) {
      reader.Space();
      path.push_back(reader.Quoted());
    }
    if (path.empty()) throw ParseError("key without a name");
    if (path.size() - 1 > kMaxKeyDepth) throw ParseError("key too deep");
    RegKey* root = FTop.Find(path[0]);
    if (root == nullptr) throw ParseError("unknown root key");
    if (path.size() == 1) {
      if (!FSeenRoots.insert(FoldName(path[0])).second) throw ParseError("key appears twice");
      FCurrent = root;
      return;
    }
    KeyPath parentPath(path.begin(), path.end() - 1);
    RegKey* parent = FindPath(FTop, parentPath);
    if (parent == nullptr) throw ParseError("key before its parent");
    CheckKeyName(path.back());
    if (parent->Find(path.back()) != nullptr) throw ParseError("key appears twice");
    FCurrent = &parent->Add(path.back());
  }

  void ValueLine(LineReader& reader) {
    if (FCurrent == nullptr) throw ParseError("value before any key");
    reader.Space();
    RegValue value;
    value.name = reader.Quoted();
    if (value.name.size() > ZIB_REG_MAX_VALUE_NAME) throw ParseError("value name too long");
    reader.Space();
    value.type = ParseType(reader.Word());
    reader.Space();
    value.data = ParseData(reader, value.type);
    auto folded = FoldName(value.name);
    if (FCurrent->values.count(folded) != 0) throw ParseError("value appears twice");
    FCurrent->values.emplace(std::move(folded), std::move(value));
  }

  RegKey& FTop;
  RegKey* FCurrent = nullptr;
  std::set<std::u16string> FSeenRoots;
};

}  // namespace

std::string SerializeRegistry(const RegKey& top) {
  std::string out(kVersionLine);
  out += '\n';
  KeyPath path;
  for (const auto& [folded, root] : top.subkeys) AppendKey(out, *root, path, !root->values.empty());
  out += kEndLine;
  out += '\n';
  return out;
}

bool ParseRegistry(std::string_view text, RegKey& top, std::string& error) {
  RegistryParser parser(top);
  size_t lineNumber = 0;
  bool ended = false;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    ++lineNumber;
    if (newline == std::string_view::npos) {
      error = "line " + std::to_string(lineNumber) + ": the last line is cut off";
      return false;
    }
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      if (lineNumber == 1) {
        if (line == kVersionLine) continue;
        if (line.substr(0, kVersionPrefix.size()) == kVersionPrefix)
          throw ParseError("unsupported registry file version " + std::string(line.substr(kVersionPrefix.size())));
        throw ParseError("not a registry file");
      }
      if (line.empty() || line[0] == '#') continue;
      if (ended) throw ParseError("text after end");
      ended = parser.Line(line);
    } catch (const ParseError& e) {
      error = "line " + std::to_string(lineNumber) + ": " + e.what();
      return false;
    }
  }
  if (lineNumber == 0) {
    error = "the file is empty";
    return false;
  }
  if (!ended) {
    error = "the file ends before its end line";
    return false;
  }
  return true;
}

}  // namespace zib::registry
