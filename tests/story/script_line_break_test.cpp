// Where the novel's lines break in its text window: every line of the shipped script that
// wraps at the window's width, with the display lines it is shown as, and the rules each
// break keeps: it falls between phrases, or inside a phrase only where that phrase is
// longer than a whole line; a quote in double primes stays whole; no line starts with a
// character the strict Japanese rules keep off the start of a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/text/font_finder.h"
#include "platform/text/font_library.h"
#include "platform/text/phrase_model.h"
#include "platform/text/text_layout.h"
#include "story/story_script.h"

namespace ame {
namespace {

// (list, index) -> the display lines joined by "|".
using BreakTable = std::map<std::pair<int, int>, std::string>;

// Every spoken line of the script that is wider than the text window, as it is shown.
// Closing copies and the copy in episode 8 are left out: they are laid out like the line
// they repeat.
const BreakTable kExpectedBreaks = {
    {{1, 1}, "「あ、どうぞ。ここ、まだ半分|空いてるよ"},
    {{1, 2}, "「急に降ってきたね。天気予報、|晴れって言ってたのに"},
    {{1, 3}, "「このお店、ずっとシャッターが|閉まってるの。だから雨宿りには|ちょうどいいんだ"},
    {{1, 4}, "「……ほら、聞いて。トタンの|屋根が、ぱらぱら鳴ってる"},
    {{1, 5}, "「雨の音って、屋根によって|違うんだよ。ここのは、小さい|太鼓みたい"},
    {{1, 6}, "「目をつぶると、もっとよく|聞こえるの"},
    {{1, 8}, "「あはは、ほんとにつぶってる。|素直なんだね"},
    {{1, 9}, "「この瓶？軒から落ちる雫を|集めてるの。……変でしょ。|自分でも笑っちゃう"},
    {{1, 10}, "「いっぱいになるまで、どれくらい|かかるかな"},
    {{1, 11}, "「雨がやむまで、よかったらここに|いて。ひとりだと、ちょっと|長いから"},
    {{2, 1}, "「また会ったね。今日も傘、|忘れたの？"},
    {{2, 2}, "「肩、びしょびしょだよ。|寒くない？ハンカチ、|これしかないけど"},
    {{2, 3}, "「はい、どうぞ。|返さなくていいよ。うさぎの柄で、|ちょっと恥ずかしいし"},
    {{2, 4}, "「わたし、ひより。お出かけ日和の|″日和″って書くの。雨の日ばっかり|出歩いてるのに、おかしいよね"},
    {{2, 5}, "「でもね、雨の日のほうが好き。|町が静かになるから"},
    {{2, 6}, "「きみは？……あ、いいの、|言わなくて。″雨宿りの人″でいいよ"},
    {{2, 7}, "「そのほうが、雨の日だけの|友だちって感じがするでしょ"},
    {{2, 8}, "「雨の日はね、たいていここに|いるの。学校の帰りも、休みの日も"},
    {{2, 9}, "「瓶、見て。このあいだより、|ちょっと増えたでしょ"},
    {{2, 10}, "「でも、ふたを閉め忘れた日が|あって……半分くらい、|こぼれちゃった"},
    {{2, 11}, "「こういうの、集めても|意味ないって、よく言われるんだ"},
    {{2, 12}, "「え、きみも何か集めてるの？……|水たまりを踏んだ回数？なにそれ、|おかしい"},
    {{2, 13}, "「じゃあ、わたしたち、意味のない|もの集め仲間だ。ふふ、変な仲間"},
    {{3, 1}, "「今日は先に来てたんだ。ちょっと|悔しい"},
    {{3, 2}, "「はい、これ。そこの自販機の|ココア。あったかいほうにしといた"},
    {{3, 3}, "「……はあ、あったまる。雨の日の|ココアって、なんでこんなに|おいしいんだろ"},
    {{3, 4}, "「あはは、猫まで来た。ここ、|雨宿りの名所なのかも"},
    {{3, 5}, "「あの子、濡れるのぜんぜん気に|してないみたい。いいなあ"},
    {{3, 6}, "「ねえ、雨の匂いって好き？|わたしは、降りはじめの匂いが|いちばん好き"},
    {{3, 7}, "「アスファルトがあったまってる|日に降ると、ふわって|上がってくるの"},
    {{3, 8}, "「あれ、ちゃんと名前が|あるんだって。なんだっけ、|ペトリ……忘れちゃった"},
    {{3, 9}, "「そう、それ！きみ、物知りだね。|ちょっと見直した"},
    {{3, 10}, "「あ、照れてる。耳まで|赤いよ、ははっ"},
    {{3, 11}, "「猫がきみの靴の匂い嗅いでる。|ははっ、気に入られたんじゃない？"},
    {{3, 12}, "「……雨、少し弱くなったかな。|音が細くなった"},
    {{3, 13}, "「こうしてると、時間がゆっくりに|なる気がする"},
    {{3, 14}, "「……やんだら、|帰らなきゃいけないんだよね。|当たり前なんだけど"},
    {{3, 15}, "「あと少しだけ、|降っててくれないかな"},
    {{3, 16}, "「あ、ほら、また強くなった。|聞こえちゃったのかもね"},
    {{4, 1}, "「ねえ、この看板、読める？|雨でにじんで、ほとんど|消えかけてるけど"},
    {{4, 2}, "「″傘″って書いてあるの。|傘屋さんの前で雨宿りって、|おかしいよね"},
    {{4, 3}, "「お店が開いてたら、ふたりとも|傘が買えたのにね。皮肉だなあ"},
    {{4, 4}, "「……わたし？買わないよ。|買ったら、雨宿りする理由が|なくなっちゃうもん"},
    {{4, 5}, "「昔はね、雨の日になると、ここに|貸し傘が並んでたんだって"},
    {{4, 6}, "「″返すのは次の雨の日で|いいよ″って。そういう|お店だったみたい"},
    {{4, 7}, "「次の雨の日まで、約束がずっと|続くの。そういうの、いいなって|思う"},
    {{4, 8}, "「……どうして|知ってるのかって？うーん、|なんとなく、かな"},
    {{4, 9}, "「……話、変えるね。わたし、|あした数学のテストなの。ぜんぜん|勉強してない"},
    {{4, 10}, "「雨の日って、なんにも手に|つかなくなるんだよね。|言い訳だけど"},
    {{4, 11}, "「……応援してくれるの？じゃあ、|ちょっとだけがんばれそう"},
    {{4, 12}, "「点数、次の雨の日に報告するね。|いい点でも、悪い点でも"},
    {{4, 13}, "「悪かったら、笑っていいよ。|わたしも一緒に笑うから"},
    {{5, 1}, "「……あ、来た。よかった。今日は|もう来ないかと思った"},
    {{5, 2}, "「テスト、返ってきたの。|見る？……やっぱり見ないで"},
    {{5, 3}, "「三十二点。……雨の|せいってことにしておいて"},
    {{5, 4}, "「自分で″笑っていいよ″って|言ったんだもんね。ほら、笑って。|あはは"},
    {{5, 5}, "「先生にね、|″空ばっかり見てる″って言われた。|ほんとのことだから困るよね"},
    {{5, 6}, "「……え、きみも|数学苦手だったの？なあんだ、|仲間じゃん"},
    {{5, 7}, "「ありがと。なんか、三十二点でも|いい気がしてきた"},
    {{5, 8}, "「空を見るのはね、おばあちゃんの|癖がうつったの"},
    {{5, 9}, "「雲の色で、あと何分で降るか|当てるんだよ。それが、よく|当たるの"},
    {{5, 10}, "「″西の空が灰色のうちは、傘を|持っておいき″って、いつも|言ってた"},
    {{5, 11}, "「……今は遠くの施設にいて、|なかなか会えないんだけどね"},
    {{5, 12}, "「電話すると、第一声が|″そっちは降ってるかい″なの。|もしもしより先に"},
    {{5, 13}, "「だから、雨の日は電話するの。|降ってるよって言うと、喜ぶから"},
    {{5, 14}, "「今日も、あとでかけようかな。|雨宿りの話もしちゃおう"},
    {{5, 15}, "「……きみのこと？うん、|話しちゃう。″雨宿りの人″って"},
    {{5, 16}, "「瓶、三分の一くらいまで来たよ。|あと何回降ったら、いっぱいに|なるかな"},
    {{5, 17}, "「梅雨のあいだには、たぶん|無理だね"},
    {{5, 18}, "「……いっぱいになったら？|どうしよう、考えてなかった。|ははっ"},
    {{5, 19}, "「いっぱいになったら、そのとき|考える。それでいいよね"},
    {{6, 1}, "「今日は風が強いね。雨が横から|吹きこんでくる"},
    {{6, 2}, "「もうちょっとこっち寄って。|そこ、雫が落ちてくるとこだから"},
    {{6, 3}, "「あっ、かばん……！待って、|拾わなくていい、自分でやるから"},
    {{6, 4}, "「……見えた？見えたよね。|折りたたみ傘"},
    {{6, 5}, "「えへへ……はい。実は、ずっと|持ってました。ごめんなさい"},
    {{6, 6}, "「嘘をついてたわけじゃないの。|ただ、さしてなかっただけで"},
    {{6, 7}, "「……変だと思うよね。傘が|あるのに、|わざわざ雨宿りしてるなんて"},
    {{6, 8}, "「ここにいたかったの。雨の日は、|ここに来ないと落ち着かなくて"},
    {{6, 9}, "「それに、傘をさして帰ったら、|きみに会えないし。……なんてね"},
    {{6, 10}, "「……ほんとはね、|それだけじゃないんだけど"},
    {{6, 11}, "「うまく言えない。言ったら、|なんだか本当の|ことになっちゃいそうで"},
    {{6, 12}, "「ごめん、急に重たいね。ほら、|猫まで困った顔してる"},
    {{6, 13}, "「……ねえ、シャッターに張り紙が|あるでしょ。読んだ？"},
    {{6, 14}, "「″今月末をもって″……そこまでで|いいよ。続きは、まだ読まないで"},
    {{6, 16}, "「この音、ちゃんと覚えて|おきたいな"},
    {{6, 17}, "「……もう少しだけ、ここで|こうしてていい？"},
    {{6, 18}, "「傘のこと内緒にしてたおわびに、|今度なにかおごるね"},
    {{6, 19}, "「だから……次の雨の日も、|来てくれる？"},
    {{6, 20}, "「よかった。ははっ、そんなに|何回もうなずかなくても、|わかったってば"},
    {{6, 21}, "「じゃあ、次の雨の日に。傘は、|まだ開かないでおくね"},
    {{7, 1}, "「はい、約束のおごり。肉まん、|半分こね"},
    {{7, 2}, "「雨の日の肉まんって、湯気まで|甘い気がする"},
    {{7, 3}, "「……あのね、このあいだの続き、|話してもいい？"},
    {{7, 4}, "「このお店、おばあちゃんの|お店なの。ずっと黙ってて、ごめん"},
    {{7, 5}, "「看板の傘の字、小さいころは、|わたしが毎朝拭いてたんだよ"},
    {{7, 6}, "「おばあちゃんが施設に入って、|お店を続けられる人がいなくなって"},
    {{7, 7}, "「今月の終わりに、建物ごと人に|渡すことになったの"},
    {{7, 8}, "「それまでに中を片付けてって、|鍵を預かってるんだけど"},
    {{7, 9}, "「……一回も、開けられてない。|シャッターに手をかけると、|だめなの"},
    {{7, 10}, "「開けたら、おしまいの準備が|はじまっちゃう気がして"},
    {{7, 11}, "「だから、雨の日はここに|座ってたの。お店の番を|してるみたいで"},
    {{7, 12}, "「おばあちゃんもね、雨の日は|ここに椅子を出して座ってたんだ"},
    {{7, 13}, "「雨宿りの人に|″よかったら持っておいき″って、|傘を渡すの"},
    {{7, 14}, "「……わたしが開けないでいる|あいだも、月末は|近づいてくるのにね"},
    {{7, 15}, "「ずるいよね。雨のせいにして、|ずっと先送りにしてる"},
    {{7, 17}, "「……″一緒に開ける″？あはは、|それ、答えになってないよ"},
    {{7, 18}, "「でも、不思議。ちょっとだけ、|できそうな気がしてきた。変なの"},
    {{7, 20}, "「そのとき隣にいてくれたら、|うれしいな"},
    {{8, 1}, "「来てくれた。……うん、鍵、|ちゃんと持ってきたよ"},
    {{8, 2}, "「手がちょっと震えてる。雨で|冷えただけ、ってことにしといて"},
    {{8, 3}, "「数えてくれる？さん、にい、|いち、で開けるから"},
    {{8, 4}, "「……ぜろまで言うの？ふふ、|じゃあ、ぜろで開けるね"},
    {{8, 5}, "「うわ、すっごい音！|シャッターってこんなに|うるさかったっけ、あはは"},
    {{8, 8}, "「ついた！見て、ほこりが|きらきらしてる。雪みたい、ははっ"},
    {{8, 9}, "「……傘、こんなに残ってたんだ。|壁一面"},
    {{8, 10}, "「これぜんぶ、誰かに貸して、|ちゃんと返ってきた傘なのかな"},
    {{8, 11}, "「あ、このノート、貸し傘の|帳面だ。日付と、借りた人のことが|書いてある"},
    {{8, 12}, "「″赤い長靴の男の子″、|″駅で困ってた人″……|名前じゃなくて、そんなのばっかり"},
    {{8, 13}, "「……最後のページ、|おばあちゃんの字だ。”ひよりへ。|傘は、貸すためにあるんだよ”"},
    {{8, 15}, "「……大丈夫。ちょっと鼻がつんと|しただけ。ほこりのせいだよ"},
    {{8, 16}, "「おばあちゃん、知ってたんだね。|わたしがここを開けられないこと"},
    {{8, 17}, "「″貸すためにある″だって。|閉めっぱなしにしてたわたし、|怒られちゃうね"},
    {{8, 18}, "「見て、この傘、骨が曲がってる。|″返ってきたけど使えない″って|札つき。ふふっ"},
    {{8, 19}, "「……開けてよかった。|ひとりだったら、きっと無理だった"},
    {{9, 1}, "「いらっしゃいませ。……なんて、|一回言ってみたかったの"},
    {{9, 2}, "「きのう、おばあちゃんに|電話したよ。お店、開けたって"},
    {{9, 3}, "「そしたら|″やっと開けたのかい″って。ぜんぶ|お見通しだったみたい"},
    {{9, 4}, "「傘はね、町の人にもらって|もらうことにしたの。張り紙も|書いたんだ"},
    {{9, 5}, "「……でも、ぜんぶなくなったら、|ここ、ほんとに空っぽになっちゃう"},
    {{9, 6}, "「雨の音だけは、きっとこのまま|残るけどね"},
    {{9, 7}, "「片付け、手伝ってくれて|ありがとう。ほこり、ついてるよ。|そこ、ほっぺ"},
    {{9, 9}, "「……天気予報でね、もうすぐ|梅雨明けだって"},
    {{9, 10}, "「梅雨が明けたら、雨の日って、|ぐっと減っちゃうでしょ"},
    {{9, 11}, "「お店もなくなって、雨も|降らなくなったら……"},
    {{9, 12}, "「…………わたしたち、どこで|会えばいいのかな"},
    {{9, 13}, "「ごめん、変なこと聞いた。|雨宿り仲間だもん、雨がないと|困っちゃうね"},
    {{9, 14}, "「……″晴れの日も来る″？ははっ、|雨宿りしないのに？"},
    {{9, 15}, "「でも、わたし、晴れの日の|自分って、あんまり好きじゃないの"},
    {{9, 16}, "「名前は″日和″なのにね。晴れた|日は、うまく笑えない気がして"},
    {{9, 17}, "「……そっか。きみと一緒なら、|晴れも悪くないかもね"},
    {{9, 18}, "「じゃあ、最後の一本を誰に|渡すか、次の雨の日に決めよう"},
    {{10, 1}, "「来たね。天気予報だと、今年の|梅雨はこれが最後の雨だって"},
    {{10, 2}, "「お店、すっかり空っぽ。傘はね、|一本を残して、みんな|もらわれていったの"},
    {{10, 3}, "「最後の一本は……はい、きみに。|おばあちゃんの貸し傘"},
    {{10, 4}, "「……受け取ってくれる？紺色で|地味だし、ちょっと重いけど"},
    {{10, 5}, "「ははっ、よかった。そんなに|ぎゅっと抱えなくても、逃げないよ"},
    {{10, 6}, "「でも、返してもらう場所、|もうすぐなくなっちゃうんだよね"},
    {{10, 7}, "「……ううん、いいの。傘は、|貸すためにある。おばあちゃんの|字、覚えてるから"},
    {{10, 8}, "「だから、わたしも開ける。|ずっとかばんの中だった|折りたたみ。……黄色すぎるね、|あはは"},
    {{10, 9}, "「ふたりとも傘を持ってるのに、|まだ軒下にいるの、なんだか|おかしいね"},
    {{10, 10}, "「瓶、いっぱいになったよ。|無理だと思ってたのに、今年の雨が|ぜんぶ入ってる気がする"},
    {{10, 11}, "「……音が、細くなってきた。|もうすぐ、やむね"},
    {{10, 12}, "「ねえ、今度は晴れた日に|会おうよ。雨宿りじゃなくて"},
    {{10, 13}, "「晴れた日のわたしも、|きみとなら、うまく笑える気が|するの"},
    {{10, 14}, "「返すのは、いつでもいいよ。……|あ、今すぐ返すのはなしね"},
    {{10, 15}, "「じゃあ、またね。……ほら、|晴れてきた。″日和″の出番だ"},
};

// The width stays 0 when the label is not found, and SetUp() relies on that to tell failure from
// success.
struct Window {
  float width = 0.0f;
  float font_size = 0.0f;
};

// The novel label's width and font size, from the shipped screen file.
Window NovelLabel(std::string* error) {
  std::ifstream in(std::string(AME_SOURCE_DIR) + "/screens/Ame2.json");
  // Parsing with exceptions off gives a discarded value for bad JSON, and also for a file that
  // could not be opened, so both end in the same error text.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    *error = "screens/Ame2.json does not parse";
    return {};
  }
  for (const auto& e : doc.at("elements")) {
    // value() with a default lets elements without a name pass by. at(), used for the fields the
    // test depends on, throws when one is missing.
    if (e.value("name", "") != "AllText") continue;
    for (const auto& c : e.at("children")) {
      if (c.value("name", "") != "qLabel") continue;
      // The first entry of the size is the width. Height plays no part in where lines break.
      return {c.at("rect").at("size").at(0).get<float>(), c.at("text").at("size").get<float>()};
    }
  }
  *error = "screens/Ame2.json has no AllText/qLabel";
  return {};
}

// Writes a layout the way the table does, with "|" between display lines but not at either end.
// The offsets count UTF-16 units, so each line is cut from the UTF-16 text first and converted to
// UTF-8 afterwards; cutting the UTF-8 form by them would split characters.
std::string Joined(const TextLayout& layout) {
  std::string out;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    if (i) out += "|";
    const TextLine& line = layout.lines[i];
    out += Utf8FromUtf16(std::u16string_view(layout.text).substr(static_cast<size_t>(line.begin),
                                                                static_cast<size_t>(line.end - line.begin)));
  }
  return out;
}

