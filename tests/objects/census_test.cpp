// The console must find variables whose registrars live in other translation
// units, including units nothing else references.
#include <gtest/gtest.h>

#include "engine/core/console_variable.h"

TEST(ConsoleCensusTest, RegistrarsOfOtherUnitsSurviveLinking) {
  auto& table = ConsoleVariableTable::GetInstance();
  for (const char* name : {"profilerEnable", "physicsUpdateIterations", "defaultLinearDampening",
                           "devMode", "objCensusOnly"}) {
    EXPECT_NE(table.FindVariable(name), nullptr) << name;
  }
}
