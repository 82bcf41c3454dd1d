#pragma once

#include <stdexcept>
#include <string>

#include "common/Fatal.h"

namespace qx::test {

// Thrown instead of ending the process while a FatalTrap is alive.
struct FatalCalled : std::runtime_error {
    explicit FatalCalled(const std::string& text) : std::runtime_error(text) {}
};

// Turns fatal errors into FatalCalled exceptions for the scope of a test.
class FatalTrap {
public:
    FatalTrap();
    ~FatalTrap();
    FatalTrap(const FatalTrap&) = delete;
    FatalTrap& operator=(const FatalTrap&) = delete;

private:
    FatalHandler previous_;
};

}  // namespace qx::test

// Runs `statement` and checks that it ends in a fatal error whose text is `text`.
#define EXPECT_FATAL(statement, text)                                \
    do {                                                             \
        ::qx::test::FatalTrap trap_;                                 \
        try {                                                        \
            statement;                                               \
            ADD_FAILURE() << "expected the fatal error: " << (text); \
        } catch (const ::qx::test::FatalCalled& e) {                 \
            EXPECT_EQ(std::string(e.what()), std::string(text));     \
        }                                                            \
    } while (0)
