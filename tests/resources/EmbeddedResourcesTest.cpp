// The program finds its icons and form layouts inside itself; these must be the very bytes of
// the files the build embedded, under the names the program asks for.
#include "EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
  // Binary mode keeps line ends as they are on platforms that would translate them, which a byte
  // comparison needs.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Does no bounds check, so the caller makes sure four bytes exist at that offset. 00 00 01 00
// gives 256.
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

struct EmbeddedFile {
  const char* name;
  std::string path;
};

TEST(EmbeddedResources, HoldEachFileByteForByteFollowedByNul) {
  const std::string icons = TWINCOUNT_ICON_DIR;
  const EmbeddedFile files[] = {
      {"TFRMBASE", TWINCOUNT_LAYOUT_BASE},
      {"TFRMMAIN", TWINCOUNT_LAYOUT_MAIN},
      {"icon-16.png", icons + "/twincount-16.png"},
      {"icon-24.png", icons + "/twincount-24.png"},
      {"icon-32.png", icons + "/twincount-32.png"},
      {"icon-48.png", icons + "/twincount-48.png"},
      {"icon-256.png", icons + "/twincount-256.png"},
  };
  for (const EmbeddedFile& file : files) {
    SCOPED_TRACE(file.name);
    const std::string_view* bytes = FindEmbeddedResource(file.name);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, ReadFile(file.path));
    // Reads the byte just past the view: the NUL must be there but is not counted in size().
    EXPECT_EQ(bytes->data()[bytes->size()], '\0');
  }
}

TEST(EmbeddedResources, IconsArePngsOfTheSizeInTheirName) {
  for (const std::uint32_t size : {16u, 24u, 32u, 48u, 256u}) {
    const std::string name = "icon-" + std::to_string(size) + ".png";
    SCOPED_TRACE(name);
    const std::string_view* png = FindEmbeddedResource(name);
    ASSERT_NE(png, nullptr);
    // Eight bytes of signature, four of chunk length, four of chunk type, then width at 16 and
    // height at 20 make 24. The reads below rely on this check.
    ASSERT_GT(png->size(), 24u);
    EXPECT_EQ(png->substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png->substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian32(*png, 16), size);
    EXPECT_EQ(BigEndian32(*png, 20), size);
  }
}

TEST(EmbeddedResources, FindOnlyExactNames) {
  // Wrong case, a trailing space and a bare prefix are here to catch a lookup that folds, trims or
  // matches only the start of a name.
  for (const char* name : {"", "tfrmbase", "TFRMBASE ", "TFRM", "FrmBase.layout", "icon-64.png"}) {
    EXPECT_EQ(FindEmbeddedResource(name), nullptr) << '"' << name << '"';
  }
}

}  // namespace
