// Card life, wiring, MIDI routing, active card, solo and mute.
#include "SynthTestSupport.h"

namespace {

using TSynthCardsCall = HeadlessUiServices::TCallKind;

TEST_F(RackTest, NewRackHoldsTheMasterAsActiveCard) {
  ASSERT_EQ(Rack->CardCount(), 1);
  ASSERT_NE(Rack->MasterCard, nullptr);
  EXPECT_EQ(Rack->MasterCard->GetCategory(), kCategoryMaster);
  EXPECT_EQ(Rack->ActiveCard, Rack->MasterCard);
  EXPECT_EQ(Rack->MasterCard->ParamCount(), 360);
  // Chain slots sit 21 above their own number, checked at both ends: slot 0 is parameter 21, slot
  // 316 is parameter 337, which is still inside the 360.
  EXPECT_EQ(Rack->MasterCard->ChainParam(0), 21);    // "FxPower"
  EXPECT_EQ(Rack->MasterCard->ChainParam(316), 337);  // the last chain slot
}

TEST_F(RackTest, NewCardIdTakesTheLowestFreeNumber) {
  const int32_t a = Add(kPassCardId), b = Add(kPassCardId), c = Add(kPassCardId);
  // The master already holds number 1, so the first added card gets 2.
  EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({2, 3, 4}));
  ASSERT_TRUE(Rack->DeleteCard(b));
  // The gap left by the deleted card is filled first: 3, and not 5, the number after the highest.
  EXPECT_EQ(Rack->NewCardId(), 3);
}

TEST_F(RackTest, PanelsWithoutPositionFillRows) {
  // Starts from the corner, so the expected places do not depend on where the rack would have put
  // the next panel.
  Rack->NextPanelTop = Rack->NextPanelLeft = 0;
  std::vector<std::pair<int32_t, int32_t>> places;
  for (int i = 0; i < 6; ++i) {
    const int32_t id = Add(kPassCardId);
    places.emplace_back(Rack->SlotById(id)->PanelLeft, Rack->SlotById(id)->PanelTop);
  }
  // Panels are 130 apart and five fill a row. The sixth would start at 650, so it goes back to the
  // left edge, 80 lower.
  EXPECT_EQ(places, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {130, 0}, {260, 0}, {390, 0}, {520, 0}, {0, 80}}));
}

TEST_F(RackTest, ModuleMatchesByFileNameWithoutCase) {
  // Only the part behind the last slash or backslash counts, so a rack that names cards by a
  // folder of another machine or system still finds them.
  EXPECT_TRUE(Rack->AddSynthCard("/some/folder/passcard.dll", 0, 0, 9, false));
  EXPECT_TRUE(Rack->AddSynthCard("C:\\Cards\\PassCard.Dll", 0, 0, 10, false));
  EXPECT_FALSE(Rack->AddSynthCard("nothing-like-it.dll", 0, 0, 11, false));
  EXPECT_EQ(Rack->CardCount(), 3);
  EXPECT_EQ(Ui->Calls().size(), 0u);  // an unknown file says nothing here
}

TEST_F(RackTest, SecondMasterIsRefused) {
  EXPECT_FALSE(Rack->AddSynthCard(kMasterModuleId, 0, 0, Rack->NewCardId(), true));
  // After a refusal there is no last added slot, so a caller that goes on to use it must test for
  // null.
  EXPECT_EQ(Rack->LastAddedSlot, nullptr);
  ASSERT_EQ(Ui->Count(TSynthCardsCall::Error), 1u);
  EXPECT_EQ(Ui->Calls()[0].Text, "Cannot load master twice!");
  EXPECT_EQ(Rack->CardCount(), 1);
}

TEST_F(RackTest, CardThatFailsToStartIsFreedAndReported) {
  // Counts card objects, not slots: the same number afterwards shows that the object made before
  // the start failed was freed, and not just left out of the list.
  const int32_t live = TDSPPLuginX::LiveCardCount();
  EXPECT_FALSE(Rack->AddSynthCard(kBrokenCardId, 0, 0, 7, false));
  EXPECT_EQ(Rack->CardCount(), 1);
  EXPECT_EQ(Rack->CardObject(7), nullptr);
  EXPECT_EQ(TDSPPLuginX::LiveCardCount(), live);
  // Reported although the card was not added interactively, unlike an unknown file name, which
  // fails without a word.
  ASSERT_EQ(Ui->Count(TSynthCardsCall::Error), 1u);
  EXPECT_NE(Ui->Calls()[0].Text.find("BROKENCARD.DLL"), std::string::npos);
  Render(3);  // nothing half-made renders
}

