// How settings files treat repeated sections and keys, and that lookups stay
// right while sections and keys come and go.
#include <gtest/gtest.h>

#include <string>

#include "base/IniFile.h"

TEST(IniFile, RepeatedSectionsAndKeysMergeAtTheirFirstPlaceWithTheLastValue) {
  TIniFile ini;
  ini.LoadFromText(
      "[Audio]\nRate=44100\nBits=16\n"
      "[midi]\nPort=1\n"
      "[AUDIO]\nrate=48000\nDither=1\nBITS=24\n"
      "[Midi]\nport=2\nPort=3\n");
  // The first spelling of a name stays and fixes its place, while later blocks only change values
  // or add keys: Rate goes from 44100 to 48000 and Dither lands behind Bits.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Audio", "midi"}));
  EXPECT_EQ(ini.ReadSection("audio"), (std::vector<std::string>{"Rate", "Bits", "Dither"}));
  EXPECT_EQ(ini.ReadInteger("aUdIo", "RATE", 0), 48000);
  EXPECT_EQ(ini.ReadString("MIDI", "port", ""), "3");
  EXPECT_EQ(ini.SaveToText(), "[Audio]\nRate=48000\nBits=24\nDither=1\n\n[midi]\nPort=3\n");
  // Names compare as bytes apart from the case of ASCII letters.
  ini.WriteString("\xC3\x84rger", "K", "1");
  ini.WriteString("\xC3\xA4rger", "K", "2");
  EXPECT_EQ(ini.ReadString("\xC3\x84RGER", "k", ""), "1");
  // The two umlauts differ in their second byte, so they name two sections beside Audio and midi.
  EXPECT_EQ(ini.ReadSections().size(), 4u);
}

TEST(IniFile, LookupsFollowDeletedKeysAndErasedSections) {
  TIniFile ini;
  ini.LoadFromText("[A]\na=1\nb=2\nc=3\n[B]\nx=1\n[C]\ny=2\n[D]\nz=3\n");
  // The keys behind the deleted one move up, so a lookup that kept old positions would now return
  // a neighbour's value.
  ini.DeleteKey("a", "A");
  EXPECT_FALSE(ini.ValueExists("A", "a"));
  EXPECT_EQ(ini.ReadString("A", "b", ""), "2");
  EXPECT_EQ(ini.ReadString("A", "C", ""), "3");
  ini.EraseSection("b");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_EQ(ini.ReadString("c", "Y", ""), "2");
  EXPECT_EQ(ini.ReadString("D", "z", ""), "3");
  ini.WriteString("B", "x", "9");  // back, now at the end
  ini.WriteString("A", "a", "7");
  ini.WriteString("C", "y", "5");
  // A key or section written again after its removal goes to the end and does not get its old
  // place back.
  EXPECT_EQ(ini.SaveToText(), "[A]\nb=2\nc=3\na=7\n\n[C]\ny=5\n\n[D]\nz=3\n\n[B]\nx=9\n");
  ini.EraseSection("A");
  ini.EraseSection("D");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(ini.ReadString("b", "X", ""), "9");
}

TEST(IniFile, ManySectionsKeepTheirOrderAndBytes) {
  std::string text;
  for (int s = 0; s < 3000; ++s) {
    if (s) text += "\n";
    // The keys run from K0 to K6 beside the plain k. For section 1234 the rest is 2, as 7 * 176 =
    // 1232, so the check below asks for k2.
    text += "[S" + std::to_string(s) + "]\nk=" + std::to_string(s) + "\nK" + std::to_string(s % 7) + "=x\n";
  }
  TIniFile ini;
  ini.LoadFromText(text);
  EXPECT_EQ(ini.SaveToText(), text);
  EXPECT_EQ(ini.ReadInteger("s2999", "K", -1), 2999);
  EXPECT_EQ(ini.ReadString("s1234", "k2", ""), "x");
}