// The list must be in ascending order, as a binary search needs. A break position is the index of
// the first character after the break.
bool Contains(const std::vector<int>& sorted, int value) {
  return std::binary_search(sorted.begin(), sorted.end(), value);
}

// The font and the script are loaded once and shared by all tests of the suite. The window, the
// character widths and the two breakers are made for each test. Every test lays the distinct lines
// out with breaker_, and those that judge a break by the strict rules compare it with strict_.
class ScriptLineBreakTest : public ::testing::Test {
 protected:
  // A failure here is not reported at once: the reason stays in error_, the pointer stays null,
  // and SetUp() then fails each test with that text.
  static void SetUpTestSuite() {
    const std::string path = FindJapaneseFont({}, &error_);
    if (!path.empty()) fonts_ = FontLibrary::Open(path, &error_).release();
    // Returning early keeps the font's error from being overwritten by what reading the script
    // might report.
    if (fonts_ == nullptr) return;
    const std::string script = std::string(AME_SOURCE_DIR) + "/assets/story/script.tsv";
    std::optional<AllNovel> novel = AllNovel::ReadFile(script, &error_);
    if (novel) novel_ = new AllNovel(*std::move(novel));
  }
  // The suite owns both objects through raw pointers, so they are freed here. Deleting null does
  // nothing, which covers a set-up that stopped halfway.
  static void TearDownTestSuite() {
    delete fonts_;
    delete novel_;
    fonts_ = nullptr;
    novel_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(fonts_, nullptr) << error_;
    ASSERT_NE(novel_, nullptr) << error_;
    std::string error;
    window_ = NovelLabel(&error);
    // Stops before the widths are built for a label that was not found, whose font size would be
    // 0.
    ASSERT_GT(window_.width, 0.0f) << error;
    // Widths depend on the font size, so the label must have been read by now.
    advances_ = std::make_unique<ScaledAdvances>(*fonts_, window_.font_size);
  }