TEST_F(RackTest, InteractiveCaptionsAreNumberedAndInstrumentsWiredToMaster) {
  ASSERT_TRUE(Rack->AddSynthCard(kTestInstrumentId, -1000, -1000, Rack->NewCardId(), true));
  ASSERT_TRUE(Rack->AddSynthCard(kTestInstrumentId, -1000, -1000, Rack->NewCardId(), true));
  // Slot 0 is the master. The number in a caption counts the cards of that name and is not the
  // card id, which is 2 and 3 here.
  EXPECT_EQ(Rack->SlotAt(1).Caption, "TestInstrument 1");
  EXPECT_EQ(Rack->SlotAt(2).Caption, "TestInstrument 2");
  EXPECT_TRUE(Rack->SlotAt(1).Card()->HasOutputWire(0, 0, false, static_cast<int16_t>(MasterId())));
}

TEST_F(RackTest, DeletingTheActiveCardActivatesTheMaster) {
  const int32_t id = Add(kTestInstrumentId);
  Rack->SetActiveCard(id);
  ASSERT_EQ(Rack->ActiveCardId, id);
  ASSERT_TRUE(Rack->DeleteCard(id));
  // ActiveCard points at the card object, so it has to move to the master when that card goes, or
  // it would dangle. Pointer and id must change together.
  EXPECT_EQ(Rack->ActiveCard, Rack->MasterCard);
  EXPECT_EQ(Rack->ActiveCardId, MasterId());
  // The id is no longer in use, so a second delete finds nothing and says so.
  EXPECT_FALSE(Rack->DeleteCard(id));
}

TEST_F(RackTest, DeleteAllCardsFreesTheMasterOnce) {
  const int32_t live = TDSPPLuginX::LiveCardCount();  // the master and the rack's sampler card
  Add(kPassCardId);
  Rack->DeleteAllCards();
  // The count was taken before the pass card was added, so the pass card cancels out and the two
  // fewer are the master and the sampler card. Freeing the master twice, once from the list and
  // once through MasterCard, is the mistake to avoid here.
  EXPECT_EQ(TDSPPLuginX::LiveCardCount(), live - 2);
  EXPECT_EQ(Rack->SamplerSlot, nullptr);
  EXPECT_EQ(Rack->MasterCard, nullptr);
  EXPECT_EQ(Rack->ActiveCardId, -1);
  std::vector<float> out;
  Render(2, &out);  // no master: the output stays as the engine gave it
}

TEST_F(RackTest, SetActiveCardCases) {
  const int32_t fx = Add(kPassCardId), inst = Add(kTestInstrumentId);
  // An unknown id is ignored and the active card stays as it was.
  Rack->SetActiveCard(999);
  EXPECT_EQ(Rack->ActiveCardId, MasterId());
  Rack->SetActiveCard(inst);
  // From here on only instruments may become active. The pass card is an effect, so the call below
  // leaves the instrument active.
  Rack->SetActiveInstrumentsOnly(true);
  Rack->SetActiveCard(fx);
  EXPECT_EQ(Rack->ActiveCardId, inst);
}

TEST_F(RackTest, CardNamesForListsAndLookups) {
  EXPECT_EQ(Rack->CardNames(42), "Not Specified");
  const int32_t id = Add(kPassCardId);
  Rack->SlotById(id)->Caption = "Echo";
  EXPECT_EQ(Rack->CardNames(id), std::to_string(id) + "-Echo");
  Rack->SlotById(id)->Caption = " ";
  std::vector<std::string> lines;
  Rack->CardName(lines);
  // A caption of blanks counts as no name. The list then shows the placeholder, still with the id
  // in front.
  EXPECT_EQ(lines.back(), std::to_string(id) + "- : unNamed");
  Rack->DeleteAllCards();
  // An empty rack has its own text, different from the one for an id that no card has.
  EXPECT_EQ(Rack->CardNames(1), "No Synthcards");
}

