#pragma once

#include <string>
#include <string_view>

// Text is UTF-16 with value semantics: copies are independent, so a string handed to another
// thread is never shared with its sender.
using String = std::u16string;

// Conversions at the edges (test output, terminals, UTF-8 toolkits). Invalid sequences become
// U+FFFD instead of being dropped.
std::string ToUtf8(std::u16string_view AText);
String FromUtf8(std::string_view AText);