  // The spoken lines, each once: closing copies and the mid-episode copy left out.
  std::vector<std::pair<int, int>> DistinctLines() const {
    std::vector<std::pair<int, int>> out;
    for (int e = 1; e <= kStoryEpisodeCount; ++e) {
      const StoryListShape& shape = kStoryListShapes[static_cast<size_t>(e - 1)];
      for (int i = 1; i < shape.closing; ++i)
        if (i != shape.mid_copy) out.emplace_back(e, i);
    }
    return out;
  }

  static inline FontLibrary* fonts_ = nullptr;
  static inline AllNovel* novel_ = nullptr;
  static inline std::string error_;
  Window window_;
  std::unique_ptr<ScaledAdvances> advances_;
  // The breaker under test, in its default mode, which prefers to break between phrases.
  LineBreaker breaker_;
  // Knows only the strict character rules. It serves as the measure of where a break is allowed at
  // all.
  LineBreaker strict_{LineBreaker::Mode::StrictOnly};
};

// Checks both ways: a line that wraps must have an entry with exactly these breaks, and a line
// that fits must have none. A change to the script, the font, the label's size or the phrase model
// can move breaks and so needs the table looked at again.
TEST_F(ScriptLineBreakTest, EveryWrappingLineBreaksWhereTheTableSays) {
  std::string missing;
  int wrapping = 0;
  for (const auto& [e, i] : DistinctLines()) {
    const std::u16string& text = novel_->Entry(e, i);
    const TextLayout layout = breaker_.Layout(text, window_.font_size, window_.width, *advances_);
    const auto expected = kExpectedBreaks.find({e, i});
    if (layout.lines.size() < 2) {
      EXPECT_EQ(expected, kExpectedBreaks.end()) << e << ":" << i << " fits one line now";
      continue;
    }
    ++wrapping;
    if (expected == kExpectedBreaks.end()) {
      // Missing entries are collected in the table's own source form, so that one run lists them
      // all and they can be read over and pasted in.
      missing += "    {{" + std::to_string(e) + ", " + std::to_string(i) + "}, \"" + Joined(layout) + "\"},\n";
      continue;
    }
    EXPECT_EQ(Joined(layout), expected->second) << e << ":" << i;
  }
  EXPECT_TRUE(missing.empty()) << "wrapping lines with no entry in the table:\n" << missing;
  // The loop never looks up an entry whose episode and line do not exist or belong to a left-out
  // copy. Comparing the counts finds those.
  EXPECT_EQ(static_cast<size_t>(wrapping), kExpectedBreaks.size());
}

