#pragma once
// A universal card test's set-up: card services, signal tables and the
// sampler engine once; a card made and played as the rack makes it; posts to
// the GUI thread delivered after each test; headless answers; a private home.

#include <gtest/gtest.h>

#include <memory>

#include "../../base/ProgramHome.h"
#include "../support/CardTestSupport.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/SignalTables.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"

class TUniversalCardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitCardTestServices();
    InitSignalTables();
    if (!ProgramSamplerEngine()) InitSamplerEngine();
  }
  void TearDown() override { DeliverPostsToGui(); }
  std::unique_ptr<TPAMSynth2> MakeCard() {
    auto c = std::make_unique<TPAMSynth2>();
    c->Initialize();
    c->SetRateContext(&Rate.Context);
    c->ApplyAllParameters();
    c->RebuildPool();
    return c;
  }

  TCardRate Rate{44100};
  ScopedHeadlessUi Ui;
  TProgramHome Home;
};
