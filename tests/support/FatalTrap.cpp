/*
 * Installs a fatal handler that throws FatalCalled with the error text, and restores the replaced
 * handler on destruction.
 */
#include "support/FatalTrap.h"

namespace qx::test {

FatalTrap::FatalTrap()
    : previous_(setFatalHandler(
          [](const std::string&, const std::string& text) { throw FatalCalled(text); })) {}

FatalTrap::~FatalTrap() {
    setFatalHandler(previous_);
}

}  // namespace qx::test
