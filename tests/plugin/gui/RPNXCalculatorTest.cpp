/*
 * Runs the calculator's two conversions by writing its three edit fields and reading them back,
 * then checks that showing it twice gives one shared window. The encoded number is coarse * 128 +
 * fine, with both parts kept within 0 to 127.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "plugin/gui/RPNXCalculator.h"

namespace {

struct TCalcCase {
  const char* Encoded;
  const char* Coarse;
  const char* Fine;
  bool Encode;  // else De-Encode
  const char* WantEncoded;
  const char* WantCoarse;
  const char* WantFine;
};

TEST(RPNXCalculatorTest, Cases) {
  // 129 splits into 1 * 128 + 1. 20000 is limited to 16383, which is 127 * 128 + 127, and -4 to 0.
  // Coarse 200 and fine -5 become 127 and 0, giving 16256. Text that is no number counts as 0 but
  // stays in its field.
  const TCalcCase cases[] = {
      {"129", "0", "0", false, "129", "1", "1"},
      {"0", "1", "1", true, "129", "1", "1"},
      {"20000", "0", "0", false, "16383", "127", "127"},
      {"-4", "9", "9", false, "0", "0", "0"},
      {"0", "abc", "3", true, "3", "abc", "3"},
      {"0", "200", "-5", true, "16256", "127", "0"},
  };
  TfrmRPNXCalculator calc;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Encoded);
    calc.edtEncoded->setText(c.Encoded);
    calc.edtCoarse->setText(c.Coarse);
    calc.edtFine->setText(c.Fine);
    if (c.Encode) calc.Encode();
    else calc.DeEncode();
    EXPECT_EQ(calc.edtEncoded->text().toStdString(), c.WantEncoded);
    EXPECT_EQ(calc.edtCoarse->text().toStdString(), c.WantCoarse);
    EXPECT_EQ(calc.edtFine->text().toStdString(), c.WantFine);
  }
  EXPECT_EQ(calc.windowTitle().toStdString(), "Coarse/Fine (MSB/LSB) Calculator");
}

TEST(RPNXCalculatorTest, OneInstance) {
  TfrmRPNXCalculator* a = ShowRPNXCalculator();
  EXPECT_EQ(ShowRPNXCalculator(), a);
  EXPECT_EQ(a->edtEncoded->text(), "0");
  // The pointer a must not be used after this call.
  FreeRPNXCalculator();
  EXPECT_EQ(RPNXCalculatorInstance(), nullptr);
}

}  // namespace
