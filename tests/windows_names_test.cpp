#include "windows_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// Every UTF-16 name, lone surrogates included, goes through WTF-8 and
// comes back as it was.
TEST(WindowsNames, EveryNameComesBackAsItWas) {
  const struct {
    std::wstring wide;
    std::string wtf8;
  } cases[] = {
      {L"notes.txt", "notes.txt"},
      {L"n\u014dtes.txt", "n\xc5\x8dtes.txt"},
      {L"\u56fe\u6807.xbm", "\xe5\x9b\xbe\xe6\xa0\x87.xbm"},
      {L"smile\U0001F600", "smile\xf0\x9f\x98\x80"},
      {std::wstring(L"a") + wchar_t(0xd800) + L"b",
       "a\xed\xa0\x80"
       "b"},
      {std::wstring(L"a") + wchar_t(0xdc00), "a\xed\xb0\x80"},
      {std::wstring(1, wchar_t(0xdbff)) + wchar_t(0xdbff), "\xed\xaf\xbf\xed\xaf\xbf"},
      {std::wstring(1, wchar_t(0xdc00)) + wchar_t(0xd800), "\xed\xb0\x80\xed\xa0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wtf8_of(c.wide.c_str()), c.wtf8);
    EXPECT_EQ(wide_of(c.wtf8), c.wide);
  }
  // Bytes that begin no character are no name's, and say so.
  EXPECT_EQ(wide_of("a\x80z"), L"a\ufffdz");
  EXPECT_EQ(wide_of("\xe5\x9b"), L"\ufffd\ufffd");
}

// Each call's names are its own, those of the command line after the
// program's: a later call neither adds to them nor moves them.
TEST(WindowsNames, ArgumentsTakenAgainAreTheSameNames) {
  const auto names_of = [](const Arguments& given) {
    return std::vector<std::string>(given.names.begin(), given.names.end());
  };
  const Arguments first = arguments(0, nullptr);
  const std::vector<std::string> names = names_of(first);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(__argc - 1));
  const Arguments second = arguments(0, nullptr);
  EXPECT_EQ(names_of(second), names);
  EXPECT_EQ(names_of(first), names);
}

}  // namespace
