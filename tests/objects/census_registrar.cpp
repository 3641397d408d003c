// A registrar in a unit that no other code references.
#include "engine/core/console_variable.h"

namespace {
int g_censusOnly = 1;
ConsoleVariable s_censusOnlyVar("objCensusOnly", g_censusOnly);
}  // namespace
