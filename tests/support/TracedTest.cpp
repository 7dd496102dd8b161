// SPDX-License-Identifier: MIT
#include "tests/support/TracedTest.h"

#include "tests/support/Harness.h"

namespace testing_support {

namespace {
// Carries lines from probe components to the running test through one shared pointer, set before
// the runtime is made and cleared after it is destroyed.
std::vector<std::string>* gTrace = nullptr;  // the running test's trace
}  // namespace

void Trace(std::string line) {
    if (gTrace) gTrace->push_back(std::move(line));
}

void TracedTest::SetUp() {
    gTrace = &trace;
    rt = MakeRuntime(_seed);
}

void TracedTest::TearDown() {
    rt.reset();
    // The trace dies with the fixture, so later calls must find null.
    gTrace = nullptr;
}

engine::GameObject& TracedTest::Obj(const std::string& name) {
    engine::GameObject* g = scene().FindObject(name);
    if (!g) throw std::runtime_error("no object " + name);
    return *g;
}

}  // namespace testing_support