TEST_F(ScriptLineBreakTest, BreaksFallBetweenPhrasesUnlessThePhraseIsLongerThanALine) {
  for (const auto& [e, i] : DistinctLines()) {
    const std::u16string& text = novel_->Entry(e, i);
    const TextLayout layout = breaker_.Layout(text, window_.font_size, window_.width, *advances_);
    const std::vector<int> phrases = breaker_.PhraseOpportunities(text);
    const std::vector<int> strict = strict_.Opportunities(text);
    // Starts at the second display line, since the first begins with the text itself and not at a
    // break.
    for (size_t l = 1; l < layout.lines.size(); ++l) {
      const int at = layout.lines[l].begin;
      // The strict rules hold for every break, including one inside a phrase that is too long for
      // a line.
      ASSERT_TRUE(Contains(strict, at)) << e << ":" << i << " breaks at " << at << " against the strict rules";
      if (Contains(phrases, at)) continue;
      // Inside a phrase: the phrase around the break must be wider than the window.
      int from = 0, to = static_cast<int>(text.size());
      // Finds the phrase boundaries on either side of the break. With boundaries at 4, 9 and 15
      // and a break at 11, the phrase runs from 9 up to 15. Without a boundary on one side, the
      // start or the end of the text takes its place.
      for (int p : phrases) {
        if (p < at) from = p;
        if (p > at) {
          to = p;
          break;
        }
      }
      float width = 0.0f;
      // Glyphs are indexed like the text, one for each UTF-16 unit, so the phrase's range can be
      // used on them directly.
      for (int k = from; k < to; ++k) width += layout.glyphs[static_cast<size_t>(k)].advance;
      // Only a phrase that really exceeds the window may be cut. One that fits should have been
      // moved whole to the next line.
      EXPECT_GT(width, window_.width) << e << ":" << i << " breaks inside the phrase \""
                                      << Utf8FromUtf16(std::u16string_view(text).substr(from, to - from))
                                      << "\", which fits a line";
    }
  }
}

