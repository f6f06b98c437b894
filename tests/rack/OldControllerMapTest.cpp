// Card states stored before "1.71": the conversion question is asked once,
// before the rack is touched, and the rack opens whatever the answer.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "SynthTestSupport.h"
#include "engine/AudioLock.h"

namespace {

using TCall = HeadlessUiServices::TCallKind;

class OldControllerMapTest : public RackTest {
 protected:
  std::string DscOf(const std::vector<std::string>& versions) {
    std::vector<TSynthCardState> states;
    int16_t id = 10;
    for (size_t i = 0; i < versions.size(); ++i) {
      TSynthCardState s;
      s.ModuleName = kPassCardId;
      s.CardId = id++;
      states.push_back(s);
    }
    const auto dir = std::filesystem::temp_directory_path() / ("zarvo-oldcc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "old.dsc").string();
    // Written as today's records, then stamped with the old versions (from
    // "1.66" on an old record is laid out as today's).
    std::vector<uint8_t> body = SynthStreamBytes(states);
    size_t at = 0;
    for (const std::string& v : versions) {
      const std::string now = "3.03";
      at = static_cast<size_t>(std::search(body.begin() + static_cast<std::ptrdiff_t>(at), body.end(), now.begin(), now.end()) - body.begin());
      EXPECT_LT(at, body.size());
      std::copy(v.begin(), v.end(), body.begin() + static_cast<std::ptrdiff_t>(at));
      at += 4;
    }
    std::ofstream f(path, std::ios::binary);
    f.write(kSynthConfigSignature, 8);
    f.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    return path;
  }
};

TEST_F(OldControllerMapTest, OldCardsAskOnceAndTheRackOpens) {
  struct TCase {
    std::vector<std::string> Versions;
    bool Queue;  // an answer waits (else headless: none, -1)
    size_t WantAsked;
  };
  const TCase cases[] = {
      {{"1.70"}, false, 1},          // headless: asked, the answer is -1
      {{"1.70", "1.69", "1.66"}, true, 1},  // several old cards: still once
      {{"1.71"}, false, 0},
      {{"3.03", "1.71"}, false, 0},
      {{"3.03", "1.68"}, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Versions.front());
    Ui->Clear();
    if (c.Queue) Ui->QueueDialog(TOldControllerMapFields{2});
    ASSERT_TRUE(Rack->LoadConfigFile(DscOf(c.Versions)));
    EXPECT_EQ(Ui->Count(TCall::Dialog), c.WantAsked);
    if (c.WantAsked) {
      EXPECT_EQ(Ui->Texts(TCall::Dialog).front(), "TOldControllerMapFields");
    }
    EXPECT_EQ(Rack->CardCount(), static_cast<int>(c.Versions.size()) + 1);  // and the master
  }
}

// The question comes before the rack is touched and never under the lock.
TEST_F(OldControllerMapTest, TheQuestionComesBeforeTheRackChanges) {
  struct TAsking : HeadlessUiServices {
    bool RunDialog(std::type_index type, void* fields) override {
      LockHeld = AudioLockHeldByThisThread();
      CardsAtQuestion = Rack ? Rack->CardCount() : -1;
      return HeadlessUiServices::RunDialog(type, fields);
    }
    TSynth* Rack = nullptr;
    bool LockHeld = true;
    int CardsAtQuestion = -1;
  } asking;
  asking.Rack = Rack.get();
  const int before = Rack->CardCount();
  InstallUiServices(&asking);
  const bool loaded = Rack->LoadConfigFile(DscOf({"1.66", "1.70"}));
  InstallUiServices(&*Ui);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(asking.LockHeld);
  EXPECT_EQ(asking.CardsAtQuestion, before);
  EXPECT_EQ(Rack->CardCount(), 3);
}

}  // namespace
