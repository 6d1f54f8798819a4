#include "platform/win32/command_line.h"

#include "platform/win32/wide.h"

namespace tessel::platform::win32 {

std::wstring quote_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped;
    // elsewhere they stand as they are.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Before the closing quote, every backslash is doubled.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::string>& args) {
  // The program's own name is split by simpler rules (up to the next quote
  // or space, no escapes): quoted whenever it holds a space.
  std::wstring line = program.find_first_of(L" \t") == std::wstring::npos ? program : L"\"" + program + L"\"";
  for (const auto& a : args) {
    line.push_back(L' ');
    line += quote_argument(to_wide(a));
  }
  return line;
}

}  // namespace tessel::platform::win32