TEST_F(ScriptLineBreakTest, AQuoteThatFitsALineIsSplitOnlyWhereItsEdgesCannotBreak) {
  int whole = 0;
  for (const auto& [e, i] : DistinctLines()) {
    const std::u16string& text = novel_->Entry(e, i);
    const TextLayout layout = breaker_.Layout(text, window_.font_size, window_.width, *advances_);
    const std::vector<int> strict = strict_.Opportunities(text);
    // Index of the opening mark, or -1 outside a quote. The same character opens and closes, so
    // the marks are paired by turns: the first opens, the second closes, the third opens again.
    int open = -1;
    for (int k = 0; k < static_cast<int>(text.size()); ++k) {
      if (text[static_cast<size_t>(k)] != u'″') continue;
      if (open < 0) {
        open = k;
        continue;
      }
      // Both marks count towards the width, since they must stand on the same line as the words
      // between them.
      float width = 0.0f;
      for (int c = open; c <= k; ++c) width += layout.glyphs[static_cast<size_t>(c)].advance;
      // Comparing the first and last glyph is enough: lines follow the text's order, so a break
      // anywhere between them gives the two different line numbers.
      const bool split = layout.glyphs[static_cast<size_t>(open)].line != layout.glyphs[static_cast<size_t>(k)].line;
      // A quote glued to what stands before and after it (「″…″って) can only move as part
      // of a longer run; then it breaks at its own phrases.
      const bool glued = !Contains(strict, open) && !Contains(strict, k + 1);
      if (width <= window_.width && !glued)
        EXPECT_FALSE(split) << e << ":" << i << " splits "
                            << Utf8FromUtf16(std::u16string_view(text).substr(open, k - open + 1));
      // Counts every quote left in one piece, also a glued one. The lower limit after the loops
      // makes sure the check really met quotes and did not pass for want of them.
      if (!split) ++whole;
      open = -1;
    }
  }
  EXPECT_GE(whole, 15) << "the script quotes names in double primes throughout";
}