struct TWireCase {
  const char* Name;
  int32_t FromPort, ToPort, Kind;
  bool Twice, Messages;
  bool Made;
  const char* Message;  // "" none
};

// Each row wires a fresh instrument to the master, once or twice, and checks the wires and what
// the user is told. A port that does not exist on either side makes no wire and no message; a
// second identical wire is not added, and is mentioned only when messages are on.
TEST_F(RackTest, ConnectCardsTable) {
  const TWireCase cases[] = {
      {"audio wire", 0, 0, 0, false, true, true, ""},
      {"second input of the master", 0, 1, 0, false, true, true, ""},
      {"input beyond the card's ports", 0, 5, 0, false, true, false, ""},
      {"negative output", -1, 0, 0, false, true, false, ""},
      {"audio twice with messages", 0, 0, 0, true, true, true, "Already connected!"},
      {"MIDI twice with messages", 0, 0, 1, true, true, true, "Already connected !"},
      {"twice without messages", 0, 0, 0, true, false, true, ""},
  };
  for (const TWireCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new rack and a new recorder for each row, so that wires and messages of the row before are
    // not counted.
    Rack->NewConfig();
    ScopedHeadlessUi ui;
    const int32_t a = Add(kTestInstrumentId);
    Rack->ConnectCards(a, c.FromPort, MasterId(), c.ToPort, c.Kind, c.Messages);
    if (c.Twice) Rack->ConnectCards(a, c.FromPort, MasterId(), c.ToPort, c.Kind, c.Messages);
    TDSPPLuginX& card = *Rack->CardObject(a);
    const TInputOutPutArray& outs = c.Kind ? card.MidiOutputs : card.AudioOutputs;
    // A port of -1 would become a huge index when cast, so the lookup is skipped and no wires are
    // expected.
    const int32_t wires = c.FromPort >= 0 ? outs[static_cast<size_t>(c.FromPort)]->WireCount : 0;
    EXPECT_EQ(wires, c.Made ? 1 : 0);
    if (*c.Message) {
      ASSERT_EQ(ui->Count(TSynthCardsCall::Info), 1u);
      // The whole text is compared, and the MIDI message has a blank before its exclamation mark
      // where the audio one has none.
      EXPECT_EQ(ui->Calls()[0].Text, c.Message);
    } else {
      EXPECT_EQ(ui->Calls().size(), 0u);
    }
  }
}

TEST_F(RackTest, ConnectingAMissingCardIsReported) {
  Rack->ConnectCards(77, 0, MasterId(), 0, 0, false);
  // Shown even though messages are switched off: that flag silences only the note about an
  // existing wire, not a missing card.
  ASSERT_EQ(Ui->Count(TSynthCardsCall::Info), 1u);
  EXPECT_NE(Ui->Calls()[0].Text.find("Invalid bank"), std::string::npos);
}

TEST_F(RackTest, CopyInputWiresKeepsOnlyPortsTheNewCardHas) {
  // The master has two inputs, the pass card one.
  const int32_t a = Add(kTestInstrumentId), b = Add(kTestInstrumentId), fresh = Add(kPassCardId);
  Wire(a, MasterId(), 0);
  Wire(b, MasterId(), 1);
  Rack->CopyInputWires(*Rack->MasterCard, *Rack->CardObject(fresh));
  TDSPPLuginX& f = *Rack->CardObject(fresh);
  EXPECT_TRUE(f.HasInputWire(0, 0, false, static_cast<int16_t>(a)));
  // The wire into the master's second input has no counterpart on the pass card, so it is dropped
  // and not moved to the first input.
  EXPECT_EQ(f.AudioInputs[0]->WireCount, 1);
}

