// SPDX-License-Identifier: MIT
#pragma once
// Readable names for the cases of a parametrized test, so that ctest lists a sentence and not a value's bytes.
#include <gtest/gtest.h>

#include <string>

namespace testing_support {

/// Names each case of a table by its `name` member.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace testing_support
