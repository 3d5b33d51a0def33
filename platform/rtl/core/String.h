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

// What decoding does with bytes that are not well-formed UTF-8: a stray or missing continuation
// byte, an overlong form, an encoded surrogate, a value above U+10FFFF.
enum class TInvalidUtf8 {
  Replace,  // each byte that starts no well-formed character becomes U+FFFD; decoding goes on
  Reject,   // decoding stops at the first such byte
};

// Appends AText, decoded, to AOut. Returns false only under Reject, when AText is not
// well-formed; AOut then ends with what came before the fault. FromUtf8 is this with Replace.
bool AppendFromUtf8(String& AOut, std::string_view AText, TInvalidUtf8 APolicy);