TEST_F(RackTest, ChannelRoutingFollowsTheMidiChannelProperty) {
  const int32_t none = Add(kTestInstrumentId), zero = Add(kTestInstrumentId), high = Add(kTestInstrumentId);
  const int32_t c3a = Add(kTestInstrumentId), c3b = Add(kTestInstrumentId);
  // Replaces the slot's whole property list, so "Midi Channel" is the only property the card has
  // afterwards.
  auto setChannel = [&](int32_t id, int32_t channel) {
    TCardProperty p;
    p.Name = "Midi Channel";
    p.IntValue = channel;
    Rack->SlotById(id)->Properties = {p};
  };
  setChannel(zero, 0);
  setChannel(high, 17);
  setChannel(c3a, 3);
  setChannel(c3b, 3);
  // The properties were written straight into the slots, so the routing is built anew before
  // anything is sent.
  Rack->RebuildPortRouting();
  // The property counts channels from 1 and the event from 0, so event channel 2 reaches the cards
  // set to 3. A card without the property, or with 0 or 17, is in no channel's list. Both cards on
  // channel 3 get the note.
  Rack->SendMidiToPortCards(TSynthCardEventData{0x90, 60, 100, 2});
  for (int32_t id : {none, zero, high}) EXPECT_EQ(Rack->CardObject(id)->QueuedEvents(), 0) << id;
  for (int32_t id : {c3a, c3b}) EXPECT_EQ(Rack->CardObject(id)->QueuedEvents(), 1) << id;
  Rack->SendMidiToPortCards(TSynthCardEventData{0x90, 60, 100, 16});  // no table: dropped
  EXPECT_EQ(Rack->CardObject(c3a)->QueuedEvents(), 1);
}

TEST_F(RackTest, SoloTogglesOneInstrument) {
  const int32_t a = Add(kTestInstrumentId), b = Add(kTestInstrumentId), fx = Add(kPassCardId);
  Rack->SoloCard(a);
  EXPECT_TRUE(Rack->SoloMode);
  // Parameter 3 is a card's solo switch. Soloing one instrument makes the other inactive, and the
  // same call again brings it back.
  EXPECT_EQ(Rack->CardObject(a)->GetParamValue(3), 1.0f);
  EXPECT_FALSE(Rack->CardObject(b)->Active);
  Rack->SoloCard(a);
  EXPECT_FALSE(Rack->SoloMode);
  EXPECT_TRUE(Rack->CardObject(b)->Active);
  // Soloing an effect card does nothing: the mode stays off and no solo switch is set.
  Rack->SoloCard(fx);
  EXPECT_FALSE(Rack->SoloMode);
  for (int32_t id : {a, b, fx}) EXPECT_EQ(Rack->CardObject(id)->GetParamValue(3), 0.0f);
}

TEST_F(RackTest, RandomSoloWithTheMasterAloneIsRefused) {
  // The master does not count as a card to solo, so on its own it leaves every try without a hit.
  // The bound on the tries turns that into a message and not an endless loop.
  EXPECT_FALSE(Rack->RandomSolo());
  ASSERT_EQ(Ui->Count(TSynthCardsCall::Error), 1u);
  EXPECT_EQ(Ui->Calls()[0].Text, "Did not find one card to solo out of 2048 tries ! Try again or add some cards ...");
  const int32_t a = Add(kTestInstrumentId);
  EXPECT_TRUE(Rack->RandomSolo());
  EXPECT_EQ(Rack->CardObject(a)->GetParamValue(3), 1.0f);
}

TEST_F(RackTest, MuteAllSkipsTheMasterWhereverItSits) {
  // A loaded rack may list the master after other cards.
  const int32_t a = Add(kTestInstrumentId);
  // Moves the master from the front to the end of the list. A loop that merely starts at index 1
  // would then mute the master and miss the instrument.
  std::rotate(Rack->CardList.begin(), Rack->CardList.begin() + 1, Rack->CardList.end());
  ASSERT_NE(Rack->CardList[0]->Card(), Rack->MasterCard);
  Rack->MuteAll(true);
  EXPECT_EQ(Rack->CardObject(a)->GetParamValue(2), 1.0f);
  EXPECT_EQ(Rack->MasterCard->GetParamValue(2), 0.0f);
  EXPECT_TRUE(Rack->MasterCard->Active);
}

TEST_F(RackTest, KeyboardNotesGoToTheActiveCardInRange) {
  const int32_t a = Add(kTestInstrumentId);
  Rack->SetActiveCard(a);
  Rack->KeyboardNoteOn(60, 100);
  Rack->KeyboardNoteOn(128, 100);
  Rack->KeyboardNoteOff(-1);
  Rack->KeyboardNoteOff(60);
  // Nothing is rendered in between, so the events stay queued and can be counted. Keys 128 and -1
  // lie outside 0 to 127 and are dropped; the on and off of key 60 remain.
  EXPECT_EQ(Rack->CardObject(a)->QueuedEvents(), 2);
}

}  // namespace