TEST_F(ScriptLineBreakTest, HerNameInQuotesStaysWhole) {
  // Every line that writes her name in quotes, at every width from 6 characters (room for
  // the quote and what is glued to it, ″日和″って) to the window's.
  const std::u16string name = u"″日和″";
  int seen = 0;
  for (const auto& [e, i] : DistinctLines()) {
    const std::u16string& text = novel_->Entry(e, i);
    const size_t at = text.find(name);
    if (at == std::u16string::npos) continue;
    ++seen;
    // The steps are whole characters, each taken to be as wide as the font size. Narrow widths
    // push the quote towards the end of a line again and again, where a wrong break would show.
    for (float chars = 6; chars * window_.font_size <= window_.width; chars += 1) {
      const TextLayout layout = breaker_.Layout(text, window_.font_size, chars * window_.font_size, *advances_);
      // The name with its marks is four units long, so its last glyph is at + 3.
      EXPECT_EQ(layout.glyphs[at].line, layout.glyphs[at + name.size() - 1].line) << e << ":" << i << " at " << chars;
    }
  }
  EXPECT_EQ(seen, 3);
}

TEST_F(ScriptLineBreakTest, NoDisplayLineStartsWithWhatTheStrictRulesKeepOffIt) {
  // Closing brackets and punctuation, small kana, the long vowel mark, iteration marks.
  const std::u16string never_first = u"」』）。、？！…ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶゝゞヽヾ々";
  for (const auto& [e, i] : DistinctLines()) {
    const std::u16string& text = novel_->Entry(e, i);
    const TextLayout layout = breaker_.Layout(text, window_.font_size, window_.width, *advances_);
    for (size_t l = 1; l < layout.lines.size(); ++l) {
      // Looks at the characters themselves and not at the breaker's own list of allowed positions,
      // so it also holds the strict mode to account.
      const char16_t first = text[static_cast<size_t>(layout.lines[l].begin)];
      // A line's end is exclusive, so its last character is one before it.
      const char16_t last = text[static_cast<size_t>(layout.lines[l - 1].end) - 1];
      EXPECT_EQ(never_first.find(first), std::u16string::npos) << e << ":" << i << " line " << l;
      EXPECT_NE(last, u'「') << e << ":" << i << " line " << l - 1 << " ends with an opening bracket";
      // The small allowance covers rounding when many character widths are added up as floats.
      EXPECT_LE(layout.lines[l - 1].width, window_.width + 0.01f);
    }
  }
}

}  // namespace
}  // namespace ame
