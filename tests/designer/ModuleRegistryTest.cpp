/*
 * Checks that the module registry, the identity table and the module listing agree with each
 * other. Two tests fill a registry of their own from both module groups, and the last one uses the
 * shared registry behind ListDesignerModules. The codes from -1 to 176 are walked in full, so gaps
 * between assigned codes are tested as well as the codes themselves.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>

#include "designer/ModuleRegistry.h"
#include "designer/ProcessorList.h"
#include "designer/SPFader.h"
#include "designer/modules/DesignerModules.h"

namespace {

// Returns a separate registry, so replacing a class in it leaves the shared one untouched.
TModuleRegistry EveryGroup() {
  TModuleRegistry r;
  RegisterCoreModules(r);
  RegisterDesignerModules(r);
  return r;
}

TEST(ModuleRegistry, EveryAssignedCodeHasAClassOfItsOwnCode) {
  const TModuleRegistry r = EveryGroup();
  int registered = 0;
  for (int32_t code = -1; code <= 176; ++code) {
    // A null class name marks a code that is not assigned; the registry must not know such a code
    // either.
    const TModuleIdentity id = ModuleIdentity(static_cast<TModuleCode>(code));
    const bool wanted = id.ClassName != nullptr;
    EXPECT_EQ(r.Knows(code), wanted) << code;
    if (!r.Knows(code)) continue;
    ++registered;
    EXPECT_NE(r.Create(code), nullptr) << code;
  }
  // The fixed total catches a module that vanished from the identity table and the registry
  // together, which the comparison per code would not notice.
  EXPECT_EQ(registered, 156);
}

// Carries the identity of the sine, which is how Register finds the code whose class it replaces.
struct TOther : TSPBase {
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSine);
};

TEST(ModuleRegistry, ARegistrationReplacesTheClassOfItsCodeOnly) {
  TModuleRegistry r = EveryGroup();
  // The name is copied because the created processor is gone at the end of this statement.
  const std::string cosine = typeid(*r.Create(mcCosine)).name();
  r.Register<TOther>();
  EXPECT_NE(dynamic_cast<TOther*>(r.Create(mcSine).get()), nullptr);
  EXPECT_EQ(typeid(*r.Create(mcCosine)).name(), cosine);
  EXPECT_NE(dynamic_cast<TSPFader*>(r.Create(mcFader).get()), nullptr);
  EXPECT_EQ(r.Create(71), nullptr);
}

TEST(ModuleRegistry, TheListingNamesEveryRegisteredModule) {
  RegisterDesignerModules();  // other suites of this program put stand-ins under some codes
  std::map<int32_t, TModuleListing> rows;
  for (const TModuleListing& row : ListDesignerModules()) rows[row.Code] = row;
  for (int32_t code = -1; code <= 176; ++code) EXPECT_EQ(rows.count(code), IsProcessorCodeKnown(code) ? 1u : 0u) << code;
  for (const auto& [code, row] : rows) {
    EXPECT_FALSE(row.DisplayName.empty()) << code;
    EXPECT_FALSE(row.Category.empty()) << code;
  }
  struct TCase {
    int32_t Code;
    const char* ClassName;
    const char* DisplayName;
    const char* Category;
    int Parameters;
  };
  const TCase cases[] = {
      {mcADSREnvelope, "TSPADSREnvelope", "ADSR Envelope", "Envelope", 5},
      {mcMultiply2, "TSPMultiply2", "Mul2", "Math", 2},
      {mcDegToRad, "TSPDegToRad", "TSPDegToRad", "Math", 1},  // no type label and no caption
      {mcLPFilter1, "TSPLPFilter1", "24DBLPFilter", "Filter", 3},
      {mcTempo, "TSPTempo", "Tempo", "Host value", 0},
      {mcOutputChannelSum, "TOutputChannelSum", "Stereo Output Channel", "Core", 2},
  };
  for (const TCase& c : cases) {
    // Must hold before the row is fetched, since indexing the map with a missing code would insert
    // an empty row.
    ASSERT_EQ(rows.count(c.Code), 1u) << c.Code;
    const TModuleListing& row = rows[c.Code];
    EXPECT_EQ(row.ClassName, c.ClassName);
    EXPECT_EQ(row.DisplayName, c.DisplayName);
    EXPECT_EQ(row.Category, c.Category);
    EXPECT_EQ(row.ParameterCount, c.Parameters) << c.Code;
  }
}

}  // namespace
