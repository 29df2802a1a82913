#pragma once
// Show texts are single-byte Windows-1252. These convert them for output
// (UTF-8) and for glyph lookup (Unicode code points).
#include <string>
#include <string_view>

namespace diascope {

// The code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows does.
char32_t Cp1252ToUnicode(unsigned char byte);
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters the code page cannot hold (and malformed UTF-8) become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace diascope
