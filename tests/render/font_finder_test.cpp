// Finding the Japanese font: fontconfig's answer, the configured override, and the
// messages when there is nothing usable.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/text/font_finder.h"
#include "platform/text/font_library.h"

namespace ame {
namespace {

// Runs the font search against the machine's own fonts and against fontconfig setups built in a
// scratch folder, then opens the result where it matters that the file really loads. An empty path
// means the search failed, and the error string then carries the reason. The fixture gives each
// test its own folder, and FindWithOnly fills it with a private configuration so that the
// installed fonts stay out of the search.
class RenderFontFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ame-fonts-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable buffer, and dir_
    // is set only after it succeeds.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(RenderFontFinderTest, FontconfigFindsAFontThatDrawsJapanese) {
  std::string error;
  const std::string path = FindJapaneseFont({}, &error);
  ASSERT_FALSE(path.empty()) << error;
  auto fonts = FontLibrary::Open(path, &error);
  ASSERT_TRUE(fonts) << error;
  for (char32_t c : {U'雨', U'あ', U'ア', U'。', U'「'}) EXPECT_TRUE(fonts->Provides(c)) << static_cast<uint32_t>(c);
}

TEST_F(RenderFontFinderTest, AConfiguredFontWins) {
  std::string error;
  const std::string found = FindJapaneseFont({}, &error);
  ASSERT_FALSE(found.empty()) << error;
  const std::filesystem::path copy = dir_ / "mine.ttf";
  std::filesystem::copy_file(found, copy);
  // The copy sits where the plain search did not point, so this exact path can only come from the
  // override.
  EXPECT_EQ(FindJapaneseFont(copy.string(), &error), copy.string());
}

TEST_F(RenderFontFinderTest, AMissingConfiguredFontIsAnErrorNamingIt) {
  std::string error;
  const std::string missing = (dir_ / "gone.ttf").string();
  EXPECT_EQ(FindJapaneseFont(missing, &error), "");
  EXPECT_NE(error.find(missing), std::string::npos) << error;
}

// A fontconfig setup whose only font folder holds `font` (or nothing).
std::string FindWithOnly(const std::filesystem::path& dir, const std::string& font, std::string* error) {
  std::filesystem::create_directory(dir / "fonts");
  if (!font.empty()) std::filesystem::copy_file(font, dir / "fonts" / std::filesystem::path(font).filename());
  const std::filesystem::path conf = dir / "fonts.conf";
  // The stream is a temporary that closes at the end of the statement, so the whole configuration
  // is written out before the search reads it. The cache lives in the scratch folder too and goes
  // away with it.
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (dir / "fonts").string()
                      << "</dir><cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>\n";
  return FindJapaneseFont({}, error, conf.string());
}

TEST_F(RenderFontFinderTest, WithNoFontAtAllTheErrorSaysWhatToDo) {
  std::string error;
  EXPECT_EQ(FindWithOnly(dir_, {}, &error), "");
  EXPECT_NE(error.find("Japanese font"), std::string::npos) << error;
  EXPECT_NE(error.find("font path in the config"), std::string::npos) << error;
}

TEST_F(RenderFontFinderTest, ALatinOnlyFallbackIsNotTakenForJapanese) {
  const std::string latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(latin)) GTEST_SKIP() << "no Latin-only font here to offer fontconfig";
  std::string error;
  EXPECT_EQ(FindWithOnly(dir_, latin, &error), "");
  EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;
  EXPECT_NE(error.find("does not cover Japanese"), std::string::npos) << error;
}

TEST_F(RenderFontFinderTest, AFileThatIsNoFontIsRefusedWhenOpened) {
  const std::filesystem::path bogus = dir_ / "bogus.ttf";
  std::ofstream(bogus) << "not a font";
  std::string error;
  // A configured path comes back as given even though its content is no font; it is Open that
  // refuses the file.
  EXPECT_EQ(FindJapaneseFont(bogus.string(), &error), bogus.string());
  EXPECT_FALSE(FontLibrary::Open(bogus.string(), &error));
  EXPECT_NE(error.find("bogus.ttf"), std::string::npos) << error;
}

}  // namespace
}  // namespace ame
