#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Windows Cyrillic code page (Windows-1251), in which the older Windows
// programs wrote their record files: bytes 0x00..0x7F are ASCII, each byte of
// 0x80..0xFF one character, except 0x98, which the code page leaves undefined.

// The character of a byte 0x80..0xFF as a Unicode code point; 0 for 0x98.
char32_t Windows1251Character(unsigned char byte);

// The text in UTF-8; empty when it holds the undefined byte 0x98.
std::optional<std::string> Windows1251ToUtf8(std::string_view bytes);
