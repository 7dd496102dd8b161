// SPDX-License-Identifier: MIT
#pragma once
// A fixture for engine tests whose probe components report the hooks they hear as lines of a trace.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace testing_support {

/// Appends a line to the trace of the running TracedTest (nothing between tests).
void Trace(std::string line);

/// Per test: a fresh runtime (MakeRuntime with the fixture's seed), an empty trace that Trace writes into, and
/// look-ups of objects and components by name in the live scene.
class TracedTest : public ::testing::Test {
protected:
    explicit TracedTest(uint64_t seed) : _seed(seed) {}
    void SetUp() override;
    /// The runtime goes first, while its components can still write into the trace.
    void TearDown() override;

    engine::Scene& scene() { return *rt->activeScene(); }
    /// The active object of that name; throws when there is none.
    engine::GameObject& Obj(const std::string& name);
    /// The T on the object of that name; throws when there is none.
    template <class T>
    T& Comp(const std::string& name) {
        T* c = Obj(name).GetComponent<T>();
        if (!c) throw std::runtime_error("no component on " + name);
        return *c;
    }

    std::vector<std::string> trace;
    std::unique_ptr<engine::Runtime> rt;

private:
    uint64_t _seed;
};

}  // namespace testing_support
